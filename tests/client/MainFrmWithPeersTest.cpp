// The main window in this process (offscreen) against the real things on 127.0.0.1: a Dovecot
// for the IMAP folder job and the POP3 download, and the real service program for the service
// lamp and the account order it is told of.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationUtils.h"
#include "DovecotServer.h"
#include "FMXForm.h"
#include "FileHandlerUtils.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "ICSHelp.h"
#include "IMAPJobsUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MainFrm.h"
#include "OptionsUtils.h"
#include "ServiceConnectorUtils.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "TreeBarUtils.h"
#include "WindowsUtils.h"

namespace {

using testsupport::DovecotServer;

const QString kImapUser = QStringLiteral("k62imap@example.test");
const QString kPopUser = QStringLiteral("k62pop@example.test");

QByteArray mailText(const QByteArray& Subject) {
  return "From: Bob <bob@example.test>\r\nTo: k62pop@example.test\r\nSubject: " + Subject +
         "\r\nDate: Tue, 15 Dec 2026 10:11:12 +0100\r\nMessage-ID: <" + Subject.toLower() +
         "@example.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nText\r\n";
}

// A shown main window whose initialisation has run; the mail engine trusts the test's Dovecot.
class MainWindowWithDovecot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server.start(QList<DovecotServer::User>{{kImapUser, QStringLiteral("imap-geheim")},
                                            {kPopUser, QStringLiteral("pop-geheim")}});
  }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd, dovecot-pop3d)");
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    previousPlayer = TfrmMain::SoundPlayer;
    form = std::make_unique<TfrmMain>();
    form->show();
    form->TimerInitialisizeTimer();
    ServiceConnector->StopConnectTimer();
    ICSMailManager->ProgramFolder = programDir.path();
    // The test drives the job passes.
    MailManager->TimerIMAPJobs->stop();
  }
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    TfrmMain::SoundPlayer = previousPlayer;
    if (!form) return;
    IMAPJobs->Clear();
    MailKonten->CloseIMAPConnections();
    form.reset();
    ICSMailManager->ProgramFolder = QString();
    // Freed IMAP connections close on the event loop.
    testsupport::waitFor([] { return false; }, 50);
  }

  TMailKonto* AddAccount(TMailKontoTyp Typ, const QString& User, const QByteArray& Password) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(Typ);
    konto->SetActive(true);
    konto->SetDisplayName(User.toUtf8());
    konto->SetMailAdresse(User.toUtf8());
    konto->SetUserName(User.toUtf8());
    konto->SetPasswordPlain(Password);
    konto->SetUseSSL(true);
    konto->SetPOP3Server("127.0.0.1");
    konto->SetPOP3Port(server->pop3sPort());
    konto->SetIMAPServer("127.0.0.1");
    konto->SetIMAPPort(server->imapsPort());
    konto->CheckLocalFolderArchitektur();
    return konto;
  }

  QByteArray Mailboxes(const QString& User) {
    QByteArray out;
    server->doveadm({"mailbox", "list", "-u", User}, {}, &out);
    return out;
  }

  static testsupport::SuiteServer<DovecotServer> server;
  QTemporaryDir programDir;
  std::unique_ptr<TfrmMain> form;
  std::function<void(const QString&)> previousPlayer;
};

testsupport::SuiteServer<DovecotServer> MainWindowWithDovecot::server;

// "Neuer Ordner" on an IMAP account: the job is queued and the folder struck out; the job makes
// the mailbox on the server and the rebuilt side bar shows the folder plain.
TEST_F(MainWindowWithDovecot, ANewFolderOfAnIMAPAccountBecomesAMailboxAndLosesItsStrikeOut) {
  TMailKonto* konto = AddAccount(MailKontoTypIMAP, kImapUser, "imap-geheim");
  TFireMonkeyForm* fmx = form->FMXForm();
  ASSERT_NE(fmx, nullptr);
  fmx->UpdateMainBar();
  Fmx::setModalAnswerer([](FmxModalDialog& D) {
    if (QWidget* edit = D.DialogEdit()) QTest::keyClicks(edit, QStringLiteral("Projekte"));
    QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton);
  });
  fmx->ExecuteFolderCommand(QStringLiteral("Neuer Ordner"), konto->ID(), QByteArray());
  TLocalFolder* made = konto->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Projekte"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(IMAPJobs->Count(), 1);
  EXPECT_EQ(IMAPJobs->GetItem(0)->IMAPJobType, IMAPJobTypeNewMailBox);
  ASSERT_NE(fmx->FloatButtonOfLocalFolderID(made->ID()), nullptr);
  EXPECT_TRUE(fmx->FloatButtonOfLocalFolderID(made->ID())->FontStyles.testFlag(fsStrikeOut));
  EXPECT_FALSE(Mailboxes(kImapUser).contains("Projekte"));

  MailManager->TimerIMAPJobsOnTimer();
  ASSERT_TRUE(testsupport::waitFor([] { return IMAPJobs->GetItem(0)->JobIsReady; }, 60000));
  EXPECT_TRUE(IMAPJobs->GetItem(0)->Error.isEmpty()) << IMAPJobs->GetItem(0)->Error.constData();
  const QList<QByteArray> boxes = Mailboxes(kImapUser).split('\n');
  EXPECT_TRUE(boxes.contains("Projekte")) << Mailboxes(kImapUser).constData();
  EXPECT_TRUE(made->AufIMAPServer());
  ASSERT_NE(fmx->FloatButtonOfLocalFolderID(made->ID()), nullptr);
  EXPECT_FALSE(fmx->FloatButtonOfLocalFolderID(made->ID())->FontStyles.testFlag(fsStrikeOut));
}

// A download started from the side bar that brought a mail plays the download sound through
// the window's player.
TEST_F(MainWindowWithDovecot, ADownloadThatBroughtMailPlaysTheSound) {
  ASSERT_TRUE(server->deliver(kPopUser, QStringLiteral("INBOX"), mailText("Eins")));
  QStringList played;
  TfrmMain::SoundPlayer = [&played](const QString& FileName) { played << FileName; };
  const QString sound = programDir.filePath(QStringLiteral("neu.wav"));
  ASSERT_TRUE(testsupport::writeFile(sound, "RIFF"));
  Options->SetPlaySoundPop3(true);
  Options->SetPlaySoundPop3FileName(sound);
  TMailKonto* konto = AddAccount(MailKontoTypPop3, kPopUser, "pop-geheim");
  MyEventHandler->DownloadThisAccount(nullptr, konto, nullptr);
  EXPECT_TRUE(MailManager->DownLoading);
  ASSERT_TRUE(testsupport::waitFor([] { return !MailManager->DownLoading; }, 60000));
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(konto->Mails()->Count(), 1);
  EXPECT_EQ(played, QStringList{sound});
  Options->SetPlaySoundPop3(false);
}

// ---- The real service program ----

QString mailFolder() {
  return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
}

QByteArray serviceLog() {
  const QString protocol = mailFolder() + QStringLiteral("/Protocol");
  QByteArray all;
  for (const QString& f :
       QDir(protocol).entryList({QStringLiteral("*VelmoraMailSrv.log.txt")}, QDir::Files, QDir::Name))
    all += testsupport::readFile(protocol + u'/' + f);
  return all;
}

class MainWindowWithService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.isValid());
    for (const char* name : {"VelmoraMailSrv", "Lang.txt"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(name),
                              program.path() + u'/' + QLatin1String(name)));
    port = testsupport::freePort();
    ASSERT_TRUE(
        testsupport::writeFile(program.path() + QStringLiteral("/VelmoraMailSrv.ini"),
                               "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n"));
    // The service's debug log on, and of this test alone.
    ASSERT_TRUE(testsupport::writeFile(program.path() + QStringLiteral("/VelmoraMailSrv.log"), QByteArray()));
    QDir(mailFolder() + QStringLiteral("/Protocol")).removeRecursively();
    MyApplicationManager->CheckFolder();
    FileHandler->LoadClasses();
    Options->SetUseService(true);
    Options->SetServicePort(port);
    // Two accounts the service knows from the start.
    MailKonten->Clear();
    for (const char* name : {"erstes@example.test", "zweites@example.test"}) {
      TMailKonto* konto = MailKonten->Add();
      konto->SetMailKontoTyp(MailKontoTypPop3);
      konto->SetActive(false);
      konto->SetMailAdresse(name);
      konto->SetDisplayName(name);
      konto->SetUserName(name);
      konto->SetPasswordPlain("geheim");
      konto->SetPOP3Server("127.0.0.1");
      konto->SetSMTPServer("127.0.0.1");
      konto->CheckLocalFolderArchitektur();
    }
    FileHandler->SaveClasses();
  }
  void TearDown() override {
    form.reset();
    if (service.state() != QProcess::NotRunning) {
      service.kill();
      service.waitForFinished(10000);
    }
    Options->SetUseService(false);
  }
  void StartService() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    service.setProcessEnvironment(env);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(program.path() + QStringLiteral("/VelmoraMailSrv"), {});
    ASSERT_TRUE(service.waitForStarted(10000));
  }
  // The service listens (its listener opens with its initialisation, 3 s after its start).
  bool Listening() {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(200);
  }
  bool LampGreen() const {
    TFireMonkeyForm* fmx = form ? form->FMXForm() : nullptr;
    return fmx && fmx->ImageServiceConnected &&
           fmx->ImageServiceConnected->Hint() == LangText(QStringLiteral("mit Dienst verbunden"));
  }

  QTemporaryDir program;
  quint16 port = 0;
  QProcess service;
  std::unique_ptr<TfrmMain> form;
};

// The lamp turns green within 5 s of the connection's start, each account move reaches the
// service (up twice, down once), and the lamp turns red when the service stops.
TEST_F(MainWindowWithService, TheLampFollowsTheServiceAndAccountMovesReachIt) {
  StartService();
  ASSERT_TRUE(testsupport::waitFor([&] { return Listening(); }, 60000)) << "the service does not listen";

  QElapsedTimer clock;
  clock.start();
  form = std::make_unique<TfrmMain>();
  form->show();
  form->TimerInitialisizeTimer();
  // The window's making and initialisation take a second or two under the sanitizers; the
  // 5 s count from the start of the connection, which the initialisation arms.
  const qint64 initialised = clock.elapsed();
  RecordProperty("InitialisedAfterMs", int(initialised));
  ASSERT_EQ(MailKonten->Count(), 2);
  EXPECT_FALSE(LampGreen());
  ASSERT_TRUE(testsupport::waitFor([&] { return LampGreen(); }, 20000)) << "no login";
  EXPECT_LE(clock.elapsed() - initialised, 5000);
  RecordProperty("LampGreenAfterMs", int(clock.elapsed()));
  ASSERT_TRUE(ServiceConnector->LoggedIn());

  // The window's own forward, counted on its way to the connector.
  int sent = 0;
  const TOnSendMailKontoIndexToService forward = MyEventHandler->OnSendMailKontoIndexToService;
  MyEventHandler->OnSendMailKontoIndexToService = [&sent, forward](TMailKonto* Konto, int Index) {
    ++sent;
    forward(Konto, Index);
  };
  TFireMonkeyForm* fmx = form->FMXForm();
  TMailKonto* second = MailKonten->GetItem(1);
  fmx->ExecuteFolderCommand(QStringLiteral("Nach oben verschieben"), second->ID(), QByteArray());
  EXPECT_EQ(second->Index(), 0);
  EXPECT_EQ(sent, 2);
  fmx->ExecuteFolderCommand(QStringLiteral("Nach unten verschieben"), second->ID(), QByteArray());
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(sent, 3);
  // The messages go out before the service stops.
  testsupport::waitFor([] { return false; }, 1500);

  service.terminate();
  ASSERT_TRUE(testsupport::waitFor([&] { return !LampGreen(); }, 20000)) << "the lamp stays green";
  ASSERT_TRUE(testsupport::waitFor([&] { return service.state() == QProcess::NotRunning; }, 60000));
  form.reset();
  const QByteArray log = serviceLog();
  // Every one of them reached the service.
  EXPECT_EQ(log.count("send UpdateMailKontoIndex"), 3) << log.right(6000).constData();
}

}  // namespace
