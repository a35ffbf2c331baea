// A viewer that leaves makes the service read its tables again, as the client saved them;
// the mail the service fetched meanwhile (and deleted at the server) stays, and so does the
// client's change to another mail. Dovecot (POP3 over TLS), the real listener, the client's
// connector and the register of table files, all on 127.0.0.1 and the test's data root.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "DovecotServer.h"
#include "FileHandlerUtils.h"
#include "ICSHelp.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailModule.h"
#include "MessageHandlerUtils.h"
#include "OptionsUtils.h"
#include "SuiteServer.h"
#include "TestSupport.h"
#include "WatchManagerUtils.h"

using testsupport::DovecotServer;
using testsupport::waitFor;

namespace {

const QString kUser = QStringLiteral("reload@example.test");

TMail* mailOfSubject(const TMails* Mails, const QString& Subject) {
  for (int i = 0; i < Mails->Count(); ++i)
    if (Mails->GetItem(i)->Subject() == Subject) return Mails->GetItem(i);
  return nullptr;
}

class ViewerReload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(QList<DovecotServer::User>{{kUser, QStringLiteral("pw")}}); }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    if (!server) GTEST_SKIP() << "dovecot missing";
    ASSERT_TRUE(server->doveadm({"expunge", "-u", kUser, "mailbox", "*", "all"}));
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    port = testsupport::freePort();
    ASSERT_TRUE(
        testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMailSrv.ini")),
                               "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n"));
    FSavedUseService = Options->UseService();
    Options->SetUseService(true);
  }
  void TearDown() override {
    if (service && service->Started() && !service->Stopped()) service->ServiceStop();
    service.reset();
    ICSMailManager->ProgramFolder.clear();
    MailKonten->Clear();
    Options->SetUseService(FSavedUseService);
  }

  static testsupport::SuiteServer<DovecotServer> server;
  QTemporaryDir programDir;
  quint16 port = 0;
  std::unique_ptr<TVelmoraMailService> service;
  bool FSavedUseService = true;
};

testsupport::SuiteServer<DovecotServer> ViewerReload::server;

TEST_F(ViewerReload, FetchedMailAndTheClientsChangeBothSurviveTheViewersLeave) {
  // The tables as the client left them: a POP3 account that deletes at the server, with one
  // mail.
  MyApplicationManager->CheckFolder();
  MailKonten->Clear();
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailKontoTyp(MailKontoTypPop3);
  konto->SetActive(true);
  konto->SetMailAdresse(kUser.toUtf8());
  konto->SetUserName(kUser.toUtf8());
  konto->SetPasswordPlain("pw");
  konto->SetUseSSL(true);
  konto->SetWantDeleteAfterPop3(true);
  konto->SetPOP3Server("127.0.0.1");
  konto->SetPOP3Port(server->pop3sPort());
  konto->CheckLocalFolderArchitektur();
  TMail* alt = konto->Mails()->Add();
  alt->SetSubject(QStringLiteral("Vorher"));
  const QByteArray kontoID = konto->ID(), altID = alt->ID();
  ASSERT_TRUE(MailKonten->SaveToFile(FileHandler->GetMailKontenBinFile()));
  MailKonten->Clear();

  TServiceIntervals intervals;
  intervals.IniApplication = 1;
  service = std::make_unique<TVelmoraMailService>(intervals);
  service->ProgramFolder = programDir.path();
  service->Backend = ProgramServiceBackend();
  auto handler = std::make_unique<TMessageHandler>();
  TMessageHandler* listener = handler.get();
  handler->LoadClasses = [this] { return service->ReloadAfterViewer(); };
  service->MessageHandler = std::move(handler);
  service->ServiceCreate();
  service->ServiceStart();
  ASSERT_TRUE(waitFor([&] { return service->Initialised(); }, 10000));
  WatchManager->StopTimer();  // the test fetches itself
  service->TimerSave.stop();  // and saves itself
  ICSMailManager->ProgramFolder = programDir.path();
  ASSERT_EQ(MailKonten->Count(), 1);

  // The service fetches a mail; the account deletes it at the server.
  ASSERT_TRUE(
      server->deliver(kUser, "INBOX",
                      "From: Bob <bob@example.test>\r\nTo: " + kUser.toUtf8() +
                          "\r\nSubject: Neu abgeholt\r\nMessage-ID: <neu@example.test>\r\n\r\nText\r\n"));
  MailManager->DownloadThisAccount(MailKonten->GetItem(0), nullptr);
  ASSERT_TRUE(waitFor([] { return !MailManager->DownLoading; }, 60000));
  TMail* neu = mailOfSubject(MailKonten->GetItem(0)->Mails(), QStringLiteral("Neu abgeholt"));
  ASSERT_TRUE(neu);
  const QByteArray neuID = neu->ID();
  QByteArray count;
  ASSERT_TRUE(server->doveadm({"mailbox", "status", "-u", kUser, "messages", "INBOX"}, {}, &count));
  EXPECT_TRUE(count.trimmed().endsWith("messages=0")) << count.constData();

  // A viewer logs in; the client changes the other mail and saves, then the viewer leaves.
  TServiceConnector viewer;
  viewer.DoConnect("127.0.0.1", port);
  ASSERT_TRUE(waitFor([&] { return viewer.LoggedIn(); }, 15000));
  {
    TMailKonten saved;
    ASSERT_TRUE(saved.LoadFromFile(FileHandler->GetMailKontenBinFile()));
    ASSERT_EQ(saved.Count(), 1);
    saved.GetItem(0)->MailOfID(altID)->SetSubject(QStringLiteral("Vom Client geändert"));
    ASSERT_TRUE(saved.SaveToFile(FileHandler->GetMailKontenBinFile()));
  }
  viewer.DoDisconnect();
  ASSERT_TRUE(waitFor([&] { return listener->Clients().empty(); }, 15000));

  // Both in the service's table ...
  ASSERT_EQ(MailKonten->Count(), 1);
  const TMailKonto* reloaded = MailKonten->MailKontoOfID(kontoID);
  ASSERT_TRUE(reloaded);
  ASSERT_TRUE(reloaded->MailOfID(altID));
  EXPECT_EQ(reloaded->MailOfID(altID)->Subject(), QStringLiteral("Vom Client geändert"));
  TMail* kept = reloaded->MailOfID(neuID);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Subject(), QStringLiteral("Neu abgeholt"));
  EXPECT_EQ(reloaded->Mails()->Count(), 2);

  // ... and on disk after the service's next save.
  service->TimerSaveTimer();
  TMailKonten onDisk;
  ASSERT_TRUE(onDisk.LoadFromFile(FileHandler->GetMailKontenBinFile()));
  ASSERT_EQ(onDisk.Count(), 1);
  ASSERT_TRUE(onDisk.GetItem(0)->MailOfID(neuID));
  EXPECT_EQ(onDisk.GetItem(0)->MailOfID(altID)->Subject(), QStringLiteral("Vom Client geändert"));
  EXPECT_TRUE(QFileInfo::exists(kept->GetBlobFileName()));
  ASSERT_TRUE(kept->LoadBlob());
  EXPECT_TRUE(kept->MailBlob()->RawText().contains("Subject: Neu abgeholt"));
  kept->UnloadBlob();

  // A second leave finds nothing of the service's own to put back: no mail twice.
  TServiceConnector again;
  again.DoConnect("127.0.0.1", port);
  ASSERT_TRUE(waitFor([&] { return again.LoggedIn(); }, 15000));
  again.DoDisconnect();
  ASSERT_TRUE(waitFor([&] { return listener->Clients().empty(); }, 15000));
  EXPECT_EQ(MailKonten->MailKontoOfID(kontoID)->Mails()->Count(), 2);
}

}  // namespace
