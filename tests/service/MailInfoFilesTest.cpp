// The info files the service leaves for the tray notifier: bytes, names from outside, the
// running client, and the categories of new mails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ApplicationUtils.h"
#include "KategorienUtils.h"
#include "MailInfoFiles.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailModule.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceMailSupport.h"
#include "TestSupport.h"

using servicetest::addReceivedMail;
using servicetest::guid;
using testsupport::readFile;

namespace {

// Day 46373 is Thursday, 17 December 2026.
constexpr double kThursday = 46373;

// The expected files, written by hand: Windows-1252, CR LF between the lines, none after
// the last.
const QByteArray kMailInfo =
    "J\xf6rg M\xfcller <joerg@example.org>\r\n"
    "Gr\xfc\xdf"
    "e aus K\xf6ln ? Termin\r\n"
    "Hallo J\xf6rg, anbei die Unterlagen f\xfcr das";
const QByteArray kReminderInfo =
    "Termin-Erinnerung\r\n"
    "Zahnarzt Dr. M\xfcller Donnerstag, 17.12.2026 - ganzt\xe4gig";

class MailInfoFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramFolder.isValid());
    servicetest::resetBodyFolders();
    FSavedHooks = *MailDataHooks;
    FSavedStates = ApplicationManager->ApplicationStates();
    // The service keeps no first text line in its mails.
    MailDataHooks->RunningAsService = [] { return true; };
    FSavedBalloon = Options->ShowPop3Balloon();
    Options->SetShowPop3Balloon(true);
    Kategorien->Clear();
    TKategorie* kategorie = Kategorien->Add();
    kategorie->SetID("KAT1");
    kategorie->AutoItems().AddAddress(QStringLiteral("joerg@example.org"));
    Kategorien->Add()->SetID("KAT2");
    Konto = MailKonten->Add();
    Konto->SetMailKontoTyp(MailKontoTypPop3);
    Service = std::make_unique<TVelmoraMailService>();
    Service->ProgramFolder = ProgramFolder.path();
  }

  void TearDown() override {
    if (Client.state() != QProcess::NotRunning) {
      Client.kill();
      Client.waitForFinished();
    }
    if (Service->Started() && !Service->Stopped()) Service->ServiceStop();
    Service.reset();
    ProtocolManager->ThreadWindow = nullptr;
    ProtocolManager->DeliverProtocolTypes = SendProtocolTypes;
    MailKonten->Clear();
    Kategorien->Clear();
    Options->SetShowPop3Balloon(FSavedBalloon);
    *MailDataHooks = FSavedHooks;
    ApplicationManager->SetApplicationStates(FSavedStates);
  }

  TMail* fixtureMail(const QByteArray& UIDL) {
    const QByteArray body =
        "  Hallo J\xc3\xb6rg,\r\nanbei die Unterlagen f\xc3\xbcr das Treffen am Freitag \xe2\x80\x93 bis "
        "dann.";
    TMail* mail = addReceivedMail(Konto, ++FMailNumber, {{"text/plain", "UTF-8", QString(), body}});
    mail->SetFrom(QStringLiteral("Jörg Müller <joerg@example.org>"));
    mail->SetSubject(QStringLiteral("Grüße aus Köln → Termin"));
    mail->SetUIDL(UIDL);
    mail->ParseEMailAddresses();
    mail->UnloadBlob();
    return mail;
  }

  static servicetest::ReminderPtr fixtureReminder(const QByteArray& ID) {
    return servicetest::allDayReminder(ID, QStringLiteral("Zahnarzt Dr. Müller"), kThursday);
  }

  // A stand-in for the desktop client: a copied program named like it in the program folder.
  void startClient() {
    const QString exe = ProgramFolder.filePath(QStringLiteral("VelmoraMail"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Client.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(Client.waitForStarted());
    ASSERT_TRUE(Service->ClientRunning());
  }

  static QStringList quillons() {
    return QDir(MyApplicationManager->QuillonFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  static QString quillon(const QString& Name) { return MyApplicationManager->QuillonFolder + u'/' + Name; }

  QTemporaryDir ProgramFolder;
  std::unique_ptr<TVelmoraMailService> Service;
  TMailKonto* Konto = nullptr;
  QProcess Client;
  TMailDataHooks FSavedHooks;
  TApplicationStates FSavedStates;
  bool FSavedBalloon = true;
  int FMailNumber = 0;
};

TEST_F(MailInfoFilesTest, MailInfoFileHoldsSenderSubjectAndFirstTextLine) {
  TMail* mail = fixtureMail("UIDL-0001");
  // Nothing computed the first text line before: the info file computes it from the body.
  ASSERT_TRUE(mail->ErsteTextZeile().isEmpty());
  // A file of the same name is replaced whole.
  const QString name = QStringLiteral("Mail-") + QString::fromLatin1(mail->ID()) + QStringLiteral(".txt");
  ASSERT_TRUE(testsupport::writeFile(quillon(name), QByteArray(500, 'x')));
  Service->ShowMailInfo(Konto, mail);
  EXPECT_EQ(readFile(quillon(name)), kMailInfo);
  EXPECT_EQ(quillons(), QStringList{name});
  // The body is unloaded again, and nothing is left behind in the temporary folder.
  EXPECT_FALSE(mail->Loaded);
  EXPECT_TRUE(QDir(TempFolder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(MailInfoFilesTest, ShortFirstTextLineIsWrittenWhole) {
  TMail* mail =
      addReceivedMail(Konto, 50, {{"text/plain", "windows-1252", QString(), "\tKurz & g\xfct\r\n"}});
  mail->SetFrom(QStringLiteral("a@example.org"));
  mail->SetSubject(QStringLiteral("Kurz"));
  mail->SetUIDL("short");
  Service->ShowMailInfo(Konto, mail);
  EXPECT_EQ(readFile(quillon(MailInfoFileName(mail->ID()))),
            QByteArray("a@example.org\r\nKurz\r\nKurz & g\xfct"));
}

TEST_F(MailInfoFilesTest, SameUidInTwoMailboxesGivesTwoFiles) {
  // An IMAP UIDL is the UID, which each mailbox (and each account) counts on its own.
  TMail* inbox = fixtureMail("5");
  inbox->SetIMAPUID(QStringLiteral("5"));
  inbox->SetIMAPMailBox(QStringLiteral("INBOX"));
  TMail* archiv = fixtureMail("5");
  archiv->SetIMAPUID(QStringLiteral("5"));
  archiv->SetIMAPMailBox(QStringLiteral("Archiv"));
  archiv->SetSubject(QStringLiteral("Archiv"));
  Service->OnNewMail(nullptr, Konto, inbox);
  Service->OnNewMail(nullptr, Konto, archiv);
  const QStringList files = quillons();
  ASSERT_EQ(files.size(), 2) << files.join(u',').toStdString();
  EXPECT_EQ(readFile(quillon(MailInfoFileName(inbox->ID()))), kMailInfo);
  EXPECT_TRUE(readFile(quillon(MailInfoFileName(archiv->ID()))).contains("\r\nArchiv\r\n"));
}

TEST_F(MailInfoFilesTest, ReminderInfoFile) {
  const auto item = fixtureReminder(guid(7));
  Service->OnShowErinnerung(nullptr, item.get());
  EXPECT_EQ(readFile(quillon(QStringLiteral("DateItem-") + QString::fromLatin1(guid(7)) + ".txt")),
            kReminderInfo);
}

TEST_F(MailInfoFilesTest, NamesFromOutsideStayInTheFolder) {
  const QString parent = QFileInfo(MyApplicationManager->QuillonFolder).absolutePath();
  const QStringList parentBefore = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  const QByteArray hostile[] = {"../evil", "../../../../tmp/evil", "a/b\\c", "..", "",
                                "x\ny",    "C:\\Windows\\x"};
  for (const QByteArray& uidl : hostile) {
    TMail* mail = fixtureMail(uidl);
    mail->SetID(uidl);
    Service->ShowMailInfo(Konto, mail);
    const auto item = fixtureReminder(uidl);
    Service->OnShowErinnerung(nullptr, item.get());
  }
  EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore);
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
  const QStringList files = quillons();
  ASSERT_FALSE(files.isEmpty());
  for (const QString& f : files) {
    EXPECT_TRUE(f.startsWith(QStringLiteral("Mail-")) || f.startsWith(QStringLiteral("DateItem-")))
        << f.toStdString();
    EXPECT_TRUE(f.endsWith(QStringLiteral(".txt"))) << f.toStdString();
    EXPECT_FALSE(f.contains(QStringLiteral(".."))) << f.toStdString();
  }
  EXPECT_EQ(MailInfoFileName("../evil"), QStringLiteral("Mail-__evil.txt"));
  EXPECT_EQ(DateItemInfoFileName(QByteArray()), QStringLiteral("DateItem-unbenannt.txt"));
}

TEST_F(MailInfoFilesTest, UnwritableFolderIsReported) {
  testsupport::ProtocolCapture capture;
  const QString blocker = ProgramFolder.filePath(QStringLiteral("plain-file"));
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  EXPECT_FALSE(WriteInfoFile(blocker, QStringLiteral("Mail-x.txt"), "abc"));
  EXPECT_EQ(capture.count(ptException, QStringLiteral("Str2File... ") + blocker), 1);
  EXPECT_TRUE(QDir(TempFolder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(MailInfoFilesTest, NewMailGetsItsCategoriesAndItsInfoFile) {
  TMail* mail = fixtureMail("new-1");
  Service->OnNewMail(nullptr, Konto, mail);
  ASSERT_EQ(mail->UseKategorien()->Count(), 1);
  EXPECT_EQ(mail->UseKategorien()->GetItem(0)->KategorieID(), QByteArray("KAT1"));
  EXPECT_EQ(readFile(quillon(MailInfoFileName(mail->ID()))), kMailInfo);
  // The next import scan comes a full minute later.
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());

  // Without balloons no file, but still the categories.
  Options->SetShowPop3Balloon(false);
  TMail* quiet = fixtureMail("new-2");
  Service->OnNewMail(nullptr, Konto, quiet);
  EXPECT_EQ(quiet->UseKategorien()->Count(), 1);
  EXPECT_FALSE(QFile::exists(quillon(MailInfoFileName(quiet->ID()))));
}

TEST_F(MailInfoFilesTest, NoInfoFilesWhileTheClientRuns) {
  startClient();
  TMail* mail = fixtureMail("while-client");
  Service->OnNewMail(nullptr, Konto, mail);
  const auto item = fixtureReminder(guid(8));
  Service->OnShowErinnerung(nullptr, item.get());
  EXPECT_TRUE(quillons().isEmpty());
  // Categories are still assigned to the service's downloads.
  ASSERT_EQ(mail->UseKategorien()->Count(), 1);
  EXPECT_EQ(mail->UseKategorien()->GetItem(0)->KategorieID(), QByteArray("KAT1"));

  Client.kill();
  Client.waitForFinished();
  EXPECT_FALSE(Service->ClientRunning());
  Service->OnShowErinnerung(nullptr, item.get());
  EXPECT_EQ(quillons(), QStringList{QStringLiteral("DateItem-") + QString::fromLatin1(guid(8)) + ".txt"});
}

TEST_F(MailInfoFilesTest, HubsReachTheHandlersWhileStarted) {
  TMailManager engine(true);
  TMailManager* const previous = MailManager;
  MailManager = &engine;
  Service->ServiceStart();
  TMail* mail = fixtureMail("hub-1");
  ASSERT_TRUE(MailManager->OnNewMail);
  MailManager->OnNewMail(MailManager, Konto, mail);
  const auto item = fixtureReminder(guid(9));
  MyEventHandler->ShowErinnerung(nullptr, item.get());
  EXPECT_EQ(readFile(quillon(MailInfoFileName(mail->ID()))), kMailInfo);
  EXPECT_EQ(readFile(quillon(QStringLiteral("DateItem-") + QString::fromLatin1(guid(9)) + ".txt")),
            kReminderInfo);
  Service->ServiceStop();
  EXPECT_FALSE(MailManager->OnNewMail);
  EXPECT_FALSE(MyEventHandler->OnShowErinnerung);
  MailManager = previous;
}

}  // namespace
