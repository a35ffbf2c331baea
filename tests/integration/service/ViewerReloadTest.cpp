// A viewer that leaves makes the service read its tables again, as the client saved them;
// the mail the service fetched meanwhile (and deleted at the server) stays, and so do the
// service's changes to mails the client left alone, next to the client's change to another
// mail. Dovecot (POP3 and IMAP over TLS), the real listener, the client's connector and the
// register of table files, all on 127.0.0.1 and the test's data root.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "../../../client/shell/ServiceConnectorUtils.h"
#include "DovecotServer.h"
#include "FileHandlerUtils.h"
#include "ICSHelp.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailModule.h"
#include "MessageHandlerUtils.h"
#include "OptionsUtils.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WatchManagerUtils.h"

using testsupport::DovecotServer;
using testsupport::waitFor;

namespace {

const QString kUser = QStringLiteral("reload@example.test");
const QString kImapUser = QStringLiteral("reload-imap@example.test");

TMail* mailOfSubject(const TMails* Mails, const QString& Subject) {
  for (int i = 0; i < Mails->Count(); ++i)
    if (Mails->GetItem(i)->Subject() == Subject) return Mails->GetItem(i);
  return nullptr;
}

class ViewerReload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server.start(
        QList<DovecotServer::User>{{kUser, QStringLiteral("pw")}, {kImapUser, QStringLiteral("pw")}});
  }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd, dovecot-pop3d)");
    for (const QString& user : {kUser, kImapUser})
      ASSERT_TRUE(server->doveadm({"expunge", "-u", user, "mailbox", "*", "all"}));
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

  // The service on the tables in the data root, its listener reloading them when a viewer
  // leaves; its timers stopped, so that the test fetches and saves itself.
  TMessageHandler* startService() {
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
    if (!waitFor([&] { return service->Initialised(); }, 10000)) return nullptr;
    WatchManager->StopTimer();
    service->TimerSave.stop();
    ICSMailManager->ProgramFolder = programDir.path();
    return listener;
  }

  // A viewer logs in; the client changes the accounts table file while it is logged in,
  // then the viewer leaves.
  void viewerVisits(TMessageHandler* Listener, const std::function<void(TMailKonten&)>& ClientChange) {
    TServiceConnector viewer;
    viewer.DoConnect("127.0.0.1", port);
    ASSERT_TRUE(waitFor([&] { return viewer.LoggedIn(); }, 15000));
    {
      TMailKonten saved;
      ASSERT_TRUE(saved.LoadFromFile(FileHandler->GetMailKontenBinFile()));
      ClientChange(saved);
      ASSERT_TRUE(saved.SaveToFile(FileHandler->GetMailKontenBinFile()));
    }
    viewer.DoDisconnect();
    ASSERT_TRUE(waitFor([&] { return Listener->Clients().empty(); }, 15000));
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

  TMessageHandler* listener = startService();
  ASSERT_TRUE(listener);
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
  viewerVisits(listener, [&](TMailKonten& saved) {
    ASSERT_EQ(saved.Count(), 1);
    saved.GetItem(0)->MailOfID(altID)->SetSubject(QStringLiteral("Vom Client geändert"));
  });
  if (HasFatalFailure()) return;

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

TEST_F(ViewerReload, ServiceChangesToMailsTheClientLeftAloneSurviveTheViewersLeave) {
  // Two IMAP mails fetched and saved by the service, unread.
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX",
                              "From: Bob <bob@example.test>\r\nTo: " + kImapUser.toUtf8() +
                                  "\r\nSubject: Eins\r\nMessage-ID: <eins@example.test>\r\n\r\nText\r\n"));
  ASSERT_TRUE(server->deliver(kImapUser, "INBOX",
                              "From: Bob <bob@example.test>\r\nTo: " + kImapUser.toUtf8() +
                                  "\r\nSubject: Zwei\r\nMessage-ID: <zwei@example.test>\r\n\r\nText\r\n"));
  MyApplicationManager->CheckFolder();
  MailKonten->Clear();
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailKontoTyp(MailKontoTypIMAP);
  konto->SetActive(true);
  konto->SetMailAdresse(kImapUser.toUtf8());
  konto->SetUserName(kImapUser.toUtf8());
  konto->SetPasswordPlain("pw");
  konto->SetUseSSL(true);
  konto->SetIMAPServer("127.0.0.1");
  konto->SetIMAPPort(server->imapsPort());
  konto->CheckLocalFolderArchitektur();
  const QByteArray kontoID = konto->ID();
  ASSERT_TRUE(MailKonten->SaveToFile(FileHandler->GetMailKontenBinFile()));
  MailKonten->Clear();

  TMessageHandler* listener = startService();
  ASSERT_TRUE(listener);
  auto fetch = [] {
    MailManager->DownloadThisAccount(MailKonten->GetItem(0), nullptr);
    return waitFor([] { return !MailManager->DownLoading; }, 60000);
  };
  ASSERT_TRUE(fetch());
  TMail* eins = mailOfSubject(MailKonten->GetItem(0)->Mails(), QStringLiteral("Eins"));
  TMail* zwei = mailOfSubject(MailKonten->GetItem(0)->Mails(), QStringLiteral("Zwei"));
  ASSERT_TRUE(eins && zwei);
  const QByteArray einsID = eins->ID(), zweiID = zwei->ID();
  EXPECT_FALSE(eins->Readed());
  service->TimerSaveTimer();

  // Both are read elsewhere; the service's next fetch takes the flag over, and saves nothing
  // before the viewer comes and goes.
  ASSERT_TRUE(server->doveadm({"flags", "add", "-u", kImapUser, "\\Seen", "mailbox", "INBOX", "all"}));
  ASSERT_TRUE(fetch());
  ASSERT_TRUE(eins->Readed() && zwei->Readed());
  // The client changes the second mail in the file: its record is the client's.
  viewerVisits(listener, [&](TMailKonten& saved) {
    ASSERT_EQ(saved.Count(), 1);
    ASSERT_TRUE(saved.GetItem(0)->MailOfID(einsID));
    saved.GetItem(0)->MailOfID(zweiID)->SetSubject(QStringLiteral("Zwei, vom Client"));
  });
  if (HasFatalFailure()) return;

  const TMailKonto* reloaded = MailKonten->MailKontoOfID(kontoID);
  ASSERT_TRUE(reloaded);
  ASSERT_EQ(reloaded->Mails()->Count(), 2);
  ASSERT_TRUE(reloaded->MailOfID(einsID) && reloaded->MailOfID(zweiID));
  EXPECT_TRUE(reloaded->MailOfID(einsID)->Readed());
  EXPECT_EQ(reloaded->MailOfID(einsID)->Subject(), QStringLiteral("Eins"));
  EXPECT_EQ(reloaded->MailOfID(zweiID)->Subject(), QStringLiteral("Zwei, vom Client"));
  EXPECT_FALSE(reloaded->MailOfID(zweiID)->Readed());

  // The kept change reaches the file with the next save.
  service->TimerSaveTimer();
  TMailKonten onDisk;
  ASSERT_TRUE(onDisk.LoadFromFile(FileHandler->GetMailKontenBinFile()));
  ASSERT_EQ(onDisk.Count(), 1);
  ASSERT_TRUE(onDisk.GetItem(0)->MailOfID(einsID) && onDisk.GetItem(0)->MailOfID(zweiID));
  EXPECT_TRUE(onDisk.GetItem(0)->MailOfID(einsID)->Readed());
  EXPECT_EQ(onDisk.GetItem(0)->MailOfID(zweiID)->Subject(), QStringLiteral("Zwei, vom Client"));

  // Once saved, the service's record is the file's: a later leave changes nothing, even
  // when the client removes the mail meanwhile.
  viewerVisits(listener, [&](TMailKonten& saved) {
    ASSERT_EQ(saved.Count(), 1);
    TMails* mails = saved.GetItem(0)->Mails();
    mails->Delete(mails->IndexOfID(einsID));
  });
  if (HasFatalFailure()) return;
  EXPECT_FALSE(MailKonten->MailKontoOfID(kontoID)->MailOfID(einsID));
  EXPECT_EQ(MailKonten->MailKontoOfID(kontoID)->Mails()->Count(), 1);
}

}  // namespace
