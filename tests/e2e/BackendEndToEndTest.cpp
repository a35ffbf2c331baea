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
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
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

int indexedMails() {
  return int(serviceLog().count("TWatchManager.IndexMail... "));
}

// The service program, a copy in its own program folder, as the service manager runs it.
class ServiceProcess {
 public:
  explicit ServiceProcess(QString Exe) : FExe(std::move(Exe)) {}
  bool Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    // Leak reports at the end must not change the exit code under test; every other
    // sanitizer finding still ends the program with an error.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(FExe, {});
    return FProcess.waitForStarted(10000);
  }
  // SIGTERM, as the service manager stops it; true when it ended cleanly with exit code 0.
  bool Stop() {
    FProcess.terminate();
    if (!waitFor([this] { return FProcess.state() == QProcess::NotRunning; }, kStartWait)) return false;
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
  }
  bool Running() const { return FProcess.state() == QProcess::Running; }

 private:
  QString FExe;
  QProcess FProcess;  // killed by its destructor should a check fail first
};

// The client's connector, logged in as a viewer, with what the service sent it.
struct Viewer {
  std::unique_ptr<TServiceConnector> Connector = std::make_unique<TServiceConnector>();
  QList<TMessageCommand> Received;

  bool LogIn(quint16 Port) {
    Connector->OnDatasAvailable = [this](TServiceConnector*, TSocketMessage& m) { Received.append(m.Command); };
    // The listener opens with the service's initialisation, three seconds after its start.
    return waitFor(
        [&] {
          if (Connector->LoggedIn()) return true;
          if (!Connector->Connected()) {
            Connector->DoConnect("127.0.0.1", Port);
            waitFor([&] { return Connector->LoggedIn(); }, 1000);
          }
          return Connector->LoggedIn();
        },
        kStartWait);
  }
  bool Got(TMessageCommand Command, int TimeoutMs = kStartWait) {
    return waitFor([&] { return Received.contains(Command); }, TimeoutMs);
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
  const QJsonArray a = d.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray();
  return a.isEmpty() ? QString() : a.first().toString();
}

class BackendEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!demo::Servers::IsAvailable()) GTEST_SKIP() << "dovecot, openssl or python3-aiosmtpd missing";
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) GTEST_SKIP() << "dbus-daemon missing";
  }
};

TEST_F(BackendEndToEnd, ServiceFetchesSendsIndexesNotifiesServesAViewerAndKeepsItAllOverARestart) {
  // The local world: one new mail per account, the outbox mail, a category by sender.
  demo::Servers servers;
  ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
  const QList<demo::SampleMail> samples = demo::SampleMails(1, 1);
  ASSERT_EQ(samples.size(), 2);
  for (const demo::SampleMail& m : samples) ASSERT_TRUE(servers.Deliver(m)) << servers.ErrorString().toStdString();
  const demo::SampleMail& popSample = samples[0];
  const demo::SampleMail& imapSample = samples[1];

  demo::DataFolder data;
  QString error;
  ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error)) << error.toStdString();
  QTemporaryDir programDir;
  ASSERT_TRUE(programDir.isValid());
  const quint16 port = testsupport::freePort();
  ASSERT_TRUE(demo::PrepareProgramFolder(programDir.path(), QStringLiteral(VELMORA_BIN_DIR), servers, port, &error))
      << error.toStdString();

  // The tray notifier, on a bus of its own, shows what the service leaves for it.
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Start()) << bus.ErrorString().toStdString();
  QTemporaryDir trayRuntime;
  QProcess tray;
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), trayRuntime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tray.setProcessEnvironment(env);
    tray.setProcessChannelMode(QProcess::ForwardedChannels);
    tray.start(programDir.filePath(QStringLiteral("Quillon")), {});
    ASSERT_TRUE(tray.waitForStarted(10000));
  }

  ServiceProcess service(programDir.filePath(QStringLiteral("VelmoraMailSrv")));
  ASSERT_TRUE(service.Start());

  // A viewer logs in and pushes a changed appointment and a category.
  Viewer viewer;
  ASSERT_TRUE(viewer.LogIn(port)) << serviceLog().constData();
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

  // The outbox mail reaches the SMTP server (the outbox timer runs every ten seconds).
  ASSERT_TRUE(servers.Smtp().waitForMessages(1, kLongWait)) << serviceLog().constData();
  {
    const testsupport::SmtpTestServer::Message sent = servers.Smtp().messages().first();
    EXPECT_EQ(sent.mailFrom, QLatin1String(demo::PopUser));
    EXPECT_EQ(sent.rcptTos, QStringList{QStringLiteral("bert@example.test")});
    EXPECT_EQ(decodedSubject(sent), QString::fromUtf8(demo::OutboxSubject));
  }

  // Each new mail becomes an info file, which the tray shows once and archives.
  EXPECT_TRUE(waitFor([&] { return bus.Notifications().Calls.size() >= 2; }, kLongWait))
      << "notifications: " << bus.Notifications().Calls.size();
  QStringList shown;
  for (const FakeNotifications::Call& c : bus.Notifications().Calls) shown << c.Body;
  for (const demo::SampleMail& m : samples) {
    EXPECT_TRUE(shown.filter(m.Subject).size() == 1) << m.Subject.toStdString() << " in " << shown.join('|').toStdString();
    EXPECT_TRUE(shown.filter(m.From.section(u' ', 0, 1)).size() >= 1) << m.From.toStdString();
  }

  // Both fetched mails and the sent one get into the word index, one per tick.
  ASSERT_TRUE(waitFor([] { return indexedMails() >= 3; }, kLongWait)) << serviceLog().constData();

  // The service answered the viewer's requests.
  EXPECT_TRUE(viewer.Got(msTakeServiceValues));
  EXPECT_TRUE(viewer.Got(msTakeServiceOptions));

  // SIGTERM: the viewer hears of the stop, the service saves and ends cleanly.
  ASSERT_TRUE(service.Stop()) << serviceLog().constData();
  EXPECT_TRUE(viewer.Got(msServiceShutDown, 10000));
  EXPECT_TRUE(serviceLog().contains("ServiceStop..."));

  // What the service saved, as the next client start would load it.
  FileHandler->LoadClasses();
  EXPECT_TRUE(FileHandler->DamagedFiles.isEmpty()) << FileHandler->DamagedFiles.join(u' ').toStdString();
  TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
  TMailKonto* imap = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(pop && imap);
  EXPECT_EQ(pop->Mails()->Count(), 2);
  EXPECT_EQ(imap->Mails()->Count(), 1);

  TMail* outbox = pop->MailOfID(data.OutboxMailID);
  ASSERT_TRUE(outbox);
  EXPECT_EQ(outbox->MailState(), MailStateSended);
  EXPECT_EQ(outbox->LocalFolderID(), pop->LocalFolders()->LocalFolderIDOfType(FolderTypeGesendete));

  TMail* popMail = mailOfSubject(pop, popSample.Subject);
  TMail* imapMail = mailOfSubject(imap, imapSample.Subject);
  ASSERT_TRUE(popMail && imapMail);
  for (TMail* m : {popMail, imapMail}) {
    SCOPED_TRACE(m->Subject().toStdString());
    EXPECT_EQ(m->MailState(), MailStateReceived);
    EXPECT_TRUE(QFileInfo::exists(m->GetBlobFileName()));
    EXPECT_TRUE(m->HasDocumentsScan());
  }
  EXPECT_TRUE(indexed(popSample.Keyword, popMail));
  EXPECT_TRUE(indexed(imapSample.Keyword, imapMail));
  // The category whose sender list holds the sender.
  EXPECT_TRUE(popMail->UseKategorien()->UseKategorieOfKategorieID(data.KategorieID));

  // The info files went to the monthly archive of the tray notifier.
  const QString archive = mailFolder() + QStringLiteral("/Quillons/") +
                          QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
  for (TMail* m : {popMail, imapMail})
    EXPECT_TRUE(QFileInfo::exists(archive + QStringLiteral("/Mail-") + QString::fromLatin1(m->UIDL()) +
                                  QStringLiteral(".txt")))
        << m->UIDL().constData();

  // The pushed appointment is kept; the category is the client's table, which the service never writes.
  TDateItem* saved = Kalender->DateItemOfID(terminID);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Name(), QStringLiteral("Zahnarzt in Köln"));
  for (int i = 0; i < Kategorien->Count(); ++i) EXPECT_NE(Kategorien->GetItem(i)->ID(), kategorieID);

  // A restart loads it all again: a later mail is added to the fetched ones, nothing is
  // fetched twice, and the appointment stays.
  const demo::SampleMail late = demo::LateMail();
  ASSERT_TRUE(servers.Deliver(late));
  const int indexedBefore = indexedMails();
  ServiceProcess again(programDir.filePath(QStringLiteral("VelmoraMailSrv")));
  ASSERT_TRUE(again.Start());
  Viewer second;
  ASSERT_TRUE(second.LogIn(port));
  ASSERT_TRUE(waitFor([&] { return indexedMails() > indexedBefore; }, kLongWait)) << serviceLog().constData();
  ASSERT_TRUE(again.Stop()) << serviceLog().constData();

  FileHandler->LoadClasses();
  pop = MailKonten->MailKontoOfID(data.PopKontoID);
  imap = MailKonten->MailKontoOfID(data.ImapKontoID);
  ASSERT_TRUE(pop && imap);
  EXPECT_EQ(pop->Mails()->Count(), 3);
  EXPECT_EQ(imap->Mails()->Count(), 1);
  EXPECT_TRUE(mailOfSubject(pop, popSample.Subject));
  TMail* lateMail = mailOfSubject(pop, late.Subject);
  ASSERT_TRUE(lateMail);
  EXPECT_TRUE(lateMail->HasDocumentsScan());
  EXPECT_TRUE(indexed(late.Keyword, lateMail));
  EXPECT_TRUE(indexed(popSample.Keyword, mailOfSubject(pop, popSample.Subject)));
  EXPECT_TRUE(Kalender->DateItemOfID(terminID));

  tray.terminate();
  if (!tray.waitForFinished(10000)) tray.kill();
}

}  // namespace
