// Full parse of a synthetic German mail corpus: our MIME decoder against GMime 3, in the
// same process on the same bytes. "Full" means: entity tree, decoded subject and sender,
// every leaf body transfer-decoded, every text part converted to Unicode.
// Prints the time ratio GMime / ours at the end (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "MimeMessage.h"

namespace {

const char* const kWords[] = {"Rechnung", "Grüße", "Bestellung", "Lieferung", "Straße",         "Überweisung",
                              "Termin",   "Größe", "Müller",     "Käse",      "Bäckerei",       "bitte",
                              "und",      "für",   "die",        "Zahlung",   "Öffnungszeiten", "März"};

QByteArray words(std::mt19937& rng, int count) {
  QByteArray out;
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  for (int i = 0; i < count; ++i) {
    out += kWords[pick(rng)];
    out += (i % 12 == 11) ? "\r\n" : " ";
  }
  return out;
}

QByteArray qp(const QByteArray& in) {
  QByteArray out;
  int col = 0;
  for (unsigned char c : in) {
    QByteArray piece;
    if (c == '\r' || c == '\n') {
      out += char(c);
      col = 0;
      continue;
    }
    if (c >= 128 || c == '=')
      piece = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    else
      piece = QByteArray(1, char(c));
    if (col + piece.size() > 75) {
      out += "=\r\n";
      col = 0;
    }
    out += piece;
    col += int(piece.size());
  }
  return out;
}

QByteArray base64Lines(const QByteArray& data) {
  const QByteArray b = data.toBase64();
  QByteArray out;
  for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
  return out;
}

QByteArray header(std::mt19937& rng, int n, const char* contentType) {
  QByteArray h;
  for (int r = 0; r < 4; ++r)
    h += "Received: from mx" + QByteArray::number(r) + ".example.de ([192.0.2." +
         QByteArray::number(r + n % 200) + "])\r\n\tby mail.example.org (Postfix) with ESMTPS id 4F" +
         QByteArray::number(n * 7 + r) + "\r\n\tfor <kunde@example.org>; Mon, 05 Dec 2022 10:11:12 +0100\r\n";
  h += "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen.mueller@example.de>\r\n"
       "To: Kundenservice <service@example.org>\r\n"
       "Subject: =?UTF-8?B?" +
       words(rng, 6).replace("\r\n", " ").toBase64() +
       "?=\r\n"
       "Date: Mon, 05 Dec 2022 10:11:12 +0100\r\n"
       "Message-ID: <" +
       QByteArray::number(n) +
       ".bench@example.de>\r\n"
       "MIME-Version: 1.0\r\n"
       "Content-Type: " +
       contentType + "\r\n";
  return h;
}

QByteArray randomBytes(std::mt19937& rng, qsizetype size) {
  QByteArray out(size, '\0');
  for (char& c : out) c = char(rng());
  return out;
}

// A small PNG-like picture: a real signature and header, then noise.
QByteArray picture(std::mt19937& rng, int n) {
  return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + randomBytes(rng, 3000 + (n % 17) * 400);
}

QByteArray alternative(std::mt19937& rng, const QByteArray& boundary, const QByteArray& text,
                       bool withImage) {
  return "--" + boundary +
         "\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
         qp(text) + "\r\n--" + boundary +
         "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
         qp("<html><body>" + QByteArray(withImage ? "<img src=\"cid:logo@bench\">" : "") + "<p>" + text +
            "</p></body></html>") +
         "\r\n--" + boundary + "--\r\n" + (rng() % 2 ? "" : "\r\n");
}

// The mails as clients send them: plain, alternative, with a PDF, nested multiparts with an
// inline picture, a forwarded message, LF line ends, and now and then a large attachment
// (up to 5 MB).
QList<QByteArray> makeCorpus(int count) {
  std::mt19937 rng(4711);
  QList<QByteArray> corpus;
  for (int n = 0; n < count; ++n) {
    const QByteArray text = words(rng, 80 + n % 200);
    const QByteArray num = QByteArray::number(n);
    QByteArray mail;
    if (n % 100 == 99) {
      // One mail in a hundred carries a large document: 256 KB to 5 MB.
      const qsizetype size = qsizetype(256 * 1024) * (1 + (n / 100) % 20);
      mail = header(rng, n, "multipart/mixed; boundary=\"=_big_" + num + "\"") + "\r\n--=_big_" + num +
             "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text +
             "\r\n--=_big_" + num +
             "\r\nContent-Type: application/vnd.openxmlformats-officedocument.wordprocessingml.document;\r\n"
             " name=\"Vertrag.docx\"\r\nContent-Disposition: attachment; filename=\"Vertrag.docx\"\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n" +
             base64Lines(randomBytes(rng, size)) + "--=_big_" + num + "--\r\n";
      corpus.append(mail);
      continue;
    }
    switch (n % 8) {
      case 0:
      case 4:
        mail = header(rng, n, "text/plain; charset=UTF-8") +
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + qp(text);
        break;
      case 1:
        mail = header(rng, n, "multipart/alternative; boundary=\"=_alt_" + num + "\"") + "\r\n" +
               alternative(rng, "=_alt_" + num, text, false);
        break;
      case 2:
      case 3: {
        const QByteArray pdf = randomBytes(rng, 8000 + (n % 40) * 1000);
        mail = header(rng, n, "multipart/mixed; boundary=\"=_mix_" + num + "\"") + "\r\n" + "--=_mix_" + num +
               "\r\nContent-Type: text/plain; charset=ISO-8859-15\r\n"
               "Content-Transfer-Encoding: 8bit\r\n\r\n" +
               QString::fromUtf8(text).toLatin1() + "\r\n--=_mix_" + num +
               "\r\nContent-Type: application/pdf; name=\"Rechnung.pdf\"\r\n"
               "Content-Disposition: attachment;\r\n filename*=UTF-8''Rechnung%20M%C3%A4rz.pdf\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" +
               base64Lines(pdf) + "--=_mix_" + num + "--\r\n";
        break;
      }
      case 5: {
        // Nested: mixed { related { alternative { plain, html }, inline picture }, PDF }.
        mail = header(rng, n, "multipart/mixed; boundary=\"=_out_" + num + "\"") + "\r\n--=_out_" + num +
               "\r\nContent-Type: multipart/related; type=\"multipart/alternative\";\r\n"
               " boundary=\"=_rel_" +
               num + "\"\r\n\r\n--=_rel_" + num +
               "\r\nContent-Type: multipart/alternative; boundary=\"=_alt_" + num + "\"\r\n\r\n" +
               alternative(rng, "=_alt_" + num, text, true) + "--=_rel_" + num +
               "\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@bench>\r\n"
               "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: "
               "base64\r\n\r\n" +
               base64Lines(picture(rng, n)) + "--=_rel_" + num + "--\r\n\r\n--=_out_" + num +
               "\r\nContent-Type: application/pdf; name=\"Angebot.pdf\"\r\n"
               "Content-Disposition: attachment; filename=\"Angebot.pdf\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" +
               base64Lines(randomBytes(rng, 12000 + (n % 30) * 700)) + "--=_out_" + num + "--\r\n";
        break;
      }
      case 6: {
        // A forwarded mail: the note, then the original with its own parts as message/rfc822.
        const QByteArray inner =
            header(rng, n + 1000000, "multipart/alternative; boundary=\"=_fwd_alt_" + num + "\"") + "\r\n" +
            alternative(rng, "=_fwd_alt_" + num, words(rng, 60 + n % 90), false);
        mail = header(rng, n, "multipart/mixed; boundary=\"=_fwd_" + num + "\"") + "\r\n--=_fwd_" + num +
               "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: "
               "quoted-printable\r\n\r\n" +
               qp(words(rng, 30)) + "\r\n--=_fwd_" + num +
               "\r\nContent-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n" + inner +
               "\r\n--=_fwd_" + num + "--\r\n";
        break;
      }
      default: {
        // LF line ends throughout (as Unix programs store mails): alternative with a picture.
        mail = header(rng, n, "multipart/related; boundary=\"=_lf_" + num + "\"") + "\r\n--=_lf_" + num +
               "\r\nContent-Type: multipart/alternative; boundary=\"=_alt_" + num + "\"\r\n\r\n" +
               alternative(rng, "=_alt_" + num, text, true) + "--=_lf_" + num +
               "\r\nContent-Type: image/png\r\nContent-ID: <logo@bench>\r\nContent-Transfer-Encoding: "
               "base64\r\n\r\n" +
               base64Lines(picture(rng, n)) + "--=_lf_" + num + "--\r\n";
        mail.replace("\r\n", "\n");
        break;
      }
    }
    corpus.append(mail);
  }
  return corpus;
}

const QList<QByteArray>& corpus() {
  static const QList<QByteArray> c = makeCorpus(2000);
  return c;
}

qint64 corpusBytes() {
  qint64 n = 0;
  for (const QByteArray& m : corpus()) n += m.size();
  return n;
}

void BM_OurParse(benchmark::State& state) {
  for (auto _ : state) {
    qint64 sink = 0;
    for (const QByteArray& raw : corpus()) {
      const platform::mime::MimeMessage m = platform::mime::MimeMessage::parse(raw);
      sink += m.headerText(0, "subject").size() + m.headerText(0, "from").size();
      for (const platform::mime::MimeEntity& e : m.entities()) {
        if (e.isContainer()) continue;
        if (e.isText())
          sink += m.text(e).size();
        else
          sink += m.decodedBody(e).size();
      }
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}

void gmimePart(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  auto* sink = static_cast<qint64*>(data);
  // Ours reads the parts of an enclosed message too.
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) g_mime_message_foreach(inner, gmimePart, data);
    return;
  }
  if (!GMIME_IS_PART(part)) return;
  if (GMIME_IS_TEXT_PART(part)) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    if (text) *sink += qint64(strlen(text));
    g_free(text);
    return;
  }
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return;
  GMimeStream* out = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, out);
  *sink += g_mime_stream_length(out);
  g_object_unref(out);
}

void BM_GMimeParse(benchmark::State& state) {
  for (auto _ : state) {
    qint64 sink = 0;
    for (const QByteArray& raw : corpus()) {
      GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
      GMimeParser* parser = g_mime_parser_new_with_stream(stream);
      GMimeMessage* msg = g_mime_parser_construct_message(parser, nullptr);
      if (msg) {
        const char* subject = g_mime_message_get_subject(msg);
        sink += subject ? qint64(strlen(subject)) : 0;
        InternetAddressList* from = g_mime_message_get_from(msg);
        if (from) {
          char* f = internet_address_list_to_string(from, nullptr, FALSE);
          sink += f ? qint64(strlen(f)) : 0;
          g_free(f);
        }
        g_mime_message_foreach(msg, gmimePart, &sink);
        g_object_unref(msg);
      }
      g_object_unref(parser);
      g_object_unref(stream);
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}

BENCHMARK(BM_OurParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMimeParse)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) perIteration[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

void countGMimeLeaf(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) g_mime_message_foreach(inner, countGMimeLeaf, data);
  } else if (GMIME_IS_PART(part)) {
    ++*static_cast<qint64*>(data);
  }
}

// Both parsers must see the same leaf parts, or the comparison compares different work.
void compareLeafCounts() {
  qint64 ours = 0, gmime = 0;
  for (const QByteArray& raw : corpus()) {
    const platform::mime::MimeMessage m = platform::mime::MimeMessage::parse(raw);
    for (const platform::mime::MimeEntity& e : m.entities()) ours += e.isContainer() ? 0 : 1;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    if (GMimeMessage* msg = g_mime_parser_construct_message(parser, nullptr)) {
      g_mime_message_foreach(msg, countGMimeLeaf, &gmime);
      g_object_unref(msg);
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
  std::printf("leaf parts: ours %lld, GMime %lld%s\n", static_cast<long long>(ours),
              static_cast<long long>(gmime), ours == gmime ? "" : " (DIFFERENT)");
}

}  // namespace

int main(int argc, char** argv) {
  g_mime_init();
  benchmark::Initialize(&argc, argv);
  std::printf("corpus: %lld mails, %.1f MB\n", static_cast<long long>(corpus().size()),
              double(corpusBytes()) / 1e6);
  compareLeafCounts();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.perIteration.find("BM_OurParse");
  const auto gmime = reporter.perIteration.find("BM_GMimeParse");
  if (ours != reporter.perIteration.end() && gmime != reporter.perIteration.end() && ours->second > 0)
    std::printf("ratio GMime / ours: %.2f (above 1: ours is faster)\n", gmime->second / ours->second);
  benchmark::Shutdown();
  g_mime_shutdown();
  return 0;
}
