// The document preview: the format from the content for office extensions, the real pdftohtml
// for PDF files (and its time-out), mail files, text, Markdown and pictures, the style that
// starts each preview, the ".html" copy beside the file, and the two entries of a failure.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DocumentConverter.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

namespace {

// Builds small sample files in a temporary folder, runs docconv::ConvertToHtml on them, and checks
// the returned page, the copy beside the source and the log. SetUp replaces the global
// ProtocolManager with the fixture's own, whose handler collects what is logged in entries, and
// TearDown undoes this. Three outcomes are told apart: a page that begins with a style, an empty
// result without entries where no converter applies, and an empty result with two ptException
// entries where a conversion failed. The tests share the global PDF settings, so these are reset
// after each one.
class DocumentPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    saved = ProtocolManager;
    ProtocolManager = &manager;
    // The handler receives ownership of the entry and moves it into the vector, so type and text
    // can still be read after the conversion has returned.
    manager.OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr entry) {
      entries.push_back(std::move(entry));
    };
  }
  void TearDown() override {
    ProtocolManager = saved;
    // pdfSettings() gives access to settings shared by the whole process. Without this reset the
    // hanging script and its short time-out would also apply to later PDF tests.
    docconv::pdfSettings() = docconv::PdfSettings();
  }

  QString path(const QString& Name) const { return dir.filePath(Name); }
  // The local QFile is flushed and closed on return, so the caller can hand the path straight to
  // the converter.
  QString write(const QString& Name, const QByteArray& Bytes) const {
    QFile file(path(Name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path(Name);
  }
  // A one-page PDF with a line of text, made by Qt's own PDF writer.
  QString writePdf(const QString& Name, const QString& Text) const {
    {
      // The inner braces matter: the painter is destroyed before the writer, which completes the
      // PDF, and only then is the path returned. Without them the file could be read while
      // unfinished.
      QPdfWriter writer(path(Name));
      QPainter painter(&writer);
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPointSize(14);
      painter.setFont(font);
      painter.drawText(QPointF(200, 400), Text);
    }
    return path(Name);
  }
  // Joins the exception texts, one per line. Most tests append them to a failure message as the
  // likely reason, and an empty string serves as proof that nothing was logged as an exception.
  QString exceptionTexts() const {
    QString all;
    for (const auto& e : entries)
      if (e->ProtocolType == ptException) all += e->Text + u'\n';
    return all;
  }

  QTemporaryDir dir;
  TProtocolManager manager;
  TProtocolManager* saved = nullptr;
  std::vector<TProtocolClassPtr> entries;
};

// Expected first characters of a page. The tests expect grey for PDF, mail, Markdown and TIFF, and
// white for plain text and PNG.
const QString grey = QLatin1String(docconv::kGreyStyle);
const QString white = QLatin1String(docconv::kWhiteStyle);

TEST_F(DocumentPreview, APdfGivesItsTextAfterTheGreyStyleAndTheHtmlLiesBesideItInUtf8) {
  const QString pdf =
      writePdf(QStringLiteral("Rechnung.pdf"), QStringLiteral("Rechnung Nummer 4711 für Müller"));
  const QString html = docconv::ConvertToHtml(pdf);
  // An assertion, since the later checks mean little without a page. The message shows only the
  // first 300 characters, followed by the logged reason.
  ASSERT_TRUE(html.startsWith(grey)) << html.left(300).toStdString() << exceptionTexts().toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("4711"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Müller"))) << html.toStdString();
  // Images are left out: no picture file and no <img> in the page.
  EXPECT_FALSE(html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
  const QString beside = path(QStringLiteral("Rechnung.html"));
  ASSERT_TRUE(QFileInfo::exists(beside));
  // Decoding the file as UTF-8 and comparing it with the whole result covers the encoding and the
  // completeness of the copy at once.
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(beside)), html);
  // The mask keeps only the bits that must be off. Mode 0600 leaves nothing, while 0644 would
  // leave the read bits for group and others and fail.
  EXPECT_EQ(QFileInfo(beside).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
  EXPECT_EQ(exceptionTexts(), QString());
}

// A link annotation's address reaches pdftohtml's markup as it stands; the preview keeps only text.
TEST_F(DocumentPreview, APdfsLinkAddressBringsNoMarkupIntoThePreview) {
  // Entry i becomes PDF object i + 1, so the page's "4 0 R" means the stream at index 3. That
  // stream's Length of 36 counts the bytes from BT to ET and has to follow any change of the text.
  // The address in the last object closes the attribute's quote, brings in an image and a script,
  // and opens a new link to absorb what follows.
  const QByteArray objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
      "<< /Length 36 >>\nstream\nBT /F1 24 Tf 72 700 Td (Hallo) Tj ET\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 690 200 730] /A << /S /URI /URI "
      "(http://127.0.0.1:9/\"><img src=\"http://127.0.0.1:9/spur.gif\"><script>x()</script><a href=\") >> >>",
  };
  QByteArray bytes = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < 6; ++i) {
    // Taken before the object is appended, because the table must point at the first byte of the
    // object's header. The first offset is 9, the length of the version line.
    offsets << bytes.size();
    bytes += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = bytes.size();
  // The seven entries are the free entry 0 and the six objects. Each entry must be exactly 20
  // bytes long, which is why the offset is padded to ten digits and a space stands before the line
  // feed.
  bytes += "xref\n0 7\n0000000000 65535 f \n";
  for (qsizetype offset : offsets)
    bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  bytes += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  const QString html = docconv::ConvertToHtml(write(QStringLiteral("Link.pdf"), bytes));
  ASSERT_TRUE(html.startsWith(grey)) << html.left(300).toStdString() << exceptionTexts().toStdString();
  // The visible text has to survive, otherwise an empty page would satisfy the three checks below.
  EXPECT_TRUE(html.contains(QStringLiteral("Hallo"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<img"), Qt::CaseInsensitive)) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<a "), Qt::CaseInsensitive)) << html.toStdString();
}

TEST_F(DocumentPreview, TheContentDecidesForOfficeExtensions) {
  // A "Word" file that is really a PDF is converted as a PDF, with the PDF's grey style.
  const QString disguised =
      write(QStringLiteral("X.DOCX"),
            testsupport::readFile(writePdf(QStringLiteral("src.pdf"), QStringLiteral("Tarnung"))));
  const QString html = docconv::ConvertToHtml(disguised);
  EXPECT_TRUE(html.startsWith(grey)) << exceptionTexts().toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Tarnung")));
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("X.html"))));

  // A real DOCX (a ZIP with the parts of a Word document) has no converter here.
  const QString docx = path(QStringLiteral("Brief.docx"));
  // execute() waits for the script to end and returns its exit code, or a negative value if
  // python3 cannot be started or crashes. Either way the assertion below stops the test before it
  // examines an incomplete file.
  const int rc = QProcess::execute(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys, zipfile\n"
                                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                   "z.writestr('[Content_Types].xml', '<Types/>')\n"
                                                   "z.writestr('word/document.xml', '<w:document/>')\n"
                                                   "z.close()\n"),
                                    docx});
  ASSERT_EQ(rc, 0);
  // Shows that the format was recognised, so the empty result on the next line comes from the lack
  // of a converter and not from an unknown file.
  EXPECT_EQ(docconv::GetFileFormat(docx), QStringLiteral("docx"));
  EXPECT_EQ(docconv::ConvertToHtml(docx), QString());
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Brief.html"))));
  // So has a compound file of the older office formats, whatever the extension says.
  const QString doc =
      write(QStringLiteral("Alt.doc"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
  EXPECT_EQ(docconv::ConvertToHtml(doc), QString());
  // A format without a converter is not a failure: nothing may be logged, unlike for the broken
  // PDF further down.
  EXPECT_TRUE(entries.empty()) << exceptionTexts().toStdString();
}

TEST_F(DocumentPreview, HtmlFilesAndUnknownFormatsAreNotConverted) {
  // All five files hold the same HTML, so only their names differ: the HTML extension in both
  // cases, two others, and no extension at all.
  for (const QString& name :
       {QStringLiteral("Seite.html"), QStringLiteral("SEITE2.HTML"), QStringLiteral("a.xyz"),
        QStringLiteral("Nachricht.msg"), QStringLiteral("ohne")}) {
    SCOPED_TRACE(name.toStdString());
    const QString file = write(name, "<p>Hallo</p>");
    EXPECT_EQ(docconv::ConvertToHtml(file), QString());
    // For Seite.html the copy beside the source would have the source's own name, so this also
    // shows that the file was not overwritten.
    EXPECT_EQ(testsupport::readFile(file), QByteArray("<p>Hallo</p>"));
  }
  EXPECT_TRUE(entries.empty());
}

TEST_F(DocumentPreview, AConverterThatHangsIsStoppedAfterTheTimeOut) {
  // exec replaces the shell with sleep, so the process that gets stopped is the one that hangs.
  // Otherwise a stopped shell could leave its sleep running behind.
  const QString script = write(QStringLiteral("haengt.sh"), "#!/bin/sh\nexec sleep 60\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  docconv::pdfSettings().Program = script;
  docconv::pdfSettings().TimeoutMs = 500;
  // Written before the clock starts, so that the time for making the PDF does not count.
  const QString pdf = writePdf(QStringLiteral("gross.pdf"), QStringLiteral("x"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(docconv::ConvertToHtml(pdf), QString());
  // Ten times the time-out of 500 ms leaves room for a slow machine, yet stays far below the 60
  // seconds the script would take.
  EXPECT_LT(clock.elapsed(), 5000);
  // Two entries: the file, then the reason.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->ProtocolType, ptException);
  EXPECT_EQ(entries[0]->Text, pdf);
  EXPECT_EQ(entries[1]->ProtocolType, ptException);
  EXPECT_TRUE(entries[1]->Text.contains(QStringLiteral("abgebrochen"))) << entries[1]->Text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gross.html"))));
}

TEST_F(DocumentPreview, ABrokenPdfGivesTheTwoEntriesAndAnEmptyResult) {
  // The header is enough to have the file treated as a PDF, but there are no objects behind it, so
  // the conversion itself has to fail.
  const QString pdf = write(QStringLiteral("kaputt.pdf"), "%PDF-1.4\nnichts weiter\n");
  EXPECT_EQ(docconv::ConvertToHtml(pdf), QString());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->Text, pdf);
  EXPECT_EQ(entries[0]->ProtocolType, ptException);
  EXPECT_EQ(entries[1]->ProtocolType, ptException);
  // Only the presence of a reason is checked, so its wording is free to change.
  EXPECT_FALSE(entries[1]->Text.isEmpty());
}

TEST_F(DocumentPreview, AMailFileGivesItsHeadersAndBodyEscaped) {
  // The subject is an encoded word, in which an underscore stands for a space and =C3=BC for ü,
  // and the body uses quoted-printable as well. Decoding has to come before escaping, and both
  // texts hide tags to prove it. The second part is also text/plain, but is marked as an
  // attachment.
  const QString eml = write(QStringLiteral("Nachricht.eml"),
                            "From: Anna <anna@example.org>\r\n"
                            "To: bob@example.org\r\n"
                            "Subject: =?UTF-8?Q?Angebot_<b>Gr=C3=BC=C3=9Fe</b>?=\r\n"
                            "Date: Fri, 18 Dec 2026 10:00:00 +0100\r\n"
                            "MIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"xx\"\r\n"
                            "\r\n"
                            "--xx\r\n"
                            "Content-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n"
                            "\r\n"
                            "Hallo <b>Welt</b> =C3=A4\r\n"
                            "<script>alert(1)</script>\r\n"
                            "--xx\r\n"
                            "Content-Type: text/plain; name=\"anhang.txt\"\r\n"
                            "Content-Disposition: attachment; filename=\"anhang.txt\"\r\n"
                            "\r\n"
                            "Anhangstext\r\n"
                            "--xx--\r\n");
  const QString html = docconv::ConvertToHtml(eml);
  ASSERT_TRUE(html.startsWith(grey)) << exceptionTexts().toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Angebot &lt;b&gt;Grüße&lt;/b&gt;"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Hallo &lt;b&gt;Welt&lt;/b&gt; ä"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("anna@example.org")));
  EXPECT_FALSE(html.contains(QStringLiteral("<b>Welt")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script")));
  // The attachment has the same type as the body, so the page must not simply join all text parts.
  EXPECT_FALSE(html.contains(QStringLiteral("Anhangstext")));
}

TEST_F(DocumentPreview, AnHtmlOnlyMailShowsItsTextNotItsMarkup) {
  const QString eml =
      write(QStringLiteral("nur-html.eml"),
            "Subject: Newsletter\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "\r\n"
            "<p>Erste Zeile</p><img src=\"http://127.0.0.1:9/spur.gif\"><p>&lt;i&gt;</p>\r\n");
  const QString html = docconv::ConvertToHtml(eml);
  EXPECT_TRUE(html.contains(QStringLiteral("Erste Zeile")));
  // In the mail these entities stand for visible characters, not for a tag. They must still be
  // escaped in the page, or the text would turn into markup there.
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;")));
  EXPECT_FALSE(html.contains(QStringLiteral("<img")));
}

TEST_F(DocumentPreview, PlainTextIsEscapedAndKeptInUtf8) {
  const QString txt = write(QStringLiteral("Grüße.txt"), "Zeile 1 <script>x()</script>\nÄrger & Co\n");
  const QString html = docconv::ConvertToHtml(txt);
  ASSERT_TRUE(html.startsWith(white));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x()&lt;/script&gt;")));
  EXPECT_TRUE(html.contains(QStringLiteral("Ärger &amp; Co")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script")));
  // The copy keeps the umlauts in its name, and its content equals the returned page.
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Grüße.html")))), html);
  // Windows-1252 text is read as such.
  const QString ansi = write(QStringLiteral("ansi.txt"), "M\xfcller");
  EXPECT_TRUE(docconv::ConvertToHtml(ansi).contains(QStringLiteral("Müller")));
}

TEST_F(DocumentPreview, MarkdownGivesHeadingsAndListsAndLoadsNothingFromOutside) {
  // Contains a picture in both notations, raw HTML and Markdown, because the two are expected to
  // be treated differently.
  const QString md = write(QStringLiteral("Liesmich.md"),
                           "# Überschrift\n\n"
                           "- eins\n- zwei\n\n"
                           "<img src=\"http://127.0.0.1:9/roh.png\">\n\n"
                           "Text ![Bild](http://127.0.0.1:9/bild.png) danach\n");
  const QString html = docconv::ConvertToHtml(md);
  ASSERT_TRUE(html.startsWith(grey)) << exceptionTexts().toStdString();
  // The pattern allows attributes in the heading tag and further tags before the text, but wants
  // both on one line, as the dot does not match a line break.
  EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<h1[^>]*>.*Überschrift"))))
      << html.toStdString();
  // The tag is left open in the search, so items with attributes count too. Two are expected for
  // the two lines of the list.
  EXPECT_EQ(html.count(QStringLiteral("<li")), 2) << html.toStdString();
  // Raw HTML shows as text, and a picture of the Markdown syntax gives way to its address.
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;img"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("http://127.0.0.1:9/bild.png")));
  EXPECT_TRUE(html.contains(QStringLiteral("danach")));
}

TEST_F(DocumentPreview, PicturesBecomeAnImgOfTheirSize) {
  // Unequal sides, so that swapped width and height would be noticed.
  QImage picture(37, 23, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const struct {
    const char* Name;
    const char* Format;
    bool Grey;
  } rows[] = {{"scan.tif", "TIFF", true}, {"Scan2.TIFF", "TIFF", true}, {"foto.png", "PNG", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString file = path(QLatin1String(row.Name));
    // The format is named instead of being derived from the file name. save() returns false if Qt
    // has no writer for it, and the assertion then ends the test.
    ASSERT_TRUE(picture.save(file, row.Format));
    const QString html = docconv::ConvertToHtml(file);
    EXPECT_TRUE(html.startsWith(row.Grey ? grey : white)) << exceptionTexts().toStdString();
    // TIFF files must come out as PNG data too, so the picture is encoded anew and not just
    // embedded.
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"data:image/png;base64,")));
    EXPECT_TRUE(html.contains(QStringLiteral("width=\"37\" height=\"23\"")));
    // The data is the picture itself.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("base64,([^\"]+)\"")).match(html);
    ASSERT_TRUE(m.hasMatch());
    const QImage back = QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG");
    EXPECT_EQ(back.size(), QSize(37, 23));
    // One pixel is enough for a picture of a single colour, and since both formats keep pixels
    // exactly here, the colour can be compared without tolerance.
    EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::darkCyan));
  }
  // A file that claims to be a picture and is not gives the two entries.
  const QString fake = write(QStringLiteral("kein.png"), "kein Bild");
  EXPECT_EQ(docconv::ConvertToHtml(fake), QString());
  // The entries are not cleared after the loop, so exactly two also means that the three good
  // pictures logged nothing.
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
