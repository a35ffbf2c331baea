// Answer drafts of every mode and the iCalendar replies to invitations, the replies checked
// by python-icalendar and libical.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "DateUtils.h"
#include "LibIcal.h"
#include "MailAnswhereUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"
#include "VCalendarTblUtils.h"
#include "WindowsUtils.h"
#include "ZoneScope.h"

namespace {

const QByteArray kSourceID = "00112233445566778899AABBCCDDEEFF";

// An invitation as a calendar program sends it: escaped text, a folded line, a location.
const QByteArray kInvitation =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example Corp//Planner 4//EN\r\n"
    "METHOD:REQUEST\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:inv-4711@example.com\r\n"
    "DTSTAMP:20260301T080000\r\n"
    "CREATED:20260228T170000\r\n"
    "DTSTART:20260310T140000\r\n"
    "DTEND:20260310T153000\r\n"
    "SUMMARY:Planung\\, Teil 2 \xc3\xbc\r\n"
    " ber den Etat\r\n"
    "LOCATION:Raum 3\\; Haus B\r\n"
    "ORGANIZER;CN=Chefin:mailto:chefin@example.com\r\n"
    "ATTENDEE;CN=Ich Selbst;ROLE=REQ-PARTICIPANT;RSVP=TRUE:mailto:me@example.org\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

struct HubEvents {
  std::vector<QString> order;
  TMail* answered = nullptr;
  TMail* updated = nullptr;
  TMail* draft = nullptr;
  TFormState formState = fsÖffnen;
  int terminAntwort = -1;
};

class MailAnswhereTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    QDir(MyApplicationManager->ArchivMailsSMTPFolder).removeRecursively();
    QDir().mkpath(MyApplicationManager->ArchivMailsSMTPFolder);
    QDir(MyApplicationManager->ArchivMailsPop3Folder).removeRecursively();
    QDir().mkpath(MyApplicationManager->ArchivMailsPop3Folder);
    *MailDataHooks = TMailDataHooks();
    MailDataHooks->ConvertDateToMailDate = [](double) {
      return QStringLiteral("Tue, 10 Mar 2026 12:00:00 +0100");
    };
    MyEventHandler->OnIMAPAnswheredMailState = [this](TPersistent*, TMail* m) {
      events.order.push_back("answered");
      events.answered = m;
    };
    MyEventHandler->OnUpdateMail = [this](TMailKonto*, TMail* m, bool del) {
      events.order.push_back(del ? "delete" : "update");
      events.updated = m;
    };
    MyEventHandler->OnAnswhereMail = [this](TPersistent*, TMail* m, TFormState f, int t) {
      events.order.push_back("answhere");
      events.draft = m;
      events.formState = f;
      events.terminAntwort = t;
    };
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr p) {
      if (p) errors << p->Text;
    };

    konto = konten.Add();
    konto->SetMailKontoTyp(MailKontoTypPop3);
    konto->SetMailAdresse("me@example.org");
    konto->SetDisplayName("Ich Selbst");
    konto->CheckLocalFolderArchitektur();

    source = konto->Mails()->Add();
    source->SetID(kSourceID);
    source->SetSubject(QStringLiteral("Angebot \"Süd\" <b>&amp;</b>"));
    source->SetFrom(QStringLiteral("Anna Alt <anna@example.com>"));
    source->Froms()->AddAddress(QStringLiteral("Anna Alt <anna@example.com>"));
    source->SetDest(QStringLiteral("ME@Example.org; bob@example.com"));
    source->Receivers()->AddAddresses(
        QStringLiteral("Ich <ME@Example.org>, Bob <bob@example.com>, anna@example.com"));
    source->CCs()->AddAddresses(QStringLiteral("Carl <carl@example.com>, me@example.org, carl@example.com"));
    source->SetCC(QStringLiteral("Carl <carl@example.com>; me@example.org"));
    source->SetBCC(QStringLiteral("geheim@example.com"));
    source->BCCs()->AddAddress(QStringLiteral("geheim@example.com"));
    source->SetUIDL("uidl-1");
    source->SetPriority(1);
    source->SetErsteTextZeile(QStringLiteral("Hallo"));
    source->SetIMAPUID(QStringLiteral("17"));
    source->SetIMAPMailBox(QStringLiteral("INBOX"));
    source->Loaded = true;
    TMailBlob* blob = source->MailBlob();
    blob->SetRawText("From: anna@example.com\r\n\r\nHallo");
    blob->SetPlainText("Hallo,\r\n> zitiert <script>x</script> & \"mehr\"\r\n");
    blob->SetHTMLText("<p>Hallo &amp; <b>Welt</b></p>");
    blob->HeaderLines()->Add()->SetKey("From");
    addPart("text/plain", "", "", "Hallo");
    addPart("application/pdf", "attachment", "Preis.pdf", "%PDF-1.4 eins");
    addPart("application/pdf", "attachment", "preis.pdf", "%PDF-1.4 zwei");
    addPart("application/octet-stream", "attachment", "MailMessage-ABC.bin", "server message");
    addPart("application/octet-stream", "attachment", "x_MailMessage_7.bin", "skipped");
    addPart("text/plain", "attachment", "../../../etc/passwd", "hostile");
  }

  void TearDown() override {
    MyEventHandler->OnIMAPAnswheredMailState = nullptr;
    MyEventHandler->OnUpdateMail = nullptr;
    MyEventHandler->OnAnswhereMail = nullptr;
    ProtocolManager->OnSendProtocol = nullptr;
    *MailDataHooks = TMailDataHooks();
  }

  TPartInfo* addPart(const QByteArray& type, const QString& disposition, const QString& fileName,
                     const QByteArray& bytes) {
    TPartInfo* p = source->MailBlob()->PartInfos()->Add();
    p->SetContentType(type);
    p->SetDisposition(disposition);
    p->SetFileName(fileName);
    p->SetBytes(bytes);
    return p;
  }

  QStringList addresses(const TEMailAddressList* list) {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i) out << list->GetItem(i)->EmailAddress;
    return out;
  }

  TMailKonten konten;
  TMailKonto* konto = nullptr;
  TMail* source = nullptr;
  HubEvents events;
  QStringList errors;
};

TEST_F(MailAnswhereTest, NoMailMakesNoDraft) {
  EXPECT_EQ(AnswhereMail(konto->Mails(), nullptr, AnswhereModeAntworten, tiNone), nullptr);
  EXPECT_EQ(konto->Mails()->Count(), 1);
  EXPECT_TRUE(events.order.empty());
}

struct ModeCase {
  TAnswhereMode mode;
  TFormState formState;
  QStringList receivers;
  QStringList ccs;
  QString dest;
  bool attachments;
};

TEST_F(MailAnswhereTest, DraftOfEveryMode) {
  const QString sourceDest = source->Dest();
  const ModeCase cases[] = {
      {AnswhereModeAntworten, fsAntworten, {"anna@example.com"}, {}, source->From(), false},
      // Own address gone (any letter case), the sender once although also a receiver.
      {AnswhereModeAllenAntworten,
       fsAllenAntworten,
       {"bob@example.com", "anna@example.com"},
       {"carl@example.com"},
       sourceDest,
       false},
      {AnswhereModeWeiterleiten, fsWeiterleiten, {}, {}, QString(), true},
      {AnswhereModeNeu, fsNeu, {}, {}, sourceDest, false},
      // A mode the list does not know opens the draft as it is.
      {TAnswhereMode(9), fsÖffnen, {}, {}, sourceDest, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    events = HubEvents();
    TMail* draft = AnswhereMail(konto->Mails(), source, c.mode, tiNone);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->Mails(), konto->Mails());
    EXPECT_EQ(events.order, (std::vector<QString>{"answered", "update", "answhere"}));
    EXPECT_EQ(events.answered, source);
    EXPECT_EQ(events.updated, draft);
    EXPECT_EQ(events.draft, draft);
    EXPECT_EQ(events.formState, c.formState);
    EXPECT_EQ(events.terminAntwort, int(tiNone));

    EXPECT_EQ(draft->MailState(), MailStateEntwurf);
    EXPECT_EQ(draft->TransportDirection(), TransportDirectionSend);
    EXPECT_TRUE(draft->Entwurf());
    EXPECT_NE(draft->ID(), kSourceID);
    EXPECT_EQ(draft->ID().size(), 32);
    EXPECT_EQ(draft->LocalFolderID(), konto->LocalFolders()->LocalFolderIDOfType(FolderTypeEntwürfe));
    EXPECT_FALSE(draft->LocalFolderID().isEmpty());
    EXPECT_EQ(draft->Subject(), QStringLiteral("AW: Angebot \"Süd\" <b>&amp;</b>"));
    EXPECT_EQ(draft->From(), QStringLiteral("Ich Selbst <me@example.org>"));
    EXPECT_EQ(addresses(draft->Froms()), QStringList{"me@example.org"});
    EXPECT_EQ(addresses(draft->Receivers()), c.receivers);
    EXPECT_EQ(addresses(draft->CCs()), c.ccs);
    EXPECT_EQ(draft->Dest(), c.dest);
    EXPECT_TRUE(draft->BCC().isEmpty());
    EXPECT_TRUE(draft->UIDL().isEmpty());
    EXPECT_EQ(draft->Priority(), 0);
    EXPECT_TRUE(draft->ErsteTextZeile().isEmpty());
    EXPECT_TRUE(draft->IMAPUID().isEmpty());
    EXPECT_EQ(draft->CreatedAt(), QByteArray("Tue, 10 Mar 2026 12:00:00 +0100"));
    EXPECT_EQ(draft->AnswheredMailID(), kSourceID);
    EXPECT_TRUE(source->Answhered());
    EXPECT_EQ(source->AnswheredMailID(), draft->ID());

    // The source text reaches the draft unchanged; the raw mail and its header do not.
    EXPECT_TRUE(draft->Loaded);
    EXPECT_EQ(draft->MailBlob()->PlainText(),
              QByteArray("Hallo,\r\n> zitiert <script>x</script> & \"mehr\"\r\n"));
    EXPECT_EQ(draft->MailBlob()->HTMLText(), QByteArray("<p>Hallo &amp; <b>Welt</b></p>"));
    EXPECT_TRUE(draft->MailBlob()->RawText().isEmpty());
    EXPECT_EQ(draft->MailBlob()->HeaderLines()->Count(), 0);
    EXPECT_EQ(draft->MailBlob()->PartInfos()->Count(), 1);
    EXPECT_EQ(draft->MailBlob()->PartInfos()->AttachmentCount(), 0);
    // The source body was unloaded (and kept in its file).
    EXPECT_FALSE(source->Loaded);

    const QStringList names = draft->SMTPAttachmentNames().split(u';', Qt::SkipEmptyParts);
    if (!c.attachments) {
      EXPECT_TRUE(names.isEmpty());
      EXPECT_TRUE(draft->CC().isEmpty() == (c.mode != AnswhereModeAllenAntworten));
      continue;
    }
    EXPECT_TRUE(draft->CC().isEmpty());
    EXPECT_EQ(draft->BCCs()->Count(), 0);
    const QString folder =
        MyApplicationManager->ArchivMailsSMTPFolder + "/Att_" + QString::fromLatin1(draft->ID());
    ASSERT_EQ(names.size(), 4) << draft->SMTPAttachmentNames().toStdString();
    // Two attachments of one name both survive; a hostile name stays inside the folder.
    const QStringList expected = {"Preis.pdf", "preis (2).pdf", "MailMessage-ABC.bin", "passwd"};
    const QList<QByteArray> bytes = {"%PDF-1.4 eins", "%PDF-1.4 zwei", "server message", "hostile"};
    for (int i = 0; i < names.size(); ++i) {
      const QFileInfo info(names[i]);
      EXPECT_EQ(info.path(), folder);
      if (i < 3)
        EXPECT_EQ(info.fileName(), expected[i]);
      else
        EXPECT_TRUE(info.fileName().endsWith(expected[i]) && !info.fileName().contains(QStringLiteral("..")))
            << info.fileName().toStdString();
      EXPECT_EQ(testsupport::readFile(names[i]), bytes[i]);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  }
  EXPECT_EQ(konto->Mails()->Count(), 6);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MailAnswhereTest, AllenAntwortenCopiesCcText) {
  TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAllenAntworten, tiNone);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->CC(), source->CCs()->DisplayNamesAndAddresses(";", false));
}

TEST_F(MailAnswhereTest, SubjectPrefix) {
  const std::pair<QString, QString> cases[] = {
      {"AW: Termin", "AW: Termin"},
      {"aw: Termin", "aw: Termin"},
      {"Aw", "Aw"},
      {"Awareness", "Awareness"},
      {"RE: Termin", "AW: RE: Termin"},
      {"WG: Termin", "AW: WG: Termin"},
      {"", "AW: "},
      {" AW", "AW:  AW"},
  };
  for (const auto& [subject, expected] : cases) {
    source->SetSubject(subject);
    TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeWeiterleiten, tiNone);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->Subject(), expected) << subject.toStdString();
  }
}

TEST_F(MailAnswhereTest, BareNameFirstTakesSecondSender) {
  source->Froms()->Clear();
  source->Froms()->AddAddress(QStringLiteral("Anna Alt"));
  source->Froms()->AddAddress(QStringLiteral("anna.alt@example.com"));
  TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, tiNone);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(addresses(draft->Receivers()), QStringList{"anna.alt@example.com"});

  // Without parsed senders, the From text is parsed.
  source->Froms()->Clear();
  source->SetFrom(QStringLiteral("\"Alt, Anna\" <anna@example.com>"));
  draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, tiNone);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(addresses(draft->Receivers()), QStringList{"anna@example.com"});
}

// python-icalendar's view of a calendar text (see ical_describe.py).
QJsonObject pythonTree(const QByteArray& text, QString& error) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("reply.ics"));
  testsupport::writeFile(file, text);
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral(VELMORA_SOURCE_DIR "/tests/datamodel/ical_describe.py"), file});
  py.waitForFinished(60000);
  if (py.exitCode() != 0) {
    error = QString::fromUtf8(py.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

QJsonArray propsNamed(const QJsonObject& comp, const QString& name) {
  QJsonArray out;
  for (const QJsonValue& p : comp.value("props").toArray())
    if (p.toArray().at(0).toString() == name) out.append(p);
  return out;
}

TEST_F(MailAnswhereTest, InvitationRepliesReadByPythonAndLibical) {
  testsupport::ZoneScope zone("Europe/Berlin");
  addPart("TEXT/Calendar", "", "", kInvitation);
  struct Case {
    TTerminAntwort answer;
    QString partstat;
    QString prefix;
  } cases[] = {
      {tiZugesagt, "ACCEPTED", "Zugesagt: "},
      {tiAbgelehnt, "DECLINED", "Abgelehnt: "},
      {tiUnterVorbehalt, "TENTATIVE", "Unter Vorbehalt: "},
      {tiAndereZeit, "DELEGATED", "Anderer Termin: "},
  };
  const LibIcal& ical = LibIcal::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partstat.toStdString());
    events = HubEvents();
    TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, c.answer);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->TerminAntwort(), c.answer);
    EXPECT_EQ(source->TerminAntwort(), c.answer);
    EXPECT_EQ(events.terminAntwort, int(c.answer));
    EXPECT_TRUE(draft->HasCalendar());
    TVCalendar* reply = TerminAntwortVCalendar(draft);
    ASSERT_NE(reply, nullptr);
    const QByteArray text = reply->WriteBytes(QStringLiteral("utf-8"));
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nMETHOD:REPLY\r\n"));
    EXPECT_TRUE(text.contains("\r\nDTSTART:20260310T140000\r\n"));
    EXPECT_TRUE(text.contains("\r\nATTENDEE;CN=Ich Selbst;PARTSTAT=" + c.partstat.toLatin1() +
                              ":mailto:me@example.org\r\n"))
        << text.toStdString();

    QString error;
    const QJsonObject tree = pythonTree(text, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(propsNamed(tree, "METHOD").at(0).toArray().at(3).toString(), "REPLY");
    const QJsonArray subs = tree.value("subs").toArray();
    ASSERT_EQ(subs.size(), 1);
    const QJsonObject event = subs.at(0).toObject();
    EXPECT_EQ(event.value("name").toString(), "VEVENT");
    const QJsonArray attendee = propsNamed(event, "ATTENDEE").at(0).toArray();
    EXPECT_EQ(attendee.at(1).toObject().value("PARTSTAT").toString(), c.partstat);
    EXPECT_EQ(attendee.at(1).toObject().value("CN").toString(), "Ich Selbst");
    EXPECT_EQ(attendee.at(3).toString(), "mailto:me@example.org");
    // Escaped text of the invitation comes back unchanged, behind the answer's prefix.
    EXPECT_EQ(propsNamed(event, "SUMMARY").at(0).toArray().at(3).toString(),
              c.prefix + QStringLiteral("Planung, Teil 2 über den Etat"));
    EXPECT_EQ(propsNamed(event, "LOCATION").at(0).toArray().at(3).toString(), "Raum 3; Haus B");
    EXPECT_EQ(propsNamed(event, "UID").at(0).toArray().at(3).toString(), "inv-4711@example.com");
    EXPECT_EQ(propsNamed(event, "DTEND").at(0).toArray().at(3).toString(), "20260310T153000");
    // The invitation's floating stamp, taken as local (Berlin) time, goes back in UTC.
    EXPECT_EQ(propsNamed(event, "CREATED").at(0).toArray().at(3).toString(), "20260228T160000Z");
    EXPECT_EQ(propsNamed(event, "DTSTAMP").at(0).toArray().at(3).toString(), "20260301T070000Z");

    if (ical.available()) {
      auto* comp = ical.parse(text.constData());
      ASSERT_NE(comp, nullptr);
      EXPECT_EQ(ical.countErrors(comp), 0) << ical.asString(comp);
      auto* vevent = ical.firstComponent(comp, ICAL_VEVENT_COMPONENT);
      ASSERT_NE(vevent, nullptr);
      EXPECT_STREQ(ical.uid(vevent), "inv-4711@example.com");
      EXPECT_EQ(QString::fromUtf8(ical.summary(vevent)),
                c.prefix + QStringLiteral("Planung, Teil 2 über den Etat"));
      ical.free(comp);
    }
    FreeTerminAntwortVCalendar(draft);
    EXPECT_EQ(TerminAntwortVCalendar(draft), nullptr);
  }
}

// An invitation in UTC or in a named zone is read as local time and answered with the same
// moments: the reply does not shift them by the distance between the zones.
TEST_F(MailAnswhereTest, ReplyToAZonedInvitationKeepsItsMoments) {
  testsupport::ZoneScope zone("Europe/Berlin");
  addPart("text/calendar", "", "",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:u2\r\n"
          "DTSTAMP:20260301T080000Z\r\nDTSTART:20260310T140000Z\r\n"
          "DTEND;TZID=America/New_York:20260310T103000\r\nSUMMARY:Zonen\r\nEND:VEVENT\r\n"
          "END:VCALENDAR\r\n");
  TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, tiZugesagt);
  ASSERT_NE(draft, nullptr);
  std::unique_ptr<TVCalendar> reply = TakeTerminAntwortVCalendar(draft);
  ASSERT_NE(reply, nullptr);
  const QByteArray text = reply->WriteBytes(QStringLiteral("utf-8"));
  EXPECT_TRUE(text.contains("\r\nDTSTART:20260310T140000Z\r\n")) << text.toStdString();
  // 10:30 in New York (summer time since 8 March 2026, four hours behind UTC) is 14:30 UTC.
  EXPECT_TRUE(text.contains("\r\nDTEND:20260310T143000Z\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nDTSTAMP:20260301T080000Z\r\n")) << text.toStdString();
  // Read back in local (Berlin) time: 15:00 and 15:30.
  TVCalendar back;
  ASSERT_TRUE(back.Load(text));
  EXPECT_NEAR(back.DTSTART(), EncodeDate(2026, 3, 10) + EncodeTime(15, 0, 0, 0), 1e-7);
  EXPECT_NEAR(back.DTEND(), EncodeDate(2026, 3, 10) + EncodeTime(15, 30, 0, 0), 1e-7);
}

TEST_F(MailAnswhereTest, InvitationWithoutCalendarPartStillSetsAnswer) {
  TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, tiAbgelehnt);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(TerminAntwortVCalendar(draft), nullptr);
  EXPECT_FALSE(draft->HasCalendar());
  EXPECT_EQ(draft->TerminAntwort(), tiAbgelehnt);
  EXPECT_EQ(source->TerminAntwort(), tiAbgelehnt);
}

TEST_F(MailAnswhereTest, InvitationWithoutTimesWritesNoDayZero) {
  addPart("text/calendar", "", "",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
          "DTSTART:20260310T140000\r\nSUMMARY:Kurz\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  TMail* draft = AnswhereMail(konto->Mails(), source, AnswhereModeAntworten, tiZugesagt);
  ASSERT_NE(draft, nullptr);
  std::unique_ptr<TVCalendar> reply = TakeTerminAntwortVCalendar(draft);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(TerminAntwortVCalendar(draft), nullptr);
  const QByteArray text = reply->WriteBytes(QStringLiteral("utf-8"));
  EXPECT_FALSE(text.contains("1899")) << text.toStdString();
  EXPECT_FALSE(text.contains("CREATED")) << text.toStdString();
  EXPECT_FALSE(text.contains("LOCATION")) << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nDTSTAMP:")) << text.toStdString();
  QString error;
  pythonTree(text, error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace
