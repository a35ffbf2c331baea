// The main window's message routing: key presses sent through the window system's way in (the
// QWindow form of QTest, so the ShortcutOverride comes first as with a real keyboard) reach
// the FMX form, a dialog host or nobody, exactly once; protocol entries, window moves and the
// application's deactivation; attachments written below "Temp" and handed to the guarded
// opener.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ApplicationUtils.h"
#include "ComboPanelsUtils.h"
#include "DateUtils.h"
#include "DesktopOpener.h"
#include "DialogHosts.h"
#include "FMXForm.h"
#include "FlyingFrm.h"
#include "FmxEdits.h"
#include "FmxGrid.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailPartsUtils.h"
#include "MainFrm.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolCapture.h"
#include "ShellUtils.h"
#include "TestSupport.h"
#include "ViewInterfaces.h"
#include "ViewProtokollUtils.h"
#include "ViewStandIns.h"

namespace {

// A dialog host that notes what reaches its key handlers.
class TKeyHost : public TDialogHostWindow {
 public:
  // Both ways a key can reach a host are overridden and only take notes, in one common list. So a
  // test sees which way was used, in what order and how often.
  explicit TKeyHost(QWidget* Parent) : TDialogHostWindow(Parent), Edit(new QLineEdit(this)) {
    resize(300, 200);
    Edit->setGeometry(10, 10, 200, 24);
  }
  // Gives for instance "HandleKey 66 4": the key code, then the shift state as a number. The key
  // comes by reference and is left unchanged.
  void HandleKey(quint16& Key, TShiftState Shift) override {
    Calls << QStringLiteral("HandleKey %1 %2").arg(Key).arg(int(Shift));
  }
  // Notes the sender's object name as well, so that the test can tell who passed the key on; "-"
  // stands for no sender.
  void FormKeyDown(QObject* Sender, quint16& Key, TShiftState Shift) override {
    Calls << QStringLiteral("KeyDown %1 %2 %3")
                 .arg(Key)
                 .arg(int(Shift))
                 .arg(Sender ? Sender->objectName() : "-");
  }
  // Takes the focus in the tests, so that the key is pressed while an ordinary control of the host
  // is active. It belongs to the host as its child.
  QLineEdit* Edit;
  QStringList Calls;
};

// The hosts, named as the program's are.
class TfrmEditMailMessage : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
// Q_OBJECT must stay in each of these classes: it gives a class its own name in the meta-object.
// Without it the object would report the name of its base class, and the kinds could not be told
// apart at run time.
class TfrmEditMailServerProtocol : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmExportDateItems : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmOrdnerAbonnieren : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmImportDateItems : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
// From this class on to TfrmMailViewerTechnisch come the kinds that the routing leaves alone:
// neither their own handlers nor the mail view gets the key.
class TfrmEditKontakt : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmErinnerung : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmEditTermin : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmShowMail : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmEditJunkItem : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmAnswhereMail : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmShowVCard : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmEditSignatur : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
class TfrmMailViewerTechnisch : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
// The only kind that is reached through FormKeyDown, with the main window as sender, and not
// through HandleKey.
class TfrmColorPicker : public TKeyHost {
  Q_OBJECT
 public:
  using TKeyHost::TKeyHost;
};
// A host of a kind derived from a named one counts as that kind.
class TfrmShowMailEx : public TfrmShowMail {
  Q_OBJECT
 public:
  using TfrmShowMail::TfrmShowMail;
};
// The counterpart to TfrmShowMailEx: that one inherits being left alone, this one inherits getting
// the key.
class TfrmEditMailMessageEx : public TfrmEditMailMessage {
  Q_OBJECT
 public:
  using TfrmEditMailMessage::TfrmEditMailMessage;
};

// The class name the Tab rule of the FMX form compares: the focused HTML editor takes Tab.
class THtmlEditor : public FmxEdit {
  Q_OBJECT
 public:
  using FmxEdit::FmxEdit;
};
// Adds nothing to FmxForm; it gives the HTML editor a form of its own that is not the main
// window's.
class TTabForm : public FmxForm {
  Q_OBJECT
};

// Counts the key presses that reach an object.
class PressCounter : public QObject {
 public:
  int Presses = 0;

 protected:
  // Returns false, so the watched object still gets its event and the counting changes nothing.
  // Releases and the ShortcutOverride are not counted.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) ++Presses;
    return false;
  }
};

// A main window as the program has it once shown: the FMX form's reference is set and the
// mail view (a stand-in noting its calls) is live.
class Routing : public ::testing::Test {
 protected:
  // The window is built but not yet shown, so a test can also look at the state before the first
  // show. The initialisation timer is stopped, because its work would otherwise run somewhere in
  // the middle of a test that waits for events.
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    Window = std::make_unique<TfrmMain>();
    Window->TimerInitialisize->stop();
  }
  void TearDown() override {
    // The window goes first, while the view factories are still those it worked with. After that
    // the deferred deletions are carried out, so that nothing left over from deleteLater() reaches
    // the next test.
    Window.reset();
    ViewFactories() = TViewFactories();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void ShowWindow() {
    Window->resize(900, 600);
    Window->show();
    // Stopped a second time, in case the show has started the timer again.
    Window->TimerInitialisize->stop();
    // An ASSERT in a helper leaves only the helper: the test itself goes on with the failure
    // noted. Tests that need the form right away should bear this in mind.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get(), 3000));
    ASSERT_NE(Window->FMXForm(), nullptr);
  }
  // Activation and focus come from the window system with a delay, so both are waited for, up to 3
  // seconds each. Without a control only the window is activated. The parameter Window hides the
  // fixture's member of the same name.
  static void Activate(QWidget* Window, QWidget* Control) {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window, 3000));
    if (Control) {
      Control->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([Control] { return QApplication::focusWidget() == Control; }, 3000));
    }
  }
  // A press and release the way the window system delivers them to the active window.
  static void Press(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    // The target is whatever window is active at this moment, so Activate must have run before.
    QWidget* active = QApplication::activeWindow();
    ASSERT_NE(active, nullptr);
    QTest::keyClick(active->windowHandle(), Qt::Key(Key), Modifiers);
  }
  // The calls of the live mail view after its first show.
  static QStringList MailViewKeys() {
    QStringList keys;
    if (!ViewMails) return keys;
    for (const QString& call : qobject_cast<TViewStandIn*>(ViewMails->AsObject())->Calls())
      if (call.startsWith(QLatin1String("HandleKey"))) keys << call;
    return keys;
  }

  std::unique_ptr<TfrmMain> Window;
};

// Which handler a key reaches, by the active window.
struct HostCase {
  const char* kind;
  std::function<TKeyHost*(QWidget*)> make;
  // The three flags name the ways a key can take: the host's HandleKey, the host's FormKeyDown, or
  // the live view through the FMX form. At most one of them is set in a row; where none is, the
  // routing passes the key to nobody.
  bool hostGetsKey;
  bool pickerGetsKey;
  bool viewGetsKey;
};

TEST_F(Routing, AKeyReachesTheHandlerOfTheActiveWindowOnce) {
  ShowWindow();
  Window->FMXForm()->SwitchToView(QStringLiteral("E-Mails"));
  ASSERT_NE(ViewMails, nullptr);
  const HostCase cases[] = {
      {"TfrmEditMailMessage", [](QWidget* p) { return new TfrmEditMailMessage(p); }, true, false, false},
      {"TfrmEditMailServerProtocol", [](QWidget* p) { return new TfrmEditMailServerProtocol(p); }, true,
       false, false},
      {"TfrmExportDateItems", [](QWidget* p) { return new TfrmExportDateItems(p); }, true, false, false},
      {"TfrmOrdnerAbonnieren", [](QWidget* p) { return new TfrmOrdnerAbonnieren(p); }, true, false, false},
      {"TfrmImportDateItems", [](QWidget* p) { return new TfrmImportDateItems(p); }, true, false, false},
      {"TfrmEditMailMessageEx", [](QWidget* p) { return new TfrmEditMailMessageEx(p); }, true, false, false},
      {"TfrmEditKontakt", [](QWidget* p) { return new TfrmEditKontakt(p); }, false, false, false},
      {"TfrmErinnerung", [](QWidget* p) { return new TfrmErinnerung(p); }, false, false, false},
      {"TfrmEditTermin", [](QWidget* p) { return new TfrmEditTermin(p); }, false, false, false},
      {"TfrmShowMail", [](QWidget* p) { return new TfrmShowMail(p); }, false, false, false},
      {"TfrmShowMailEx", [](QWidget* p) { return new TfrmShowMailEx(p); }, false, false, false},
      {"TfrmEditJunkItem", [](QWidget* p) { return new TfrmEditJunkItem(p); }, false, false, false},
      {"TfrmAnswhereMail", [](QWidget* p) { return new TfrmAnswhereMail(p); }, false, false, false},
      {"TfrmShowVCard", [](QWidget* p) { return new TfrmShowVCard(p); }, false, false, false},
      {"TfrmEditSignatur", [](QWidget* p) { return new TfrmEditSignatur(p); }, false, false, false},
      {"TfrmMailViewerTechnisch", [](QWidget* p) { return new TfrmMailViewerTechnisch(p); }, false, false,
       false},
      {"TfrmColorPicker", [](QWidget* p) { return new TfrmColorPicker(p); }, false, true, false},
      // Any other window: the FMX form's WM_KEYDOWN, which hands it to the live view.
      {"TKeyHost", [](QWidget* p) { return new TKeyHost(p); }, false, false, true},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // The host is a child of the main window, as with a real dialog, and is deleted at the end of
    // its round so that the next one can become the active window.
    auto* host = c.make(Window.get());
    Activate(host, host->Edit);
    const int viewBefore = MailViewKeys().size();
    // Ctrl+B arrives as key code 66 with the shift state 4, which stands for Ctrl alone.
    Press(Qt::Key_B, Qt::ControlModifier);
    QStringList expected;
    if (c.hostGetsKey) expected << QStringLiteral("HandleKey 66 4");
    if (c.pickerGetsKey) expected << QStringLiteral("KeyDown 66 4 frmMain");
    // The Ctrl key itself is a press of its own.
    QStringList seen = host->Calls.filter(QStringLiteral(" 66 "));
    // The blanks around 66 keep out the entry for the Ctrl key. As the whole list is compared, a
    // key that was delivered twice would fail too.
    EXPECT_EQ(seen, expected);
    // Only the calls of this round; the rounds before have left theirs in the same list.
    const QStringList view = MailViewKeys().mid(viewBefore);
    EXPECT_EQ(view.filter(QStringLiteral("HandleKey 66")).size(), c.viewGetsKey ? 1 : 0)
        << view.join(u',').toStdString();
    delete host;
  }
  // The main window itself: the view gets the key.
  Activate(Window.get(), nullptr);
  const int before = MailViewKeys().size();
  Press(Qt::Key_F2);
  // F2 has the key code 113. It comes without a modifier, so nothing has to be filtered out here.
  EXPECT_EQ(MailViewKeys().mid(before), QStringList{QStringLiteral("HandleKey 113")});
}

TEST_F(Routing, WithoutTheFmxFormNothingReachesIt) {
  // Never shown: the window holds no reference to its FMX form, whose view is live all the same.
  Window->FireMonkeyContainer1()->SwitchToView(QStringLiteral("E-Mails"));
  ASSERT_NE(ViewMails, nullptr);
  ASSERT_EQ(Window->FMXForm(), nullptr);
  // A window without a parent and of no known kind. With a shown main window its keys would go to
  // the live view, as the last row of the cases above shows.
  QWidget other;
  auto* edit = new QLineEdit(&other);
  Activate(&other, edit);
  Press(Qt::Key_A);
  Press(Qt::Key_Tab);
  EXPECT_EQ(MailViewKeys(), QStringList());
  // The routing itself, called directly: false means that the key was not taken and goes its
  // normal way.
  EXPECT_FALSE(Window->AppOnMessage(9, {}));
}

// An action's shortcut of the active window still runs, once, after the key was routed once.
TEST_F(Routing, AShortcutKeyIsRoutedFirstAndRunsItsActionOnce) {
  ShowWindow();
  Window->FMXForm()->SwitchToView(QStringLiteral("E-Mails"));
  auto* action = new QAction(Window.get());
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  // The action runs only while its own window is active, so the main window is activated before
  // the key is pressed.
  action->setShortcutContext(Qt::WindowShortcut);
  Window->addAction(action);
  QStringList order;
  QObject::connect(action, &QAction::triggered, [&] { order << QStringLiteral("action"); });
  Activate(Window.get(), nullptr);
  const int before = MailViewKeys().size();
  Press(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(order, QStringList{QStringLiteral("action")});
  // The Ctrl key, then K; each once.
  EXPECT_EQ(MailViewKeys().mid(before),
            QStringList({QStringLiteral("HandleKey 17"), QStringLiteral("HandleKey 75")}));
  // A plain key without a shortcut is routed once too.
  Press(Qt::Key_L);
  // Key code 76 is L. The count starts at the same mark as above, so it covers both key presses
  // and still finds L only once.
  EXPECT_EQ(MailViewKeys().mid(before).filter(QStringLiteral("HandleKey 76")).size(), 1);
}

TEST_F(Routing, TabTakenByTheFmxFormStopsThereAndMovesNoFocus) {
  ShowWindow();
  TTabForm form;
  form.resize(300, 200);
  auto* editor = new THtmlEditor(form.BaseRectangle()->Widget());
  // A place the focus could go to. Without a second control Tab could not move the focus, and the
  // checks below would prove nothing.
  auto* next = new QLineEdit(&form);
  next->setGeometry(10, 60, 100, 24);
  PressCounter counter;
  // Sees what arrives at the editor itself, behind the routing; a key that was taken before does
  // not show up here.
  editor->installEventFilter(&counter);
  Activate(&form, editor);
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    Press(Qt::Key_Tab, modifiers);
    EXPECT_EQ(QApplication::focusWidget(), editor);
  }
  // Qt reports Shift+Tab as a key of its own, Backtab, so the way back needs a check of its own.
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  // The editor saw only the Ctrl and Shift keys, never a Tab.
  EXPECT_EQ(counter.Presses, 2);
}

TEST_F(Routing, TabNotTakenGoesOnToTheFocusedControl) {
  ShowWindow();
  // A plain widget and no FMX form, so the Tab rule does not apply and Qt moves the focus as
  // usual.
  QWidget plain;
  auto* layout = new QVBoxLayout(&plain);
  auto* first = new QLineEdit(&plain);
  auto* second = new QLineEdit(&plain);
  layout->addWidget(first);
  layout->addWidget(second);
  Activate(&plain, first);
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  // The way back must be open as well: from the second field to the first.
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(Routing, TheProtocolListIsEmptiedBeyond5000EntriesAndEntriesBeforeTheFormAreDropped) {
  // The window sets this hook in its constructor, before it is shown.
  ASSERT_TRUE(ProtocolManager->MainForm);
  ProtocolManager->ProtocolItems().Clear();
  // The number goes into the text and the time stamp, so that an entry can be recognised later.
  // Each entry is handed over to the hook, which takes the ownership.
  auto entry = [](int N) {
    auto e = std::make_unique<TProtocolClass>();
    e->ProtocolType = ptInfo;
    e->TimeStamp = 46000 + N;
    e->Text = QStringLiteral("Eintrag %1").arg(N);
    return e;
  };
  // Before the FMX form was shown.
  ProtocolManager->MainForm(entry(0));
  EXPECT_EQ(ProtocolManager->ProtocolItems().Count(), 0);

  ShowWindow();
  Window->FMXForm()->SwitchToView(QStringLiteral("Protokoll"));
  auto* view = dynamic_cast<TViewProtokoll*>(ViewProtokoll);
  ASSERT_NE(view, nullptr);
  for (int i = 1; i <= 5001; ++i) ProtocolManager->MainForm(entry(i));
  // The limit is looked at before an entry is added. Entry 5001 finds exactly 5000, which is still
  // allowed, and makes 5001; entry 5002 finds more than 5000, empties the list and remains as the
  // only one.
  EXPECT_EQ(ProtocolManager->ProtocolItems().Count(), 5001);
  // Every entry reached the view: it held 5000 rows when the 5001st started it anew.
  ASSERT_EQ(view->Grid->RowCount(), 2);
  // The first row of the grid is its heading, so two rows mean one entry, and that one stands in
  // row 1. The view empties itself one entry earlier than the list.
  EXPECT_EQ(view->Grid->Cells(2, 1), QStringLiteral("Eintrag 5001"));
  ProtocolManager->MainForm(entry(5002));
  ASSERT_EQ(ProtocolManager->ProtocolItems().Count(), 1);
  EXPECT_EQ(ProtocolManager->ProtocolItems().Items(0)->Text, QStringLiteral("Eintrag 5002"));
  EXPECT_EQ(ProtocolManager->ProtocolItems().Items(0)->TimeStamp, 46000 + 5002);

  // Entries made through the manager arrive queued, in order.
  ProtocolManager->ProtocolItems().Clear();
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("erst"));
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("dann"));
  // Still empty, although the sender already is the main thread: the entries are queued and not
  // delivered directly. They arrive only when the events are processed.
  EXPECT_EQ(ProtocolManager->ProtocolItems().Count(), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(ProtocolManager->ProtocolItems().Count(), 2);
  EXPECT_EQ(ProtocolManager->ProtocolItems().Items(1)->Text, QStringLiteral("dann"));
  ProtocolManager->ProtocolItems().Clear();

  // The route goes with the window.
  Window.reset();
  // An empty hook means that later entries no longer reach for a window that is gone. TearDown
  // resets the window again, which does nothing on an empty pointer.
  EXPECT_FALSE(ProtocolManager->MainForm);
}

TEST_F(Routing, DeactivatingTheApplicationClosesAnOpenDropDown) {
  ShowWindow();
  TFireMonkeyForm* form = Window->FMXForm();
  auto* combo =
      new TComboPanel(form, form->BaseRectangle(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {},
                      nullptr, nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  for (int i = 0; i < 3; ++i) combo->AddItem(20, false, false, QByteArray::number(i));
  combo->SetExpanded(true);
  // An ASSERT, because a list that never opened would pass the check at the end without proving
  // anything.
  ASSERT_TRUE(combo->Expanded());
  QEvent deactivate(QEvent::ApplicationDeactivate);
  // sendEvent delivers at once, so the result can be read in the next line without waiting. The
  // event stands in for the user changing to another program.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
  EXPECT_FALSE(combo->Expanded());
  delete combo;
}

// Under X11: the window manager's move reaches moveEvent, and the open list follows.
void CheckMoveTakesTheListAlong() {
  // Builds its own window instead of using the fixture, and so has to stop the initialisation
  // timer itself.
  TfrmMain window;
  window.resize(900, 600);
  window.show();
  window.TimerInitialisize->stop();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 3000));
  // First a known place: the window manager carries out a move later, so the test waits until the
  // window has really arrived before it opens the list.
  window.move(100, 80);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == QPoint(100, 80); }, 3000));
  TFireMonkeyForm* form = window.FMXForm();
  ASSERT_NE(form, nullptr);
  auto* combo =
      new TComboPanel(form, form->BaseRectangle(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {},
                      nullptr, nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  for (int i = 0; i < 3; ++i) combo->AddItem(20, false, false, QByteArray::number(i));
  combo->SetExpanded(true);
  ASSERT_NE(combo->frmFlying, nullptr);
  // The list is a window of its own with its own place on the screen, so it does not move by
  // itself when the main window does.
  const QPoint before = combo->frmFlying->pos();
  window.move(140, 105);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == QPoint(140, 105); }, 3000));
  // The main window has arrived, but the list may follow a moment later.
  QTest::qWait(50);
  // From (100, 80) to (140, 105) is 40 to the right and 25 down, and the list must have moved by
  // the same amount.
  EXPECT_EQ(combo->frmFlying->pos(), before + QPoint(40, 25));
  delete combo;
}

// A suite name of its own, so that this test can be chosen alone for a run under a real window
// system.
TEST(MainFormUnderX11, MovingTheWindowTakesAnOpenDropDownAlong) {
  CheckMoveTakesTheListAlong();
}

// ---- Attachments

class Attachments : public ::testing::Test {
 protected:
  // Gives each test a received mail with its body loaded, so that parts can be added to it. The
  // account is a new one in the shared list and is taken out again in TearDown.
  void SetUp() override {
    InstallDesktopOpener();
    Konto = MailKonten->Add();
    Mail = Konto->Mails()->Add();
    Mail->SetID(kMailID);
    Mail->SetMailState(MailStateReceived);
    ASSERT_TRUE(Mail->LoadBlob());
  }
  void TearDown() override {
    // The body is unloaded before the account is deleted, because the mail goes with the account.
    // The folder below "Temp" is removed last, so that no test finds the files of another.
    Mail->UnloadBlob();
    MailKonten->Delete(Konto->Index());
    QDir(MailFolder()).removeRecursively();
  }
  // The part belongs to the mail's body and is gone once that is unloaded. The two names are given
  // apart, because the attachment takes its file name from Name when FileName is empty.
  TPartInfo* AddPart(const QString& FileName, const QString& Name, const QByteArray& Bytes) {
    TPartInfo* part = Mail->MailBlob()->PartInfos()->Add();
    part->SetFileName(FileName);
    part->SetName(Name);
    part->SetBytes(Bytes);
    return part;
  }
  static QString MailFolder() { return TempFolder + QStringLiteral("/") + QString::fromLatin1(kMailID); }
  // 32 hexadecimal digits, the form an ID must have to be used as a folder name; a later test
  // tries others.
  static constexpr const char* kMailID = "0123456789ABCDEF0123456789ABCDEF";

  TMailKonto* Konto = nullptr;
  TMail* Mail = nullptr;
};

TEST_F(Attachments, APlainPartFromTheHubIsWrittenPrivatelyAndHandedToTheDesktop) {
  // Stands in for the desktop while it lives and notes the addresses, so that no program is really
  // started.
  RecordingDesktopService desktop;
  testsupport::ProtocolCapture protocol;
  TPartInfo* part = AddPart(QString(), QStringLiteral("Notiz.txt"), "Hallo");
  TfrmMain window;
  // Through the event hub, as the mail view asks.
  ASSERT_TRUE(MyEventHandler->OnShowAttachment);
  MyEventHandler->OnShowAttachment(nullptr, Mail, part->ID());
  const QString file = MailFolder() + QStringLiteral("/Notiz.txt");
  EXPECT_EQ(testsupport::readFile(file), QByteArray("Hallo"));
  // Qt reports the rights of the current user in addition to those of the owner. These are masked
  // out, so that exactly reading and writing by the owner must remain and nothing for group or
  // others.
  EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_EQ(desktop.Opened.size(), 1);
  EXPECT_EQ(desktop.Opened[0], QUrl::fromLocalFile(file));
  // Opened again: the file is replaced.
  part->SetBytes("Neu");
  window.ShowAttachment(Mail, part->ID());
  EXPECT_EQ(testsupport::readFile(file), QByteArray("Neu"));
  EXPECT_EQ(desktop.Opened.size(), 2);
  EXPECT_EQ(protocol.count(ptError), 0);
}

TEST_F(Attachments, WhatTheDesktopWouldRunIsWrittenButNotOpened) {
  RecordingDesktopService desktop;
  testsupport::ProtocolCapture protocol;
  TfrmMain window;
  // The columns are the two names of the part, the name expected on disk and the content. Only the
  // last piece of a path counts, behind slashes and backslashes alike. "prog" has no ending, so
  // only its first bytes can tell that it is a program. They are split into two literals because
  // "\x7fE" would be read as one longer hex number.
  const struct {
    const char* fileName;
    const char* name;
    const char* written;
    QByteArray bytes;
  } rows[] = {
      {"../../x.sh", "", "x.sh", "#!/bin/sh\necho hallo\n"},
      {"", "evil.desktop", "evil.desktop", "[Desktop Entry]\nExec=sh\n"},
      {"..\\..\\prog", "", "prog",
       "\x7f"
       "ELF\x02\x01"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.written);
    TPartInfo* part = AddPart(QString::fromUtf8(row.fileName), QString::fromUtf8(row.name), row.bytes);
    // The log goes on over all rows, so each row is measured by one error more than before.
    const int errors = protocol.count(ptError);
    window.ShowAttachment(Mail, part->ID());
    const QString file = MailFolder() + u'/' + QLatin1String(row.written);
    EXPECT_EQ(testsupport::readFile(file), row.bytes);
    // The file is written in full for the user to find, but without the right to run it.
    EXPECT_FALSE(QFileInfo(file).isExecutable());
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(protocol.count(ptError), errors + 1);
  }
  EXPECT_TRUE(desktop.Opened.isEmpty());
  // Nothing went outside the mail's folder.
  EXPECT_FALSE(QFileInfo::exists(TempFolder + QStringLiteral("/x.sh")));
  // This is where "../../x.sh" would lead if it were taken as it stands: from the mail's folder
  // two levels up, beside "Temp". The check before looks one level lower.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(TempFolder).absolutePath() + QStringLiteral("/x.sh")));
}

TEST_F(Attachments, APartWithoutAnyNameWritesNothingAndGivesTheError) {
  RecordingDesktopService desktop;
  testsupport::ProtocolCapture protocol;
  TfrmMain window;
  TPartInfo* part = AddPart(QString(), QString(), "Daten");
  window.ShowAttachment(Mail, part->ID());
  EXPECT_TRUE(protocol.has(ptError, QStringLiteral("Anhang besitzt keinen Dateinamen!")));
  // The name is examined before anything is created, so not even the mail's folder appears.
  EXPECT_FALSE(QFileInfo::exists(MailFolder()));
  EXPECT_TRUE(desktop.Opened.isEmpty());
  // No such part, and a part without bytes: nothing at all.
  const int entries = protocol.entries.size();
  window.ShowAttachment(Mail, "fehlt");
  window.ShowAttachment(Mail, AddPart(QStringLiteral("leer.txt"), QString(), QByteArray())->ID());
  // A missing mail is passed over in the same quiet way.
  window.ShowAttachment(nullptr, part->ID());
  EXPECT_EQ(protocol.entries.size(), entries);
  EXPECT_FALSE(QFileInfo::exists(MailFolder()));
}

TEST_F(Attachments, AMailWhoseIdIsNoGuidWritesNothing) {
  RecordingDesktopService desktop;
  testsupport::ProtocolCapture protocol;
  // The writing function is static and takes the ID as plain text, so the part needs no mail
  // around it.
  TPartInfo part(nullptr);
  part.SetFileName(QStringLiteral("a.txt"));
  part.SetBytes("x");
  QDir temp(TempFolder);
  // The whole content of "Temp" is compared before and after, which finds a new file or folder
  // under whatever name.
  const QStringList before = temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  // Two paths, then 31 digits, 33 characters, 32 characters with a G that is no hex digit, and no
  // ID at all. Each must give an empty path as the sign that nothing was written.
  for (const char* id : {"..", "../../etc", "0123456789ABCDEF0123456789ABCDE",
                         "0123456789ABCDEF0123456789ABCDEFG", "0123456789ABCDEF0123456789ABCDEG", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(TfrmMain::WriteAttachmentFile(TempFolder, id, &part), QString());
  }
  EXPECT_EQ(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

TEST_F(Attachments, TwoMailsKeepTheirOwnFilesAndABodyLoadedForTheCallIsUnloaded) {
  RecordingDesktopService desktop;
  TfrmMain window;
  TPartInfo* first = AddPart(QStringLiteral("Rechnung.pdf"), QString(), "eins");
  // A copy, because the part and its ID go away when the body is unloaded.
  const QByteArray firstID = first->ID();
  // Saved before it is unloaded, so that ShowAttachment can load the part back from the store.
  ASSERT_TRUE(Mail->SaveBlob());
  ASSERT_TRUE(Mail->UnloadBlob());
  ASSERT_FALSE(Mail->Loaded);
  window.ShowAttachment(Mail, firstID);
  // The call has loaded the body for itself and must leave the mail as it found it; the mail
  // further below, loaded beforehand, stays loaded for the same reason.
  EXPECT_FALSE(Mail->Loaded);
  EXPECT_EQ(testsupport::readFile(MailFolder() + QStringLiteral("/Rechnung.pdf")), QByteArray("eins"));

  TMail* other = Konto->Mails()->Add();
  other->SetID("FEDCBA9876543210FEDCBA9876543210");
  other->SetMailState(MailStateReceived);
  ASSERT_TRUE(other->LoadBlob());
  TPartInfo* second = other->MailBlob()->PartInfos()->Add();
  // The same file name as in the first mail, on purpose: only the folder named after the mail's ID
  // keeps the two files apart.
  second->SetFileName(QStringLiteral("Rechnung.pdf"));
  second->SetBytes("zwei");
  window.ShowAttachment(other, second->ID());
  // Loaded before the call: it stays loaded.
  EXPECT_TRUE(other->Loaded);
  const QString otherFolder = TempFolder + QStringLiteral("/FEDCBA9876543210FEDCBA9876543210");
  EXPECT_EQ(testsupport::readFile(otherFolder + QStringLiteral("/Rechnung.pdf")), QByteArray("zwei"));
  EXPECT_EQ(testsupport::readFile(MailFolder() + QStringLiteral("/Rechnung.pdf")), QByteArray("eins"));
  EXPECT_EQ(desktop.Opened.size(), 2);
  other->UnloadBlob();
  // TearDown removes only the folder of the fixture's own mail, so this one has to be cleared away
  // here.
  QDir(otherFolder).removeRecursively();
}

// The per-mail folders fall under the clean-up of "Temp".
TEST_F(Attachments, TheStartUpCleanUpCoversTheMailFolders) {
  RecordingDesktopService desktop;
  TfrmMain window;
  window.ShowAttachment(Mail, AddPart(QStringLiteral("alt.txt"), QString(), "alt")->ID());
  const QString file = MailFolder() + QStringLiteral("/alt.txt");
  ASSERT_TRUE(QFileInfo::exists(file));
  // The function is given the current date, so a file written just now counts as 91 days old
  // without its time stamp being changed.
  TfrmMain::DeleteOldTempFiles(TempFolder, Today() + 91);
  EXPECT_FALSE(QFileInfo::exists(file));
  // The folder has become empty and goes too; otherwise one would stay behind for each mail whose
  // attachment was opened.
  EXPECT_FALSE(QFileInfo::exists(MailFolder()));
}

TEST_F(Attachments, TheHubsOfficePreviewGoesThroughTheDocumentConverter) {
  TfrmMain window;
  QTemporaryDir dir;
  const QString md = dir.filePath(QStringLiteral("Liesmich.md"));
  ASSERT_TRUE(testsupport::writeFile(md, "# Titel\n"));
  ASSERT_TRUE(MyEventHandler->OnConvertOfficeToHTML);
  // The handler gives back the HTML itself and also leaves it as a file beside the source, under
  // the same name with the ending ".html".
  const QString html = MyEventHandler->OnConvertOfficeToHTML(nullptr, md);
  EXPECT_TRUE(html.contains(QStringLiteral("Titel")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Liesmich.html"))));
}

}  // namespace

#include "MainFrmRoutingTest.moc"
