// The back end on one machine, end to end: Dovecot (IMAP and POP3 over TLS) and an SMTP
// server on 127.0.0.1, a data folder with a POP3 and an IMAP account and an outbox mail,
// the real service program without any client running, the real tray notifier against a
// notification service of its own, and the client's connector as a headless viewer.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "DemoSetup.h"
#include "FileHandlerUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "MailKontenTblUtils.h"
#include "PrivateSessionBus.h"
#include "SearchTblUtils.h"
#include "TermineTblUtils.h"
#include "TestPeers.h"
#include "TestSupport.h"

using testsupport::readFile;
using testsupport::waitFor;

namespace {

// Generous: the service runs under the sanitizers, and its timers are its own (the first
// download 12 s after the initialisation, one mail indexed every 20 s).
constexpr int kStartWait = 60000;
constexpr int kLongWait = 150000;

QString mailFolder() {
  return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
}

// Every debug-log file of the service so far, one after the other.
QByteArray serviceLog() {
  const QString protocol = mailFolder() + QStringLiteral("/Protocol");
  QByteArray all;
  for (const QString& f :
       QDir(protocol).entryList({QStringLiteral("*VelmoraMailSrv.log.txt")}, QDir::Files, QDir::Name))
    all += readFile(protocol + u'/' + f);
  return all;
}

// The end of the log, for a failure message.
QByteArray logTail() {
  return serviceLog().right(6000);
}

// A program of the suite, a copy in its own program folder, with the test's data root.
class ProgramProcess {
 public:
  ~ProgramProcess() {
    // A check that failed early leaves nothing running behind the test.
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }
  bool Start(const QString& Exe, const QMap<QString, QString>& Extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    // Leak reports at the end must not change the exit code under test; every other
    // sanitizer finding still ends the program with an error.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (auto it = Extra.begin(); it != Extra.end(); ++it) env.insert(it.key(), it.value());
    FProcess.setProcessEnvironment(env);
    // The error output is kept (and passed on) so that warnings can be looked at.
    FProcess.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(&FProcess, &QProcess::readyReadStandardError, [this] {
      const QByteArray chunk = FProcess.readAllStandardError();
      FErrors += chunk;
      std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stderr);
    });
    FProcess.start(Exe, {});
    return FProcess.waitForStarted(10000);
  }
  // SIGTERM, as the service manager stops it; true when it ended cleanly with exit code 0.
  bool Stop() {
    FProcess.terminate();
    if (!waitFor([this] { return FProcess.state() == QProcess::NotRunning; }, kStartWait)) return false;
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
  }
  // Qt's warnings about signal connections (a connection made to a missing object). One line
  // is Qt's own: its tray icon asks the platform plugin for a signal that only the X11 plugin
  // has, and the tests run the tray on the offscreen plugin.
  QByteArray ConnectionWarnings() const {
    QByteArray out;
    for (const QByteArray& line : FErrors.split('\n')) {
      if (line.contains("No such signal QPlatformNativeInterface::systemTrayWindowChanged")) continue;
      if (line.contains("QObject::connect") || line.contains("QObject::disconnect")) out += line + '\n';
    }
    return out;
  }

 private:
  QProcess FProcess;
  QByteArray FErrors;
};

// The client's connector, logged in as a viewer, with what the service sent it.
struct Viewer {
  struct Push {
    TMessageCommand Command;
    QByteArray Parameter1, Parameter2, Parameter3;
  };
  std::unique_ptr<TServiceConnector> Connector = std::make_unique<TServiceConnector>();
  QList<Push> Received;

  bool LogIn(quint16 Port) {
    Connector->OnDatasAvailable = [this](TServiceConnector*, TSocketMessage& m) {
      Received.append({m.Command, m.Parameter1, m.Parameter2, m.Parameter3});
    };
    // The listener opens with the service's initialisation, three seconds after its start.
    return waitFor(
        [&] {
          if (!Connector->Connected()) {
            Connector->DoConnect("127.0.0.1", Port);
            waitFor([&] { return Connector->LoggedIn(); }, 1000);
          }
          return Connector->LoggedIn();
        },
        kStartWait);
  }
  int Count(TMessageCommand Command) const {
    return int(
        std::count_if(Received.begin(), Received.end(), [&](const Push& p) { return p.Command == Command; }));
  }
  bool Got(TMessageCommand Command, int TimeoutMs = kStartWait) {
    return waitFor([&] { return Count(Command) > 0; }, TimeoutMs);
  }
  // The mails whose index results the service pushed.
  QSet<QByteArray> IndexedMailIDs() const {
    QSet<QByteArray> ids;
    for (const Push& p : Received)
      if (p.Command == msHasDocumentScan) ids.insert(p.Parameter2);
    return ids;
  }
};

TMail* mailOfSubject(TMailKonto* Konto, const QString& Subject) {
  for (int i = 0; Konto && i < Konto->Mails()->Count(); ++i)
    if (Konto->Mails()->GetItem(i)->Subject() == Subject) return Konto->Mails()->GetItem(i);
  return nullptr;
}

// Whether the saved word index lists the mail under the word.
bool indexed(const QString& Word, const TMail* Mail) {
  TSearchManager index;
  if (!index.LoadFromFile(FileHandler->GetSearchManagerBinFile())) return false;
  TWortItem* item = index.WortItems()->WortItemOfWort(platform::toCp1252(Word));
  return item && item->FoundMailID(Mail->ID());
}

QString decodedSubject(const testsupport::SmtpTestServer::Message& M) {
  const QJsonObject d = testsupport::SmtpTestServer::describe(M.file);
  const QJsonArray a =
      d.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray();
  return a.isEmpty() ? QString() : a.first().toString();
}

// The connection warnings of this process, which holds the client's connector.
QByteArray gOwnWarnings;
QtMessageHandler gPreviousHandler = nullptr;

void keepConnectionWarnings(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Message.contains(QLatin1String("QObject::connect")) ||
      Message.contains(QLatin1String("QObject::disconnect")))
    gOwnWarnings += Message.toUtf8() + '\n';
  if (gPreviousHandler) gPreviousHandler(Type, Context, Message);
}

class BackendEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORA_REQUIRE_PEER(demo::Servers::IsAvailable(),
                         "Dovecot, openssl and the SMTP server (python3-aiosmtpd)");
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                         "dbus-daemon");
    gOwnWarnings.clear();
    gPreviousHandler = qInstallMessageHandler(keepConnectionWarnings);
  }
  void TearDown() override {
    qInstallMessageHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
    EXPECT_EQ(gOwnWarnings, QByteArray());
  }
};

TEST_F(BackendEndToEnd, ServiceFetchesSendsIndexesNotifiesServesAViewerAndKeepsItAllOverARestart) {
  // The local world: one new mail per account, the outbox mail, a category by sender; the
  // service looks for new mail every ten seconds after its first download.
  demo::Servers servers;
  ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
  const QList<demo::SampleMail> samples = demo::SampleMails(1, 1);
  ASSERT_EQ(samples.size(), 2);
  for (const demo::SampleMail& m : samples) {
    ASSERT_TRUE(servers.Deliver(m)) << servers.ErrorString().toStdString();
  }
  const demo::SampleMail& popSample = samples[0];
  const demo::SampleMail& imapSample = samples[1];

  demo::DataFolder data;
  QString error;
  ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error, 10000)) << error.toStdString();
  QTemporaryDir programDir;
  ASSERT_TRUE(programDir.isValid());
  const quint16 port = testsupport::freePort();
  ASSERT_TRUE(
      demo::PrepareProgramFolder(programDir.path(), QStringLiteral(VELMORA_BIN_DIR), servers, port, &error))
      << error.toStdString();

  // The tray notifier, on a bus of its own, shows what the service leaves for it.
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Start()) << bus.ErrorString().toStdString();
  QTemporaryDir trayRuntime;
  ProgramProcess tray;
  ASSERT_TRUE(tray.Start(programDir.filePath(QStringLiteral("Quillon")),
                         {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address()},
                          {QStringLiteral("XDG_RUNTIME_DIR"), trayRuntime.path()},
                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}));
  const auto shown = [&bus](const demo::SampleMail& m) {
    int n = 0;
    // POP3 mails keep the sender's display text, IMAP mails the sender's address.
    const QString address = m.From.section(u'<', 1).section(u'>', 0, 0);
    for (const FakeNotifications::Call& c : bus.Notifications().Calls)
      if (c.Body.contains(m.Subject) &&
          (c.Body.contains(m.From.section(u' ', 0, 1)) || (!address.isEmpty() && c.Body.contains(address))))
        ++n;
    return n;
  };

  const QString serviceExe = programDir.filePath(QStringLiteral("VelmoraMailSrv"));
  ProgramProcess service;
  ASSERT_TRUE(service.Start(serviceExe));

  // A viewer logs in, pushes a changed appointment and a category and asks for the
  // service's values and options.
  Viewer viewer;
  ASSERT_TRUE(viewer.LogIn(port)) << logTail().constData();
  ASSERT_GT(Kalender->DateItemsGroups().Count(), 0);
  TDateItemsGroup* calendar = Kalender->DateItemsGroups().GetItem(0);
  TDateItem* termin = calendar->DateItems().Add();
  termin->SetName(QStringLiteral("Zahnarzt in Köln"));
  termin->SetBeginDateTime(EncodeDate(2027, 1, 12) + EncodeTime(9, 30, 0, 0));
  termin->SetEndDateTime(EncodeDate(2027, 1, 12) + EncodeTime(10, 15, 0, 0));
  const QByteArray terminID = termin->ID();
  viewer.Connector->SendDateItemToService(calendar, termin, false);
  TKategorie* kategorie = Kategorien->Add();
  kategorie->SetBezeichnung(QStringLiteral("Vereinsleben"));
  const QByteArray kategorieID = kategorie->ID();
  viewer.Connector->SendKategorieToService(kategorie, false);
  viewer.Connector->GetServiceValues();
  viewer.Connector->GetServiceOptions();
  EXPECT_TRUE(viewer.Got(msTakeServiceValues));
  EXPECT_TRUE(viewer.Got(msTakeServiceOptions));

  // The outbox mail reaches the SMTP server (the outbox timer runs every ten seconds).
  ASSERT_TRUE(servers.Smtp().waitForMessages(1, kLongWait)) << logTail().constData();
  {
    const testsupport::SmtpTestServer::Message sent = servers.Smtp().messages().first();
    EXPECT_EQ(sent.mailFrom, QLatin1String(demo::PopUser));
    EXPECT_EQ(sent.rcptTos, QStringList{QStringLiteral("bert@example.test")});
    EXPECT_EQ(decodedSubject(sent), QString::fromUtf8(demo::OutboxSubject));
  }

  // Each new mail becomes an info file, which the tray shows as a notification.
  for (const demo::SampleMail& m : samples) {
    EXPECT_TRUE(waitFor([&] { return shown(m) > 0; }, kLongWait)) << m.Subject.toStdString();
  }

  // The index takes one mail per tick: the sent mail and both first ones by now, a minute
  // after the initialisation.
  ASSERT_TRUE(waitFor([&] { return viewer.IndexedMailIDs().size() >= 3; }, kLongWait))
      << logTail().constData();

  // The daily restarter took its first look at the same time; past its time (04:20:01) on a
  // day without a restart yet, that look restarts, and without "Restart.cmd" the service must
  // go on as before. The debug log shows the attempt within its ten-second save.
  waitFor([] { return serviceLog().contains("DoRestartService..."); }, 20000);
  const demo::SampleMail late = demo::LateMail();
  ASSERT_TRUE(servers.Deliver(late));
  EXPECT_TRUE(waitFor([&] { return shown(late) > 0; }, kLongWait))
      << "a mail that arrived after the first minute was not fetched"
      << (serviceLog().contains("DoRestartService...") ? " (daily restart attempted without Restart.cmd)"
                                                       : "")
      << "\n"
      << logTail().constData();

  // SIGTERM: the viewer hears of the stop, the service saves and ends cleanly.
  ASSERT_TRUE(service.Stop()) << logTail().constData();
  EXPECT_EQ(service.ConnectionWarnings(), QByteArray());
  EXPECT_TRUE(viewer.Got(msServiceShutDown, 10000));
  for (const demo::SampleMail& m : {popSample, imapSample, late}) {
    EXPECT_EQ(shown(m), 1) << m.Subject.toStdString();
  }

  // What the service saved, as the next client start would load it.
  FileHandler->LoadClasses();
  EXPECT_TRUE(FileHandler->DamagedFiles.isEmpty()) << FileHandler->DamagedFiles.join(u' ').toStdString();
  TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
  TMailKonto* imap = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(pop && imap);
  EXPECT_EQ(pop->Mails()->Count(), 3);
  EXPECT_EQ(imap->Mails()->Count(), 1);

  TMail* outbox = pop->MailOfID(data.OutboxMailID);
  ASSERT_TRUE(outbox);
  EXPECT_EQ(outbox->MailState(), MailStateSended);
  EXPECT_EQ(outbox->LocalFolderID(), pop->LocalFolders()->LocalFolderIDOfType(FolderTypeGesendete));

  TMail* popMail = mailOfSubject(pop, popSample.Subject);
  TMail* imapMail = mailOfSubject(imap, imapSample.Subject);
  TMail* lateMail = mailOfSubject(pop, late.Subject);
  ASSERT_TRUE(popMail && imapMail && lateMail);
  for (TMail* m : {popMail, imapMail, lateMail}) {
    SCOPED_TRACE(m->Subject().toStdString());
    EXPECT_EQ(m->MailState(), MailStateReceived);
    EXPECT_TRUE(QFileInfo::exists(m->GetBlobFileName()));
  }
  // The index results the viewer heard of are the saved ones.
  for (TMail* m : {outbox, popMail, imapMail}) {
    SCOPED_TRACE(m->Subject().toStdString());
    EXPECT_TRUE(viewer.IndexedMailIDs().contains(m->ID()));
    EXPECT_TRUE(m->HasDocumentsScan());
  }
  EXPECT_TRUE(indexed(popSample.Keyword, popMail));
  EXPECT_TRUE(indexed(imapSample.Keyword, imapMail));
  // The category whose sender list holds the sender.
  EXPECT_TRUE(popMail->UseKategorien()->UseKategorieOfKategorieID(data.KategorieID));
  EXPECT_FALSE(imapMail->UseKategorien()->UseKategorieOfKategorieID(data.KategorieID));

  // The shown info files went to the tray notifier's monthly archive.
  const QString archive =
      mailFolder() + QStringLiteral("/Quillons/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
  for (TMail* m : {popMail, imapMail, lateMail}) {
    EXPECT_TRUE(QFileInfo::exists(archive + QStringLiteral("/Mail-") + QString::fromLatin1(m->ID()) +
                                  QStringLiteral(".txt")))
        << m->ID().constData();
  }

  // The pushed appointment is kept; the category is the client's table, which the service
  // never writes.
  TDateItem* saved = Kalender->DateItemOfID(terminID);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Name(), QStringLiteral("Zahnarzt in Köln"));
  for (int i = 0; i < Kategorien->Count(); ++i) {
    EXPECT_NE(Kategorien->GetItem(i)->ID(), kategorieID);
  }

  // A restart loads it all again: a mail delivered meanwhile joins the fetched ones,
  // nothing is fetched twice, and the appointment stays.
  const demo::SampleMail afterRestart = demo::LateMail(true);
  ASSERT_TRUE(servers.Deliver(afterRestart));
  ProgramProcess again;
  ASSERT_TRUE(again.Start(serviceExe));
  Viewer second;
  ASSERT_TRUE(second.LogIn(port)) << logTail().constData();
  EXPECT_TRUE(waitFor([&] { return shown(afterRestart) > 0; }, kLongWait)) << logTail().constData();
  ASSERT_TRUE(again.Stop()) << logTail().constData();
  EXPECT_EQ(again.ConnectionWarnings(), QByteArray());
  EXPECT_EQ(tray.ConnectionWarnings(), QByteArray());
  EXPECT_TRUE(second.Got(msServiceShutDown, 10000));
  for (const demo::SampleMail& m : {popSample, imapSample, late, afterRestart}) {
    EXPECT_EQ(shown(m), 1) << m.Subject.toStdString();
  }

  FileHandler->LoadClasses();
  pop = MailKonten->MailKontoOfID(data.PopKontoID);
  imap = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(pop && imap);
  EXPECT_EQ(pop->Mails()->Count(), 3);
  EXPECT_EQ(imap->Mails()->Count(), 2);
  EXPECT_TRUE(mailOfSubject(imap, afterRestart.Subject));
  EXPECT_TRUE(mailOfSubject(pop, popSample.Subject));
  EXPECT_TRUE(Kalender->DateItemOfID(terminID));
}

TEST_F(BackendEndToEnd, SameUidInTwoImapMailboxesGivesTwoInfoFilesAndTwoNotifications) {
  // The IMAP account holds one mail in each of two mailboxes, both with UID 5.
  demo::Servers servers;
  ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
  testsupport::DovecotServer& dovecot = servers.Dovecot();
  const QString user = QString::fromLatin1(demo::ImapUser);
  const QStringList boxes{QStringLiteral("INBOX"), QStringLiteral("Projekte")};
  ASSERT_TRUE(dovecot.createMailbox(user, boxes[1]));
  const auto subject = [](const QString& Box, int N) {
    return QStringLiteral("Nummer %1 in %2").arg(N).arg(Box);
  };
  for (const QString& box : boxes) {
    for (int n = 1; n <= 5; ++n) {
      const QByteArray mail = "From: Bob Beispiel <bob@example.test>\r\nTo: " + user.toLatin1() +
                              "\r\nSubject: " + subject(box, n).toLatin1() +
                              "\r\nDate: Thu, 17 Dec 2026 09:00:00 +0100\r\nMessage-ID: <" +
                              QByteArray::number(n) + "." + box.toLatin1() + "@example.test>\r\n\r\nText " +
                              QByteArray::number(n) + "\r\n";
      ASSERT_TRUE(dovecot.deliver(user, box, mail));
    }
    ASSERT_TRUE(dovecot.doveadm({"expunge", "-u", user, "mailbox", box, "uid", "1:4"}));
  }

  // Run after the other test in one process, this one starts from an empty data folder too.
  QDir(mailFolder()).removeRecursively();
  MailKonten->Clear();
  demo::DataFolder data;
  QString error;
  ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error, 10000)) << error.toStdString();
  QTemporaryDir programDir;
  ASSERT_TRUE(programDir.isValid());
  const quint16 port = testsupport::freePort();
  ASSERT_TRUE(
      demo::PrepareProgramFolder(programDir.path(), QStringLiteral(VELMORA_BIN_DIR), servers, port, &error))
      << error.toStdString();
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Start()) << bus.ErrorString().toStdString();
  QTemporaryDir trayRuntime;
  ProgramProcess tray;
  ASSERT_TRUE(tray.Start(programDir.filePath(QStringLiteral("Quillon")),
                         {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address()},
                          {QStringLiteral("XDG_RUNTIME_DIR"), trayRuntime.path()},
                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}));
  const auto shown = [&bus](const QString& Subject) {
    int n = 0;
    for (const FakeNotifications::Call& c : bus.Notifications().Calls)
      if (c.Body.contains(Subject)) ++n;
    return n;
  };
  ProgramProcess service;
  ASSERT_TRUE(service.Start(programDir.filePath(QStringLiteral("VelmoraMailSrv"))));

  for (const QString& box : boxes) {
    EXPECT_TRUE(waitFor([&] { return shown(subject(box, 5)) > 0; }, kLongWait)) << box.toStdString() << "\n"
                                                                                << logTail().constData();
  }
  ASSERT_TRUE(service.Stop()) << logTail().constData();
  EXPECT_EQ(service.ConnectionWarnings(), QByteArray());
  EXPECT_EQ(tray.ConnectionWarnings(), QByteArray());
  for (const QString& box : boxes) EXPECT_EQ(shown(subject(box, 5)), 1) << box.toStdString();
  EXPECT_EQ(bus.Notifications().Calls.size(), 2u);

  // Two mails with UID 5, each with its own info file in the tray's archive.
  FileHandler->LoadClasses();
  TMailKonto* imap = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(imap);
  ASSERT_EQ(imap->Mails()->Count(), 2);
  const QString archive =
      mailFolder() + QStringLiteral("/Quillons/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
  QSet<QString> mailboxes;
  for (int i = 0; i < imap->Mails()->Count(); ++i) {
    TMail* m = imap->Mails()->GetItem(i);
    SCOPED_TRACE(m->Subject().toStdString());
    EXPECT_EQ(m->IMAPUID(), QStringLiteral("5"));
    mailboxes.insert(m->IMAPMailBox());
    EXPECT_TRUE(QFileInfo::exists(archive + QStringLiteral("/Mail-") + QString::fromLatin1(m->ID()) +
                                  QStringLiteral(".txt")));
  }
  EXPECT_EQ(mailboxes, QSet<QString>(boxes.begin(), boxes.end()));
  EXPECT_EQ(QDir(archive).entryList({QStringLiteral("Mail-*")}, QDir::Files).size(), 2);
}

}  // namespace
