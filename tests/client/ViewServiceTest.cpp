// The service view: in an FMX form of its own with the client's copies of the service's
// records (the layout table, a new day log, the restart question answered), and in the main
// form against the real service program on 127.0.0.1 over TLS, the hub's service events bound
// to the connector as the main window binds them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FileUtils.h"
#include "FmxContainers.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "KitDialogForm.h"
#include "LangUtils.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "ServiceConnectorUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "TagesProtokollTbl.h"
#include "TestSupport.h"
#include "ViewInterfaces.h"
#include "ViewServiceUtils.h"

using testsupport::waitFor;

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

// The label texts of a view's body by their position, "x,y" -> text.
QMap<QString, QString> Labels(TViewService* View) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QMap<QString, QString> texts;
  for (FmxControl* c : View->ScrollBox->Content()->Controls())
    if (auto* label = dynamic_cast<FmxLabel*>(c))
      texts.insert(QStringLiteral("%1,%2").arg(label->X()).arg(label->Y()), label->Text());
  return texts;
}

// Counts the hub's three requests and the restart.
struct HubRequests {
  HubRequests() {
    MyEventHandler->OnGetServiceOptions = [this](TPersistent*) { ++options; };
    MyEventHandler->OnGetServiceValues = [this](TPersistent*) { ++values; };
    MyEventHandler->OnGetTagesProtokoll = [this](TPersistent*) { ++log; };
    MyEventHandler->OnRestartService = [this](TPersistent*) { ++restart; };
  }
  ~HubRequests() {
    MyEventHandler->OnGetServiceOptions = nullptr;
    MyEventHandler->OnGetServiceValues = nullptr;
    MyEventHandler->OnGetTagesProtokoll = nullptr;
    MyEventHandler->OnRestartService = nullptr;
  }
  int options = 0, values = 0, log = 0, restart = 0;
};

class ServiceView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    form = std::make_unique<FmxForm>();
    form->resize(1600, 900);
    form->show();
    ClientAreaRectangle = form->BaseRectangle();
    savedOptions.Assign(ServiceOptions);
    savedValues.Assign(ServiceValues);
    TServiceOptions none;
    ServiceOptions->Assign(&none);
    TServiceValues nothing;
    ServiceValues->Assign(&nothing);
    TagesProtokoll->Text.clear();
  }
  void TearDown() override {
    ServiceOptions->Assign(&savedOptions);
    ServiceValues->Assign(&savedValues);
    TagesProtokoll->Text.clear();
    Fmx::setModalAnswerer(nullptr);
    view.reset();
    ClientAreaRectangle = nullptr;
    form.reset();
  }
  void Make() {
    view = std::make_unique<TViewService>(form.get(), nullptr, form->BaseRectangle(), form.get());
  }
  void AnswerQuestions(int Answer) {
    Fmx::setModalAnswerer([this, Answer](FmxModalDialog& D) {
      if (auto* kit = dynamic_cast<KitDialogForm*>(&D)) questions.append(kit->DialogText());
      D.done(Answer);
    });
  }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TViewService> view;
  QStringList questions;
  TServiceOptions savedOptions;
  TServiceValues savedValues;
};

TEST_F(ServiceView, WithNothingReceivedShowsEmptyTextsAndZeroAndAsksTheService) {
  ServiceOptions->SetServiceIP(QByteArray());
  ServiceOptions->SetServicePort(0);
  HubRequests hub;
  Make();
  EXPECT_EQ(hub.options, 1);
  EXPECT_EQ(hub.values, 1);
  EXPECT_EQ(hub.log, 1);
  const QMap<QString, QString> l = Labels(view.get());
  const QMap<QString, QString> expected = {{"0,20", "IP-Adresse:"},
                                           {"210,20", ""},
                                           {"0,44", "Port:"},
                                           {"210,44", "0"},
                                           {"0,68", "IP-Adresse im Internet:"},
                                           {"210,68", ""},
                                           {"0,92", "Freier Festplatten-Speicher:"},
                                           {"210,92", "0"},
                                           {"0,116", "Aloz. RAM-Speicher:"},
                                           {"210,116", "0"},
                                           {"0,162", "Tagesprotokoll:"},
                                           {"400,20", "Verzeichnis des Dienstes:"},
                                           {"610,20", ""},
                                           {"400,44", "Verzeichnis der Datenbank:"},
                                           {"610,44", ""},
                                           {"400,68", "Max. Verbindungen:"},
                                           {"610,68", "0"},
                                           {"400,92", "Verbundene Arbeitsplätze:"},
                                           {"610,92", "0"}};
  EXPECT_EQ(l, expected);
  ASSERT_NE(view->MemoProtokoll, nullptr);
  EXPECT_TRUE(view->MemoProtokoll->toPlainText().isEmpty());
  EXPECT_TRUE(view->MemoProtokoll->ReadOnly());
  ASSERT_NE(view->ButtonServiceNeuStarten, nullptr);
  EXPECT_EQ(view->ButtonServiceNeuStarten->Caption, QStringLiteral("Dienst neu starten"));
  EXPECT_EQ(view->ButtonServiceNeuStarten->Left, 1330.0f);
  EXPECT_EQ(view->MemoProtokoll->Y(), 186.0f);
  EXPECT_EQ(view->MemoProtokoll->Width(), 1500.0f);
  EXPECT_FALSE(view->TimerRefresh->isActive());
  EXPECT_EQ(view->TimerRefresh->interval(), 100);
}

TEST_F(ServiceView, ShowsTheCopiesAndANewDayLogReplacesTheMemo) {
  Make();
  ServiceOptions->SetServiceIP("192.168.7.3");
  ServiceOptions->SetServicePort(14090);
  ServiceOptions->SetInternetIP("203.0.113.9");
  ServiceOptions->SetExePath("/opt/velmora/d\xFCnst");
  ServiceOptions->SetDatabasePath("/srv/velmora/Datenbank");
  ServiceOptions->SetMaxConnections(25);
  ServiceValues->DiskSize = 5LL * 1024 * 1024 * 1024;
  ServiceValues->MemorySize = 300u * 1024 * 1024;
  ServiceValues->ClientsConnected = 3;
  TagesProtokoll->Text = "erste Zeile\n\xC4nderung gespeichert\n";  // the log's code page
  TFireMonkeyForm::OnServiceValuesIsLoaded(nullptr);  // not the live view of a main form: nothing
  view->UpdateView();
  QMap<QString, QString> l = Labels(view.get());
  EXPECT_EQ(l.value("210,20"), QStringLiteral("192.168.7.3"));
  EXPECT_EQ(l.value("210,44"), QStringLiteral("14090"));
  EXPECT_EQ(l.value("210,68"), QStringLiteral("203.0.113.9"));
  EXPECT_EQ(l.value("210,92"),
            DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, 5LL * 1024 * 1024 * 1024));
  EXPECT_EQ(l.value("210,116"), DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, 300LL * 1024 * 1024));
  EXPECT_NE(l.value("210,92"), QStringLiteral("5368709120"));
  EXPECT_EQ(l.value("610,20"), QStringLiteral("/opt/velmora/dünst"));
  EXPECT_EQ(l.value("610,44"), QStringLiteral("/srv/velmora/Datenbank"));
  EXPECT_EQ(l.value("610,68"), QStringLiteral("25"));
  EXPECT_EQ(l.value("610,92"), QStringLiteral("3"));
  EXPECT_EQ(view->MemoProtokoll->toPlainText(), QStringLiteral("erste Zeile\nÄnderung gespeichert\n"));

  // Scrolled down, a new log replaces the whole text and the body starts at the top again.
  view->ScrollBox->SetViewportPosition(QPointF(0, 300));
  TagesProtokoll->Text = "nur noch das";
  view->UpdateView();
  EXPECT_EQ(view->MemoProtokoll->toPlainText(), QStringLiteral("nur noch das"));
  EXPECT_EQ(view->ScrollBox->ViewportPosition(), QPointF(0, 0));
  // One body: every rebuild leaves the same number of controls.
  const int controls = int(Labels(view.get()).size());
  view->Refresh();
  EXPECT_EQ(Labels(view.get()).size(), controls);
}

// The frame's white fill shows through the body wherever it holds no control.
TEST_F(ServiceView, TheBodyShowsTheWhiteFrame) {
  Make();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QWidget* frame = view->Frame();
  ASSERT_NE(frame, nullptr);
  const QImage image = frame->grab().toImage();
  // Between the value rows and the memo, left of the restart button; and the frame's right margin.
  const QPoint body = view->ScrollBox->Content()->mapTo(frame, QPoint(700, 150));
  const QPoint margin(frame->width() - 40, 150);
  for (const QPoint& at : {body, margin})
    EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
}

TEST_F(ServiceView, TheRestartIsSentOnlyOnJa) {
  HubRequests hub;
  Make();
  AnswerQuestions(kNo);
  view->ButtonServiceNeuStarten->OnClick(view->ButtonServiceNeuStarten);
  EXPECT_EQ(questions, QStringList{QStringLiteral("Dienst jetzt neu starten?")});
  EXPECT_EQ(hub.restart, 0);
  AnswerQuestions(kYes);
  view->ButtonServiceNeuStarten->OnClick(view->ButtonServiceNeuStarten);
  EXPECT_EQ(hub.restart, 1);
}

// A reply that rebuilds the body while the restart question of the old button is open.
TEST_F(ServiceView, AReplyDuringTheQuestionRebuildsSafely) {
  HubRequests hub;
  Make();
  Fmx::setModalAnswerer([this](FmxModalDialog& D) {
    view->UpdateView();
    D.done(kYes);
  });
  QPointer<TButtonControl> old = view->ButtonServiceNeuStarten;
  old->OnClick(old.data());
  EXPECT_EQ(hub.restart, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_NE(view->ButtonServiceNeuStarten, nullptr);
}

// The service program in a program folder of its own, with the test process's data root.
class RealService {
 public:
  ~RealService() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  bool Start() {
    if (!folder.isValid()) return false;
    if (!QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/VelmoraMailSrv"), folder.filePath("VelmoraMailSrv")))
      return false;
    port = testsupport::freePort();
    if (!testsupport::writeFile(folder.filePath("VelmoraMailSrv.ini"),
                                "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n"))
      return false;
    // Its debug log on.
    if (!testsupport::writeFile(folder.filePath("VelmoraMailSrv.log"), QByteArray())) return false;
    QDir(Protocol()).removeRecursively();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(folder.filePath("VelmoraMailSrv"), {});
    return process.waitForStarted(10000);
  }
  static QString Protocol() { return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail/Protocol"); }
  // Its debug log so far.
  static QByteArray Log() {
    QByteArray all;
    for (const QString& f :
         QDir(Protocol()).entryList({QStringLiteral("*VelmoraMailSrv.log.txt")}, QDir::Files, QDir::Name))
      all += testsupport::readFile(Protocol() + u'/' + f);
    return all;
  }
  QString ProgramFolder() const { return folder.path(); }

  QTemporaryDir folder;
  QProcess process;
  quint16 port = 0;
};

// The main window's bindings of the service view's hub events, for this test's connector.
struct ServiceBindings {
  explicit ServiceBindings(TServiceConnector* Connector) {
    MyEventHandler->OnGetServiceOptions = [Connector](TPersistent*) { Connector->GetServiceOptions(); };
    MyEventHandler->OnGetServiceValues = [Connector](TPersistent*) { Connector->GetServiceValues(); };
    MyEventHandler->OnGetTagesProtokoll = [Connector](TPersistent*) { Connector->GetTagesProtokoll(); };
    MyEventHandler->OnRestartService = [Connector](TPersistent*) { Connector->RestartService(); };
    MyEventHandler->OnServiceOptionsIsLoaded = TFireMonkeyForm::OnServiceOptionsIsLoaded;
    MyEventHandler->OnServiceValuesIsLoaded = TFireMonkeyForm::OnServiceValuesIsLoaded;
    MyEventHandler->OnTagesProtokollIsLoaded = TFireMonkeyForm::OnTagesProtokollIsLoaded;
  }
  ~ServiceBindings() {
    MyEventHandler->OnGetServiceOptions = nullptr;
    MyEventHandler->OnGetServiceValues = nullptr;
    MyEventHandler->OnGetTagesProtokoll = nullptr;
    MyEventHandler->OnRestartService = nullptr;
    MyEventHandler->OnServiceOptionsIsLoaded = nullptr;
    MyEventHandler->OnServiceValuesIsLoaded = nullptr;
    MyEventHandler->OnTagesProtokollIsLoaded = nullptr;
  }
};

TEST(ServiceViewWithTheService, ShowsWhatTheServiceSentAsksAgainAfterASwitchAndRestartsOnJa) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  TServiceOptions savedOptions;
  savedOptions.Assign(ServiceOptions);
  TServiceOptions none;
  ServiceOptions->Assign(&none);
  TServiceValues nothing;
  ServiceValues->Assign(&nothing);
  TagesProtokoll->Text.clear();
  RealService service;
  ASSERT_TRUE(service.Start());
  auto connector = std::make_unique<TServiceConnector>();
  ServiceBindings bindings(connector.get());

  auto form = std::make_unique<TFireMonkeyForm>();
  form->resize(1700, 1000);
  form->show();
  form->Initialisize();
  form->IsInitialisize = true;

  // Not connected: the view shows what the client has and nothing goes out.
  form->SwitchToView(QStringLiteral("Dienst"));
  auto* view = dynamic_cast<TViewService*>(ViewService);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Labels(view).value("610,92"), QStringLiteral("0"));
  EXPECT_EQ(Labels(view).value("610,20"), QString());

  // The listener opens with the service's initialisation, three seconds after its start.
  ASSERT_TRUE(waitFor(
      [&] {
        if (!connector->Connected()) {
          connector->DoConnect("127.0.0.1", service.port);
          waitFor([&] { return connector->LoggedIn(); }, 1000);
        }
        return connector->LoggedIn();
      },
      60000));

  // A fresh view asks at its creation; the replies rebuild it.
  form->SwitchToView(QStringLiteral("Protokoll"));
  form->SwitchToView(QStringLiteral("Dienst"));
  view = dynamic_cast<TViewService*>(ViewService);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitFor(
      [&] {
        return !ServiceOptions->ExePath().isEmpty() && ServiceValues->ClientsConnected > 0 &&
               !TagesProtokoll->Text.isEmpty();
      },
      30000));
  QCoreApplication::processEvents();
  QMap<QString, QString> l = Labels(view);
  EXPECT_EQ(l.value("210,20"), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(l.value("210,44"), QString::number(service.port));
  EXPECT_EQ(QDir(l.value("610,20")).canonicalPath(), QDir(service.ProgramFolder()).canonicalPath());
  EXPECT_EQ(l.value("610,44"), platform::fromCp1252(ServiceOptions->DatabasePath()));
  EXPECT_TRUE(l.value("610,44").startsWith(testsupport::dataRoot())) << l.value("610,44").toStdString();
  EXPECT_EQ(l.value("610,92"), QStringLiteral("1"));
  EXPECT_EQ(l.value("210,92"),
            DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, ServiceValues->DiskSize));
  EXPECT_GT(ServiceValues->DiskSize, 0);
  // The log's lines end in CR LF; the memo shows line breaks.
  EXPECT_EQ(view->MemoProtokoll->toPlainText(),
            platform::fromCp1252(TagesProtokoll->Text).replace("\r\n", "\n"));
  EXPECT_TRUE(view->MemoProtokoll->toPlainText().contains(QStringLiteral("GetServiceOptions")));

  // Switching away and back asks the service again: its log shows each request.
  const QByteArray oldLog = TagesProtokoll->Text;
  form->SwitchToView(QStringLiteral("IMAP-Jobs"));
  form->SwitchToView(QStringLiteral("Dienst"));
  view = dynamic_cast<TViewService*>(ViewService);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitFor([&] { return TagesProtokoll->Text != oldLog; }, 30000));
  QCoreApplication::processEvents();
  // The log's lines end in CR LF; the memo shows line breaks.
  EXPECT_EQ(view->MemoProtokoll->toPlainText(),
            platform::fromCp1252(TagesProtokoll->Text).replace("\r\n", "\n"));
  EXPECT_EQ(TagesProtokoll->Text.count("send GetTagesProtokoll"), 2);

  // "Nein" sends nothing; "Ja" reaches the service, which logs the command.
  Fmx::setModalAnswerer([](FmxModalDialog& D) { D.done(kNo); });
  view->ButtonServiceNeuStartenOnClick(nullptr);
  Fmx::setModalAnswerer([](FmxModalDialog& D) { D.done(kYes); });
  view->ButtonServiceNeuStartenOnClick(nullptr);
  Fmx::setModalAnswerer(nullptr);
  EXPECT_TRUE(waitFor([] { return RealService::Log().contains("send RestartService"); }, 40000));
  EXPECT_EQ(RealService::Log().count("send RestartService"), 1);

  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  connector->DoDisconnect();
  ServiceOptions->Assign(&savedOptions);
  ServiceValues->Assign(&nothing);
  TagesProtokoll->Text.clear();
}

}  // namespace
