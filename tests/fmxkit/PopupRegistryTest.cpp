// The open pop-up registry with fake pop-up kinds: the result, the closing order, the rules of
// each kind, a failing kind, destroyed instances, a close query and a background click.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "FmxShapes.h"
#include "HCControlsUtils.h"
#include "ProtocolCapture.h"

namespace {

// The kinds log their closing into one list, to show the order of the walk.
QStringList closed;

// A menu or hint: open while visible; closing hides it. Its slot stays filled.
class FakeMenu : public QObject, public IFmxPopup {
 public:
  explicit FakeMenu(const QString& Name) { setObjectName(Name); }
  bool PopupIsOpen() const override { return Visible; }
  void ClosePopup() override {
    closed.append(objectName());
    Visible = false;
  }
  bool Visible = false;
};

// A combo: registered when it opens or is made visible, open while expanded; collapsing
// clears its slot.
class FakeCombo : public QObject, public IFmxPopup {
 public:
  FakeCombo(const QString& Name, TPopupSlot& Slot) : FSlot(Slot) { setObjectName(Name); }
  void Open() {
    UnvisibleFleyingControls();
    Expanded = true;
    FSlot.Set(this);
  }
  void MakeVisible() { FSlot.Set(this); }
  bool PopupIsOpen() const override { return Expanded; }
  void ClosePopup() override {
    if (!Expanded) return;
    closed.append(objectName());
    Expanded = false;
    FSlot.Clear();
  }
  bool Expanded = false;

 private:
  TPopupSlot& FSlot;
};

// A date pop-up or pop-up helper: open whenever registered; closing clears its slot.
class FakePopupForm : public QObject, public IFmxPopup {
 public:
  FakePopupForm(const QString& Name, TPopupSlot& Slot) : FSlot(Slot) {
    setObjectName(Name);
    FSlot.Set(this);
  }
  bool PopupIsOpen() const override { return true; }
  void ClosePopup() override {
    closed.append(objectName());
    FSlot.Clear();
  }

 private:
  TPopupSlot& FSlot;
};

class Failing : public QObject, public IFmxPopup {
 public:
  bool PopupIsOpen() const override { return true; }
  void ClosePopup() override { throw std::runtime_error("Liste weg"); }
};

class PopupRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    closed.clear();
    FMXPopupMenuMain.Set(&mainMenu);
    FMXPopupMenuShadow.Set(&shadowMenu);
    HintControl.Set(&hint);
  }
  void TearDown() override {
    for (TPopupSlot* slot :
         {&FMXPopupMenuMain, &FMXPopupMenuShadow, &HintControl, &ActiveComboPanel, &ActiveComboRectangle,
          &ActiveComboPanelFix, &ActiveCalendarPopup, &ActivePopupHelper})
      slot->Clear();
  }
  FakeMenu mainMenu{"main menu"};
  FakeMenu shadowMenu{"shadow menu"};
  FakeMenu hint{"hint"};
};

TEST_F(PopupRegistry, ResultAndEffectOfEachKind) {
  struct Case {
    const char* name;
    std::function<void()> open;
    bool expected;
    QStringList closes;
  };
  FakeCombo panel("combo panel", ActiveComboPanel);
  FakeCombo rectangle("combo rectangle", ActiveComboRectangle);
  const Case cases[] = {
      {"nothing open", [] {}, false, {"main menu", "shadow menu", "hint"}},
      {"main menu open", [&] { mainMenu.Visible = true; }, true, {"main menu", "shadow menu", "hint"}},
      {"combo panel only made visible",
       [&] { panel.MakeVisible(); },
       false,
       {"main menu", "shadow menu", "hint"}},
      {"combo rectangle open",
       [&] { rectangle.Open(); },
       true,
       {"main menu", "shadow menu", "hint", "combo rectangle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    closed.clear();
    EXPECT_EQ(UnvisibleFleyingControls(), c.expected);
    EXPECT_EQ(closed, c.closes);
    EXPECT_FALSE(mainMenu.Visible);
  }
  // The visible combo panel stayed registered and unchanged; the rectangle cleared its slot.
  EXPECT_EQ(ActiveComboPanel.Get(), &panel);
  EXPECT_FALSE(panel.Expanded);
  EXPECT_EQ(ActiveComboRectangle.Get(), nullptr);
}

TEST_F(PopupRegistry, EverySlotIsVisitedInOrder) {
  FakeCombo panel("combo panel", ActiveComboPanel);
  FakeCombo rectangle("combo rectangle", ActiveComboRectangle);
  FakeCombo fix("fixed list", ActiveComboPanelFix);
  panel.Expanded = rectangle.Expanded = fix.Expanded = true;
  ActiveComboPanel.Set(&panel);
  ActiveComboRectangle.Set(&rectangle);
  ActiveComboPanelFix.Set(&fix);
  FakePopupForm date("date", ActiveCalendarPopup);
  FakePopupForm helper("helper", ActivePopupHelper);
  shadowMenu.Visible = true;
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_EQ(closed, (QStringList{"main menu", "shadow menu", "hint", "combo panel", "combo rectangle",
                                 "fixed list", "date", "helper"}));
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_EQ(ActivePopupHelper.Get(), nullptr);
  closed.clear();
  EXPECT_FALSE(UnvisibleFleyingControls());
}

TEST_F(PopupRegistry, AFailingKindStopsTheWalkWithOneEntry) {
  testsupport::ProtocolCapture log;
  Failing failing;
  ActiveComboPanel.Set(&failing);
  FakePopupForm helper("helper", ActivePopupHelper);
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_EQ(log.countExact(ptException, "UnvisibleFleyingControls... Liste weg"), 1);
  EXPECT_EQ(log.entries.size(), 1);
  // The walk stopped before the pop-up helper.
  EXPECT_EQ(closed, (QStringList{"main menu", "shadow menu", "hint"}));
  EXPECT_EQ(ActivePopupHelper.Get(), &helper);
}

TEST_F(PopupRegistry, ADestroyedInstanceLeavesItsSlotEmpty) {
  auto date = std::make_unique<FakePopupForm>("date", ActiveCalendarPopup);
  auto menu = std::make_unique<FakeMenu>("menu");
  ActiveComboPanelFix.Set(menu.get());
  ASSERT_EQ(ActiveCalendarPopup.Get(), date.get());
  date.reset();
  menu.reset();
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_EQ(ActiveComboPanelFix.Get(), nullptr);
  EXPECT_EQ(ActiveComboPanelFix.Object(), nullptr);
  EXPECT_FALSE(UnvisibleFleyingControls());
}

// An editor window whose close query lets it close only when no pop-up was open.
class EditorWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* Event) override {
    if (UnvisibleFleyingControls(this))
      Event->ignore();
    else
      Event->accept();
  }
};

TEST_F(PopupRegistry, CloseQueryClosesAnOpenPopupFirst) {
  {
    EditorWindow window;
    window.show();
    EXPECT_TRUE(window.close());
  }
  EditorWindow window;
  window.show();
  FakePopupForm date("date", ActiveCalendarPopup);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(PopupRegistry, ABackgroundClickClosesTheDatePopup) {
  FmxRectangleWidget background;
  background.SetSize(200, 100);
  background.OnClick = [](FmxControl* Sender) { HCHelpControl->Click(Sender); };
  FmxRectangleWidget box;
  box.SetSize(200, 100);
  box.OnMouseDown = [](FmxControl* Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
    HCHelpControl->MouseDown(Sender, Button, Shift, X, Y);
  };
  background.show();
  box.show();
  FakePopupForm date("date", ActiveCalendarPopup);
  QTest::mouseClick(&background, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(closed.contains("date"));

  FakePopupForm helper("helper", ActivePopupHelper);
  // The view switch's routine looks at a slot that nothing fills: it leaves the helper open.
  CloseActivePopup(true);
  EXPECT_EQ(ActivePopupHelper.Get(), &helper);
  QTest::mousePress(&box, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(ActivePopupHelper.Get(), nullptr);
}

}  // namespace
