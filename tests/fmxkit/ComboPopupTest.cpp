// The in-place list combo (TComboPanelFix) and the searchable pop-up combo (TComboPopup):
// building, opening and closing, the registry, row clicks, Enter, ids and enabled states.
// Offscreen; outside clicks under X are in ComboPopupX11Test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <memory>

#include "ComboPanelsUtils.h"
#include "ComboPopupUtils.h"
#include "FmxAnimations.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

// Builds the two combos on a shown form and drives them with direct calls as well as simulated
// keys and clicks, then compares their state with what their callbacks reported. The fixture's
// callbacks write into one shared record, which tests with several cases clear before each case.
// The in-place combo has its list from the start, so rows can be added at once; the pop-up combo
// has a list and a search edit only while its form exists, so a test must open it first. Closing
// the in-place combo goes through its height, closing the pop-up through its form.
constexpr TAlphaColor kStart = 0xFFFFFFFF;
constexpr TAlphaColor kStop = 0xFFF0FFFF;
constexpr TAlphaColor kSelected = 0xFFC0C0C0;

// Tallies of what the callbacks saw. The lambdas reach it through the fixture, so assigning a
// fresh Reports resets the counts without building the combo again.
struct Reports {
  QList<TInfoItem*> Clicked;
  int Clicks = 0;
  int Enters = 0;
  int FormEditChanges = 0;
  int PopupEditChanges = 0;
  int Fills = 0;
};

class ComboPopupFixture : public ::testing::Test {
 protected:
  // The form has to be on screen before a test sends clicks or asks for global positions; a failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    form->setGeometry(300, 200, 640, 480);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Puts the animation scale back to 0, since one test raises it to 1 and others read the height
  // directly after SetVisible. The pop-up combo goes before the form it was built on, and the
  // queued deletions are carried out here so that none runs in the next test.
  void TearDown() override {
    Fmx::setAnimationScale(0);
    popup.reset();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  FmxControl* Root() const { return form->BaseRectangle(); }

  // At (20, 30), 200 wide, the list 150 high below an edit of 26.
  TComboPanelFix* Fix(bool WithHandler) {
    // Left empty, the function stands for "no handler", the case in which a row click neither
    // chooses nor closes.
    TOnClickInfoItemFix click;
    if (WithHandler)
      click = [this](TComboPanelFix*, TInfoItem* Item) {
        ++r.Clicks;
        r.Clicked << Item;
      };
    return new TComboPanelFix(form.get(), Root(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {}, click,
                              nullptr, kStart, kStop, kSelected, true);
  }
  // At (300, 30), 220 wide, the pop-up 200 high.
  void MakePopup(bool OhneRahmen = false, bool WithHandler = true) {
    // The fixture owns the result. make_unique builds the new combo before the assignment destroys
    // an old one, so tests that loop reset popup first and never have two at the same place.
    TOnClickInfoItemPopup click;
    if (WithHandler)
      click = [this](TComboPopup*, TInfoItem* Item) {
        ++r.Clicks;
        r.Clicked << Item;
      };
    popup = std::make_unique<TComboPopup>(
        form.get(), form.get(), Root(), nullptr, 300, 30, 220, 200, 26, QString(), 0, 0, TFontStyles(), click,
        [this](TSender) { ++r.FormEditChanges; }, [this](TSender) { ++r.PopupEditChanges; }, OhneRahmen,
        false, kStart, kStop, kSelected, true, false);
    // Runs at each opening that builds a new pop-up and reads rowsOnFill at that moment, so the
    // count must be set before OpenPopup. Rows get the ids "p0", "p1" and so on.
    popup->OnFillListPanel = [this](TSender) {
      ++r.Fills;
      for (int i = 0; i < rowsOnFill; ++i) {
        TInfoItem* item = popup->AddItem(20, false, false, QByteArray("p") + QByteArray::number(i));
        item->Caption = QStringLiteral("Kontakt %1").arg(i);
      }
    };
  }
  // Opens the pop-up the way the arrow does and waits for it.
  void OpenPopup() {
    // SetExpanded returns before the form is there, hence the wait. A failed ASSERT leaves only
    // this helper, not the test that called it.
    popup->SetExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->PopupForm && popup->PopupForm->isVisible(); }, 2000));
  }
  // Needs a combo that accepts rows: a closed TComboPopup returns null from AddItem, and the
  // caption is written without a check. The ids are "r0", "r1" and so on, distinct from the "p"
  // ids of the pop-up's filling.
  template <class Combo>
  static void AddRows(Combo* C, int Count) {
    for (int i = 0; i < Count; ++i) {
      TInfoItem* item = C->AddItem(20, false, false, QByteArray("r") + QByteArray::number(i));
      item->Caption = QStringLiteral("Zeile %1").arg(i);
    }
  }
  static TInfoItem* Row(TListPanel* List, int Index) { return List->InfoItems->GetItem(Index); }
  // Returns null both for a row that has no rectangle yet and for one without a label, so callers
  // check before reading the text.
  static FmxLabel* FirstLabel(TInfoItem* Row) {
    if (!Row->Rectangle) return nullptr;
    for (FmxItem* item : Row->Rectangle->Items())
      if (auto* label = dynamic_cast<FmxLabel*>(item)) return label;
    return nullptr;
  }
  // Clicks through the view of the scroll box, because rows are items in it and not widgets. The
  // point lies 30 right of and 8 below the row's corner, inside a row 20 high; the row must be
  // built and scrolled into view.
  static void ClickRow(TListPanel* List, int Index) {
    FmxItemView* view = FmxItemView::Of(List->ScrollBox);
    const QPoint at = (Row(List, Index)->Rectangle->ViewRect().topLeft() + QPointF(30, 8)).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
  }

  Reports r;
  int rowsOnFill = 3;
  // Declared before popup, so that even plain member destruction, which runs backwards, removes
  // the combo ahead of its form.
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TComboPopup> popup;
};

}  // namespace

// A new combo already has its place and width but height 0 and a hidden rectangle; only opening
// gives it a height.
TEST_F(ComboPopupFixture, AFixedComboBuildsAClosedRectangleWithTheEditOnTopAndTheListBelow) {
  TComboPanelFix* combo = Fix(true);
  EXPECT_EQ(combo->ItemHeight, 20);
  EXPECT_FALSE(combo->OhneRahmen);
  EXPECT_FALSE(combo->WithShaddow);
  EXPECT_TRUE(combo->Rounded);
  FmxRectangle* rect = combo->Rectangle;
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->Widget()->parentWidget(), Root()->Widget());
  EXPECT_EQ(rect->BoundsRect(), QRectF(20, 30, 200, 0));
  EXPECT_FALSE(rect->Visible());
  EXPECT_EQ(rect->Fill().Color, 0xFFFFFFFFu);
  EXPECT_EQ(rect->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(rect->XRadius(), 3);
  EXPECT_FALSE(combo->Visible());

  ASSERT_NE(combo->Edit, nullptr);
  // The frame around the edit is not a member of the combo, so it is reached through the edit's
  // parent widget.
  auto* frame = dynamic_cast<FmxRectangle*>(fmxControl(combo->Edit->parentWidget()));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Widget()->parentWidget(), rect->Widget());
  EXPECT_EQ(frame->Align(), TAlignLayout::Top);
  EXPECT_EQ(frame->XRadius(), 3);
  EXPECT_EQ(frame->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(combo->Edit->Margins().Left, 3);
  ASSERT_NE(combo->ListPanel->Rectangle, nullptr);
  EXPECT_EQ(combo->ListPanel->Rectangle->Widget()->parentWidget(), rect->Widget());
  EXPECT_EQ(combo->ListPanel->Rectangle->Align(), TAlignLayout::Client);
  // The negative margin pulls the list up by one over the lower edge of the edit's frame.
  EXPECT_EQ(combo->ListPanel->Rectangle->Margins().Top, -1);
  ASSERT_NE(combo->FloatAnimation, nullptr);
  EXPECT_EQ(combo->FloatAnimation->PropertyName(), QStringLiteral("Height"));
  EXPECT_FLOAT_EQ(combo->FloatAnimation->Duration(), 0.3f);
}

TEST_F(ComboPopupFixture, AFixedComboOpensInPlaceAndRegistersUntilItCloses) {
  TComboPanelFix* combo = Fix(true);
  AddRows(combo, 3);
  combo->SetVisible(true);
  EXPECT_TRUE(combo->Visible());
  EXPECT_TRUE(combo->Rectangle->Visible());
  EXPECT_FLOAT_EQ(combo->Rectangle->Height(), 150);
  EXPECT_EQ(ActiveComboPanelFix.Object(), combo);
  // The list below the edit is in the rectangle's client area.
  EXPECT_GE(combo->ListPanel->Rectangle->Y(), 20);

  // Returns true when it closed something, so the second call below, with nothing left open,
  // returns false.
  EXPECT_TRUE(UnvisibleFleyingControls());
  // The combo's Visible follows the height and not the rectangle's own flag, which stays true
  // after the first opening.
  EXPECT_FALSE(combo->Visible());
  EXPECT_EQ(ActiveComboPanelFix.Get(), nullptr);
  // Closing keeps the rectangle shown at height 0; the edit goes out of sight with it.
  EXPECT_TRUE(combo->Rectangle->Visible());
  EXPECT_FLOAT_EQ(combo->Rectangle->Height(), 0);
  EXPECT_FALSE(UnvisibleFleyingControls());
}

TEST_F(ComboPopupFixture, AFixedComboReadsOpenUntilItsClosingAnimationReachesZero) {
  TComboPanelFix* combo = Fix(true);
  combo->SetVisible(true);
  // Switched on only after the opening, so the combo is already at full height and just the
  // closing is animated.
  Fmx::setAnimationScale(1);
  combo->SetVisible(false);
  // The registry lets go of the combo as soon as closing starts, while Visible stays true until
  // the height is 0. Code that asks for the active combo and code that asks Visible can therefore
  // disagree during the animation.
  EXPECT_EQ(ActiveComboPanelFix.Get(), nullptr);
  EXPECT_TRUE(combo->FloatAnimation->Running());
  EXPECT_TRUE(combo->Visible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->FloatAnimation->Running(); }, 2000));
  EXPECT_FLOAT_EQ(combo->Rectangle->Height(), 0);
  EXPECT_FALSE(combo->Visible());
  EXPECT_TRUE(combo->Rectangle->Visible());
}

// The two kinds of combo have separate registry entries, yet opening either one closes the other,
// so at most one of the pair is open.
TEST_F(ComboPopupFixture, AFixedComboClosesAnOpenFlyingComboFirst) {
  auto* flying = new TComboPanel(
      form.get(), Root(), nullptr, 300, 30, 200, 150, 26, QString(), 0, 0, {},
      [](TComboPanel*, TInfoItem*) {}, nullptr, false, false, kStart, kStop, kSelected, true, false, false);
  flying->SetExpanded(true);
  ASSERT_EQ(ActiveComboPanel.Object(), flying);
  TComboPanelFix* combo = Fix(true);
  combo->SetVisible(true);
  EXPECT_FALSE(flying->Expanded());
  EXPECT_EQ(ActiveComboPanel.Get(), nullptr);
  EXPECT_EQ(ActiveComboPanelFix.Object(), combo);
  // And the other way round: the flying combo closes the fixed one.
  flying->SetExpanded(true);
  EXPECT_FALSE(combo->Visible());
  EXPECT_EQ(ActiveComboPanelFix.Get(), nullptr);
}

TEST_F(ComboPopupFixture, ARowClickChoosesAndClosesOnlyWithAHandler) {
  // One row per case: without a handler the list stays open and the edit empty; with one the list
  // closes and the edit takes the caption of the clicked row.
  struct Case {
    bool Handler;
    bool OpenAfter;
    QString Text;
  };
  for (const Case& c : {Case{false, true, QString()}, Case{true, false, QStringLiteral("Zeile 1")}}) {
    r = Reports();
    TComboPanelFix* combo = Fix(c.Handler);
    int changes = 0;
    combo->Edit->OnChange = [&changes](TSender) { ++changes; };
    // Both events feed one counter, so the 0 expected below shows that choosing a row writes the
    // text without raising either of them.
    combo->Edit->OnChangeTracking = combo->Edit->OnChange;
    AddRows(combo, 3);
    combo->SetVisible(true);
    ClickRow(combo->ListPanel, 1);
    EXPECT_EQ(combo->Visible(), c.OpenAfter) << c.Handler;
    EXPECT_EQ(combo->Edit->Text(), c.Text) << c.Handler;
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(r.Clicks, c.Handler ? 1 : 0);
    if (c.Handler) {
      // value(0) yields null for an empty list, so a click that was not reported fails the
      // comparison instead of reading out of range.
      EXPECT_EQ(r.Clicked.value(0), Row(combo->ListPanel, 1));
    }
    // Deleted inside the loop, because the next combo is built at the same place and the edit's
    // handlers refer to this pass's local counter.
    delete combo;
  }
}

TEST_F(ComboPopupFixture, EnterInTheEditIsConsumedAndClosesOnlyWithItsHandler) {
  for (bool handler : {false, true}) {
    TComboPanelFix* combo = Fix(true);
    int enters = 0;
    if (handler) combo->OnEnterEdit = [&enters](TSender) { ++enters; };
    combo->SetVisible(true);
    // The key handler takes both by reference and sets the key to 0 to mark it as consumed, so
    // they have to be variables. Enter is consumed with or without OnEnterEdit.
    quint16 key = 13;
    QChar keyChar(13);
    combo->Edit->OnKeyDown(combo->Edit, key, keyChar, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(enters, handler ? 1 : 0);
    EXPECT_EQ(combo->Visible(), !handler);
    // A real key press takes the same way.
    combo->SetVisible(true);
    QTest::keyClick(combo->Edit, Qt::Key_Return);
    EXPECT_EQ(enters, handler ? 2 : 0);
    EXPECT_EQ(combo->Visible(), !handler);
    delete combo;
  }
}

TEST_F(ComboPopupFixture, AFixedCombosIdsTextAndEnabledState) {
  TComboPanelFix* combo = Fix(true);
  // Of the two texts the second is the one shown: "Jan" appears in the row's label and, as the row
  // is added selected, in the edit. The last argument ends up in Tag.
  TInfoItem* ex =
      combo->AddItemEx(20, 4, 1, 150, true, QStringLiteral("Januar"), QStringLiteral("Jan"), "1", 7);
  EXPECT_EQ(combo->Edit->Text(), QStringLiteral("Jan"));
  FmxLabel* label = FirstLabel(ex);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), QStringLiteral("Jan"));
  EXPECT_EQ(label->Font().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(label->Font().pixelSize(), 14);
  EXPECT_EQ(ex->Tag, 7);
  AddRows(combo, 2);
  EXPECT_EQ(combo->GetID(), QByteArray("1"));
  EXPECT_EQ(combo->Selected(), ex);

  // SetID does two things at once: it selects the row with that id, and its flag enables or
  // disables edit, combo and list together.
  combo->SetID("r1", false);
  EXPECT_EQ(combo->GetID(), QByteArray("r1"));
  EXPECT_EQ(combo->Edit->Text(), QStringLiteral("Zeile 1"));
  EXPECT_FALSE(combo->Edit->Enabled());
  EXPECT_FALSE(combo->Enabled());
  EXPECT_FALSE(combo->ListPanel->Rectangle->Enabled());
  combo->SetID("r0", true);
  EXPECT_TRUE(combo->Edit->Enabled());
  EXPECT_TRUE(combo->Enabled());
  EXPECT_TRUE(combo->ListPanel->Rectangle->Enabled());
  // Free text leaves the selection alone, so GetID still names the row chosen before and need not
  // match what the edit shows.
  combo->SetText(QStringLiteral("frei"));
  EXPECT_EQ(combo->Edit->Text(), QStringLiteral("frei"));
  EXPECT_EQ(combo->GetID(), QByteArray("r0"));
}

TEST_F(ComboPopupFixture, APopupComboBuildsItsFieldWithEditAndArrow) {
  for (bool ohneRahmen : {false, true}) {
    MakePopup(ohneRahmen);
    FmxRectangle* frame = popup->RectangleEdit;
    ASSERT_NE(frame, nullptr);
    // Field size and place are the same with and without a border; only the stroke and the inner
    // layout differ.
    EXPECT_EQ(frame->BoundsRect(), QRectF(300, 30, 220, 26));
    EXPECT_EQ(frame->Stroke().Kind, ohneRahmen ? TBrushKind::None : TBrushKind::Solid);
    EXPECT_EQ(frame->Stroke().Color, 0xFFC0C0C0u);
    EXPECT_EQ(frame->XRadius(), 5);
    ASSERT_NE(popup->FormEdit, nullptr);
    EXPECT_EQ(popup->NonBorderRectangle != nullptr, ohneRahmen);
    if (ohneRahmen) {
      EXPECT_EQ(popup->FormEdit->placeholderText(), QStringLiteral("Suchen"));
      // Without a border an inner rectangle holds the edit and leaves 27 on the right for the
      // arrow: 220 - 27 = 193 wide, and 23 of the 26 in height.
      EXPECT_EQ(popup->NonBorderRectangle->BoundsRect(), QRectF(4, 1, 220 - 27, 23));
    } else {
      // With a border the edit spans the field less 4 on each side: 220 - 8 = 212.
      EXPECT_EQ(popup->FormEdit->BoundsRect(), QRectF(4, 1, 212, 23));
    }
    EXPECT_EQ(popup->ItemHeight, 20);
    EXPECT_EQ(popup->Family, QStringLiteral("Calibri"));
    EXPECT_EQ(popup->Size, 14);
    ASSERT_NE(popup->DartControlEx, nullptr);
    FmxRectangle* arrow = popup->DartControlEx->DartRectangle;
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->Align(), TAlignLayout::Right);
    EXPECT_EQ(arrow->Margins().Top, 5);
    EXPECT_EQ(arrow->Margins().Right, 5);
    EXPECT_TRUE(popup->DartControlEx->Collapsed());
    EXPECT_EQ(popup->TimerExpanded->Interval(), 100);
    // No form and no list are made by the constructor; both come with the first opening.
    EXPECT_EQ(popup->PopupForm, nullptr);
    EXPECT_EQ(popup->ListPanel, nullptr);
    EXPECT_TRUE(popup->Visible_());
    popup.reset();
  }
}

TEST_F(ComboPopupFixture, AClosedPopupComboAddsNothingAndAnswersEmpty) {
  MakePopup();
  EXPECT_EQ(popup->AddItem(20, false, false, "x"), nullptr);
  // The row is passed as selected, but with no list to hold it nothing is added, and the field's
  // text stays empty too.
  EXPECT_EQ(popup->AddItemEx(20, 4, 1, 100, true, "a", "b", "x", 0), nullptr);
  EXPECT_TRUE(popup->GetID().isEmpty());
  EXPECT_EQ(popup->Selected(), nullptr);
  EXPECT_TRUE(popup->FormEdit->Text().isEmpty());
  EXPECT_EQ(popup->ListPanel, nullptr);
}

TEST_F(ComboPopupFixture, OpeningBuildsAPopupWithASearchEditAndTheOwnersRows) {
  MakePopup();
  OpenPopup();
  EXPECT_EQ(r.Fills, 1);
  ASSERT_NE(popup->ListPanel, nullptr);
  EXPECT_EQ(popup->ListPanel->InfoItems->Count(), 3);
  EXPECT_EQ(popup->PopupForm->size(), QSize(220, 200));
  EXPECT_FALSE(popup->DartControlEx->Collapsed());
  EXPECT_TRUE(popup->Expanded());
  // Placed at the field's edit, moved by (-4, 2).
  const QPoint anchor = popup->FormEdit->mapToGlobal(QPoint(0, popup->FormEdit->height()));
  EXPECT_EQ(popup->PopupForm->pos(), anchor + QPoint(-4, 2));
  ASSERT_NE(popup->PopupEdit, nullptr);
  EXPECT_EQ(popup->PopupEdit->window(), popup->PopupForm.data());
  EXPECT_EQ(popup->PopupForm->focusWidget(), popup->PopupEdit.data());
  EXPECT_FLOAT_EQ(popup->PopupEdit->Height(), 29);
  // The search edit lies above the rows: 29 high, with the list starting at 30, which leaves a gap
  // of one.
  EXPECT_EQ(popup->ListPanel->ScrollBox->Margins().Top, 30);
  // The registry does not know it.
  EXPECT_FALSE(UnvisibleFleyingControls());
  EXPECT_TRUE(popup->PopupForm);

  // Each typed character is reported at once, while the pop-up is open.
  QTest::keyClicks(popup->PopupEdit, QStringLiteral("an"));
  EXPECT_EQ(r.PopupEditChanges, 2);
  EXPECT_TRUE(popup->PopupForm->isVisible());
  popup->PopupEdit->SetText(QStringLiteral("anna"));
  // A text set by the program counts as well, as one change however long it is: two typed
  // characters plus one SetText make 3.
  EXPECT_EQ(r.PopupEditChanges, 3);
  EXPECT_EQ(popup->AddItem(20, false, false, "neu")->ID(), QByteArray("neu"));

  // Closing frees pop-up, list and search edit; the next opening makes them anew.
  QPointer<FmxPopupForm> first = popup->PopupForm;
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(popup->ListPanel, nullptr);
  EXPECT_EQ(popup->PopupEdit, nullptr);
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  OpenPopup();
  EXPECT_EQ(r.Fills, 2);
  EXPECT_EQ(popup->ListPanel->InfoItems->Count(), 3);
}

TEST_F(ComboPopupFixture, TheSearchEditTakesTheFocusAfterTheFillingOrTheSystemBeeps) {
  int beeps = 0;
  const std::function<void()> beep = GuiServices->SystemBeep;
  // Replaces a global service with a lambda that refers to a local counter, so the saved function
  // must be put back before the test ends.
  GuiServices->SystemBeep = [&beeps] { ++beeps; };
  for (bool editDisabled : {false, true}) {
    r = Reports();
    MakePopup();
    // A copy of the fixture's filling, captured by value below; calling popup->OnFillListPanel
    // from inside the wrapper would call the wrapper itself without end.
    const TNotifyEvent fill = popup->OnFillListPanel;
    // The owner's filling comes first; a search edit it disables cannot take the focus.
    popup->OnFillListPanel = [this, fill, editDisabled](TSender Sender) {
      fill(Sender);
      if (editDisabled) popup->PopupEdit->SetEnabled(false);
    };
    OpenPopup();
    EXPECT_EQ(r.Fills, 1);
    EXPECT_EQ(popup->PopupForm->focusWidget() == popup->PopupEdit.data(), !editDisabled);
    // The counter is not reset between the passes, so the expected values depend on the enabled
    // case running first.
    EXPECT_EQ(beeps, editDisabled ? 1 : 0);
    popup.reset();
  }
  GuiServices->SystemBeep = beep;
}

TEST_F(ComboPopupFixture, EnterInTheSearchEditReportsTheOnlyRowEvenUnselected) {
  // A single row is reported without being selected. With two rows Enter reports the selected one,
  // or calls the handler with null when none is, so a click handler has to accept a null row.
  struct Case {
    int Rows;
    int Selected;
    int Reported;
  };
  // -1: none.
  for (const Case& c : {Case{1, -1, 0}, Case{2, -1, -1}, Case{2, 1, 1}}) {
    r = Reports();
    // Set before the opening, as the filling reads it then.
    rowsOnFill = c.Rows;
    MakePopup();
    OpenPopup();
    if (c.Selected >= 0) Row(popup->ListPanel, c.Selected)->SetSelected(true);
    QTest::keyClick(popup->PopupEdit, Qt::Key_Return);
    ASSERT_EQ(r.Clicks, 1) << c.Rows;
    EXPECT_EQ(r.Clicked[0], c.Reported < 0 ? nullptr : Row(popup->ListPanel, c.Reported)) << c.Rows;
    // The pop-up stays.
    EXPECT_TRUE(popup->PopupForm);
    popup.reset();
  }
}

TEST_F(ComboPopupFixture, ARowClickReportsTheRowAndFillsTheFieldUnlessItIsReadOnly) {
  for (bool readOnly : {false, true}) {
    r = Reports();
    MakePopup();
    popup->SetText(QStringLiteral("alt"));
    // Read-only guards the field's text against the choice, but the row is still reported to the
    // handler.
    popup->FormEdit->SetReadOnly(readOnly);
    OpenPopup();
    ClickRow(popup->ListPanel, 2);
    ASSERT_EQ(r.Clicks, 1);
    EXPECT_EQ(r.Clicked[0], Row(popup->ListPanel, 2));
    EXPECT_EQ(popup->FormEdit->Text(), readOnly ? QStringLiteral("alt") : QStringLiteral("Kontakt 2"));
    // A choice writes into the field silently; the handler is the only notice the owner gets.
    EXPECT_EQ(r.FormEditChanges, 0);
    EXPECT_TRUE(popup->PopupForm);
    popup.reset();
  }
  // Without a handler a click changes nothing.
  r = Reports();
  MakePopup(false, false);
  OpenPopup();
  ClickRow(popup->ListPanel, 0);
  EXPECT_TRUE(popup->FormEdit->Text().isEmpty());
}

TEST_F(ComboPopupFixture, WritingExpandedFalseLeavesAnOpenPopupToCloseItself) {
  MakePopup();
  OpenPopup();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  popup->SetExpanded(false);
  // Longer than two intervals of the 100 ms timer, so a delayed closing would have happened by
  // now.
  QTest::qWait(250);
  // From here the combo's state and the screen differ: it reads collapsed while the form and its
  // list live on. Only closing the form frees them.
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  ASSERT_FALSE(open.isNull());
  EXPECT_TRUE(open->isVisible());
  EXPECT_NE(popup->ListPanel, nullptr);
  // Opening again while it is still open keeps the one pop-up with its list.
  popup->SetExpanded(true);
  QTest::qWait(250);
  EXPECT_EQ(popup->PopupForm, open);
  // The count of 1 shows that the open list was kept, not emptied and filled again.
  EXPECT_EQ(r.Fills, 1);
  open->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
  EXPECT_EQ(popup->ListPanel, nullptr);
}

TEST_F(ComboPopupFixture, APopupCombosIdsTextAndEnabledState) {
  MakePopup();
  // SetEnabled reaches the arrow but leaves the field's frame enabled, unlike SetID further down,
  // whose flag covers the frame as well.
  popup->SetEnabled(false);
  EXPECT_FALSE(popup->Enabled());
  EXPECT_FALSE(popup->DartControlEx->DartRectangle->Enabled());
  EXPECT_TRUE(popup->RectangleEdit->Enabled());
  popup->SetEnabled(true);
  EXPECT_TRUE(popup->Enabled());
  EXPECT_TRUE(popup->DartControlEx->DartRectangle->Enabled());
  // SetID while closed selects nothing and sets the frame too.
  popup->SetID("p1", false);
  EXPECT_TRUE(popup->FormEdit->Text().isEmpty());
  EXPECT_FALSE(popup->Enabled());
  EXPECT_FALSE(popup->RectangleEdit->Enabled());
  EXPECT_FALSE(popup->DartControlEx->DartRectangle->Enabled());
  // The flag takes effect even with an empty id and no list, so SetID can serve to enable the
  // closed combo again.
  popup->SetID("", true);
  EXPECT_TRUE(popup->Enabled());
  EXPECT_TRUE(popup->RectangleEdit->Enabled());

  OpenPopup();
  popup->SetID("p1", true);
  EXPECT_EQ(popup->GetID(), QByteArray("p1"));
  EXPECT_EQ(popup->FormEdit->Text(), QStringLiteral("Kontakt 1"));
  EXPECT_EQ(popup->Selected(), Row(popup->ListPanel, 1));
  // SetSelected takes the row itself and updates id and text just as SetID does, also without a
  // change report.
  popup->SetSelected(Row(popup->ListPanel, 2));
  EXPECT_EQ(popup->GetID(), QByteArray("p2"));
  EXPECT_EQ(popup->FormEdit->Text(), QStringLiteral("Kontakt 2"));
  EXPECT_EQ(r.FormEditChanges, 0);
  popup->SetID("p0", false);
  EXPECT_FALSE(popup->ListPanel->Rectangle->Enabled());
  // Writing to the edit directly does raise the change event, even after the flag above has
  // disabled the combo; only writes through SetID, SetSelected or a row click stay silent.
  popup->FormEdit->SetText(QStringLiteral("getippt"));
  EXPECT_EQ(r.FormEditChanges, 1);
}
