// The demonstration that scripts/run starts: the client put beside the service in its program
// folder, the display of its own on a machine without one and the pictures of it, and a whole
// run without a display, stopped with Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "DemoSetup.h"
#include "FileHandlerUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "OptionsUtils.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using testsupport::readFile;
using testsupport::waitFor;

namespace {

const QString kBin = QStringLiteral(VELMORA_BIN_DIR);

TEST(DemonstrationSetup, PutsTheClientBesideTheServiceAndPointsItAtTheServicePort) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  MyApplicationManager->CheckFolder();
  FileHandler->LoadClasses();
  // A marker of an earlier run goes when the mode is off.
  ASSERT_TRUE(testsupport::writeFile(folder.filePath(QStringLiteral("TeamHarlenz.txt")), "alt"));

  struct Case {
    bool maker;
    quint16 port;
  };
  for (const Case& c : {Case{false, 14091}, Case{true, 23456}}) {
    SCOPED_TRACE(c.maker ? "maker's machine" : "plain");
    QString error;
    ASSERT_TRUE(demo::PrepareClient(folder.path(), kBin, c.port, c.maker, &error)) << error.toStdString();
    // The service takes only the program "VelmoraMail" of its own folder for a running client.
    const QFileInfo exe(folder.filePath(QStringLiteral("VelmoraMail")));
    EXPECT_TRUE(exe.isExecutable());
    EXPECT_EQ(exe.size(), QFileInfo(kBin + QStringLiteral("/VelmoraMail")).size());
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("Lang.txt"))),
              readFile(kBin + QStringLiteral("/Lang.txt")));
    // The debug log's marker is there and empty.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("VelmoraMail.exe.log"))));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("VelmoraMail.exe.log"))).size(), 0);
    // The client reads its markers the same way.
    TApplicationManager markers(folder.path());
    EXPECT_EQ(markers.IsTeamHarlenzRechner(), c.maker);
    EXPECT_FALSE(markers.IsDemoModus());
    // The options as the client loads them from the data folder.
    FileHandler->LoadClasses();
    EXPECT_TRUE(Options->UseService());
    EXPECT_EQ(Options->ServiceIP(), QByteArray("127.0.0.1"));
    EXPECT_EQ(Options->ServicePort(), c.port);
  }
}

TEST(DemonstrationSetup, TheAccountsStandardFoldersGetTheirTranslatedNames) {
  VELMORA_REQUIRE_PEER(demo::Servers::IsAvailable(),
                       "Dovecot, openssl and the SMTP server (python3-aiosmtpd)");
  demo::Servers servers;
  ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
  // A data folder of this test alone; the deployment settings stay.
  const QString mail = testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
  for (const QFileInfo& entry :
       QDir(mail).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (entry.fileName() == QLatin1String("Settings.ini")) continue;
    if (entry.isDir())
      QDir(entry.absoluteFilePath()).removeRecursively();
    else
      QFile::remove(entry.absoluteFilePath());
  }
  MailKonten->Clear();
  demo::DataFolder data;
  QString error;
  ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error)) << error.toStdString();
  FileHandler->LoadClasses();
  TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
  ASSERT_TRUE(pop);
  TLocalFolders* folders = pop->LocalFolders();
  ASSERT_GT(folders->Count(), 0);
  for (int i = 0; i < folders->Count(); ++i)
    EXPECT_NE(folders->GetItem(i)->DisplayName(), QLatin1String(LanguageErrorText))
        << folders->GetItem(i)->Name().toStdString();
  const QString inbox = QStringLiteral("Posteingang");
  bool found = false;
  for (int i = 0; i < folders->Count(); ++i) found = found || folders->GetItem(i)->DisplayName() == inbox;
  EXPECT_TRUE(found);
}

TEST(DemonstrationDisplay, XvfbPicksFreeDisplaysAndTheDemonstrationPhotographsThem) {
  VELMORA_REQUIRE_PEER(demo::HeadlessDisplay::IsAvailable(), "Xvfb");
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  demo::HeadlessDisplay first, second;
  ASSERT_TRUE(first.Start()) << first.ErrorString().toStdString();
  ASSERT_TRUE(second.Start()) << second.ErrorString().toStdString();
  const QRegularExpression name(QStringLiteral("^:\\d+$"));
  EXPECT_TRUE(name.match(first.Name()).hasMatch()) << first.Name().toStdString();
  EXPECT_NE(first.Name(), second.Name());

  const QString file = pictures.filePath(QStringLiteral("screen.png"));
  QString error;
  ASSERT_TRUE(demo::SaveScreenShot(kBin + QStringLiteral("/VelmoraDemo"), first.Name(), file, &error))
      << error.toStdString();
  const QImage image(file);
  EXPECT_EQ(image.size(), QSize(1920, 1080));

  // Once stopped, the display is gone and a picture of it fails with a reason.
  const QString gone = first.Name();
  first.Stop();
  EXPECT_TRUE(first.Name().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + gone.mid(1)));
  error.clear();
  EXPECT_FALSE(demo::SaveScreenShot(kBin + QStringLiteral("/VelmoraDemo"), gone,
                                    pictures.filePath(QStringLiteral("none.png")), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(pictures.filePath(QStringLiteral("none.png"))));
}

// The number of colours in the picture: a bare Xvfb screen has one, a window on it many.
int colourCount(const QImage& Image) {
  QSet<QRgb> colours;
  for (int y = 0; y < Image.height(); y += 4)
    for (int x = 0; x < Image.width(); x += 4) colours.insert(Image.pixel(x, y));
  return int(colours.size());
}

TEST(Demonstration, RunsWithoutADisplayShowsTheClientAndStopsInOrderOnCtrlC) {
  VELMORA_REQUIRE_PEER(demo::Servers::IsAvailable(),
                       "Dovecot, openssl and the SMTP server (python3-aiosmtpd)");
  VELMORA_REQUIRE_PEER(demo::HeadlessDisplay::IsAvailable(), "Xvfb");
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("VELMORA_DATA"));
  env.insert(QStringLiteral("VELMORA_DEMO_SCREENSHOTS"), pictures.path());
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(kBin + QStringLiteral("/VelmoraDemo"), {});
  ASSERT_TRUE(run.waitForStarted(10000));
  QByteArray out;
  auto read = [&] {
    run.waitForReadyRead(100);
    out += run.readAll();
  };
  struct Stop {
    QProcess& P;
    ~Stop() {
      if (P.state() == QProcess::NotRunning) return;
      P.terminate();
      if (!P.waitForFinished(90000)) P.kill();
    }
  } stop{run};

  ASSERT_TRUE(waitFor(
      [&] {
        read();
        return out.contains("Stop everything with Ctrl+C");
      },
      120000))
      << out.constData();
  const QRegularExpressionMatch data =
      QRegularExpression(QStringLiteral("Data folder: +(\\S+)")).match(QString::fromLocal8Bit(out));
  ASSERT_TRUE(data.hasMatch()) << out.constData();
  const QString protocol = data.captured(1) + QStringLiteral("/Protocol");
  auto log = [&](const QString& Suffix) {
    QByteArray all;
    for (const QString& f : QDir(protocol).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name))
      all += readFile(protocol + u'/' + f);
    return all;
  };
  // The client starts from the service's program folder, logs in to the service and fetches.
  EXPECT_TRUE(waitFor(
      [&] {
        read();
        return log(QStringLiteral("VelmoraMailSrv.log.txt")).contains("Client-Verbindung ist bereit");
      },
      90000))
      << log(QStringLiteral("VelmoraMailSrv.log.txt")).right(4000).constData();
  EXPECT_TRUE(log(QStringLiteral("VelmoraMail.exe.log.txt")).contains("Initialisierung beendet..."))
      << log(QStringLiteral("VelmoraMail.exe.log.txt")).right(4000).constData();
  ASSERT_TRUE(waitFor(
      [&] {
        read();
        return out.contains("[Bildschirmfoto ");
      },
      60000))
      << out.constData();

  ::kill(run.processId(), SIGINT);
  ASSERT_TRUE(waitFor(
      [&] {
        read();
        return run.state() == QProcess::NotRunning;
      },
      120000))
      << out.constData();
  out += run.readAll();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << out.constData();
  // The client goes first, so that it saves and logs off while the service still listens.
  const qsizetype client = out.indexOf("the client saves its tables and logs off");
  const qsizetype service = out.indexOf("the service saves its tables");
  EXPECT_GE(client, 0) << out.constData();
  EXPECT_GT(service, client) << out.constData();
  EXPECT_FALSE(QFileInfo::exists(data.captured(1))) << "the temporary data folder stays";

  // The pictures stay: the periodic ones and the last one, with the client's window on them.
  const QStringList shots = QDir(pictures.path()).entryList({QStringLiteral("screen-*.png")}, QDir::Files);
  EXPECT_TRUE(shots.contains(QStringLiteral("screen-end.png"))) << shots.join(u' ').toStdString();
  EXPECT_GE(shots.size(), 2) << shots.join(u' ').toStdString();
  const QImage end(pictures.filePath(QStringLiteral("screen-end.png")));
  EXPECT_EQ(end.size(), QSize(1920, 1080));
  EXPECT_GT(colourCount(end), 20);
}

}  // namespace
