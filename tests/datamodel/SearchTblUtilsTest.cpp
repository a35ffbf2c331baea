// Word index of mails: tokenizer rules, which parts of a mail are read, the quick list, the
// rebuild pass, and the stored form against a fixture written from the layout table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "MailKontenTblUtils.h"
#include "SearchTblUtils.h"
#include "TestSupport.h"
#include "TokenizerUtils.h"
#include "WindowsUtils.h"

namespace {

// The index holds Windows-1252 bytes, so texts written here as UTF-8 are converted first. After
// that one letter is one byte: "ü" takes two bytes in the source and one in the result, so size()
// counts letters.
QByteArray cp(const char* utf8) {
  return platform::toCp1252(QString::fromUtf8(utf8));
}

// The path is joined from adjacent string literals, so VELMORA_TEST_DATA_DIR must itself expand to
// a string literal; a variable would not compile here.
QByteArray fixture(const char* name) {
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/search/") + QLatin1String(name));
}

// Returns the words in index order, which is the order of first appearance. Comparing with a list
// therefore checks the order and the kept spelling as well as the set of words.
QList<QByteArray> words(const TSearchManager& m) {
  QList<QByteArray> out;
  for (int i = 0; i < m.WortItems()->Count(); ++i) out.append(m.WortItems()->GetItem(i)->Wort());
  return out;
}

// A word's mail references read without making items of them.
QList<QByteArray> referencesOf(const TWortItem* w) {
  QList<QByteArray> out;
  for (int i = 0; i < w->MailCount(); ++i) out.append(w->MailIDAt(i).toByteArray());
  return out;
}

// Looks the word up without regard to case and returns an empty list if it is not indexed. The
// call to MailItems() turns the word's references into items, so a test that depends on them
// staying numbers has to use referencesOf instead.
QList<QByteArray> mailsOf(TSearchManager& m, const QByteArray& word) {
  QList<QByteArray> out;
  if (TWortItem* w = m.WortItems()->WortItemOfWort(word))
    for (int i = 0; i < w->MailItems()->Count(); ++i) out.append(w->MailItems()->GetItem(i)->MailID());
  return out;
}

// A mail whose body counts as loaded, so that nothing is read from disk.
TMail* loadedMail(TMails& mails, const QByteArray& id, TTransportDirection dir) {
  TMail* m = mails.Add();
  m->SetID(id);
  m->SetTransportDirection(dir);
  // Without this flag ReBuildMail would load the body itself and release it afterwards, and the
  // texts a test has set would not be what gets indexed.
  m->Loaded = true;
  return m;
}

// Adds a part to the mail's body. A part without a file name gets no disposition and counts as
// mail text; one with a file name is marked as an attachment, and the tests rely on that
// difference to see which parts are read.
TPartInfo* addPart(TMail* m, const QByteArray& type, const QByteArray& bytes, const QString& fileName = {},
                   const QByteArray& charset = {}) {
  TPartInfo* p = m->MailBlob()->PartInfos()->Add();
  p->SetContentType(type);
  p->SetBytes(bytes);
  p->SetCharset(charset);
  if (!fileName.isEmpty()) {
    p->SetFileName(fileName);
    p->SetDisposition(QStringLiteral("attachment"));
  }
  return p;
}

}  // namespace

// Each row is indexed into an empty manager under one mail ID. Repeated words collapse to their
// first spelling, as in "Rechnung rechnung RECHNUNG". "Grüße" is dropped as unimportant while
// "GRÜSSE" stays, so ß and SS are not treated alike there. The low quotes „ “ remain part of a
// word, whereas « », the no-break space, brackets, colon, underscore, tilde and hyphen separate
// words.
TEST(SearchTokenizer, WordsOfATextFollowTheSeparatorAndStopWordRules) {
  struct Case {
    const char* text;
    std::vector<const char*> expected;
  } cases[] = {
      {"Von VON von und ab xy Angebot", {"Angebot"}},
      {"Müller-Lüdenscheidt", {"Müller", "Lüdenscheidt"}},
      {"Rechnung", {"Rechnung"}},
      {"Rechnung rechnung RECHNUNG", {"Rechnung"}},
      {"Grüße GRÜSSE grüße Straße", {"GRÜSSE", "Straße"}},
      {"Preis\xC2\xA0Liste Preis²", {"Preis", "Liste", "Preis²"}},
      {"a1b2c3:x_yz[abc]{def}~ghi", {"a1b2c3", "yz", "abc", "def", "ghi"}},
      {"„Zitat“ «Wort»", {"„Zitat“", "Wort"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TSearchManager m;
    m.AddText(cp(c.text), "M1");
    QList<QByteArray> expected;
    // Words of one or two bytes do not enter the index, so they are taken out of the expectation
    // too. The row with "x_yz" names five words, and "yz" falls away here, which leaves four.
    for (const char* w : c.expected)
      if (cp(w).size() > 2) expected.append(cp(w));
    EXPECT_EQ(words(m), expected) << c.text;
  }
}

// Unwichtig compares whole words: "Von" is a stop word but "Vonne" is not, and "100" is one but
// "1000" is not. Case is ignored for umlauts too, hence "für" beside "FÜR".
TEST(SearchTokenizer, StopWordsIgnoreCaseAndAllOfThemAreKnown) {
  TSearchManager m;
  for (const char* w : {"Von", "VON", "von", "GRÜßEN", "für", "FÜR", "würde", "100", "hin", "https"})
    EXPECT_TRUE(m.Unwichtig(cp(w))) << w;
  for (const char* w : {"Vonne", "Angebot", "Grüßer", "1000"}) EXPECT_FALSE(m.Unwichtig(cp(w))) << w;
}

TEST(SearchTokenizer, AWordListsEachMailOnceAndKeepsItsFirstForm) {
  TSearchManager m;
  QList<QByteArray> added;
  // The handler runs once for a word that is new to the index, not for each occurrence. "Termin"
  // occurs four times in three spellings below and is reported once.
  m.OnNewWort = [&](TPersistent*, const QByteArray& w) { added.append(w); };
  m.AddText("Termin Termin", "id-1");
  m.AddText("TERMIN", "ID-2");
  m.AddText("termin Montag", "ID-1");  // the same mail again, other case of its ID
  EXPECT_EQ(words(m), (QList<QByteArray>{"Termin", "Montag"}));
  EXPECT_EQ(added, (QList<QByteArray>{"Termin", "Montag"}));
  EXPECT_EQ(mailsOf(m, "TERMIN"), (QList<QByteArray>{"id-1", "ID-2"}));
  // The spelling of a mail ID is kept per word, as it was when that word first met the mail. The
  // same mail therefore stands as "id-1" under "Termin" and as "ID-1" under "Montag".
  EXPECT_EQ(mailsOf(m, "montag"), (QList<QByteArray>{"ID-1"}));
  EXPECT_TRUE(m.Changed);
}

TEST(SearchText, Utf8IsDecodedOnlyWhenUmlautBytesShow) {
  // The literal is split before the "e" because a hexadecimal escape takes every hex digit that
  // follows; "\x9Fe" would be read as one escape that is too large. The same split appears in the
  // mail tests below.
  EXPECT_EQ(DecodeUTF8IfEncoded("Gr\xC3\xBC\xC3\x9F"
                                "e"),
            cp("Grüße"));
  EXPECT_EQ(DecodeUTF8IfEncoded("plain text"), QByteArray("plain text"));
  EXPECT_EQ(DecodeUTF8IfEncoded(cp("Müller")), cp("Müller"));  // 0xFC is none of the bytes
}

// Style, script and comment contents vanish together with their tags. Named, decimal and
// hexadecimal references are resolved, so &#252; gives ü and &#xdf; gives ß. An unknown reference
// stays as written, which is why "&amp;&unknown;" comes out as "&&unknown;".
TEST(SearchText, HtmlInnerTextDropsMarkupScriptsAndResolvesReferences) {
  EXPECT_EQ(
      HtmlInnerText("<html><head><style>p{color:red}</style><SCRIPT>var geheim=1;</script></head>"
                    "<body><p>Sch&ouml;ne&nbsp;Gr&#252;&#xdf;e</p><!-- Kommentar -->&amp;&unknown;</body>")
          .simplified(),
      cp("Schöne\xC2\xA0Grüße &&unknown;").simplified());
  // A converter's text survives the preparation and the inner-text step unchanged.
  const QByteArray plain = cp("a < b & c > d");
  EXPECT_EQ(HtmlInnerText(PrepareIndexText(plain)), plain);
}

// Four mails show how parts are chosen. R1 has both text forms, and only the HTML one is read. R2
// has plain text alone, which is then used. R3 is recognised by its subject, and its attachment is
// left out. R4 has no mail text, only an attachment.
TEST(SearchMail, ReceivedMailReadsTheHtmlPartElsePlainAndItsAttachments) {
  TMails mails;
  TMail* html = loadedMail(mails, "R1", TransportDirectionReceive);
  addPart(html, "text/plain", "Klartextwort");
  // The content type is in capitals and the charset in small letters, while R2 below uses the
  // opposite case for its charset. Both must decode to the same word, so that one entry lists R1
  // and R2.
  addPart(html, "TEXT/HTML",
          "<p>Gr\xC3\xBC\xC3\x9F"
          "ebrief Auftrag</p>",
          {}, "utf-8");
  addPart(html, "text/plain", "Anhangtext Tabelle", QStringLiteral("liste.txt"));
  // The length is given because the bytes contain a zero: 6 letters, the zero and 5 more letters
  // make 12. Without it the array would end after "Binaer".
  addPart(html, "application/octet-stream", QByteArray("Binaer\0Daten", 12), QStringLiteral("daten.dat"));
  addPart(html, "image/jpeg", "Bildwort", QStringLiteral("foto.JPG"));
  // A name that starts with "~$" is skipped although its extension is one that is read.
  addPart(html, "text/plain", "Sperrwort", QStringLiteral("~$entwurf.txt"));
  addPart(html, "text/calendar", "Kalenderwort", QStringLiteral("termin.ics"));
  addPart(html, "text/html", "<b>Seitenwort</b>", QStringLiteral("seite.htm"));

  TMail* plain = loadedMail(mails, "R2", TransportDirectionReceive);
  addPart(plain, "text/plain",
          "Gr\xC3\xBC\xC3\x9F"
          "ebrief",
          {}, "UTF-8");

  TMail* card = loadedMail(mails, "R3", TransportDirectionReceive);
  card->SetSubject(QStringLiteral("Ihre Velmora Mail-Server Visitenkarte"));
  addPart(card, "text/plain", "Kartentext");
  addPart(card, "text/plain", "Kartenwort", QStringLiteral("karte.txt"));

  TMail* none = loadedMail(mails, "R4", TransportDirectionReceive);
  // The declared type says nothing about text here, yet the part is read, so the file name's
  // extension decides for attachments.
  addPart(none, "application/octet-stream", "Nuranhang", QStringLiteral("notiz.txt"));

  TSearchManager m;
  for (TMail* mail : {html, plain, card, none}) {
    m.ReBuildMail(mail);
    EXPECT_TRUE(m.IsIndexed(mail));
    EXPECT_TRUE(mail->IndexError().isEmpty());
  }
  EXPECT_EQ(words(m), (QList<QByteArray>{cp("Grüßebrief"), "Auftrag", "Anhangtext", "Tabelle", "Seitenwort",
                                         "Kartentext", "Nuranhang"}));
  EXPECT_EQ(mailsOf(m, cp("grüßebrief")), (QList<QByteArray>{"R1", "R2"}));
  EXPECT_EQ(mailsOf(m, "nuranhang"), (QList<QByteArray>{"R4"}));
}

// For a sent mail the HTML text wins over the plain text, and attachments are read from the files
// named in a list separated by semicolons. Only bericht.txt passes. The others are an image, a
// missing file, a "~$" file and three ways to reach a file outside the data folder.
TEST(SearchMail, SentMailReadsItsHtmlTextOrPlainTextAndAttachedFiles) {
  MyApplicationManager->CheckFolder();
  const QString dir = MyProgramDataFolder + "/Database/SMTP/search-sent";
  QDir().mkpath(dir);
  ASSERT_TRUE(testsupport::writeFile(dir + "/bericht.txt", "Quartalsbericht"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/bild.png", "Pixelwort"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/~$bericht.txt", "Sperrdatei"));
  // Files outside the data folder, named directly, through "..", or through a link inside it.
  QTemporaryDir outside;
  ASSERT_TRUE(testsupport::writeFile(outside.filePath("fremd.txt"), "Fremdwort"));
  // The attachment path below climbs four folders from search-sent: to SMTP, to Database, to the
  // data folder and then to the folder above it. This file has to exist there, or the test would
  // pass merely because nothing was found.
  ASSERT_TRUE(testsupport::writeFile(testsupport::dataRoot() + "/nachbar.txt", "Nachbarwort"));
  // The link's own path lies inside the data folder and only its target lies outside, so a check
  // of the path as written would let it through. The target must be resolved first.
  ASSERT_TRUE(QFile::link(outside.filePath("fremd.txt"), dir + "/verweis.txt"));

  TMails mails;
  TMail* sent = loadedMail(mails, "S1", TransportDirectionSend);
  sent->MailBlob()->SetHTMLText("<div>Lieferung</div>");
  sent->MailBlob()->SetPlainText("Ignoriert");
  sent->SetSMTPAttachmentNames(dir + "/bericht.txt;" + dir + "/bild.png;" + dir + "/fehlt.txt;" + dir +
                               "/~$bericht.txt;" + outside.filePath("fremd.txt") + ";" + dir +
                               "/../../../../nachbar.txt;" + dir + "/verweis.txt");
  TMail* plainOnly = loadedMail(mails, "S2", TransportDirectionSend);
  plainOnly->MailBlob()->SetPlainText("Nachfrage");

  TSearchManager m;
  m.ReBuildMail(sent);
  m.ReBuildMail(plainOnly);
  // "Ignoriert" is missing because S1 also has HTML text; "Nachfrage" is present because S2 has
  // nothing but plain text.
  EXPECT_EQ(words(m), (QList<QByteArray>{"Lieferung", "Quartalsbericht", "Nachfrage"}));
}

// ReBuildMail loads a body that is not yet there and leaves Loaded as it found it. The mail counts
// as indexed even when it yields no word, so it is not tried again in each pass.
TEST(SearchMail, MailWithoutLoadedBodyIsLoadedAndReleased) {
  TMailKonten konten;
  TMailKonto* konto = konten.Add();
  TMail* mail = konto->Mails()->Add();
  mail->SetID("0123456789ABCDEF0123456789ABCDEF");
  TSearchManager m;
  m.ReBuildMail(mail);
  EXPECT_FALSE(mail->Loaded);
  EXPECT_TRUE(m.IsIndexed(mail));
  EXPECT_EQ(m.WortItems()->Count(), 0);
}

TEST(SearchQuery, QuicklistMatchesMasksAndFindsMailsWithoutCase) {
  TSearchManager m;
  // Before any query has been made no mail is found, whatever the ID.
  EXPECT_FALSE(m.FoundMailID("X"));
  m.AddText(cp("Müller Rechnung Mahnung"), "aa11");
  m.AddText(cp("Rechnungen Lager"), "BB22");

  m.FillQuicklist(QString());
  // An empty mask lists all words: three from the first mail and two from the second.
  EXPECT_EQ(m.Quicklist()->Count(), 5);

  m.FillQuicklist(QStringLiteral("*rechnung*"));
  // "Rechnung" and "Rechnungen" both match, one from each mail, so both mails are found. The IDs
  // are asked in another case than they were indexed in.
  EXPECT_EQ(m.Quicklist()->Count(), 2);
  EXPECT_TRUE(m.FoundMailID("AA11"));
  EXPECT_TRUE(m.FoundMailID("bb22"));

  // A mask without wildcards must match the whole word. "UE" in the mask stands for "ü" as well,
  // and case does not matter.
  m.FillQuicklist(QStringLiteral("MUELLER"));
  ASSERT_EQ(m.Quicklist()->Count(), 1);
  EXPECT_EQ(m.Quicklist()->GetItem(0)->WortItem->Wort(), cp("Müller"));
  EXPECT_TRUE(m.FoundMailID("aa11"));
  EXPECT_FALSE(m.FoundMailID("bb22"));

  // A mail indexed after the query is found by the next query on the same list.
  m.AddText(cp("Müller"), "CC33");
  EXPECT_TRUE(m.FoundMailID("cc33"));

  m.FillQuicklist(QStringLiteral("nichts*"));
  EXPECT_EQ(m.Quicklist()->Count(), 0);
  EXPECT_FALSE(m.FoundMailID("aa11"));
}

// The quick list looks only at the words that can match: it must list exactly the words, in
// index order, that a match of the mask against every word lists, and find the same mails.
TEST(SearchQuery, MasksFindWhatAScanOfEveryWordFinds) {
  TSearchManager m;
  const char* texts[] = {
      "Versicherungsschein Versicherung Versicherungen versicherungsnummer Versicherte",
      "Lieferschein Lieferscheine LIEFERSCHEIN Lieferant Liefertermin",
      "Müller Mueller MÜLLER Muller Mühle Muehle Öl Oelwechsel Ärger Aerger Übersicht Uebersicht",
      "Straße Strasse Größe Grösse Maß Mass",
      "Frage? Warum? wie? 2024 2024er 100% a?b Stern*chen",
      "Angebot Angebote Angebotsnummer Anfrage Ablage",
      "zebra Zentrale zzz Zoll Zölle Zoelle",
  };
  // Mails are numbered in the order of the texts, so n is both the next free number and the count
  // of mails asked about in each round: 7 in the first, 8 in the second.
  int n = 0;
  for (const char* t : texts) m.AddText(cp(t), "Mail-" + QByteArray::number(n++));
  const char* masks[] = {"versicherungs*",
                         "Versicherung",
                         "VERSICHERUNG*",
                         "lieferschein",
                         "Liefer*",
                         "liefer?chein",
                         "müller",
                         "MUELLER",
                         "m?ller",
                         "M*LLER",
                         "*ller",
                         "ärger",
                         "AERGER*",
                         "Ö*",
                         "oe*",
                         "Zoelle",
                         "zölle",
                         "?",
                         "*?",
                         "Frage?",
                         "20*",
                         "a?b",
                         "Stern*",
                         "*",
                         "x",
                         "Gr*e",
                         "Stra?e",
                         "strasse",
                         "Übersicht*",
                         "a*"};
  // The second round repeats all masks after the index has grown. Whatever FillQuicklist keeps
  // between queries to find its candidates must then include the new words, and the mail added to
  // the existing "Lieferschein".
  for (int round = 0; round < 2; ++round) {
    for (const char* maskText : masks) {
      const QString mask = QString::fromUtf8(maskText);
      SCOPED_TRACE(maskText);
      QList<QByteArray> expected;
      QSet<QByteArray> expectedMails;
      // This plain scan is the yardstick: MatchesSearchMask decides word by word, without any
      // shortcut. MailItems() also turns the references of matching words into items, so
      // FoundMailID below answers from items; the next test covers references held as numbers.
      for (int i = 0; i < m.WortItems()->Count(); ++i) {
        const TWortItem* w = m.WortItems()->GetItem(i);
        if (!MatchesSearchMask(platform::fromCp1252(w->Wort()), mask)) continue;
        expected.append(w->Wort());
        for (int j = 0; j < w->MailItems()->Count(); ++j)
          expectedMails.insert(w->MailItems()->GetItem(j)->MailID());
      }
      m.FillQuicklist(mask);
      QList<QByteArray> listed;
      for (int i = 0; i < m.Quicklist()->Count(); ++i)
        listed.append(m.Quicklist()->GetItem(i)->WortItem->Wort());
      // Compared as lists, so a shortcut that finds the right words in another order fails too.
      EXPECT_EQ(listed, expected);
      QSet<QByteArray> found;
      for (int i = 0; i < n; ++i)
        if (m.FoundMailID("Mail-" + QByteArray::number(i))) found.insert("Mail-" + QByteArray::number(i));
      EXPECT_EQ(found, expectedMails);
    }
    // Words that arrive after a query are matched by the next one.
    m.AddText(cp("Versicherungsvertrag Lieferschein Müllerin Öle Aal"), "Mail-" + QByteArray::number(n++));
  }
  // Guards the texts above: with only a few words left in the index, the comparison would say
  // little about narrowing the search.
  EXPECT_GT(m.WortItems()->Count(), 40);
}

TEST(SearchQuery, WordsHoldingTheirMailsAsNumbersOrAsItemsAnswerAlike) {
  const char* texts[] = {"Versicherungsvertrag Versicherungsnummer Lieferschein",
                         "Lieferschein Müller Straße Übersicht", "Versicherungsbeitrag Mueller Strasse",
                         "Angebot Lieferschein Zölle", "Zoelle Versicherung Angebote"};
  // Three indexes of the same mails: references kept as numbers, every word's references made
  // into items, and the items' stored form read back.
  TSearchManager numbers, items, reloaded;
  const int rounds = 2;
  int n = 0;
  for (int round = 0; round < rounds; ++round) {
    // The second round indexes the same texts under new IDs, so existing words gain references. In
    // the second index these are added to words whose references are already items.
    for (const char* t : texts) {
      const QByteArray id = "Mail-X" + QByteArray::number(n++);
      numbers.AddText(cp(t), id);
      items.AddText(cp(t), id);
    }
    // The call is made for its effect alone: it turns the word's references into items. The first
    // index must never be touched this way, which is why its references are read through
    // referencesOf below.
    for (int i = 0; i < items.WortItems()->Count(); ++i) items.WortItems()->GetItem(i)->MailItems();
    const QByteArray stored = items.SaveToString();
    // The form in which references are held must not show in the stored bytes.
    EXPECT_EQ(numbers.SaveToString(), stored);
    ASSERT_TRUE(reloaded.LoadFromString(stored));
    for (const char* maskText :
         {"versicherungs*", "lieferschein", "m?ller", "MUELLER", "*ung*", "zölle", "x"}) {
      const QString mask = QString::fromUtf8(maskText);
      SCOPED_TRACE(maskText);
      QSet<QByteArray> expected;
      for (int i = 0; i < numbers.WortItems()->Count(); ++i) {
        const TWortItem* w = numbers.WortItems()->GetItem(i);
        if (MatchesSearchMask(platform::fromCp1252(w->Wort()), mask))
          for (const QByteArray& id : referencesOf(w)) expected.insert(id.toLower());
      }
      // All three indexes must give the same answer, and it must match the scan of the first one.
      // The IDs are compared in small letters on both sides.
      for (TSearchManager* m : {&numbers, &items, &reloaded}) {
        m->FillQuicklist(mask);
        QSet<QByteArray> found;
        for (int i = 0; i < n; ++i) {
          // Asked in another case than indexed.
          const QByteArray id = "mail-x" + QByteArray::number(i);
          if (m->FoundMailID(id)) found.insert(id);
        }
        EXPECT_EQ(found, expected);
      }
    }
  }
}

TEST(SearchRebuild, IndexesUnscannedMailsOfEveryAccountAndStopsOnRequest) {
  ASSERT_NE(MailKonten, nullptr);
  ASSERT_EQ(MailKonten->Count(), 0);
  // MailKonten is shared by the whole test program, and a failed ASSERT leaves the function at
  // once. The destructor empties the list on that path too, so that the next test finds it empty.
  struct Cleanup {
    ~Cleanup() { MailKonten->Clear(); }
  } cleanup;
  for (int k = 0; k < 2; ++k) {
    TMails* mails = MailKonten->Add()->Mails();
    for (int i = 0; i < 3; ++i) {
      TMail* mail = loadedMail(*mails, QByteArray("K") + QByteArray::number(k) + "M" + QByteArray::number(i),
                               TransportDirectionSend);
      // The words run from Wort0 to Wort5 across both accounts: account 1, mail 0 gives 1 * 3 + 0,
      // so "Wort3". Each word then tells which mail it came from.
      mail->MailBlob()->SetPlainText("Wort" + QByteArray::number(k * 3 + i));
    }
  }
  // K0M1 carries the mark of a mail already scanned, so the passes with false skip it and "Wort1"
  // is missing until the index is rebuilt from empty.
  MailKonten->GetItem(0)->Mails()->GetItem(1)->SetHasDocumentsScan(true);

  TSearchManager m;
  QList<QByteArray> seen;
  m.OnNewMail = [&](TPersistent*, TMailKonto*, TMail* mail) {
    seen.append(mail->ID());
    // The stop is requested while the third mail is being reported. That mail is still indexed,
    // since "Wort3" is in the result, and the pass ends before the fourth.
    if (seen.size() == 3) m.StopIndex = true;
  };
  m.ReBuild(false);
  EXPECT_EQ(seen, (QList<QByteArray>{"K0M0", "K0M2", "K1M0"}));
  EXPECT_EQ(words(m), (QList<QByteArray>{"Wort0", "Wort2", "Wort3"}));
  // A pass drops its OnNewMail handler when it ends, so a caller has to set it again before each
  // pass that should report.
  EXPECT_FALSE(m.OnNewMail);
  EXPECT_GT(m.LastBuild(), 0);
  EXPECT_GE(m.EndTime, m.StartTime);

  m.ReBuild(false);  // goes on with the rest; stop is reset
  // The three words so far plus "Wort4" and "Wort5" make five; K0M1 is still skipped.
  EXPECT_EQ(words(m).size(), 5);
  seen.clear();
  m.ReBuild(false);  // nothing left
  EXPECT_TRUE(seen.isEmpty());

  // An emptied index takes every mail again, also those that carry a mark.
  m.OnNewMail = [&](TPersistent*, TMailKonto*, TMail* mail) { seen.append(mail->ID()); };
  m.ReBuild(true);
  EXPECT_EQ(seen.size(), 6);
  EXPECT_EQ(words(m).size(), 6);
  EXPECT_EQ(mailsOf(m, "wort1"), (QList<QByteArray>{"K0M1"}));
  EXPECT_EQ(mailsOf(m, "wort4"), (QList<QByteArray>{"K1M1"}));
}

// Only the service's index is stored, so only the service marks the stored mail record: a
// client that indexed a mail and hands the record on never makes the service skip it.
TEST(SearchRebuild, OnlyTheServiceMarksTheStoredRecord) {
  // The hook is global, so it is taken out again even when an ASSERT ends the test early.
  // Otherwise later tests would run under the role set here.
  struct Hooks {
    ~Hooks() { MailDataHooks->RunningAsService = nullptr; }
  } hooks;
  MailDataHooks->RunningAsService = [] { return false; };
  TMails clientMails;
  TMail* mail = loadedMail(clientMails, "0123456789ABCDEF0123456789ABCDEF", TransportDirectionSend);
  mail->MailBlob()->SetPlainText("Wortlaut");
  TSearchManager client;
  client.ReBuildMail(mail);
  // The two questions have different scopes: IsIndexed asks this manager, while HasDocumentsScan
  // reads the mark in the mail record, which would travel with it.
  EXPECT_TRUE(client.IsIndexed(mail));
  EXPECT_FALSE(mail->HasDocumentsScan());

  TMails serviceMails;
  bool added = false;
  serviceMails.MergeBytes(mail->SaveToString(), added);
  ASSERT_EQ(serviceMails.Count(), 1);
  TMail* received = serviceMails.GetItem(0);
  EXPECT_FALSE(received->HasDocumentsScan());
  TSearchManager service;
  EXPECT_FALSE(service.IsIndexed(received));
  MailDataHooks->RunningAsService = [] { return true; };
  // The merged record has to count as loaded, or ReBuildMail would look for its body on disk. The
  // text is set anew for the same reason.
  received->Loaded = true;
  received->MailBlob()->SetPlainText("Wortlaut");
  service.ReBuildMail(received);
  EXPECT_TRUE(received->HasDocumentsScan());
  EXPECT_EQ(mailsOf(service, "wortlaut"), (QList<QByteArray>{"0123456789ABCDEF0123456789ABCDEF"}));
}

TEST(SearchFile, StoredFormMatchesTheFixture) {
  const QByteArray golden = fixture("SearchEngine.hex");
  // The sum is 12 bytes before the first word, 12 + 7 + 4 for the word "Angebot" and its count of
  // references, 2 * 14 for the references and 8 for the closing LastBuild. The offsets patched in
  // the next test rest on this layout.
  ASSERT_EQ(golden.size(), 71);

  TSearchManager m;
  TWortItem* w = m.WortItems()->Add();
  w->SetWort("Angebot");
  w->MailItems()->Add()->SetMailID("A1");
  w->MailItems()->Add()->SetMailID("b2");
  // The value has an exact binary form, so its eight bytes can be compared with the fixture.
  m.SetLastBuild(45000.5);
  EXPECT_EQ(m.SaveToString().toHex(' '), golden.toHex(' '));

  const QString file = testsupport::dataRoot() + "/" + SearchEngineFile;
  ASSERT_TRUE(testsupport::writeFile(file, golden));
  TSearchManager loaded;
  // Loading replaces the contents; this word has to be gone afterwards, from the look-up as well
  // as from the list.
  loaded.AddText("Vorher", "X");
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_EQ(words(loaded), (QList<QByteArray>{"Angebot"}));
  EXPECT_EQ(mailsOf(loaded, "ANGEBOT"), (QList<QByteArray>{"A1", "b2"}));
  EXPECT_DOUBLE_EQ(loaded.LastBuild(), 45000.5);
  // The look-ups know the loaded mails: indexing A1 again adds no second reference.
  loaded.AddText("angebot", "a1");
  EXPECT_EQ(mailsOf(loaded, "Angebot").size(), 2);
  EXPECT_FALSE(loaded.WortItems()->WortItemOfWort("Vorher"));
}

TEST(SearchFile, DamagedFilesFailWithoutCrashOrHugeAllocation) {
  const QByteArray golden = fixture("SearchEngine.hex");
  // Offsets in the fixture: the word count is at 8, the word's record starts at 12, its text
  // length is at 20, "Angebot" fills 24 to 30, the count of references is at 31 and the first
  // reference's text length is at 43. Numbers are little-endian, so the patch here makes the count
  // 2147483647.
  QByteArray hugeWords = golden;
  hugeWords.replace(8, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
  QByteArray hugeMails = golden;
  hugeMails.replace(31, 4, QByteArray("\x00\x00\x00\x40", 4));
  QByteArray hugeText = golden;
  hugeText.replace(20, 4, QByteArray("\xF0\xFF\xFF\x7F", 4));
  QByteArray negativeText = golden;
  // The length becomes -2, so a reader that only checks the upper limit would step backwards.
  negativeText.replace(43, 4, QByteArray("\xFE\xFF\xFF\xFF", 4));
  // The cuts fall inside the first reference's record and inside the very first number. Together
  // with the huge word count they damage the outer structure, and loading must report failure.
  for (const QByteArray& bad : {golden.left(40), golden.left(3), hugeWords}) {
    TSearchManager m;
    EXPECT_FALSE(m.LoadFromString(bad)) << bad.toHex(' ').constData();
  }
  // Lengths and counts inside a word's record are cut at that record's end.
  for (const QByteArray& bad : {hugeMails, hugeText, negativeText}) {
    TSearchManager m;
    // The result is left open here, because cutting a length at the end of its record may still
    // give a readable index. What must hold is that no more words or references appear than the
    // file has room for.
    m.LoadFromString(bad);
    EXPECT_LE(m.WortItems()->Count(), 1);
    for (int i = 0; i < m.WortItems()->Count(); ++i)
      EXPECT_LE(m.WortItems()->GetItem(i)->MailItems()->Count(), 2);
  }
  TSearchManager m;
  EXPECT_FALSE(m.LoadFromFile(testsupport::dataRoot() + "/missing/" + SearchEngineFile));
  EXPECT_EQ(m.WortItems()->Count(), 0);
}

TEST(SearchFile, WordsIndexedByTextWriteTheFixture) {
  TSearchManager m;
  m.AddText("Angebot", "A1");
  m.AddText("angebot", "b2");
  // "B2" is the mail "b2" again, so it adds no reference, and the first spellings of word and ID
  // are the ones written.
  m.AddText("ANGEBOT", "B2");
  m.SetLastBuild(45000.5);
  EXPECT_EQ(m.SaveToString().toHex(' '), fixture("SearchEngine.hex").toHex(' '));
}

TEST(SearchFile, WordsOfEveryRecordFormAreReadAndWrittenBackUnchanged) {
  // The middle word has a reference with IntegerA 9, which only the generic record walk holds;
  // the last lists two IDs that differ in case only.
  const QByteArray golden = fixture("SearchEngineMixed.hex");
  ASSERT_EQ(golden.size(), 160);
  TSearchManager m;
  ASSERT_TRUE(m.LoadFromString(golden));
  EXPECT_EQ(words(m), (QList<QByteArray>{"Rechnung", "Mahnung", "Zahlung"}));
  TWortItems* w = m.WortItems();
  EXPECT_EQ(referencesOf(w->GetItem(0)), (QList<QByteArray>{"A1"}));
  EXPECT_EQ(referencesOf(w->GetItem(1)), (QList<QByteArray>{"B2", "c3"}));
  // Two IDs that differ only in case are kept as stored. Indexing would have merged them, but
  // merging on load would change the bytes written back.
  EXPECT_EQ(referencesOf(w->GetItem(2)), (QList<QByteArray>{"A1", "a1"}));
  EXPECT_EQ(w->GetItem(1)->IntegerA(), 3);
  EXPECT_TRUE(w->GetItem(1)->FoundMailID("C3"));
  EXPECT_FALSE(w->GetItem(0)->FoundMailID("c3"));
  EXPECT_TRUE(w->GetItem(2)->FoundMailID("a1"));
  EXPECT_FALSE(m.Changed);
  EXPECT_EQ(m.SaveToString().toHex(' '), golden.toHex(' '));

  struct Query {
    const char* Mask;
    QList<QByteArray> Found;
  };
  // Found lists the spellings asked about, not the stored ones. "R*" matches only "Rechnung",
  // which lists "A1", yet both "A1" and "a1" are found. "*ahnung" matches "Mahnung" but not
  // "Zahlung".
  const Query queries[] = {
      {"zahlung", {"A1", "a1"}}, {"*ahnung", {"b2", "C3"}}, {"R*", {"A1", "a1"}}, {"x*", {}}};
  const auto check = [&] {
    for (const Query& q : queries) {
      SCOPED_TRACE(q.Mask);
      m.FillQuicklist(QString::fromUtf8(q.Mask));
      QList<QByteArray> found;
      for (const QByteArray id : {"A1", "a1", "b2", "C3", "D4"})
        if (m.FoundMailID(id)) found.append(id);
      EXPECT_EQ(found, q.Found);
    }
  };
  check();

  // The same after every word's references became items.
  EXPECT_EQ(w->GetItem(1)->MailItems()->GetItem(0)->IntegerA(), 9);
  for (int i = 0; i < w->Count(); ++i) w->GetItem(i)->MailItems();
  // Making items changes only how references are held, so it must not mark the index as needing to
  // be saved.
  EXPECT_FALSE(m.Changed);
  check();
  EXPECT_EQ(m.SaveToString().toHex(' '), golden.toHex(' '));
}

TEST(SearchFile, IdsOfDifferentLengthsWriteWhatTheGenericRecordWalkWrites) {
  // The direct writer takes a shortcut while every ID of the list has one length; a list
  // whose IDs differ in length must still give the generic writer's bytes.
  for (const QList<QByteArray>& ids :
       {QList<QByteArray>{"A1", "b2", "C3"}, QList<QByteArray>{"A1", "{0F3C-LONGER-ID}", "x", "b2"}}) {
    TSearchManager direct;
    for (const QByteArray& id : ids) direct.AddText("Angebot Rechnung " + id, id);
    const QByteArray bytes = direct.SaveToString();
    TSearchManager generic;
    ASSERT_TRUE(generic.LoadFromString(bytes));
    // Words that hold items are written by the generic walk, so this step makes the second save
    // take the other path over the same data.
    for (int i = 0; i < generic.WortItems()->Count(); ++i) generic.WortItems()->GetItem(i)->MailItems();
    EXPECT_EQ(generic.SaveToString().toHex(' '), bytes.toHex(' '));
    EXPECT_EQ(mailsOf(generic, "angebot"), ids);
  }
}

namespace {

// An index large enough that its file passes through the file buffer in several pieces; with
// CommonWord, one word's record alone is larger than a piece (every mail lists it).
void fillLargeIndex(TSearchManager& m, bool CommonWord = true) {
  const int mails = CommonWord ? 110000 : 30000;
  QList<QByteArray> ids;
  for (int i = 0; i < mails; ++i)
    ids.append(QByteArray::number(0x70000000u + uint(i) * 2654435761u, 16).toUpper().rightJustified(32, '0'));
  if (CommonWord) {
    TWortItem* common = m.WortItems()->Add();
    common->SetWort("Rechnung");
    for (const QByteArray& id : ids) common->AddMailID(id);
  }
  for (int w = 0; w < 3000; ++w) {
    TWortItem* word = m.WortItems()->Add();
    word->SetWort("Wort" + QByteArray::number(w));
    // Each word gets 40 different mails: 1013 shares no factor with either mail count, so no index
    // repeats within a word. For w = 1 the first two are 37 and 1050.
    for (int k = 0; k < 40; ++k) word->AddMailID(ids[(w * 37 + k * 1013) % mails]);
  }
  m.SetInteger1(7);
  m.SetLastBuild(45000.25);
}

// Reads the file the generic way (a whole-file buffer through the record walk).
bool loadGenerically(TSearchManager& m, const QString& file) {
  // The cast works through the static type of the reference. If LoadFromFile were virtual, the
  // call would reach TSearchManager's own reader and the comparisons below would test it against
  // itself.
  return static_cast<TStreamableClass&>(m).LoadFromFile(file);
}

}  // namespace

TEST(SearchFile, FilesWrittenAndReadPieceByPieceHoldTheGenericForm) {
  QTemporaryDir dir;
  const QString file = dir.filePath(SearchEngineFile);
  struct Case {
    const char* Name;
    // ASSERT macros need a function returning void, and a failed one leaves only the lambda. The
    // test itself would then go on with a partly filled index.
    std::function<void(TSearchManager&)> Fill;
  };
  const Case cases[] = {
      {"empty", [](TSearchManager&) {}},
      {"fixture", [](TSearchManager& m) { ASSERT_TRUE(m.LoadFromString(fixture("SearchEngine.hex"))); }},
      // References with IntegerA, IDs differing in case, words holding items.
      {"mixed",
       [](TSearchManager& m) {
         ASSERT_TRUE(m.LoadFromString(fixture("SearchEngineMixed.hex")));
         // Only the middle word is switched to items, so one file is written from both forms of
         // holding references.
         m.WortItems()->GetItem(1)->MailItems();
       }},
      {"lengths",
       [](TSearchManager& m) {
         for (const QByteArray id : {"A1", "{0F3C-LONGER-ID}", "x", "b2"})
           m.AddText("Angebot Rechnung " + id, id);
       }},
      {"large", [](TSearchManager& m) { fillLargeIndex(m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSearchManager m;
    c.Fill(m);
    const QByteArray generic = m.SaveToString();
    // Set by hand so that the reset by SaveToFile shows in every case, also for the empty index
    // and for those that were only loaded.
    m.Changed = true;
    ASSERT_TRUE(m.SaveToFile(file));
    EXPECT_FALSE(m.Changed);
    // Compared inside EXPECT_TRUE because the large case is about 10 MB: 110000 references in one
    // word and 120000 in the others, at 44 bytes each. EXPECT_EQ would print both sides on
    // failure.
    EXPECT_TRUE(testsupport::readFile(file) == generic);

    TSearchManager loaded;
    loaded.AddText("Vorher", "X");
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_FALSE(loaded.Changed);
    EXPECT_FALSE(loaded.WortItems()->WortItemOfWort("Vorher"));
    EXPECT_EQ(loaded.Integer1(), m.Integer1());
    EXPECT_EQ(loaded.LastBuild(), m.LastBuild());
    EXPECT_EQ(words(loaded), words(m));
    EXPECT_TRUE(loaded.SaveToString() == generic);
    // Every 97th word is a sample that keeps the large case short; the small ones still have their
    // first word checked.
    for (int i = 0; i < m.WortItems()->Count(); i += 97)
      EXPECT_EQ(referencesOf(loaded.WortItems()->GetItem(i)), referencesOf(m.WortItems()->GetItem(i)));
    // The pool of the loaded index answers look-ups as one built by indexing.
    if (m.WortItems()->Count() > 0) {
      const QByteArray first = m.WortItems()->GetItem(0)->MailIDAt(0).toByteArray();
      EXPECT_TRUE(loaded.WortItems()->GetItem(0)->FoundMailID(first.toLower()));
      // Indexing a known mail under a known word must add nothing. This shows that the look-up of
      // IDs was filled while loading.
      loaded.AddText(loaded.WortItems()->GetItem(0)->Wort(), first);
      EXPECT_EQ(loaded.WortItems()->GetItem(0)->MailCount(), m.WortItems()->GetItem(0)->MailCount());
    }
  }
}

TEST(SearchFile, DamagedFilesReadPieceByPieceFailAsTheGenericReaderFails) {
  TSearchManager source;
  fillLargeIndex(source, false);
  const QByteArray good = source.SaveToString();
  const auto patched = [&](qsizetype at, const QByteArray& bytes) {
    QByteArray b = good;
    // The replacement has the same length as what it covers, so the file size and all later
    // offsets stay valid and only the patched number is wrong.
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // The second word's record starts where the first one ends.
  const qsizetype second = qFromLittleEndian<qint32>(good.constData() + 12);
  const struct {
    const char* Name;
    QByteArray Bytes;
  } damaged[] = {
      {"cut in the first word", good.left(5000)},
      {"cut in the last value", good.left(good.size() - 3)},
      {"bytes behind the end", good + QByteArray("\x01\x02", 2)},
      {"end of the manager's record", patched(0, QByteArray("\x10\x00\x00\x00", 4))},
      {"word count too large", patched(8, QByteArray("\xFF\xFF\xFF\x00", 4))},
      {"word count too small", patched(8, QByteArray("\x02\x00\x00\x00", 4))},
      {"end of the second word far behind", patched(second, QByteArray("\xFF\xFF\xFF\x7F", 4))},
      {"reference with IntegerA", patched(second + 24, QByteArray("\x05\x00\x00\x00", 4))},
  };
  QTemporaryDir dir;
  const QString file = dir.filePath(SearchEngineFile);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.Name);
    ASSERT_TRUE(testsupport::writeFile(file, d.Bytes));
    TSearchManager generic;
    // The generic reader sets the expectation for each kind of damage. The test fixes no result of
    // its own, only that both readers agree.
    const bool genericRead = loadGenerically(generic, file);
    TSearchManager direct;
    // The word must be gone even when reading fails, since the generic index it is compared with
    // started empty.
    direct.AddText("Vorher", "X");
    EXPECT_EQ(direct.LoadFromFile(file), genericRead);
    EXPECT_EQ(words(direct), words(generic));
    EXPECT_TRUE(direct.SaveToString() == generic.SaveToString());
  }
}

TEST(SearchFile, AKeyHandlerEnciphersTheFileAsBefore) {
  TSearchManager m;
  ASSERT_TRUE(m.LoadFromString(fixture("SearchEngineMixed.hex")));
  m.OnGetCryptKey = [](TPersistent*, QByteArray& Key, TCryptMethode& Methode, bool&) {
    Key = "geheim";
    Methode = CryptMethodeLbDES;
  };
  QTemporaryDir dir;
  const QString file = dir.filePath(SearchEngineFile);
  ASSERT_TRUE(m.SaveToFile(file));
  // A word of the index must not be readable in the file; without a handler it would stand there
  // byte for byte.
  EXPECT_FALSE(testsupport::readFile(file).contains("Rechnung"));
  TSearchManager loaded;
  loaded.OnGetCryptKey = m.OnGetCryptKey;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  // The handler affects the file only: this index has one set as well, yet SaveToString gives the
  // plain form.
  EXPECT_TRUE(loaded.SaveToString() == fixture("SearchEngineMixed.hex"));
  TSearchManager withoutKey;
  // Without the key the bytes do not form a valid index, so loading has to fail and leave no words
  // behind.
  EXPECT_FALSE(withoutKey.LoadFromFile(file));
  EXPECT_EQ(withoutKey.WortItems()->Count(), 0);
}
