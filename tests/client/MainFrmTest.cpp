// The client's main window in this process (offscreen, 1920 x 1080): its creation, its first
// show and its initialisation, called directly instead of waiting for the timer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "ApplicationUtils.h"
#include "ClientProgram.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "FMXForm.h"
#include "FileHandlerUtils.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MainFrm.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "RegistryUtils.h"
#include "ServiceConnectorUtils.h"
#include "ServiceLinkUtils.h"
#include "ShellUtils.h"
#include "SocketMessagesUtils.h"
#include "TestSupport.h"

namespace {

// The steps that other units add; every test puts back the empty set.
class MainWindow : public ::testing::Test {
 protected:
  // The data root lives as long as the test program: a placement that an earlier test in
  // the same process stored (or wrote itself) would decide where this test's window opens.
  void SetUp() override { QFile::remove(PlacementFile()); }
  // StartSteps is static, so a step left in it would run for the next window made in this process.
  // The tests here hang lambdas into it that hold references to their own local counters and
  // lists, which are gone once the test body has returned; the empty set drops them.
  void TearDown() override {
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    QFile::remove(PlacementFile());
  }

  // The path is built anew at each call from the registry folder and the current user's name, so
  // SetUp, TearDown and the test that writes a placement address the same file without sharing a
  // stored string.
  static QString PlacementFile() {
    return RegistryFolder + u'/' + RegistriesList->UserName() + QStringLiteral("/frmMain.Ini");
  }

  // A shown window whose initialisation has run; Prepare runs between creation and show,
  // when the data folders exist.
  std::unique_ptr<TfrmMain> StartedWindow(const std::function<void()>& Prepare = {}) {
    // The order matters: the constructor makes the folders Prepare writes to, and the show and the
    // initialisation then work with what Prepare has left there. The caller owns the returned
    // window, which goes when its unique_ptr does.
    auto form = std::make_unique<TfrmMain>();
    // The default argument is an empty std::function, which tests as false; calling it would
    // throw.
    if (Prepare) Prepare();
    form->show();
    // This stands in for the first tick of a timer set to 1000 ms, so a test need not run the
    // event loop for a second before it can check the result.
    form->TimerInitialisizeTimer();
    return form;
  }
};

// Writes the file, creating its folder first.
bool WriteFile(const QString& Path, const QByteArray& Data) {
  // mkpath also returns true when the folder is already there, so a second write into the same
  // folder works. If the folder cannot be made, && keeps the write from being tried and the caller
  // gets false.
  return QDir().mkpath(QFileInfo(Path).absolutePath()) && testsupport::writeFile(Path, Data);
}

// This file lies directly in the registry folder, not in the user's subfolder where the placement
// file is. Inside this namespace the plain name means this function; the class of the same name is
// reached as platform::IniFile.
QString IniFile() {
  return RegistryFolder + QStringLiteral("/VelmoraMail.ini");
}

TEST_F(MainWindow, IsBuiltWithItsCaptionSizeFontAndStoppedTimers) {
  TfrmMain form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora Mail"));
  EXPECT_EQ(form.minimumSize(), QSize(870, 535));
  EXPECT_EQ(form.font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(form.font().pixelSize(), 13);
  EXPECT_EQ(QString::fromLatin1(form.metaObject()->className()), QStringLiteral("TfrmMain"));
  // The whole set is compared, not just membership: a window that has been made but not shown has
  // exactly these two states, and a third one would fail here.
  EXPECT_EQ(ApplicationManager->ApplicationStates(), TApplicationStates({asLoading, asFormCreate}));
  EXPECT_EQ(ApplicationTitle, QStringLiteral("VelmoraMail"));
  EXPECT_TRUE(QFileInfo(TempFolder).isDir());

  // Each pair holds a timer and its interval in milliseconds. The constructor only sets the
  // intervals; no timer may run yet, because the start of the work belongs to the first show and
  // the initialisation.
  const std::pair<QTimer*, int> timers[] = {
      {form.TimerInitialisize, 1000}, {form.TimerSetActions, 10000},
      {form.TimerSave, 30000},        {form.TimerOnlineUpdates, 5000},
      {form.TimerWantRestart, 5000},  {form.TimerUpdateCaption, 5000},
      {form.TimerRestart, 1000},      {form.TimerFreeAndNilHTTPSManager, 5000},
  };
  for (const auto& [timer, interval] : timers) {
    EXPECT_EQ(timer->interval(), interval);
    EXPECT_FALSE(timer->isActive());
  }
  // The FMX form fills the client area; the window reaches it only once it has been shown.
  EXPECT_EQ(form.centralWidget(), form.FireMonkeyContainer1());
  EXPECT_EQ(form.FMXForm(), nullptr);
}

TEST_F(MainWindow, ASecondFormShowChangesNothing) {
  int trays = 0;
  // The counter is captured by reference and read again after the second show, where it must still
  // be 1.
  TfrmMain::StartSteps.CreateTray = [&](TfrmMain*) { ++trays; };
  TfrmMain form;
  form.show();
  EXPECT_EQ(trays, 1);
  TFileRegistry* registry = form.FileRegistry();
  ASSERT_NE(registry, nullptr);
  // SetUp has removed the placement file, so the registry finds none and the default size and
  // position below apply.
  EXPECT_FALSE(registry->WindowPosExist());
  // No stored placement: centred on the 1920 x 1080 screen.
  EXPECT_EQ(form.geometry().size(), QSize(1700, 1000));
  // The position follows from the size: (1920 - 1700) / 2 = 110 from the left and (1080 - 1000) /
  // 2 = 40 from the top.
  EXPECT_EQ(form.pos(), QPoint(110, 40));
  EXPECT_TRUE(form.TimerInitialisize->isActive());
  EXPECT_EQ(form.FMXForm(), form.FireMonkeyContainer1());
  EXPECT_FALSE(ApplicationManager->ApplicationStates().contains(asFormShow));

  // The first show has started this timer. It is stopped by hand so that a second show which
  // started it again would be noticed at the end of the test.
  form.TimerInitialisize->stop();
  // The new place differs from the centred one at 110, 40. If the second show placed the window
  // again, the position check below would see it jump back.
  form.move(300, 200);
  form.hide();
  form.show();
  EXPECT_EQ(form.FormShowCounter(), 2);
  EXPECT_EQ(trays, 1);
  EXPECT_EQ(form.FileRegistry(), registry);
  // The same pointer alone would not reveal a second registry made beside the first; counting the
  // window's children of that type does.
  EXPECT_EQ(form.findChildren<TFileRegistry*>().size(), 1);
  EXPECT_EQ(form.pos(), QPoint(300, 200));
  EXPECT_FALSE(form.TimerInitialisize->isActive());
}

TEST_F(MainWindow, AStoredPlacementIsKept) {
  TfrmMain form;
  // The file is written after the constructor and before the show, so the values can only take
  // effect if the placement is read at the show. Size and position differ from the centred default
  // of 1700 x 1000 at 110, 40, so falling back to that default cannot pass for a restored
  // placement.
  ASSERT_TRUE(WriteFile(PlacementFile(),
                        "[WindowPos]\r\nWindowPosExist=1\r\nWindowState=0\r\nLeft=300\r\nTop="
                        "200\r\nWidth=1000\r\nHeight=700\r\n"));
  form.show();
  ASSERT_NE(form.FileRegistry(), nullptr);
  EXPECT_TRUE(form.FileRegistry()->WindowPosExist());
  EXPECT_EQ(form.geometry().size(), QSize(1000, 700));
  EXPECT_EQ(form.pos(), QPoint(300, 200));
}

// The case needs a data root without stored accounts: the one account counted here is the one the
// initialisation adds. It is inactive and has no server data, which is why the settings are the
// first view.
TEST_F(MainWindow, AnEmptyAccountTableGetsOneInactiveIMAPAccountAndOpensTheSettings) {
  int backups = 0;
  TfrmMain::StartSteps.CheckDailyBackup = [&](TfrmMain*) { ++backups; };
  auto form = StartedWindow();
  ASSERT_EQ(MailKonten->Count(), 1);
  EXPECT_EQ(MailKonten->GetItem(0)->MailKontoTyp(), MailKontoTypIMAP);
  EXPECT_FALSE(MailKonten->GetItem(0)->Active());

  TFireMonkeyForm* fmx = form->FMXForm();
  ASSERT_NE(fmx, nullptr);
  EXPECT_TRUE(fmx->IsInitialisize);
  // Calls keeps the form's calls in their order. The main bar and the tree view are updated before
  // the view is chosen, so the chosen view is the last entry; the account test further down relies
  // on that and reads only the last one.
  EXPECT_EQ(fmx->Calls(),
            (QStringList{QStringLiteral("Initialisize"), QStringLiteral("UpdateMainBar"),
                         QStringLiteral("UpdateTreeView"), QStringLiteral("SwitchToViewEx Einstellungen")}));
  // The form asks the main window for its place through these callbacks, so they must be set by
  // the end of the start. The position is compared in global screen coordinates, the rectangle by
  // its size only.
  ASSERT_TRUE(fmx->OnMainformPositionFMX);
  EXPECT_EQ(fmx->OnMainformPositionFMX(nullptr), fmx->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(fmx->OnMainformRectFMX(nullptr).size(), fmx->size());

  // The timers of the running program, and the first attempt to reach the service in 2 s.
  EXPECT_FALSE(form->TimerInitialisize->isActive());
  // These four running timers, the three stopped ones below and the finished TimerInitialisize
  // make up the eight timers whose intervals the first test checks.
  for (QTimer* t :
       {form->TimerSetActions, form->TimerSave, form->TimerOnlineUpdates, form->TimerUpdateCaption})
    EXPECT_TRUE(t->isActive());
  for (QTimer* t : {form->TimerWantRestart, form->TimerRestart, form->TimerFreeAndNilHTTPSManager})
    EXPECT_FALSE(t->isActive());
  EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
  EXPECT_EQ(ServiceConnector->ConnectTimer().interval(), 2000);
  EXPECT_NE(ServiceConnector->WSocket(), nullptr);
  EXPECT_EQ(backups, 1);
  EXPECT_TRUE(ApplicationManager->ApplicationStates().contains(asInitialisize));
  // The connector is a global object that outlives this window. Its timer is stopped here so that
  // it does not fire later, while another test runs the event loop.
  ServiceConnector->StopConnectTimer();
}

// The steps other units hang into the start run once each, at their place: two while the
// window is made, two on its first show, the backup at the end of the initialisation.
TEST_F(MainWindow, TheStepsOfOtherUnitsRunOnceEachInTheirPlace) {
  QStringList steps;
  // The outer lambda makes one step per name. The inner one holds the list by reference and the
  // name as a pointer by value; that pointer stays valid because the names passed in are string
  // literals.
  auto record = [&steps](const char* Name) {
    return [&steps, Name](TfrmMain*) { steps << QLatin1String(Name); };
  };
  TfrmMain::StartSteps.BindApplicationEvents = record("BindApplicationEvents");
  TfrmMain::StartSteps.BindEvents = record("BindEvents");
  TfrmMain::StartSteps.CreateTray = record("CreateTray");
  TfrmMain::StartSteps.UpdateTrayActions = record("UpdateTrayActions");
  TfrmMain::StartSteps.CheckDailyBackup = record("CheckDailyBackup");
  TfrmMain form;
  // This check stands before the show to pin down the place as well as the number: at this point
  // only the two steps of the constructor may have run.
  EXPECT_EQ(steps, (QStringList{QStringLiteral("BindApplicationEvents"), QStringLiteral("BindEvents")}));
  form.show();
  form.TimerInitialisizeTimer();
  // Hiding and showing again would add CreateTray and UpdateTrayActions a second time if they were
  // tied to every show instead of the first.
  form.hide();
  form.show();
  EXPECT_EQ(steps, (QStringList{QStringLiteral("BindApplicationEvents"), QStringLiteral("BindEvents"),
                                QStringLiteral("CreateTray"), QStringLiteral("UpdateTrayActions"),
                                QStringLiteral("CheckDailyBackup")}));
  ServiceConnector->StopConnectTimer();
}

// One stored account and the view it must lead to. With complete set to false the account has only
// its type and mail address; expectedView is the text of the last entry in the form's list of
// calls.
struct AccountCase {
  const char* name;
  bool complete;
  const char* expectedView;
};

// WithParamInterface adds GetParam to the existing fixture, so the parameterised tests keep its
// SetUp, TearDown and StartedWindow.
class MainWindowAccounts : public MainWindow, public ::testing::WithParamInterface<AccountCase> {};

TEST_P(MainWindowAccounts, OneStoredAccountDecidesTheFirstView) {
  const AccountCase& c = GetParam();
  auto form = StartedWindow([&] {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypIMAP);
    konto->SetMailAdresse("anna@example.test");
    // These four values are the whole difference between the two cases: without user name,
    // password and both servers the start ends in the settings, with them in the first view.
    if (c.complete) {
      konto->SetUserName("anna");
      konto->SetPassword("geheim");
      konto->SetSMTPServer("127.0.0.1");
      konto->SetIMAPServer("127.0.0.1");
    }
    FileHandler->SaveClasses();
    // The account is saved and then dropped from memory. The count of one after the start
    // therefore shows that the table was loaded from the file and not simply left over from this
    // step.
    MailKonten->Clear();
  });
  ASSERT_EQ(MailKonten->Count(), 1);
  EXPECT_EQ(MailKonten->GetItem(0)->MailAdresse(), QByteArray("anna@example.test"));
  ASSERT_NE(form->FMXForm(), nullptr);
  EXPECT_EQ(form->FMXForm()->Calls().last(), QLatin1String(c.expectedView));
  ServiceConnector->StopConnectTimer();
}

INSTANTIATE_TEST_SUITE_P(Accounts, MainWindowAccounts,
                         ::testing::Values(AccountCase{"Incomplete", false, "SwitchToViewEx Einstellungen"},
                                           AccountCase{"Complete", true, "SwitchToFirstView"}),
                         [](const ::testing::TestParamInfo<AccountCase>& info) {
                           // The name becomes part of the test's full name, where gtest allows
                           // only letters, digits and underscores; that is why the case names are
                           // written without spaces.
                           return std::string(info.param.name);
                         });

struct IniCase {
  const char* name;
  // Content of "VelmoraMail.ini"; null: no file.
  const char* ini;
  // Null means that the case's file names no local address. The test then only asks that the
  // program has found some value, since the result depends on the machine.
  const char* localIp;
  const char* serviceIp;
};

class MainWindowIni : public MainWindow, public ::testing::WithParamInterface<IniCase> {};

TEST_P(MainWindowIni, TheServiceAddressIsTheLoopbackUnlessTheIniFileNamesOne) {
  const IniCase& c = GetParam();
  auto form = StartedWindow([&] {
    // A stored address of an earlier run does not count.
    Options->SetServiceIP("192.168.7.7");
    // The port differs from the 9999 in the second case's file, so the check at the end can tell a
    // kept port from one taken out of the file.
    Options->SetServicePort(14123);
    FileHandler->SaveClasses();
    if (c.ini) {
      // An ASSERT returns from the function it stands in, here the lambda. A failed write is
      // reported, but the window is still shown and initialised afterwards.
      ASSERT_TRUE(WriteFile(IniFile(), c.ini));
    }
  });
  EXPECT_EQ(Options->ServiceIP(), QByteArray(c.serviceIp));
  if (c.localIp) {
    EXPECT_EQ(Options->LocalIP(), QByteArray(c.localIp));
  } else {
    EXPECT_FALSE(Options->LocalIP().isEmpty());
  }
  // The port is never read from the file.
  EXPECT_EQ(Options->ServicePort(), 14123);
  ServiceConnector->StopConnectTimer();
}

INSTANTIATE_TEST_SUITE_P(
    Ini, MainWindowIni,
    ::testing::Values(IniCase{"NoFile", nullptr, nullptr, "127.0.0.1"},
                      IniCase{"WithoutServiceIP", "[Socket]\r\nLocalIP=10.1.2.3\r\nPort=9999\r\n", "10.1.2.3",
                              "127.0.0.1"},
                      IniCase{"WithServiceIP", "[Socket]\r\nServiceIP=127.0.0.2\r\n", nullptr, "127.0.0.2"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindow, TheInitialisationCreatesTheIdentityAndAsksForThePublicAddressOnceADay) {
  auto form = StartedWindow([] {
    Options->SetInternetIP("203.0.113.9");
    // Yesterday's date makes the look-up due. The address set above is there to be cleared: if the
    // initialisation skipped the look-up, it would still be found afterwards.
    Options->SetLastInternetIPReaded(Today() - 1);
    FileHandler->SaveClasses();
  });
  EXPECT_EQ(Options->IdentityID().size(), 10);
  // Without a configured page the look-up is off: the day counts, the address is empty.
  EXPECT_EQ(Options->LastInternetIPReaded(), Today());
  EXPECT_TRUE(Options->InternetIP().isEmpty());
  // The identity is copied before the second initialisation, so the later comparison shows that an
  // existing one is kept and not made anew.
  const QByteArray identity = Options->IdentityID();
  ServiceConnector->StopConnectTimer();

  // Asked already today: the next initialisation leaves address and identity alone.
  Options->SetInternetIP("203.0.113.9");
  FileHandler->SaveClasses();
  // The handler is called a second time on the same window. LastInternetIPReaded now holds today's
  // date, so the look-up is not due and the address set above survives, although no page is
  // configured.
  form->TimerInitialisizeTimer();
  EXPECT_EQ(Options->InternetIP(), QByteArray("203.0.113.9"));
  EXPECT_EQ(Options->IdentityID(), identity);
  ServiceConnector->StopConnectTimer();
}

// A page on 127.0.0.1 in place of the configured what-is-my-address page.
TEST_F(MainWindow, ThePublicAddressComesFromTheConfiguredPage) {
  QTcpServer page;
  // Without a port number the system picks a free one; the address written into the settings below
  // takes it from serverPort().
  ASSERT_TRUE(page.listen(QHostAddress::LocalHost));
  QObject::connect(&page, &QTcpServer::newConnection, &page, [&page] {
    QTcpSocket* socket = page.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      // The blank line ends the header of an HTTP request. Data that arrives without it gets no
      // answer yet.
      if (!socket->readAll().contains("\r\n\r\n")) return;
      const QByteArray body = "<html><body>Ihre IP-Adresse: 203.0.113.5</body></html>";
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
      // Qt sends what is still waiting to be written before it closes the connection, so the
      // answer is not cut off.
      socket->disconnectFromHost();
    });
  });
  platform::IniFile settings(testsupport::dataRoot() + QStringLiteral("/Velmora/Mail/Settings.ini"));
  settings.writeString(QStringLiteral("Deployment"), QStringLiteral("InternetIPURL"),
                       QStringLiteral("http://127.0.0.1:%1/ip").arg(page.serverPort()));
  ASSERT_TRUE(settings.save());
  // The reset has to follow the save: settings read after it are then the ones just written, with
  // the address of the local page.
  platform::resetDeploymentSettings();

  // Not asked yet today, whatever an earlier test of this process stored.
  auto form = StartedWindow([] {
    Options->SetLastInternetIPReaded(Today() - 1);
    FileHandler->SaveClasses();
  });
  // Page and client share this thread, so request and answer only move while waitFor lets events
  // run. The wait ends as soon as the address is there, at the latest after 20 seconds, and a
  // failure prints the address found instead.
  EXPECT_TRUE(testsupport::waitFor([] { return Options->InternetIP() == "203.0.113.5"; }, 20000))
      << Options->InternetIP().toStdString();
  EXPECT_EQ(Options->LastInternetIPReaded(), Today());
  ServiceConnector->StopConnectTimer();
  // The tests after this one in the same process find the look-up off again.
  settings.writeString(QStringLiteral("Deployment"), QStringLiteral("InternetIPURL"), QString());
  ASSERT_TRUE(settings.save());
  platform::resetDeploymentSettings();
}

TEST_F(MainWindow, TheServiceTableOfLinksFillsTheClientsCopy) {
  // The window is created but never shown, and no service runs: the table arrives in a message
  // built by hand and passed straight to the connector.
  TfrmMain form;
  TMailServerSockets sent;
  TMailServerSocket* a = sent.Add();
  a->SetMailServerID("A1");
  a->SetIP("127.0.0.1");
  a->SetPort(15001);
  TMailServerSocket* b = sent.Add();
  b->SetMailServerID("B2");
  b->SetIP("127.0.0.1");
  b->SetPort(15002);

  TSocketMessage message;
  message.MessageType = MessageTypeCommand;
  message.Command = msTakeTableData;
  message.Parameter1 = LinkTableMailServerSockets;
  // Data carries the whole table as one string, and Parameter1 says which table it belongs to.
  message.Data = sent.SaveToString();
  // As after the login, when the connector asks for the table.
  ServiceConnector->HandshakeState = HandshakeStateOk;
  ServiceConnector->HandleMessage(message);

  // The count is asserted first because the lines below read rows 0 and 1. They also show that the
  // rows keep the order in which they were sent: A1 first, then the one with port 15002.
  ASSERT_EQ(MailServerSockets->Count(), 2);
  EXPECT_EQ(MailServerSockets->GetItem(0)->MailServerID(), QByteArray("A1"));
  EXPECT_EQ(MailServerSockets->GetItem(1)->Port(), 15002);
}

TEST_F(MainWindow, ALaterStartBringsTheWindowForwardOnlyForItsClassName) {
  TfrmMain form;
  // The hook gets a function that returns the window rather than the window itself. It refers to a
  // local variable, so the hooks must be cleared before this test ends.
  InstallClientGuiHooks([&form] { return &form; });
  form.show();
  form.TimerInitialisize->stop();
  form.hide();
  // This name begins with the window's class name but is longer, so the whole name has to match.
  // The second call shows that upper and lower case make no difference.
  ShellManager->OnActivateWindow(QStringLiteral("TfrmMainQuillon"));
  EXPECT_FALSE(form.isVisible());
  ShellManager->OnActivateWindow(QStringLiteral("tfrmmain"));
  EXPECT_TRUE(form.isVisible());
  ShellManager->OnActivateWindow = nullptr;
  ShellManager->OnShowMessage = nullptr;
}

struct TempCase {
  const char* name;
  // Relative to "Temp".
  const char* file;
  int daysOld;
  bool stays;
};

// The name has 32 hexadecimal digits in both cases of letters; the cases below use this form for a
// mail folder and the same name with 31 digits for one that is not.
const char* const kMailFolder = "0123456789abcdef0123456789ABCDEF";

// Today minus 90 days at midnight is the last date that stays.
TEST(DeleteTempDirectory, RemovesFilesOlderThanNinetyDaysAndEmptiedMailFolders) {
  const QString temp = testsupport::dataRoot() + QStringLiteral("/TempCleanUp");
  QDir(temp).removeRecursively();
  // The day is read once and used for the file dates and for the clean-up. Midnight passing in
  // between can thus not turn a file of 90 days into one of 91.
  const double today = Today();
  // Age counts only for files directly in the temp folder or directly in a mail folder. The last
  // three files are 120 days old and stay all the same, because their folder has another name, is
  // one digit short or lies one level too deep.
  const TempCase cases[] = {
      {"direct, 90 days", "neu.pdf", 90, true},
      {"direct, 91 days", "alt.pdf", 91, false},
      {"mail folder, 90 days", "0123456789abcdef0123456789ABCDEF/neu.doc", 90, true},
      {"mail folder, 91 days", "0123456789abcdef0123456789ABCDEF/alt.doc", 91, false},
      {"only file of a mail folder", "FEDCBA9876543210FEDCBA9876543210/alt.txt", 91, false},
      {"other folder", "Export/alt.txt", 120, true},
      {"name one digit short", "0123456789abcdef0123456789ABCDE/alt.txt", 120, true},
      {"nested in a mail folder", "0123456789abcdef0123456789ABCDEF/Teil/alt.txt", 120, true},
  };
  for (const TempCase& c : cases) {
    const QString path = temp + u'/' + QLatin1String(c.file);
    ASSERT_TRUE(WriteFile(path, "x")) << c.name;
    ASSERT_TRUE(SetFileDate(path, today - c.daysOld)) << c.name;
  }
  testsupport::ProtocolCapture capture;
  TfrmMain::DeleteOldTempFiles(temp, today);
  for (const TempCase& c : cases)
    EXPECT_EQ(QFileInfo::exists(temp + u'/' + QLatin1String(c.file)), c.stays) << c.name;
  // This folder loses alt.doc but still holds neu.doc and the subfolder Teil, so it stays. The
  // other mail folder had a single file, which was too old, and goes with it.
  EXPECT_TRUE(QFileInfo(temp + u'/' + QLatin1String(kMailFolder)).isDir());
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/FEDCBA9876543210FEDCBA9876543210")));
  // Three deletions are logged, one for each case that does not stay: alt.pdf, alt.doc and the
  // alt.txt that was alone in its mail folder.
  EXPECT_EQ(capture.count(ptInfo, QStringLiteral("TfrmMain.DeleteTempDirectory... lösche Datei ")), 3);
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("TfrmMain.DeleteTempDirectory... lösche Datei ") + temp +
                                      QStringLiteral("/alt.pdf")));
  QDir(temp).removeRecursively();
}

TEST(DeleteTempDirectory, NeverFollowsALinkedFolderOutOfTemp) {
  const QString root = testsupport::dataRoot() + QStringLiteral("/TempLink");
  QDir(root).removeRecursively();
  const QString outside = root + QStringLiteral("/Aussen/alt.txt");
  ASSERT_TRUE(WriteFile(outside, "x"));
  // At 200 days the file is far beyond the limit, and the link below has a valid mail folder name
  // of 32 digits. Only the fact that it is a link can keep the file from being deleted.
  ASSERT_TRUE(SetFileDate(outside, Today() - 200));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Temp")));
  ASSERT_TRUE(QFile::link(root + QStringLiteral("/Aussen"),
                          root + QStringLiteral("/Temp/0123456789abcdef0123456789abcdef")));
  TfrmMain::DeleteOldTempFiles(root + QStringLiteral("/Temp"), Today());
  EXPECT_TRUE(QFileInfo::exists(outside));
  QDir(root).removeRecursively();
}

// One set of the three environment variables and the value QT_QPA_PLATFORM must have afterwards; a
// null in expected means that it must still be unset.
struct DisplayCase {
  const char* name;
  // Null: the variable is unset.
  const char* platform;
  const char* wayland;
  const char* x11;
  const char* expected;
};

// Wayland lets no program place its windows: with both displays the client takes X11.
TEST(ChooseDisplayPlatform, TakesX11OnlyWhenNoneIsChosenAndBothDisplaysExist) {
  const DisplayCase cases[] = {
      {"both displays", nullptr, "wayland-0", ":0", "xcb"},
      {"chosen by the user", "wayland", "wayland-0", ":0", "wayland"},
      {"Wayland only", nullptr, "wayland-0", nullptr, nullptr},
      {"X11 only", nullptr, nullptr, ":0", nullptr},
  };
  // The position in this list ties everything together: the values of a case, the saved contents
  // and the flags are all read with the same index.
  const char* const names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
  QList<QByteArray> saved;
  QList<bool> wasSet;
  for (const char* n : names) {
    // qgetenv returns an empty array for an unset variable as well as for an empty one. The
    // separate flag is needed to put back the right one of the two.
    wasSet << qEnvironmentVariableIsSet(n);
    saved << qgetenv(n);
  }
  for (const DisplayCase& c : cases) {
    const char* values[] = {c.platform, c.wayland, c.x11};
    // Each case writes or removes all three variables, so the xcb that the first case leaves in
    // QT_QPA_PLATFORM does not look like a user's choice in a later one.
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        qputenv(names[i], values[i]);
      else
        qunsetenv(names[i]);
    }
    // Qt reads QT_QPA_PLATFORM when the application object is made, so the change made here does
    // not move the offscreen application that is already running.
    ChooseDisplayPlatform();
    if (c.expected)
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected)) << c.name;
    else
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << c.name;
  }
  for (int i = 0; i < 3; ++i) {
    if (wasSet[i])
      qputenv(names[i], saved[i]);
    else
      qunsetenv(names[i]);
  }
}

}  // namespace
