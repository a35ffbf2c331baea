// The form manager: centring, stretching, window styles, Ctrl+Tab, fonts, the form search and
// the bottom button bar. The offscreen screen is 1920 x 1080.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "ApplicationFontsUtils.h"
#include "ApplicationUtils.h"
#include "ButtonsEx.h"
#include "FormManagerUtils.h"
#include "FormRegistry.h"
#include "LanguageClas.h"
#include "RegistryUtils.h"
#include "ShellUtils.h"
#include "ThemeUtils.h"
#include "VclControls.h"
#include "VirtualStringTree.h"

namespace {

// Registers itself on construction, which puts it among the forms the form manager searches;
// creation order therefore matters in the tests. Q_OBJECT inside a source file needs the include
// of FormManagerTest.moc at the end.
class TfrmProbe : public QWidget {
  Q_OBJECT
 public:
  TfrmProbe() { FormRegistry::Register(this); }
};

// Registers through the base constructor, when the object is still a TfrmProbe. FindForm has to
// test the class at the time of the search to find it as a TfrmProbeChild.
class TfrmProbeChild : public TfrmProbe {
  Q_OBJECT
};

class TfrmOther : public QWidget {
  Q_OBJECT
 public:
  TfrmOther() { FormRegistry::Register(this); }
};

// Calls the form manager at Ctrl+Tab and Shift+Ctrl+Tab in the watched control, as a window's
// key handler does.
class StrgTabHandler : public QObject {
 public:
  int Handled = 0;

 protected:
  // Returns true only when the form manager took the key. The event then stops here; otherwise
  // QTabWidget, which has its own Ctrl+Tab handling, could switch a second time.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    // Qt reports Shift+Tab as Key_Backtab, so both keys are accepted, and Ctrl must be held for
    // either.
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        !key->modifiers().testFlag(Qt::ControlModifier))
      return false;
    bool handled = false;
    FormManager->HandleStrgTab(handled);
    Handled += handled;
    return handled;
  }
};

}  // namespace

TEST(FormManagerPlacing, CenterFormFromScreen) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
  struct Case {
    QSize Size;
    QPoint Expected;
  };
  // Half the difference to the screen: (1920 - 1700) / 2 = 110 and (1920 - 345) / 2 = 787.5, cut
  // to 787. For a height of 1201 it is -121 / 2 = -60, where rounding down would give -61.
  const Case cases[] = {
      {{1700, 1000}, {110, 40}},
      {{345, 207}, {787, 436}},
      // Taller or wider than the screen: a negative edge, divided toward zero.
      {{800, 1201}, {560, -60}},
      {{1923, 600}, {-1, 240}},
  };
  for (const Case& c : cases) {
    QWidget form;
    form.resize(c.Size);
    // The expected positions do not contain the 30 and 40, so these arguments must not shift a
    // form centred on the screen.
    FormManager->CenterFormFromScreen(&form, 30, 40);
    EXPECT_EQ(form.pos(), c.Expected) << c.Size.width() << "x" << c.Size.height();
  }
  FormManager->CenterFormFromScreen(nullptr, 0, 0);
}

TEST(FormManagerPlacing, CenterFormAgainstTheMainForm) {
  TfrmProbe main;
  main.resize(1000, 600);
  QWidget form;
  form.resize(400, 200);
  // Offset plus half the size difference: 5 + (1000 - 400) / 2 = 305 and 7 + (600 - 200) / 2 =
  // 207.
  FormManager->CenterFormFromMainForm(&form, 5, 7);
  EXPECT_EQ(form.pos(), QPoint(5 + 300, 7 + 200));
  // Centres on the main form here too: the screen would give 760 and 440, not 300 and 200.
  FormManager->CenterForm(&form, 0, 0);
  EXPECT_EQ(form.pos(), QPoint(300, 200));
}

TEST(FormManagerPlacing, StretchControlsToTheParentsWidth) {
  QWidget parent;
  parent.resize(400, 300);
  auto* far = new QWidget(&parent);
  far->setGeometry(30, 0, 500, 20);  // left above 20
  auto* narrow = new QWidget(&parent);
  narrow->setGeometry(10, 0, 100, 20);  // parent - 52 >= width
  auto* wide = new QWidget(&parent);
  wide->setGeometry(10, 0, 360, 20);  // neither: symmetric
  // Works through three cases: far gets 400 - 16 - 30 = 354, narrow 374. For wide, 400 - 52 = 348
  // is below its 360 and its left edge is not above 20, so both sides keep 10 and it becomes 380.
  FormManager->StretchControls({far, narrow, wide}, 16);
  EXPECT_EQ(far->width(), 400 - 16 - 30);
  EXPECT_EQ(narrow->width(), 400 - 16 - 10);
  EXPECT_EQ(wide->width(), 400 - 2 * 10);

  auto* graphic = new QWidget(&parent);
  graphic->setGeometry(8, 0, 370, 20);  // left below 16 and parent - 42 below width
  auto* other = new QWidget(&parent);
  other->setGeometry(8, 0, 100, 20);
  // For graphic, 400 - 42 = 358 is below its 370 and its left edge 8 is below 16, so it gets equal
  // margins and 384. The other one fails the width test and is stretched to 16 from the right,
  // 376.
  FormManager->StretchGraficControls({graphic, other}, 16);
  EXPECT_EQ(graphic->width(), 400 - 2 * 8);
  EXPECT_EQ(other->width(), 400 - 16 - 8);
}

TEST(FormManagerStyles, StayOnTopIsAToolWindowAndTogglesBackToAPlainOne) {
  QDialog form;
  form.setGeometry(100, 120, 300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Qt hides a visible window when its flags are changed, so the checks below also make sure that
  // the form is shown again at its old size.
  FormManager->CheckStayOnTopModeEx(&form, true, false);
  EXPECT_EQ(FormStyle(&form), TFormStyle::fsStayOnTop);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(FormBorderStyle(&form), TFormBorderStyle::bsSizeToolWin);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.size(), QSize(300, 200));

  FormManager->ToggleWindowFormStyle(&form);
  EXPECT_EQ(FormStyle(&form), TFormStyle::fsMDIChild);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // An MDI child is the plain window it was.
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.size(), QSize(300, 200));

  // No MDI frame exists: an MDI child takes the other style.
  FormManager->CheckCanMDI(&form, TFormStyle::fsNormal);
  EXPECT_EQ(FormStyle(&form), TFormStyle::fsNormal);
  FormManager->ToggleWindowFormStyle(&form);
  EXPECT_EQ(FormStyle(&form), TFormStyle::fsStayOnTop);
  FormManager->CheckStayOnTopModeEx(&form, false, true);
  EXPECT_EQ(FormStyle(&form), TFormStyle::fsMDIChild);
  EXPECT_EQ(FormBorderStyle(&form), TFormBorderStyle::bsSingle);
}

TEST(FormManagerStyles, StayOnTopFromTheWindowsSettingsFile) {
  QTemporaryDir root;
  RegistryFolder = root.filePath(QStringLiteral("Registry"));
  const QString folder = RegistryFolder + u'/' + GetUsername() + u'/';
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto write = [&folder](const QString& Name, const QByteArray& Text) {
    QFile file(folder + Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
  };
  // The key is written in lower case here and must be found all the same.
  write(QStringLiteral("frmOnTop.Ini"), "[Default]\nstayontop=1\n");
  write(QStringLiteral("frmPlain.Ini"), "[Default]\nStayOnTop=0\n");
  write(QStringLiteral("Eigene.Ini"), "[Default]\nStayOnTop=1\n");
  struct Case {
    const char* FormName;
    bool Local;
    QString IniFileName;
    bool OnTop;
  };
  // The settings file is named after the form unless IniFileName is given: frmPlain alone reads 0,
  // but with Eigene it reads that file's 1. A missing file counts as not on top.
  const Case cases[] = {
      {"frmOnTop", true, QString(), true},    {"frmPlain", true, QString(), false},
      {"frmMissing", true, QString(), false}, {"frmPlain", true, QStringLiteral("Eigene"), true},
      {"frmOnTop", false, QString(), false},  // the shared folder "Global" has no such file
  };
  for (const Case& c : cases) {
    QWidget form;
    form.setObjectName(QString::fromLatin1(c.FormName));
    FormManager->CheckStayOnTopMode(&form, c.Local, c.IniFileName);
    EXPECT_EQ(FormStyle(&form) == TFormStyle::fsStayOnTop, c.OnTop)
        << c.FormName << " " << c.IniFileName.toStdString();
    EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.OnTop) << c.FormName;
  }
  FormManager->CheckStayOnTopMode(nullptr, true, QString());
}

TEST(FormManagerKeys, CtrlTabCyclesThePagesOfThePageControl) {
  QWidget form;
  auto* pages = new QTabWidget(&form);
  QList<QLineEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    edits << new QLineEdit(page);
    pages->addTab(page, QStringLiteral("Seite %1").arg(i + 1));
  }
  StrgTabHandler handler;
  for (QLineEdit* e : edits) e->installEventFilter(&handler);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Created after the pages, since adding the first page already emits currentChanged. From here
  // on it sees setCurrentIndex(2) and three key switches, 4 in all.
  QSignalSpy changes(pages, &QTabWidget::currentChanged);

  pages->setCurrentIndex(2);
  edits[2]->setFocus();
  // Forward from the last of three pages wraps to index 0; the next key goes backward from 0 to 2,
  // and the last one from 2 to 1.
  QTest::keyClick(edits[2], Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 0);

  edits[0]->setFocus();
  QTest::keyClick(edits[0], Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 2);

  edits[2]->setFocus();
  QTest::keyClick(edits[2], Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(handler.Handled, 3);
  // Each switch told the page control's change handler.
  EXPECT_EQ(changes.count(), 4);
}

// Activation between windows is the X server's: this one runs under Xvfb.
TEST(FormManagerUnderX11, CtrlTabOutsideAPageControlOnlyActsInAStayOnTopWindow) {
  // Creation order is what counts: seen from onTop, last is the next window and first the one
  // before it.
  TfrmProbe first;
  TfrmProbe onTop;
  TfrmProbe last;
  FormManager->CheckStayOnTopModeEx(&onTop, true, false);
  for (QWidget* w :
       {static_cast<QWidget*>(&first), static_cast<QWidget*>(&onTop), static_cast<QWidget*>(&last)})
    w->show();
  first.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
  bool handled = false;
  FormManager->HandleStrgTab(handled);
  EXPECT_FALSE(handled);

  onTop.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&onTop));
  FormManager->HandleStrgTab(handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&last));
  // With Shift, the window made before it.
  onTop.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&onTop));
  // HandleStrgTab receives no key event, so Shift is held down around the call for it to notice.
  QTest::keyPress(&onTop, Qt::Key_Shift);
  handled = false;
  FormManager->HandleStrgTab(handled);
  QTest::keyRelease(&onTop, Qt::Key_Shift);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
}

TEST(FormManagerForms, FindFormIsModalAndQuickHelp) {
  EXPECT_FALSE(FormManager->IsModal(nullptr));
  EXPECT_EQ(FormManager->FindForm<TfrmProbe>(), nullptr);
  // Created first but of another class, so the search for TfrmProbe has to pass over it.
  TfrmOther other;
  TfrmProbeChild earlier;
  TfrmProbe later;
  // The earlier of the two forms of the class (a subclass counts).
  EXPECT_EQ(FormManager->FindForm<TfrmProbe>(), &earlier);
  EXPECT_EQ(FormManager->FindForm<TfrmProbeChild>(), &earlier);
  EXPECT_EQ(FormManager->FindForm<TfrmOther>(), &other);

  QDialog dialog;
  EXPECT_FALSE(FormManager->IsModal(&dialog));
  bool modalWhileShown = false;
  // Runs once exec has started its event loop, which is when the dialog is modal; reject then ends
  // the loop.
  QTimer::singleShot(0, &dialog, [&] {
    modalWhileShown = FormManager->IsModal(&dialog);
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(modalWhileShown);
  EXPECT_FALSE(FormManager->IsModal(&dialog));

  QWidget window;
  TActionList list(&window);
  FormManager->CreateQuickHelpAction(&window, &list, nullptr);
  TActionEx* made = FormManager->actQuickHelp;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->toolTip(), QStringLiteral("Language-Error"));
  // Called again, the action is kept and not added to the list a second time.
  FormManager->CreateQuickHelpAction(&window, &list, nullptr);
  EXPECT_EQ(FormManager->actQuickHelp, made);
  EXPECT_EQ(list.Actions().size(), 1);
}

TEST(FormManagerFonts, DefaultDesignGivesEachKindOfControlItsRole) {
  // The three roles get different fonts, so a control that took the wrong one is noticed; the edit
  // role is bold as well.
  ApplicationFonts->FormularLabelControlsFont()->SetFontName("Verdana");
  ApplicationFonts->FormularLabelControlsFont()->SetSize(11);
  ApplicationFonts->FormularEditControlsFont()->SetFontName("Calibri");
  ApplicationFonts->FormularEditControlsFont()->SetSize(13);
  ApplicationFonts->FormularEditControlsFont()->SetWeight(700);
  ApplicationFonts->ButtonFont()->SetFontName("DejaVu Sans");
  ApplicationFonts->ButtonFont()->SetSize(9);
  QWidget form;
  auto* box = new QGroupBox(&form);
  auto* label = new QLabel(box);
  auto* check = new QCheckBox(box);
  auto* edit = new QLineEdit(box);
  auto* rich = new QTextEdit(&form);
  auto* button = new TBitBtnEx(&form);
  auto* help = new QLabel(&form);
  // This object name is what exempts the label from the design.
  help->setObjectName(QStringLiteral("HelpWindow"));
  auto* tree = new TVirtualStringTree(&form);
  const QFont treeFont = tree->font();
  // Counts content changes of the rich edit; giving it a font or bold must not report one.
  int richChanges = 0;
  QObject::connect(rich, &QTextEdit::textChanged, [&richChanges] { ++richChanges; });
  const QFont helpFont = help->font();

  FormManager->SetDefaultFormDesign(&form);
  for (QWidget* w :
       {static_cast<QWidget*>(box), static_cast<QWidget*>(label), static_cast<QWidget*>(check)}) {
    EXPECT_EQ(w->font().family(), QStringLiteral("Verdana")) << w->metaObject()->className();
    EXPECT_EQ(w->font().pointSize(), 11);
    EXPECT_FALSE(w->font().bold());
  }
  for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(rich)}) {
    EXPECT_EQ(w->font().family(), QStringLiteral("Calibri")) << w->metaObject()->className();
    EXPECT_EQ(w->font().pointSize(), 13);
    EXPECT_TRUE(w->font().bold());
  }
  EXPECT_EQ(button->font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(button->font().pointSize(), 9);
  // The help window and the tree lists keep their own fonts.
  EXPECT_EQ(help->font(), helpFont);
  EXPECT_EQ(tree->font(), treeFont);
  EXPECT_EQ(richChanges, 0);

  // Weight 50 has to take the bold of the first run off again, so the bold found after
  // SetControlsBold is from that call.
  ApplicationFonts->FormularEditControlsFont()->SetWeight(50);
  FormManager->SetDefaultFormDesign(&form);
  EXPECT_FALSE(edit->font().bold());
  auto* combo = new QComboBox(&form);
  FormManager->SetControlsBold(&form);
  EXPECT_TRUE(edit->font().bold());
  EXPECT_TRUE(rich->font().bold());
  EXPECT_TRUE(combo->font().bold());
  EXPECT_FALSE(label->font().bold());
  EXPECT_FALSE(button->font().bold());
  EXPECT_EQ(richChanges, 0);
}

namespace {

struct BarButton {
  QString Caption;
  QRect Geometry;
};

// Copies caption and geometry of the direct children in the order the buttons were added, which in
// the right run is not the order from left to right.
QList<BarButton> barButtons(QGroupBox* Bar) {
  QList<BarButton> buttons;
  for (auto* b : Bar->findChildren<TBitBtnEx*>(Qt::FindDirectChildrenOnly))
    buttons.append({b->text(), b->geometry()});
  return buttons;
}

}  // namespace

// A bar of 500 x 300 window: two actions of the left run with a gap between them and two of
// the right run, worked out from the layout values (border 12, ends 8, gap 4, width 96, 18
// less without an image, 8 more in the right run unless the caption is the OK caption).
TEST(FormManagerBottomBar, PositionsWidthsAndTabOrderOfFourActions) {
  QWidget form;
  form.resize(500, 300);
  auto* top = new QTextEdit(&form);
  TActionList list(&form);
  const auto make = [&](const QString& Caption, int Image, int Extra, const QString& Name) {
    TActionEx* a = ActionManager->CreateAction(&form, &list, Caption, QStringLiteral("Hinweis ") + Caption,
                                               QKeySequence(), Image, nullptr, nullptr, Name, true, true);
    a->ExtraWidth = Extra;
    return a;
  };
  TActionEx* print = make(QStringLiteral("A"), -1, 0, QStringLiteral("actA"));
  TActionEx* exportAll = make(QStringLiteral("Alle Einträge exportieren"), 3, 0, QStringLiteral("actExport"));
  TActionEx* take = ActionManager->CreateTakeAction(&form, &list, nullptr, QString(), true, -1);
  TActionEx* close = make(QStringLiteral("Schließen"), -1, 0, QStringLiteral("actSchliessen"));
  // The tag sets close apart from print and exportAll, made by the same helper; close is expected
  // in the right run.
  close->setProperty("Tag", 99);

  // The null entry is the gap of the left run: it adds 8 between the neighbouring buttons.
  QGroupBox* bar = FormManager->CreateFormControlCenterGroupBox(
      &form, {print, nullptr, exportAll, take, close}, top, nullptr, nullptr, false);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(top->geometry(), QRect(12, 12, 476, 300 - 71));
  // 300 - 51 = 249, so the bar ends 10 above the lower edge; top ends at 12 + 229 = 241, which
  // leaves 8 between them.
  EXPECT_EQ(bar->geometry(), QRect(12, 249, 476, 41));
  EXPECT_EQ(bar->font(), QApplication::font());

  // The long caption widens its button to its text width + 33; the images are unset (the
  // program has none), so only the image index counts.
  const int exportWidth = qMax(
      96,
      QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Alle Einträge exportieren")) + 33);
  const int top0 = (41 - 25) / 2 + 2;  // themes off: centred plus 2
  const QList<BarButton> buttons = barButtons(bar);
  ASSERT_EQ(buttons.size(), 4);
  EXPECT_EQ(buttons[0].Caption, QStringLiteral("A"));
  EXPECT_EQ(buttons[0].Geometry, QRect(8, top0, 78, 25));
  // The first button's 78 is 96 less 18 for the missing image. The next one starts at 8 + 78 + 4 +
  // 8 = 98 and is not narrowed, since its action has an image index.
  EXPECT_EQ(buttons[1].Geometry, QRect(8 + 78 + 4 + 8, top0, exportWidth, 25));
  // The take action's caption is the (empty) OK caption too: not widened.
  EXPECT_EQ(buttons[2].Geometry, QRect(476 - 8 - 78, top0, 78, 25));
  EXPECT_EQ(buttons[3].Caption, QStringLiteral("Schließen"));
  EXPECT_EQ(buttons[3].Geometry, QRect(476 - 8 - 78 - 4 - 86, top0, 86, 25));

  // Tab order: the left run, then the right run by position.
  const QList<TBitBtnEx*> b = bar->findChildren<TBitBtnEx*>(Qt::FindDirectChildrenOnly);
  // b[3] stands at 300 and b[2] at 390, so the focus goes to b[3] first although it was added
  // last.
  EXPECT_EQ(b[0]->nextInFocusChain(), b[1]);
  EXPECT_EQ(b[1]->nextInFocusChain(), b[3]);
  EXPECT_EQ(b[3]->nextInFocusChain(), b[2]);
  EXPECT_EQ(b[0]->toolTip(), QStringLiteral("Hinweis A"));
  EXPECT_EQ(b[2]->Action(), take);
  EXPECT_EQ(b[2]->NumGlyphs(), 4);

  // The bar keeps to the bottom and the right run to the right edge.
  form.resize(600, 400);
  // A hidden window gets no resize event yet, so the anchors are realigned by hand. After show the
  // next resize has to do it without this call.
  RealignVclAnchors(&form);
  EXPECT_EQ(bar->geometry(), QRect(12, 349, 576, 41));
  EXPECT_EQ(b[0]->geometry(), QRect(8, top0, 78, 25));
  EXPECT_EQ(b[2]->geometry(), QRect(576 - 8 - 78, top0, 78, 25));
  EXPECT_EQ(b[3]->geometry(), QRect(576 - 8 - 78 - 4 - 86, top0, 86, 25));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.resize(520, 320);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->geometry(), QRect(12, 269, 496, 41));
  EXPECT_EQ(b[2]->geometry().right(), 496 - 8 - 1);

  // Built again into the same bar with themes on: the old buttons go, the top is one less.
  ThemesActive = true;
  EXPECT_EQ(FormManager->CreateFormControlCenterGroupBox(&form, {take}, nullptr, bar, nullptr, false), bar);
  // Widgets removed with deleteLater stay children until this event is handled, and no event loop
  // runs here; without it the old buttons would still be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<BarButton> again = barButtons(bar);
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].Geometry.y(), (41 - 25) / 2 + 1);
}

TEST(FormManagerBottomBar, WithoutActionsTheWindowsActionsAndTheBarMenu) {
  QWidget form;
  form.resize(400, 250);
  TActionList list(&form);
  const auto make = [&](const QString& Name, bool Can, bool Default, bool Shown) {
    TActionEx* a = ActionManager->CreateAction(&form, &list, Name, QString(), QKeySequence(), -1, nullptr,
                                               nullptr, Name, Can, Default);
    a->ShowInBottomBar = Shown;
    return a;
  };
  // Eins is a default button but not marked as shown, Zwei is shown but no default, Drei is shown
  // but created with Can false. With default buttons on, Eins alone gets a button.
  TActionEx* a = make(QStringLiteral("Eins"), true, true, false);
  TActionEx* b = make(QStringLiteral("Zwei"), true, false, true);
  TActionEx* c = make(QStringLiteral("Drei"), false, false, true);
  QList<QObject*> clicked;
  const TMenuNotifyEvent onPopup = [&clicked](QObject* Sender) { clicked << Sender; };

  // Default buttons: the actions shown by default; every other one is taken off the bar.
  QGroupBox* bar = FormManager->CreateFormControlCenterGroupBox(&form, {}, nullptr, nullptr, onPopup, true);
  QStringList captions;
  for (const BarButton& button : barButtons(bar)) captions << button.Caption;
  EXPECT_EQ(captions, QStringList{QStringLiteral("Eins")});
  EXPECT_FALSE(b->ShowInBottomBar);
  EXPECT_FALSE(c->ShowInBottomBar);

  QMenu* menu = VclPopupMenu(bar);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenuBottomBar"));
  EXPECT_EQ(VclPopupMenu(bar->findChild<TBitBtnEx*>()), menu);
  ASSERT_EQ(menu->actions().size(), 1);
  auto* parent = qobject_cast<TMenuItemEx*>(menu->actions().first());
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->Caption(), Gw(LibL, 514));
  // The layout item, then one checkable item per action that may show in the bar.
  const QList<QAction*> items = parent->Items();
  // Layout item, Eins and Zwei; Drei has Can false and gets no item.
  ASSERT_EQ(items.size(), 3);
  auto* layout = qobject_cast<TMenuItemEx*>(items[0]);
  EXPECT_EQ(layout->Tag, 1);
  EXPECT_EQ(layout->toolTip(), Gw(LibL, 516));
  auto* one = qobject_cast<TMenuItemEx*>(items[1]);
  EXPECT_EQ(one->Caption(), QStringLiteral("Eins"));
  // The check marks agree with the Shown values passed to make, not with the buttons now on the
  // bar: Eins has a button and is unchecked.
  EXPECT_FALSE(one->isChecked());
  EXPECT_EQ(one->aObject, a);
  auto* two = qobject_cast<TMenuItemEx*>(items[2]);
  EXPECT_TRUE(two->isChecked());
  two->trigger();
  // The handler receives the menu item itself; the action behind it is found through aObject.
  EXPECT_EQ(clicked, QList<QObject*>{two});

  // Without default buttons the actions shown in the bar are taken; the menu is the same one,
  // emptied and filled again.
  a->ShowInBottomBar = false;
  b->ShowInBottomBar = true;
  c->ShowInBottomBar = true;
  // No actions and no default buttons: ShowInBottomBar alone decides, so Drei gets a button
  // although its Can is false. Without a popup handler the reused menu ends up empty.
  QGroupBox* second =
      FormManager->CreateFormControlCenterGroupBox(&form, {}, nullptr, nullptr, nullptr, false);
  captions.clear();
  for (const BarButton& button : barButtons(second)) captions << button.Caption;
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Zwei"), QStringLiteral("Drei")}));
  EXPECT_EQ(VclPopupMenu(second), menu);
  EXPECT_TRUE(menu->actions().isEmpty());
}

#include "FormManagerTest.moc"
