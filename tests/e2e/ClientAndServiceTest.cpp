// The real client and the real service on one data root, with Dovecot and the SMTP test server
// on 127.0.0.1: no mail is lost when the client goes without a word (SIGKILL) while the service
// holds a mail it has not saved, a mail the client deleted and saved before it closed stays
// deleted, and an outbox mail is sent exactly once, by the client while it runs and by the
// service while it does not.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "DemoSetup.h"
#include "FileHandlerUtils.h"
#include "IMAPJobsUtils.h"
#include "MailKontenTblUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using testsupport::readFile;
using testsupport::waitFor;

namespace {

// Generous: both programs run under the sanitizers. The service's first download comes 12 s
// after its initialisation, its tables are saved every 30 s, both outbox timers tick every 10 s.
constexpr int kStartWait = 60000;
constexpr int kLongWait = 150000;

QString mailFolder() {
  return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
}

QByteArray programLog(const QString& Suffix) {
  const QString protocol = mailFolder() + QStringLiteral("/Protocol");
  QByteArray all;
  for (const QString& f : QDir(protocol).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name))
    all += readFile(protocol + u'/' + f);
  return all;
}

QByteArray serviceLog() {
  return programLog(QStringLiteral("VelmoraMailSrv.log.txt"));
}

QByteArray logTail() {
  return serviceLog().right(6000);
}

QByteArray clientLogTail() {
  return programLog(QStringLiteral("VelmoraMail.exe.log.txt")).right(6000);
}

int disconnects() {
  return int(serviceLog().count("Client disconnect"));
}

// Whether the loopback's TCP table holds a connection to the port (the client's end of it).
bool connectedTo(quint16 Port) {
  const QByteArray address = "0100007F:" + QByteArray::number(Port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : readFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() > 3 && f[2] == address && f[3] == "01") return true;
  }
  return false;
}

class Program {
 public:
  // A program still running after a failure is asked to stop first, so that its log is
  // written for the failure message.
  ~Program() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(20000)) {
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }
  bool Start(const QString& Exe, const QString& Runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(Exe, {});
    return FProcess.waitForStarted(10000);
  }
  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  // SIGTERM; true when it ended cleanly with exit code 0.
  bool Stop() {
    FProcess.terminate();
    return Ended();
  }
  bool Ended() {
    if (!waitFor([this] { return FProcess.state() == QProcess::NotRunning; }, kStartWait)) return false;
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
  }
  void Kill() {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }

 private:
  QProcess FProcess;
};

// The test process as a viewer of the service, as the client's connector logs in.
struct Viewer {
  std::unique_ptr<TServiceConnector> Connector = std::make_unique<TServiceConnector>();
  // What the connector reported, for a failure message.
  QByteArray Report;
  bool LogIn(quint16 Port) {
    testsupport::ProtocolCapture capture;
    Connector->DoConnect("127.0.0.1", Port);
    const bool in = waitFor([&] { return Connector->LoggedIn(); }, kStartWait);
    for (const testsupport::ProtocolCapture::Entry& e : capture.entries) Report += e.text.toUtf8() + '\n';
    return in;
  }
  // Closes the connection and waits until the service has seen it go.
  bool LogOut() {
    Connector->DoDisconnect();
    return waitFor([&] { return !Connector->Connected(); }, kStartWait);
  }
};

// While the test process does a client's work as a viewer, a process at the client's path
// tells the service that a client program runs, as the real client would: the service then
// neither writes the shared tables over what the viewer saves nor sends the outbox.
class ClientStandIn {
 public:
  bool Start(const QString& ProgramFolder) {
    const QString exe = ProgramFolder + QStringLiteral("/VelmoraMail");
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty() || (QFileInfo::exists(exe) && !QFile::remove(exe)) || !QFile::copy(sleep, exe))
      return false;
    FProcess.start(exe, {QStringLiteral("600")});
    return FProcess.waitForStarted(10000);
  }
  ~ClientStandIn() { Stop(); }
  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }

 private:
  QProcess FProcess;
};

// An outbox mail of the account, with its body file, as the composer leaves it.
TMail* addOutboxMail(TMailKonto* Konto, const QString& Subject) {
  TMail* mail = Konto->Mails()->Add();
  mail->SetTransportDirection(TransportDirectionSend);
  mail->SetMailState(MailStatePostausgang);
  mail->SetLocalFolderID(Konto->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang));
  mail->SetDest(QString::fromUtf8(demo::OutboxReceiver));
  mail->SetSubject(Subject);
  mail->ParseEMailAddresses();
  if (!mail->LoadBlob()) return nullptr;
  mail->MailBlob()->SetPlainText(QByteArrayLiteral("Noch eine Nachricht."));
  const bool saved = mail->SaveBlob();
  mail->UnloadBlob();
  return saved ? mail : nullptr;
}

// The mail of the account with this ID in the tables as they are saved now.
bool savedMailExists(const QByteArray& KontoID, const QByteArray& MailID) {
  FileHandler->LoadClasses();
  TMailKonto* konto = MailKonten->MailKontoOfID(KontoID);
  return konto && konto->MailOfID(MailID);
}

// The ID of the account's mail with this subject in the tables as they are saved now; empty
// when there is none.
QByteArray savedMailWithSubject(const QByteArray& KontoID, const QString& Subject) {
  FileHandler->LoadClasses();
  TMailKonto* konto = MailKonten->MailKontoOfID(KontoID);
  for (int i = 0; konto && i < konto->Mails()->Count(); ++i)
    if (konto->Mails()->GetItem(i)->Subject() == Subject) return konto->Mails()->GetItem(i)->ID();
  return QByteArray();
}

int infoFiles(const QString& Folder) {
  return int(QDir(Folder).entryList({QStringLiteral("Mail-*.txt")}, QDir::Files).size());
}

int subjectCount(testsupport::SmtpTestServer& Smtp, const QByteArray& Subject) {
  int n = 0;
  for (const testsupport::SmtpTestServer::Message& m : Smtp.messages())
    if (m.data.contains("Subject: " + Subject)) ++n;
  return n;
}

class ClientAndService : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORA_REQUIRE_PEER(demo::Servers::IsAvailable(),
                         "Dovecot, openssl and the SMTP server (python3-aiosmtpd)");
    ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
    ASSERT_TRUE(programDir.isValid() && runtime.isValid());
    // A data folder of this test alone. The deployment settings stay: this process has read
    // the login word from them, and the programs must read the same.
    for (const QFileInfo& entry :
         QDir(mailFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      if (entry.fileName() == QLatin1String("Settings.ini")) continue;
      if (entry.isDir())
        QDir(entry.absoluteFilePath()).removeRecursively();
      else
        QFile::remove(entry.absoluteFilePath());
    }
    MailKonten->Clear();
    QString error;
    // The service looks for new mail every ten seconds after its first download.
    ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error, 10000)) << error.toStdString();
    port = testsupport::freePort();
    ASSERT_TRUE(
        demo::PrepareProgramFolder(programDir.path(), QStringLiteral(VELMORA_BIN_DIR), servers, port, &error))
        << error.toStdString();
    for (const char* name : {"VelmoraMail", "Lang.txt"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(name),
                              programDir.filePath(QLatin1String(name))));
    // The client's debug log too, for a failure message.
    ASSERT_TRUE(testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMail.exe.log")), {}));
    FileHandler->LoadClasses();
    Options->SetUseService(true);
    Options->SetServicePort(port);
    Options->SetServiceIP("127.0.0.1");
    FileHandler->SaveClasses();
  }

  bool StartClient(Program& P) {
    return P.Start(programDir.filePath(QStringLiteral("VelmoraMail")), runtime.path());
  }
  bool StartService(Program& P) {
    return P.Start(programDir.filePath(QStringLiteral("VelmoraMailSrv")), runtime.path());
  }

  demo::Servers servers;
  demo::DataFolder data;
  QTemporaryDir programDir, runtime;
  quint16 port = 0;
};

TEST_F(ClientAndService, AMailTheServiceHeldUnsavedOutlivesAKilledClientAndARemovedOneStaysRemoved) {
  // A mail in the POP3 inbox before anything runs: the one the client will remove.
  FileHandler->LoadClasses();
  TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop);
  TMail* old = pop->Mails()->Add();
  old->SetTransportDirection(TransportDirectionReceive);
  old->SetMailState(MailStateReceived);
  old->SetLocalFolderID(pop->LocalFolders()->LocalFolderIDOfType(FolderTypePosteingang));
  old->SetSubject(QStringLiteral("Alte Nachricht"));
  const QByteArray oldID = old->ID();
  FileHandler->SaveClasses();

  // The service alone first sends the data folder's outbox mail and saves it as sent.
  Program service;
  ASSERT_TRUE(StartService(service));
  testsupport::SmtpTestServer& smtp = servers.Smtp();
  ASSERT_TRUE(smtp.waitForMessages(1, kLongWait)) << logTail().constData();

  // Then it fetches a POP3 mail; its info file tells which one it is. Its next timed save
  // is 30 s after its start.
  const QList<demo::SampleMail> samples = demo::SampleMails(1, 0);
  ASSERT_EQ(samples.size(), 1);
  ASSERT_TRUE(servers.Deliver(samples[0])) << servers.ErrorString().toStdString();
  const QString infoFolder = mailFolder() + QStringLiteral("/Quillons");
  QString info;
  ASSERT_TRUE(waitFor(
      [&] {
        const QStringList files = QDir(infoFolder).entryList({QStringLiteral("Mail-*.txt")}, QDir::Files);
        if (!files.isEmpty()) info = files.first();
        return !info.isEmpty();
      },
      kLongWait))
      << logTail().constData();
  const QByteArray fetchedID = info.mid(5, info.size() - 9).toLatin1();

  // The client starts before the service has saved the mail, so it does not know it.
  Program client;
  ASSERT_TRUE(StartClient(client));
  ASSERT_FALSE(savedMailExists(data.PopKontoID, fetchedID))
      << "the service saved before the client started; nothing is shown";
  // The server keeps no copy the client could fetch: the service's is the only one.
  ASSERT_TRUE(servers.Dovecot().doveadm(
      {"expunge", "-u", QString::fromLatin1(demo::PopUser), "mailbox", "INBOX", "all"}))
      << servers.Dovecot().errorString().toStdString();
  // The client logs in (the service writes its log every 10 s), then goes without a word.
  ASSERT_TRUE(waitFor([] { return serviceLog().contains("Client-Verbindung ist bereit"); }, kStartWait))
      << logTail().constData();
  client.Kill();

  // The service read the tables again and kept its mail; it saves it at its next save.
  ASSERT_TRUE(waitFor([&] { return savedMailExists(data.PopKontoID, fetchedID); }, kStartWait))
      << logTail().constData();
  // The debug log is in the system code page; the service writes it every 10 s.
  EXPECT_TRUE(waitFor(
      [] {
        return serviceLog().contains(
            "ReloadAfterViewer... 1 Mails des Dienstes wieder \xFC"
            "bernommen");
      },
      kStartWait))
      << logTail().constData();

  // An IMAP mail that the service fetches and saves while it runs alone. The user deleted it
  // for good in the client, which closed before the deletion ran: the mail view queues such a
  // deletion as a job in the client's queue of IMAP jobs, kept in its tables, and only the
  // client works the queue off.
  const QList<demo::SampleMail> imapSamples = demo::SampleMails(0, 1);
  ASSERT_EQ(imapSamples.size(), 1);
  ASSERT_TRUE(servers.Deliver(imapSamples[0])) << servers.ErrorString().toStdString();
  QByteArray imapID;
  ASSERT_TRUE(waitFor(
      [&] { return !(imapID = savedMailWithSubject(data.ImapKontoID, imapSamples[0].Subject)).isEmpty(); },
      kLongWait))
      << logTail().constData();
  FileHandler->LoadClasses();
  TMailKonto* imapKonto = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(imapKonto && imapKonto->MailOfID(imapID));
  TMail* imapMail = imapKonto->MailOfID(imapID);
  ASSERT_FALSE(imapMail->IMAPMailBox().isEmpty());
  TIMAPJob* job = IMAPJobs->Add();
  job->TimeStamp = Now();
  job->IMAPJobType = IMAPJobTypeDelete;
  job->MailKontoID = data.ImapKontoID;
  job->MailID = imapID;
  job->MailUID = imapMail->IMAPUID();
  job->MailBox = imapMail->IMAPMailBox();
  job->EventAfterJob = true;
  job->DeleteTotal = true;
  job->Change();
  const QByteArray jobID = job->ID();
  FileHandler->SaveClasses();
  const QStringList imapInbox = {
      QStringLiteral("search"),  QStringLiteral("-u"),    QString::fromLatin1(demo::ImapUser),
      QStringLiteral("mailbox"), imapMail->IMAPMailBox(), QStringLiteral("all")};
  QByteArray found;
  ASSERT_TRUE(servers.Dovecot().doveadm(imapInbox, {}, &found));
  ASSERT_FALSE(found.trimmed().isEmpty());

  // The client's next start loads the kept mail and works the queue off: it deletes the mail
  // on the server and in its tables, saves, and its orderly end closes the link.
  Program again;
  ASSERT_TRUE(StartClient(again));
  ASSERT_TRUE(waitFor([&] { return connectedTo(port); }, kStartWait));
  EXPECT_TRUE(
      waitFor([&] { return servers.Dovecot().doveadm(imapInbox, {}, &found) && found.trimmed().isEmpty(); },
              kStartWait))
      << clientLogTail().constData();
  // The service writes no shared table while a client runs: what is saved now is the client's.
  ASSERT_TRUE(waitFor([&] { return !savedMailExists(data.ImapKontoID, imapID); }, kStartWait))
      << clientLogTail().constData();
  ASSERT_TRUE(again.Running());
  // The table the client wrote holds the mail the service kept: the client had loaded it.
  EXPECT_TRUE(MailKonten->MailKontoOfID(data.PopKontoID) &&
              MailKonten->MailKontoOfID(data.PopKontoID)->MailOfID(fetchedID));
  int seen = disconnects();
  ASSERT_TRUE(again.Stop()) << clientLogTail().constData();
  EXPECT_TRUE(programLog(QStringLiteral("VelmoraMail.exe.log.txt")).contains("Velmora Mail is done"));
  FileHandler->LoadClasses();
  EXPECT_TRUE(savedMailExists(data.PopKontoID, fetchedID));
  EXPECT_FALSE(savedMailExists(data.ImapKontoID, imapID));
  TIMAPJob* done = IMAPJobs->IMAPJobOfID(jobID);
  EXPECT_TRUE(!done || (done->JobIsReady && done->Error.isEmpty()));
  // The service has read the tables again after the client left.
  ASSERT_TRUE(waitFor([&] { return disconnects() > seen; }, kStartWait)) << logTail().constData();

  // A client (the test process as a viewer) removes the old mail, saves, and closes its
  // connection; the service reads the tables again. It fetches a new mail afterwards and
  // saves: the old one does not come back.
  ClientStandIn standIn;
  ASSERT_TRUE(standIn.Start(programDir.path()));
  Viewer viewer;
  ASSERT_TRUE(viewer.LogIn(port)) << viewer.Report.constData() << logTail().right(2000).constData();
  FileHandler->LoadClasses();
  pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop && pop->MailOfID(oldID));
  pop->Mails()->Delete(pop->Mails()->IndexOfID(oldID));
  FileHandler->SaveClasses();
  ASSERT_FALSE(savedMailExists(data.PopKontoID, oldID));
  seen = disconnects();
  ASSERT_TRUE(viewer.LogOut());
  // The service has read the tables again before it may write them.
  ASSERT_TRUE(waitFor([&] { return disconnects() > seen; }, kStartWait)) << logTail().constData();
  standIn.Stop();
  const int infos = infoFiles(infoFolder);
  const demo::SampleMail late = demo::LateMail();
  ASSERT_TRUE(servers.Deliver(late));
  ASSERT_TRUE(waitFor([&] { return infoFiles(infoFolder) > infos; }, kLongWait)) << logTail().constData();
  ASSERT_TRUE(service.Stop()) << logTail().constData();

  FileHandler->LoadClasses();
  pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop);
  EXPECT_TRUE(pop->MailOfID(fetchedID));
  EXPECT_FALSE(pop->MailOfID(oldID));
  // The mail the client deleted did not come back with the service's saves.
  imapKonto = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(imapKonto);
  EXPECT_FALSE(imapKonto->MailOfID(imapID));
  bool lateSaved = false;
  for (int i = 0; i < pop->Mails()->Count(); ++i)
    if (pop->Mails()->GetItem(i)->Subject() == late.Subject) lateSaved = true;
  EXPECT_TRUE(lateSaved) << "the service did not save after the reload";
  // The client did not send again what the service had sent before it started.
  EXPECT_EQ(smtp.messages().size(), 1);
}

TEST_F(ClientAndService, TheOutboxMailIsSentOnceByTheRunningClientAndByTheServiceWhenNoClientRuns) {
  // Both run on the one data root with the one outbox mail.
  Program client, service;
  ASSERT_TRUE(StartClient(client));
  ASSERT_TRUE(StartService(service));
  testsupport::SmtpTestServer& smtp = servers.Smtp();
  ASSERT_TRUE(smtp.waitForMessages(1, kLongWait)) << logTail().constData();
  // Several outbox ticks of both programs later, still once.
  EXPECT_FALSE(smtp.waitForMessages(2, 25000));
  ASSERT_TRUE(client.Stop()) << clientLogTail().constData();
  // The client saved the sent state before it closed the link; the service reads it.
  EXPECT_FALSE(smtp.waitForMessages(2, 25000)) << logTail().constData();
  EXPECT_EQ(smtp.messages().size(), 1);
  FileHandler->LoadClasses();
  TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop);
  TMail* sent = pop->MailOfID(data.OutboxMailID);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->MailState(), MailStateSended);

  // A new outbox mail that a client (the test process as a viewer) saved is sent by the
  // service once no client runs any more.
  ClientStandIn standIn;
  ASSERT_TRUE(standIn.Start(programDir.path()));
  Viewer viewer;
  ASSERT_TRUE(viewer.LogIn(port)) << viewer.Report.constData() << logTail().right(2000).constData();
  ASSERT_TRUE(addOutboxMail(pop, QStringLiteral("Zweite Nachricht")));
  FileHandler->SaveClasses();
  const int seen = disconnects();
  ASSERT_TRUE(viewer.LogOut());
  // The service has read the tables again before it may write them.
  ASSERT_TRUE(waitFor([&] { return disconnects() > seen; }, kStartWait)) << logTail().constData();
  standIn.Stop();
  ASSERT_TRUE(smtp.waitForMessages(2, kLongWait)) << logTail().constData();
  EXPECT_FALSE(smtp.waitForMessages(3, 25000));
  EXPECT_EQ(subjectCount(smtp, "Zweite Nachricht"), 1);
  ASSERT_TRUE(service.Stop()) << logTail().constData();
  FileHandler->LoadClasses();
  pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop);
  for (int i = 0; i < pop->Mails()->Count(); ++i) {
    SCOPED_TRACE(pop->Mails()->GetItem(i)->Subject().toStdString());
    EXPECT_EQ(pop->Mails()->GetItem(i)->MailState(), MailStateSended);
  }
}

}  // namespace
