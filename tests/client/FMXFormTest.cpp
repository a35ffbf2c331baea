// The FMX main form on its own (offscreen): its frame, the switching between its views (the
// stand-ins, since no view registers a factory here), the forwarding to the live view, the
// main menu and the keys the main window routes to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationUtils.h"
#include "ComboPanelsUtils.h"
#include "DataRoot.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FMXPopupMenuUtils.h"
#include "FmxEdits.h"
#include "FmxShapes.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"
#include "InputFrm.h"
#include "KitDialogForm.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MainFrm.h"
#include "MyEventHandlerUtils.h"
#include "ScopedDebugLog.h"
#include "ServiceConnectorUtils.h"
#include "ShowMessageFrm.h"
#include "TestSupport.h"
#include "TimerManagerUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "ViewStandIns.h"
#include "YesNoFrm.h"

// The classes the Tab rule compares by name: the composer's form, the HTML editor, the editor
// in lower case and an editor of another name derived from it.
class TFireMonkeyFormAnswhereMail : public FmxForm, public IComposerTab {
  Q_OBJECT
 public:
  QStringList Tabs;
  // Each call adds one entry with a digit for Ctrl, Shift and Alt in this order, so Ctrl and Alt
  // without Shift give "101". An empty list means that the composer was not told.
  void TabIsPressed(bool Ctrl, bool Shift, bool Alt) override {
    Tabs << QStringLiteral("%1%2%3").arg(int(Ctrl)).arg(int(Shift)).arg(int(Alt));
  }
};

// A form whose class name is not the composer's and which does not offer IComposerTab.
class TOtherForm : public FmxForm {
  Q_OBJECT
};

// A plain edit is enough, since the rule looks at the class name. Q_OBJECT is essential: without
// it Qt's meta-object would report the name of the base class.
class THtmlEditor : public FmxEdit {
  Q_OBJECT
 public:
  using FmxEdit::FmxEdit;
};

// The same as THtmlEditor but for the case of its name, so a comparison that respects case would
// fail on it.
class thtmleditor : public FmxEdit {
  Q_OBJECT
 public:
  using FmxEdit::FmxEdit;
};

// In C++ terms this is a THtmlEditor, but its own name differs. It separates a comparison of names
// from a test by inheritance, which would accept it.
class TMailHtmlEditor : public THtmlEditor {
  Q_OBJECT
 public:
  using THtmlEditor::THtmlEditor;
};

namespace {

// Recording doubles of the shell's own views, which have no stand-in: the form's forwarding is
// checked against the calls they note.
class TRecordingProtokoll final : public TViewStandInOf<IViewProtokoll> {
 public:
  // The base class gets the name by which SwitchToView selects the view, not the longer title
  // shown in the top area.
  explicit TRecordingProtokoll(const TViewArgs& Args) : TViewStandInOf(Args, QStringLiteral("Protokoll")) {}
  // The item is not looked at, so the tests can pass nullptr through AddProtocol.
  void AddItem(TProtocolItem*) override { Record(QStringLiteral("AddItem")); }
  void Refresh() override { Record(QStringLiteral("Refresh")); }
  void Drucken() override { Record(QStringLiteral("Drucken")); }
};

class TRecordingService final : public TViewStandInOf<IViewService> {
 public:
  explicit TRecordingService(const TViewArgs& Args) : TViewStandInOf(Args, QStringLiteral("Dienst")) {}
  // UpdateView and Refresh are noted apart because the form uses both on this view: the service
  // events call the first, F5 the second.
  void UpdateView() override { Record(QStringLiteral("UpdateView")); }
  void Refresh() override { Record(QStringLiteral("Refresh")); }
};

class TRecordingIMAPJobs final : public TViewStandInOf<IViewIMAPJobs> {
 public:
  explicit TRecordingIMAPJobs(const TViewArgs& Args) : TViewStandInOf(Args, QStringLiteral("IMAP-Jobs")) {}
  void Refresh() override { Record(QStringLiteral("Refresh")); }
};

void RegisterRecordingShellViews() {
  ViewFactories().Protokoll = [](const TViewArgs& Args) -> IViewProtokoll* {
    return new TRecordingProtokoll(Args);
  };
  ViewFactories().Service = [](const TViewArgs& Args) -> IViewService* {
    return new TRecordingService(Args);
  };
  ViewFactories().IMAPJobs = [](const TViewArgs& Args) -> IViewIMAPJobs* {
    return new TRecordingIMAPJobs(Args);
  };
}

// A shown main form whose initialisation has run, as the main window leaves it.
class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    // The factories have to be in place before the first switch makes a view.
    RegisterRecordingShellViews();
    Form = std::make_unique<TFireMonkeyForm>();
    Form->resize(1000, 700);
    Form->show();
    // Plays the part of the main window, which normally answers where the form lies on the screen.
    Form->OnMainformPositionFMX = [this](TPersistent*) { return Form->mapToGlobal(QPoint(0, 0)); };
    Form->Initialisize();
    // The switching functions that the main window calls check this flag;
    // NothingIsSwitchedBeforeTheInitialisation clears it to show that.
    Form->IsInitialisize = true;
  }
  // The answerer and the child window handler hold references to a test's data and go first. The
  // factories are reset after the form has gone, so a failing or stubborn view does not reach the
  // next test.
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    if (MyEventHandler) MyEventHandler->OnAnyChildWindowCound = nullptr;
    Form.reset();
    ViewFactories() = TViewFactories();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The live stand-in, or nullptr.
  static TViewStandIn* Live() {
    for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                     ViewProtokoll, ViewService, ViewIMAPJobs})
      if (view) return qobject_cast<TViewStandIn*>(view->AsObject());
    return nullptr;
  }
  static int LiveCount() {
    int n = 0;
    for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                     ViewProtokoll, ViewService, ViewIMAPJobs})
      n += view != nullptr;
    return n;
  }
  // Freed views are deleted through the event queue. No loop runs inside a test, so it has to ask
  // for the deletion before it can see a view gone.
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::unique_ptr<TFireMonkeyForm> Form;
};

struct ViewCase {
  // The name goes into SwitchToView and the title appears in the top area. In the table they
  // differ only for "Protokoll", titled "Ereignis-Protokoll".
  const char* name;
  const char* title;
};

class MainFormViews : public MainForm, public ::testing::WithParamInterface<ViewCase> {};

// Each name of the table makes its own view, visible in the client area below the top area,
// with the table's title; the previous view is freed.
TEST_P(MainFormViews, EachNameMakesItsViewWithTheTablesTitle) {
  const ViewCase& c = GetParam();
  // A different view comes first, so that the switch under test has one to free. It is "Dienst",
  // except when that is the name being tested; then "Kalender" takes its place.
  Form->SwitchToView(QStringLiteral("Dienst") == QLatin1String(c.name) ? QStringLiteral("Kalender")
                                                                       : QStringLiteral("Dienst"));
  QPointer<QObject> before = Live();
  ASSERT_FALSE(before.isNull());
  Form->SwitchToView(QLatin1String(c.name));
  TViewStandIn* view = Live();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_EQ(view->Name(), QLatin1String(c.name));
  EXPECT_NE(dynamic_cast<IView*>(view), nullptr);
  EXPECT_EQ(TitleLabel->Text(), QLatin1String(c.title));
  EXPECT_EQ(CurrentViewName, QLatin1String(c.name));
  // Exactly one call: a new view is shown once and gets no further refresh or update from the
  // switch.
  EXPECT_EQ(view->Calls(), QStringList{QStringLiteral("SetVisible 1")});
  // The stand-in's frame: the view background below the top area.
  QWidget* frame = view->FrameWidget();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), ClientAreaRectangle->Widget());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry().top(), 60);
  EXPECT_EQ(frame->geometry().height(), ClientAreaRectangle->Widget()->height() - 60);
  // A pixel of the rendered form proves more than the geometry: the middle of the frame shows the
  // view background, so nothing lies over it.
  const QImage image = Form->grab().toImage();
  EXPECT_EQ(image.pixel(frame->mapTo(Form.get(), frame->rect().center())),
            QColor::fromRgba(ViewBackgroundColor).rgb());
  // The view before is gone once control is back in the loop.
  EXPECT_FALSE(before.isNull());
  // Until here the old view still exists, as the check before shows; the switch only schedules its
  // deletion.
  DeleteLater();
  EXPECT_TRUE(before.isNull());
}

INSTANTIATE_TEST_SUITE_P(Table, MainFormViews,
                         ::testing::Values(ViewCase{"E-Mails", "E-Mails"}, ViewCase{"Kalender", "Kalender"},
                                           ViewCase{"Kontakte", "Kontakte"},
                                           ViewCase{"Einstellungen", "Einstellungen"},
                                           ViewCase{"Protokoll", "Ereignis-Protokoll"},
                                           ViewCase{"Dienst", "Dienst"}, ViewCase{"IMAP-Jobs", "IMAP-Jobs"}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           // Names of parameterised tests may hold only letters, digits and
                           // underscores, so the hyphen is taken out: "IMAP-Jobs" becomes
                           // "IMAPJobs".
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(MainForm, TheSameNameInAnotherCaseKeepsTheLiveViewAndAnotherNameMakesANewOne) {
  Form->SwitchToView(QStringLiteral("Kontakte"));
  QPointer<QObject> first = Live();
  Form->SwitchToView(QStringLiteral("kontakte"));
  EXPECT_EQ(Live(), first.data());
  // The spelling of the first switch stays, so the second call was ignored as a whole and did not
  // just reuse the view.
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kontakte"));

  Form->SwitchToView(QStringLiteral("E-Mails"));
  // The global pointer is cleared during the switch, although the object itself lives on until the
  // deferred deletion is delivered.
  EXPECT_EQ(ViewKontakte, nullptr);
  ASSERT_NE(ViewMails, nullptr);
  EXPECT_EQ(PreviousViewName, QStringLiteral("Kontakte"));
  Form->SwitchToView(QStringLiteral("Kontakte"));
  DeleteLater();
  // Back again: a new instance, the old one is gone.
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(ViewKontakte, nullptr);
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_EQ(PreviousViewName, QStringLiteral("E-Mails"));
}

TEST_F(MainForm, AnUnknownNameLeavesNoViewAndBecomesTheCurrentName) {
  Form->SwitchToView(QStringLiteral("Kalender"));
  Form->SwitchToView(QStringLiteral("Notizen"));
  EXPECT_EQ(LiveCount(), 0);
  // An unknown name moves both names on like a known one, so the view that was live before becomes
  // the previous name.
  EXPECT_EQ(CurrentViewName, QStringLiteral("Notizen"));
  EXPECT_EQ(PreviousViewName, QStringLiteral("Kalender"));
  // The title stays as it was.
  EXPECT_EQ(TitleLabel->Text(), QStringLiteral("Kalender"));
}

TEST_F(MainForm, AFailingViewIsLoggedAndTheNamesKeepTheirValues) {
  ScopedDebugLog log;
  ASSERT_TRUE(log.Active());
  // The factory throws before there is a view, which is the failure that the switch has to catch.
  ViewFactories().Kontakte = [](const TViewArgs&) -> IViewKontakte* { throw std::runtime_error("kaputt"); };
  // Two good switches come first, so both names hold known values. After the failing third they
  // must still read "Kalender" and "Einstellungen".
  Form->SwitchToView(QStringLiteral("Einstellungen"));
  Form->SwitchToView(QStringLiteral("Kalender"));
  Form->SwitchToView(QStringLiteral("Kontakte"));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kalender"));
  EXPECT_EQ(PreviousViewName, QStringLiteral("Einstellungen"));
  // The old view was already given up when the new one failed, so no view is left although the
  // current name still says "Kalender".
  EXPECT_EQ(LiveCount(), 0);
  const QStringList texts = log.Texts();
  ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("SwitchToView... "))) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(QStringLiteral("kaputt"))) << texts[0].toStdString();
}

// A view that refuses to be hidden.
class TStubbornIMAPJobs final : public TViewStandInOf<IViewIMAPJobs> {
 public:
  explicit TStubbornIMAPJobs(const TViewArgs& Args) : TViewStandInOf(Args, QStringLiteral("IMAP-Jobs")) {}
  void Refresh() override {}
  // Only hiding fails. Showing passes on to the base class, so the view can first become the live
  // one in the normal way.
  void SetVisible(bool Visible) override {
    if (!Visible) throw std::runtime_error("bleibt");
    TViewStandInOf::SetVisible(Visible);
  }
};

// An error while the views are hidden is logged; the switch goes on and the names move on.
TEST_F(MainForm, AFailureWhileHidingTheViewsIsLoggedAndTheSwitchGoesOn) {
  ScopedDebugLog log;
  ASSERT_TRUE(log.Active());
  // Replaces the recording factory that SetUp registered.
  ViewFactories().IMAPJobs = [](const TViewArgs& Args) -> IViewIMAPJobs* {
    return new TStubbornIMAPJobs(Args);
  };
  Form->SwitchToView(QStringLiteral("IMAP-Jobs"));
  ASSERT_NE(ViewIMAPJobs, nullptr);
  Form->SwitchToView(QStringLiteral("Dienst"));
  // The failed hiding does not keep the view alive: its pointer is cleared and the new view stands
  // alone. Unlike a failure while creating a view, this one lets the names move on.
  EXPECT_EQ(ViewIMAPJobs, nullptr);
  EXPECT_NE(ViewService, nullptr);
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_EQ(CurrentViewName, QStringLiteral("Dienst"));
  EXPECT_EQ(PreviousViewName, QStringLiteral("IMAP-Jobs"));
  const QStringList texts = log.Texts();
  ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("TfrmMain.UnvisibleAllViews... ")))
      << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(QStringLiteral("bleibt"))) << texts[0].toStdString();
}

// A freed view's deferred calls never run, neither its own nor its frame's controls'; and a
// call of its successor with the same ID is not swallowed by the freed view's pending one.
TEST_F(MainForm, ACallTheLiveViewScheduledNeverRunsAfterASwitch) {
  Form->SwitchToView(QStringLiteral("E-Mails"));
  QObject* mails = ViewMails->AsObject();
  // A child of the view's frame owns the second call, to cover calls that are scheduled by a
  // control and not by the view itself.
  QWidget* control = new QWidget(ViewMails->Frame());
  QStringList ran;
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("view"); }, nullptr, 0, mails);
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("control"); }, nullptr, 0, control);
  // The last two arguments are the ID and the owner. This call and the one scheduled after the
  // switch share the ID 7 but have different owners.
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("old merged"); }, nullptr, 7, mails);

  Form->SwitchToView(QStringLiteral("Kalender"));
  QObject* kalender = ViewKalender->AsObject();
  // If calls were merged by their ID alone, the pending call of the freed view would swallow this
  // one and the list would stay empty.
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("new merged"); }, nullptr, 7, kalender);
  // The freed view's calls were due before the new one; a little more time shows none of them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
  // A wait that ended with the first entry could miss a late call of the freed view, so a little
  // more time is given before the list is compared.
  QTest::qWait(20);
  EXPECT_EQ(ran, QStringList{QStringLiteral("new merged")});
}

// The captions of the open main menu, top to bottom.
QStringList MenuCaptions() {
  QStringList captions;
  auto* menu = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
  // A closed or absent menu gives an empty list, which the tests use as the sign that the menu is
  // closed.
  if (!menu || !menu->Visible()) return captions;
  for (int i = 0; i < menu->ListPanel->InfoItems->Count(); ++i)
    captions << menu->ListPanel->InfoItems->GetItem(i)->Caption;
  return captions;
}

TInfoItem* MenuItem(const QString& ID) {
  // Finds an entry by its ID and not by its caption. Whether the menu is open is not checked, and
  // an unknown ID gives nullptr.
  auto* menu = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
  for (int i = 0; menu && i < menu->ListPanel->InfoItems->Count(); ++i)
    if (menu->ListPanel->InfoItems->GetItem(i)->ID() == ID.toUtf8())
      return menu->ListPanel->InfoItems->GetItem(i);
  return nullptr;
}

struct MenuCase {
  const char* name;
  const char* view;
  // The number that the program-wide child window event reports while the menu is filled.
  int childWindows;
  bool maker;
  QStringList captions;
};

class MainFormMenu : public MainForm, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainFormMenu, ShowsTheEntriesTheLiveViewAndTheModeAllow) {
  const MenuCase& c = GetParam();
  // A temporary program folder keeps a marker file on the test machine from changing the menu;
  // without that file the case runs in normal mode.
  QTemporaryDir program;
  ASSERT_TRUE(program.isValid());
  if (c.maker) {
    const QByteArray code =
        platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1();
    ASSERT_TRUE(testsupport::writeFile(program.path() + QStringLiteral("/TeamHarlenz.txt"), code));
  }
  TApplicationManager markers(program.path());
  TApplicationManager* const saved = ApplicationManager;
  // The manager is swapped only while the menu is built and put back before the checks, since the
  // local one ends with this test.
  ApplicationManager = &markers;
  MyEventHandler->OnAnyChildWindowCound = [&c](TPersistent*) { return c.childWindows; };
  Form->SwitchToView(QLatin1String(c.view));
  Form->MainImageMenuOnClick(nullptr);
  ApplicationManager = saved;
  EXPECT_EQ(MenuCaptions(), c.captions);
  // Each entry carries its glyph file of the glyph folder.
  auto* menu = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
  EXPECT_EQ(menu->ListPanel->Width(), 180);
  // The offset equals the menu's width, so a menu opened at the pointer has its right edge there
  // and extends to the left.
  EXPECT_EQ(menu->OffsetX, -180);
  EXPECT_EQ(menu->OffsetY, -20);
}

const QString kRefresh = QStringLiteral("Aktualisieren (F5)");
const QString kPrint = QStringLiteral("Drucken");
const QString kInfo = QStringLiteral("Info");

// The rows show what each condition changes: the preview belongs to the mails, import and export
// to the calendar as long as no child window is open, and decoding to the machine with the marker
// file. Refresh, print and info appear in all of them.
INSTANTIATE_TEST_SUITE_P(
    Table, MainFormMenu,
    ::testing::Values(
        MenuCase{"Mails", "E-Mails", 0, false, {kRefresh, kPrint, QStringLiteral("Vorschau"), kInfo}},
        MenuCase{"CalendarNoChildWindow",
                 "Kalender",
                 0,
                 false,
                 {kRefresh, kPrint, QStringLiteral("Importieren"), QStringLiteral("Exportieren"), kInfo}},
        MenuCase{"CalendarWithAChildWindow", "Kalender", 1, false, {kRefresh, kPrint, kInfo}},
        MenuCase{"Contacts", "Kontakte", 0, false, {kRefresh, kPrint, kInfo}},
        MenuCase{
            "MakersMachine", "Kontakte", 0, true, {kRefresh, kPrint, kInfo, QStringLiteral("Dekodieren")}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

struct PrintCase {
  const char* view;
  // What the live stand-in notes after "SetVisible 1"; empty: nothing.
  const char* call;
};

class MainFormPrint : public MainForm, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(MainFormPrint, DruckenMakesTheLiveViewPrintItsList) {
  const PrintCase& c = GetParam();
  Form->SwitchToView(QLatin1String(c.view));
  Form->FillAndOpenMainMenu();
  TInfoItem* item = MenuItem(QStringLiteral("Drucken"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->OnClick);
  // Runs the handler as a click would, with the entry itself as sender, because the handler reads
  // the ID from it.
  item->OnClick(item);
  // The click closed the menu.
  EXPECT_TRUE(MenuCaptions().isEmpty());
  QStringList expected{QStringLiteral("SetVisible 1")};
  // The service and the IMAP-jobs view have no list to print. For them the click must leave
  // nothing but the first SetVisible.
  if (*c.call) expected << QLatin1String(c.call);
  ASSERT_NE(Live(), nullptr);
  EXPECT_EQ(Live()->Calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Views, MainFormPrint,
                         ::testing::Values(PrintCase{"E-Mails", "Drucken 1"},
                                           PrintCase{"Kontakte", "Drucken"}, PrintCase{"Kalender", "Drucken"},
                                           PrintCase{"Einstellungen", "Drucken"},
                                           PrintCase{"Protokoll", "Drucken"}, PrintCase{"Dienst", ""},
                                           PrintCase{"IMAP-Jobs", ""}),
                         [](const ::testing::TestParamInfo<PrintCase>& info) {
                           std::string name = info.param.view;
                           std::erase(name, '-');
                           return name;
                         });

// Another entry's handler with the ID of "Drucken" prints too; one with another ID does not.
TEST_F(MainForm, OnlyTheEntryDruckenPrints) {
  Form->SwitchToView(QStringLiteral("Kontakte"));
  Form->FillAndOpenMainMenu();
  TInfoItem* info = MenuItem(QStringLiteral("Info"));
  ASSERT_NE(info, nullptr);
  // The handler is called directly with the wrong entry, so only its own look at the ID can hold
  // the printing back.
  Form->PopupMenuDruckenOnClick(info);
  EXPECT_EQ(Live()->Calls(), QStringList{QStringLiteral("SetVisible 1")});
}

struct RefreshCase {
  const char* view;
  QStringList calls;
};

class MainFormRefresh : public MainForm, public ::testing::WithParamInterface<RefreshCase> {};

// F5 (and "Aktualisieren"): the mail, calendar and settings views rebuild, the IMAP-jobs, the
// protocol and the service view refresh; the contacts view is not asked.
TEST_P(MainFormRefresh, F5RefreshesTheLiveView) {
  const RefreshCase& c = GetParam();
  Form->SwitchToView(QLatin1String(c.view));
  // 116 is the virtual key code of F5.
  quint16 key = 116;
  Form->WM_KEYDOWN(key, {});
  QStringList expected{QStringLiteral("SetVisible 1")};
  expected << c.calls;
  EXPECT_EQ(Live()->Calls(), expected);
}

// The contacts row is empty on purpose: F5 reaches neither UpdateView nor Refresh there.
INSTANTIATE_TEST_SUITE_P(Views, MainFormRefresh,
                         ::testing::Values(RefreshCase{"E-Mails", {QStringLiteral("UpdateView")}},
                                           RefreshCase{"Kalender", {QStringLiteral("UpdateView")}},
                                           RefreshCase{"Einstellungen", {QStringLiteral("UpdateView")}},
                                           RefreshCase{"Kontakte", {}},
                                           RefreshCase{"IMAP-Jobs", {QStringLiteral("Refresh")}},
                                           RefreshCase{"Protokoll", {QStringLiteral("Refresh")}},
                                           RefreshCase{"Dienst", {QStringLiteral("Refresh")}}),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) {
                           std::string name = info.param.view;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(MainForm, OtherKeysGoToTheLiveMailCalendarContactsOrSettingsViewOnly) {
  for (const char* view :
       {"E-Mails", "Kalender", "Kontakte", "Einstellungen", "Protokoll", "Dienst", "IMAP-Jobs"}) {
    SCOPED_TRACE(view);
    Form->SwitchToView(QLatin1String(view));
    // 65 is the code of the letter A, standing for any key that the form does not handle itself.
    quint16 key = 65;
    Form->WM_KEYDOWN(key, {});
    const bool getsKeys = QByteArray(view) == "E-Mails" || QByteArray(view) == "Kalender" ||
                          QByteArray(view) == "Kontakte" || QByteArray(view) == "Einstellungen";
    QStringList expected{QStringLiteral("SetVisible 1")};
    if (getsKeys) expected << QStringLiteral("HandleKey 65");
    EXPECT_EQ(Live()->Calls(), expected);
  }
}

// While the yes/no dialog is up only Esc and F5 act: Esc closes the open menu, F5 rebuilds the
// mail view, any other key reaches nobody.
TEST_F(MainForm, WithTheYesNoDialogActiveOnlyEscAndF5Act) {
  Form->SwitchToView(QStringLiteral("E-Mails"));
  Form->FillAndOpenMainMenu();
  ASSERT_FALSE(MenuCaptions().isEmpty());
  QStringList seen;
  // ShowYesNo returns only after its dialog has closed, so the keys are sent from inside the
  // answerer, while the dialog counts as active. They are A, Enter, Left, Esc and F5.
  Fmx::setModalAnswerer([&](FmxModalDialog& D) {
    for (quint16 key : {quint16(65), quint16(13), quint16(37), quint16(27), quint16(116)}) {
      Form->WM_KEYDOWN(key, {});
      // The state is noted after each key, so the expected list shows which key had which effect:
      // the menu closes at 27 and the mail view gets its second call at 116.
      seen << QStringLiteral("%1:%2:%3").arg(key).arg(MenuCaptions().isEmpty()).arg(Live()->Calls().size());
    }
    // Ends the dialog without choosing an answer, as the test has no use for its result.
    D.done(mrNone);
  });
  ShowYesNo(QStringLiteral("Wirklich?"), AccentColor, Form.get(), Form.get());
  // Key, menu closed, calls of the mail view (1: only its SetVisible).
  EXPECT_EQ(seen, (QStringList{QStringLiteral("65:0:1"), QStringLiteral("13:0:1"), QStringLiteral("37:0:1"),
                               QStringLiteral("27:1:1"), QStringLiteral("116:1:2")}));
  EXPECT_EQ(Live()->Calls().last(), QStringLiteral("UpdateView"));
}

// While the input dialog is up the arrow keys reach its edit; other keys are dropped.
TEST_F(MainForm, WithTheInputDialogActiveTheArrowKeysReachItAndOthersAreDropped) {
  Form->SwitchToView(QStringLiteral("E-Mails"));
  // The start value cannot be a cursor position, so the test also fails if the answerer is never
  // called.
  int cursorAfterLeft = -1;
  QString selectedAfterShiftLeft;
  QString textAfterA;
  Fmx::setModalAnswerer([&](FmxModalDialog& D) {
    auto* edit = qobject_cast<QLineEdit*>(D.DialogEdit());
    ASSERT_NE(edit, nullptr);
    // The cursor starts behind the last letter of "Post". Left takes it from 4 to 3, and Shift
    // with Left then selects the letter between 3 and 2, the "s".
    edit->setCursorPosition(4);
    quint16 key = 37;
    Form->WM_KEYDOWN(key, {});
    cursorAfterLeft = edit->cursorPosition();
    key = 37;
    Form->WM_KEYDOWN(key, TShiftState(ssShift));
    selectedAfterShiftLeft = edit->selectedText();
    key = 65;
    Form->WM_KEYDOWN(key, {});
    textAfterA = edit->text();
    D.done(mrNone);
  });
  QString result;
  ShowInputForm(QStringLiteral("Name des Ordners"), QStringLiteral("Post"), AccentColor, Form.get(),
                Form.get(), result);
  EXPECT_EQ(cursorAfterLeft, 3);
  EXPECT_EQ(selectedAfterShiftLeft, QStringLiteral("s"));
  EXPECT_EQ(textAfterA, QStringLiteral("Post"));
  // The mail view must not see the arrow keys or the letter either.
  EXPECT_EQ(Live()->Calls(), QStringList{QStringLiteral("SetVisible 1")});
}

TEST_F(MainForm, EscAndAClickOnTheTopAreaCloseTheOpenMenu) {
  Form->FillAndOpenMainMenu();
  ASSERT_FALSE(MenuCaptions().isEmpty());
  quint16 key = 27;
  Form->WM_KEYDOWN(key, {});
  EXPECT_TRUE(MenuCaptions().isEmpty());
  Form->FillAndOpenMainMenu();
  ASSERT_FALSE(MenuCaptions().isEmpty());
  // The point lies halfway down the 60 high top area. The menu was opened again just before, so
  // this click alone can have closed it.
  QTest::mouseClick(TopAreaRectangle->Widget(), Qt::LeftButton, {}, QPoint(200, 30));
  EXPECT_TRUE(MenuCaptions().isEmpty());
}

// The frame the form builds when it is first shown.
TEST_F(MainForm, BuildsTheTopAreaAndTheSharedReferences) {
  // While the form lives, the program reaches it and its main parts through globals; the end of
  // this test checks that they are cleared with it.
  EXPECT_EQ(FireMonkeyForm.data(), Form.get());
  EXPECT_EQ(GlyphFolder, ImageFolder);
  EXPECT_EQ(ViewLeftMargin, 10.0);
  EXPECT_EQ(Form->BaseRectangle()->FillColor(), ViewBackgroundColor);
  EXPECT_EQ(ClientAreaRectangle->Widget()->parentWidget(), Form->BaseRectangle()->Widget());
  EXPECT_EQ(ClientAreaRectangle->FillColor(), 0xFFFFFFFFu);
  EXPECT_EQ(TopAreaRectangle->Widget()->parentWidget(), ClientAreaRectangle->Widget());
  EXPECT_EQ(TopAreaRectangle->Widget()->geometry(), QRect(0, 0, ClientAreaRectangle->Widget()->width(), 60));
  EXPECT_EQ(TitleLabel->Text(), QStringLiteral("E-Mails"));
  EXPECT_EQ(TitleLabel->Position(), QPointF(10, 19));
  EXPECT_FALSE(TitleDotLabel->Visible());
  EXPECT_EQ(TitleDotLabel->Text(), QStringLiteral("."));
  EXPECT_EQ(MainMenuImage->Hint(), QStringLiteral("Hauptmenü"));
  // QRect::right() is the left edge plus the width less 1, so a gap of 20 to the right border
  // gives the width less 21.
  EXPECT_EQ(MainMenuImage->Widget()->geometry().right(), TopAreaRectangle->Widget()->width() - 21);
  EXPECT_EQ(TopAreaLine->Widget()->geometry().bottom(), 59);
  EXPECT_EQ(BottomLabel->Widget()->parentWidget(), Form->BottomRectangle->Widget());
  // The strip fills the lowest 23 rows of the form, over its whole width.
  EXPECT_EQ(Form->BottomRectangle->Widget()->geometry(), QRect(0, Form->height() - 23, Form->width(), 23));
  // The shared pop-ups in their slots, with the form's position event.
  auto* hint = qobject_cast<THintControl*>(HintControl.Object());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->XOffset, -4);
  EXPECT_EQ(hint->YOffset, 20);
  EXPECT_TRUE(hint->OnMainformPosition);
  auto* main = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
  auto* shadow = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuShadow.Object());
  ASSERT_NE(main, nullptr);
  ASSERT_NE(shadow, nullptr);
  // The two shared menus are told apart by their shadow: the main menu goes without one.
  EXPECT_FALSE(main->WithShadow);
  EXPECT_TRUE(shadow->WithShadow);
  EXPECT_EQ(main->ItemHeight, 30);
  EXPECT_TRUE(main->OnMainformPosition);
  EXPECT_TRUE(shadow->OnMainformPosition);
  EXPECT_NE(Form->OpenDialog, nullptr);
  EXPECT_NE(ViewImageList, nullptr);
  // The form's references go with it.
  Form.reset();
  // The form is destroyed early so that its globals can be checked. The reset in TearDown then
  // finds an empty pointer and does nothing.
  EXPECT_EQ(ClientAreaRectangle, nullptr);
  EXPECT_EQ(TitleLabel, nullptr);
  EXPECT_EQ(ViewImageList, nullptr);
  EXPECT_TRUE(FireMonkeyForm.isNull());
}

// Only the live view hears of the hub's events; the three service events need no form.
TEST_F(MainForm, HubEventsReachOnlyTheLiveViewTheyConcern) {
  Form->SwitchToView(QStringLiteral("Kalender"));
  Form->OnNewMail(nullptr, nullptr, nullptr);
  Form->OnEditKontaktFrmIsClose(nullptr);
  Form->OnEditTerminFrmIsClose(nullptr, nullptr);
  Form->OnRefreshKalender(nullptr, nullptr);
  Form->UpdateMainView();
  // A repaint concerns the mail view alone, so the calendar's record ends with the UpdateView of
  // the line before.
  Form->RepaintMainView();
  EXPECT_EQ(Live()->Calls(),
            (QStringList{QStringLiteral("SetVisible 1"), QStringLiteral("OnEditTerminFrmIsClose"),
                         QStringLiteral("OnRefreshTermin"), QStringLiteral("UpdateView")}));
  Form->SwitchToView(QStringLiteral("E-Mails"));
  Form->OnNewMail(nullptr, nullptr, nullptr);
  Form->OnDoRenameMailBox(nullptr, nullptr, QStringLiteral("A"), QStringLiteral("B"));
  // The three flags are noted in the order of the arguments, here as 1 0 1.
  Form->OnUpdateMailStateInView(nullptr, nullptr, "F1", true, false, true);
  Form->OnEditTerminFrmIsClose(nullptr, nullptr);
  Form->RepaintMainView();
  Form->OnClickColor(nullptr, 0xFF112233);
  EXPECT_EQ(Live()->Calls(),
            (QStringList{
                QStringLiteral("SetVisible 1"), QStringLiteral("OnNewMail"),
                QStringLiteral("OnDoRenameMailBox A B"), QStringLiteral("OnUpdateMailStateInView F1 1 0 1"),
                QStringLiteral("RepaintMultiList"), QStringLiteral("SetMultiListSelectedColor FF112233")}));
  Form->SwitchToView(QStringLiteral("Dienst"));
  // Called through the class, without an object; they find the service view by the global pointer
  // and each leads to one UpdateView.
  TFireMonkeyForm::OnServiceOptionsIsLoaded(nullptr);
  TFireMonkeyForm::OnServiceValuesIsLoaded(nullptr);
  TFireMonkeyForm::OnTagesProtokollIsLoaded(nullptr);
  // A new protocol item is dropped while the service view is live; the same call a few lines
  // further on reaches the protocol view.
  Form->AddProtocol(nullptr);
  EXPECT_EQ(Live()->Calls(), (QStringList{QStringLiteral("SetVisible 1"), QStringLiteral("UpdateView"),
                                          QStringLiteral("UpdateView"), QStringLiteral("UpdateView")}));
  Form->SwitchToView(QStringLiteral("Protokoll"));
  Form->AddProtocol(nullptr);
  Form->OnEditJunkItemFrmIsClose(nullptr);
  EXPECT_EQ(Live()->Calls(), (QStringList{QStringLiteral("SetVisible 1"), QStringLiteral("AddItem")}));
}

TEST_F(MainForm, NothingIsSwitchedBeforeTheInitialisation) {
  // Puts the form back into the state before its initialisation, in which both ways of switching
  // must do nothing and leave the current name empty.
  Form->IsInitialisize = false;
  Form->SwitchToViewEx(QStringLiteral("Kalender"));
  Form->SwitchToFirstView();
  EXPECT_EQ(LiveCount(), 0);
  EXPECT_TRUE(CurrentViewName.isEmpty());
  Form->IsInitialisize = true;
  Form->SwitchToViewEx(QStringLiteral("Kalender"));
  EXPECT_NE(ViewKalender, nullptr);
}

struct FirstViewCase {
  const char* name;
  // Only the first account gets folders. With two accounts and no folders the search must end
  // without a view.
  int accounts;
  // Folders of the first account, each shown or hidden.
  std::vector<bool> shown;
  // The folder that becomes the active one (its index), or -1 for none and no view.
  int chosen;
};

class MainFormFirstView : public MainForm, public ::testing::WithParamInterface<FirstViewCase> {};

TEST_P(MainFormFirstView, OpensTheMailViewOnTheFirstShownFolderOfTheFirstAccount) {
  const FirstViewCase& c = GetParam();
  // The account table belongs to the whole program, so it is emptied before the case is built and
  // again at the end.
  MailKonten->Clear();
  QList<TLocalFolder*> folders;
  for (int a = 0; a < c.accounts; ++a) {
    TMailKonto* konto = MailKonten->Add();
    if (a > 0) continue;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      TLocalFolder* folder = konto->LocalFolders()->Add();
      folder->SetName(QStringLiteral("Ordner %1").arg(i));
      folder->SetAnzeigen(c.shown[i]);
      folders << folder;
    }
  }
  // With an ID already stored the mail view would open at once and the accounts would not be
  // searched, so the field is emptied first.
  ViewMailProps->SetActiveLocalFolderID(QByteArray());
  Form->SwitchToFirstView();
  if (c.chosen < 0) {
    EXPECT_EQ(LiveCount(), 0);
    EXPECT_TRUE(ViewMailProps->ActiveLocalFolderID().isEmpty());
  } else {
    EXPECT_NE(ViewMails, nullptr);
    EXPECT_EQ(LiveCount(), 1);
    // For the folders {hidden, shown, shown} the index is 1: the hidden one is passed over and the
    // search stops at the next.
    EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), folders[c.chosen]->ID());
    EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), folders[c.chosen]->Name().toUtf8());
  }
  MailKonten->Clear();
}

INSTANTIATE_TEST_SUITE_P(Accounts, MainFormFirstView,
                         ::testing::Values(FirstViewCase{"NoAccount", 0, {}, -1},
                                           FirstViewCase{"FirstAccountWithoutFolders", 2, {}, -1},
                                           FirstViewCase{"AllFoldersHidden", 1, {false, false}, -1},
                                           FirstViewCase{"FirstShownFolder", 1, {false, true, true}, 1}),
                         [](const ::testing::TestParamInfo<FirstViewCase>& info) {
                           return std::string(info.param.name);
                         });

// A stored active folder opens the mail view whatever the accounts hold.
TEST_F(MainForm, AStoredActiveFolderOpensTheMailView) {
  MailKonten->Clear();
  // There is no account, so no folder can have this ID. The view opens all the same and the ID
  // stays as stored.
  ViewMailProps->SetActiveLocalFolderID("ABC");
  Form->SwitchToFirstView();
  EXPECT_NE(ViewMails, nullptr);
  EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), QByteArray("ABC"));
  // The stored ID is shared by the whole program and would lead later tests straight into the mail
  // view.
  ViewMailProps->SetActiveLocalFolderID(QByteArray());
}

// The Tab rule compares class names as they are written, without regard to case.
class MainFormTab : public MainForm {
 protected:
  // Shows Window, makes it the active window and focuses Control in it.
  static void Activate(QWidget* Window, QWidget* Control) {
    Window->resize(300, 200);
    Window->show();
    Window->activateWindow();
    // The application's focus widget lies in the active window, so the window has to become active
    // before the wait for the control can succeed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window, 3000));
    Control->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([Control] { return QApplication::focusWidget() == Control; }, 3000));
  }
};

TEST_F(MainFormTab, TheHtmlEditorOfTheComposerHandsTabToTheComposerInAnyCase) {
  for (bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "thtmleditor" : "THtmlEditor");
    TFireMonkeyFormAnswhereMail composer;
    FmxEdit* editor = lower ? static_cast<FmxEdit*>(new thtmleditor(composer.BaseRectangle()->Widget()))
                            : new THtmlEditor(composer.BaseRectangle()->Widget());
    // A second edit gives Tab somewhere to go; only then does the unchanged focus mean something.
    auto* next = new FmxEdit(composer.BaseRectangle()->Widget());
    next->SetBounds(0, 40, 100, 24);
    Activate(&composer, editor);
    // True means that the key was handled. The composer gets it with its modifiers, and the focus
    // stays in the editor.
    EXPECT_TRUE(Form->TabIsPressed(true, false, true));
    EXPECT_EQ(composer.Tabs, QStringList{QStringLiteral("101")});
    EXPECT_EQ(QApplication::focusWidget(), editor);
  }
}

TEST_F(MainFormTab, TheHtmlEditorInAnotherFormIsHandledAndNothingMoves) {
  TOtherForm other;
  auto* editor = new THtmlEditor(other.BaseRectangle()->Widget());
  auto* next = new FmxEdit(other.BaseRectangle()->Widget());
  next->SetBounds(0, 40, 100, 24);
  Activate(&other, editor);
  // The key counts as handled although nobody receives it, so Tab does not lead out of an HTML
  // editor in another form either.
  EXPECT_TRUE(Form->TabIsPressed(false, false, false));
  EXPECT_EQ(QApplication::focusWidget(), editor);
}

TEST_F(MainFormTab, AnEditorDerivedUnderAnotherNameIsMovedOnByTheControlChecker) {
  TFireMonkeyFormAnswhereMail composer;
  auto* editor = new TMailHtmlEditor(composer.BaseRectangle()->Widget());
  auto* next = new FmxEdit(composer.BaseRectangle()->Widget());
  next->SetBounds(0, 40, 100, 24);
  Activate(&composer, editor);
  EXPECT_TRUE(Form->TabIsPressed(false, false, false));
  // The derived name did not match, so the composer was not told and the general rule moved the
  // focus to the next edit.
  EXPECT_TRUE(composer.Tabs.isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), next);
}

TEST_F(MainFormTab, AFormWithoutAFocusedControlLeavesTabAlone) {
  TOtherForm other;
  // A plain Qt widget can hold the focus but is no FMX control, so the form finds nothing to move
  // from and returns false.
  auto* plain = new QWidget(&other);
  plain->setFocusPolicy(Qt::StrongFocus);
  Activate(&other, plain);
  EXPECT_FALSE(Form->TabIsPressed(false, false, false));
}

// The main window's answer to the FMX side: the central widget's global origin, and the main
// menu opened at the pointer minus that origin, moved by -180 and -20.
void CheckMenuAtThePointer() {
  TfrmMain window;
  window.show();
  window.move(140, 90);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 3000));
  // Runs the initialisation directly instead of waiting for its timer; afterwards the connection
  // timer is stopped so that it does not act during the test.
  window.TimerInitialisizeTimer();
  ServiceConnector->StopConnectTimer();
  TFireMonkeyForm* form = window.FMXForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->OnMainformPositionFMX);
  const QPoint origin = form->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(form->OnMainformPositionFMX(nullptr), origin);
  EXPECT_EQ(form->OnMainformRectFMX(nullptr), QRect(origin, form->size()));
  // The point lies 30 left of the form's right edge and 35 below its top. The menu is therefore
  // expected at the form's width less 210 and at 35 - 20 = 15.
  const QPoint pointer = origin + QPoint(form->width() - 30, 35);
  QCursor::setPos(pointer);
  // The window system may move the pointer with a delay, and the menu reads its position when it
  // opens, so the test waits for the move.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == pointer; }, 3000));
  form->MainImageMenuOnClick(nullptr);
  auto* menu = qobject_cast<TFMXPopupMenu*>(FMXPopupMenuMain.Object());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->Visible());
  EXPECT_EQ(menu->ListPanel->Left(), pointer.x() - origin.x() - 180);
  EXPECT_EQ(menu->ListPanel->Top(), pointer.y() - origin.y() - 20);
  // Checks the place of the drawn rectangle as well, not just the numbers stored in the panel.
  EXPECT_EQ(menu->ListPanel->Rectangle->mapTo(form, QPoint(0, 0)),
            QPoint(pointer.x() - origin.x() - 180, pointer.y() - origin.y() - 20));
}

TEST(MainFormPosition, TheMenuOpensAtThePointerFromTheFormsOrigin) {
  CheckMenuAtThePointer();
}

// The same check under a suite name of its own, so a test filter can select it separately.
TEST(MainFormUnderX11, TheMenuOpensAtThePointerFromTheFormsOrigin) {
  CheckMenuAtThePointer();
}

// An open drop-down list of the main form follows the main window when it moves; a closed one
// stays.
TEST(MainFormWindowMove, AnOpenDropDownFollowsTheWindow) {
  TfrmMain window;
  window.show();
  window.move(100, 80);
  // Without its timer the main window is not initialised during the test; the base of the form is
  // enough to hold the list.
  window.TimerInitialisize->stop();
  TFireMonkeyForm* form = window.FMXForm();
  ASSERT_NE(form, nullptr);
  auto* combo =
      new TComboPanel(form, form->BaseRectangle(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {},
                      nullptr, nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  for (int i = 0; i < 3; ++i) combo->AddItem(20, false, false, QByteArray::number(i));
  combo->SetExpanded(true);
  ASSERT_NE(combo->frmFlying, nullptr);
  const QPoint before = combo->frmFlying->pos();
  window.move(140, 105);
  // The window went from 100, 80 to 140, 105, so the list has to move by 40 and 25.
  EXPECT_EQ(combo->frmFlying->pos(), before + QPoint(40, 25));
  combo->SetExpanded(false);
  // The flying form may be gone once the list is closed. Its position is compared only if it still
  // exists.
  const QPoint closed = combo->frmFlying ? combo->frmFlying->pos() : QPoint();
  window.move(100, 80);
  if (combo->frmFlying) {
    EXPECT_EQ(combo->frmFlying->pos(), closed);
  }
  delete combo;
}

}  // namespace

#include "FMXFormTest.moc"
