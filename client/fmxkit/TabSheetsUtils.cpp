/*
 * Keeps a row of tab buttons and a stack of pages in step, one button and one page for each sheet.
 * Adding a sheet creates no controls; InitialisizeTabButtons builds them through LayOut and
 * selects the first sheet, while AranageTabs uses the same LayOut only to move existing buttons. A
 * click goes from the button through the sheet to Select and SetTabIndex, which marks one tab,
 * shows its page and reports OnChange. FTabIndex decides what is shown; ActiveTabSheet is a
 * separate pointer that SetTabIndex does not touch.
 */
#include "TabSheetsUtils.h"

#include "FmxContainers.h"
#include "FmxShapes.h"
#include "HCControlsUtils.h"
#include "MyControlsUtils.h"

VELMORA_PROPERTIES(TTabSheet)
VELMORA_PROPERTIES(TTabSheets)

namespace tabsheets {

TAlphaColor TabSheetColor = 0;
TAlphaColor TabLineColor = 0;

}  // namespace tabsheets

namespace {

constexpr TAlphaColor kButtonOverColor = 0xFFF0FFFF;
constexpr TAlphaColor kButtonTextColor = 0xFF000000;
// The gaps AranageTabs keeps, whatever LeftDistance and RightDistance hold.
constexpr float kArrangeLeft = 1;
constexpr float kArrangeRight = 60;

}  // namespace

// --- TTabSheet

TTabSheet::TTabSheet(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  // A collection of another class gives nullptr, and the sheet then creates no controls.
  Parent = dynamic_cast<TTabSheets*>(Collection);
  if (Parent) ButtonWidth = Parent->ButtonWidth;
}

TTabSheet::~TTabSheet() {
  FreeControls();
  // Keeps the collection from pointing at a freed sheet.
  if (Parent && Parent->ActiveTabSheet == this) Parent->ActiveTabSheet = nullptr;
}

void TTabSheet::CreateControls() {
  if (!Parent) return;
  QObject* owner = Parent->Owner;
  if (FmxControl* row = Parent->TabButtonsParent) {
    // The button stands on the row's bottom edge: a row 40 high with a ButtonHeight of 25 puts it
    // at 15. Position must have been set by LayOut before.
    auto* button = new TButtonControl(owner, row, Position, row->Height() - Parent->ButtonHeight, ButtonWidth,
                                      Parent->ButtonHeight, Caption, tabsheets::TabSheetColor,
                                      kButtonOverColor, kButtonTextColor, QStringLiteral("Verdana"), 12,
                                      TFontStyles(), TTextAlign::Center, nullptr, false, QString());
    TabButton = button;
    if (button->Rectangle) {
      button->Rectangle->SetXRadius(0);
      button->Rectangle->SetYRadius(0);
      button->Rectangle->SetVisible(FTabVisible);
    }
    button->OnClick = [this](TSender) { ButtonClick(); };
  }

  if (FmxControl* host = Parent->Parent) {
    FmxRectangle* page =
        CreateRectangle(owner, host, tabsheets::TabSheetColor, 0, 0, host->Width(), host->Height(), nullptr);
    page->SetStrokeKind(TBrushKind::None);
    page->SetAlign(TAlignLayout::Client);
    // The page can be freed together with its host; the handler then clears the pointer, so
    // FreeControls does not delete it again.
    page->OnFree = [this](TSender) { Page = nullptr; };
    Page = page;
    if (Parent->WithScrollBox) {
      ScrollBox = CreateScrollBox(
          owner, page, 100, 100, page->Width() - 150, page->Height() - 100,
          [](TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
            // Stands in for the duration of the call when the shared help control does not exist.
            THCHelpControl fallback;
            (HCHelpControl ? HCHelpControl : &fallback)->MouseDown(Sender, Button, Shift, X, Y);
          });
    }
  }
}

// May run repeatedly: before a rebuild, in the collection's destructor and in the sheet's own. The
// scroll box goes before the page that holds it.
void TTabSheet::FreeControls() {
  delete ScrollBox.data();
  if (Page) {
    // Unhooked and set to nullptr before the delete, so nothing reaches the page while it is being
    // destroyed.
    Page->OnFree = nullptr;
    delete std::exchange(Page, nullptr)->Widget();
  }
  delete TabButton.data();
}

void TTabSheet::ButtonClick() {
  if (Parent) Parent->Select(this);
}

void TTabSheet::SetTabVisible(bool Value) {
  FTabVisible = Value;
  if (TabButton && TabButton->Rectangle) TabButton->Rectangle->SetVisible(Value);
  // The other tabs move to close or open the gap; the page itself stays as it was.
  if (Parent) Parent->AranageTabs();
}

bool TTabSheet::Visible() const {
  return Page && Page->Visible();
}

void TTabSheet::SetVisible(bool Value) {
  if (Page) Page->SetVisible(Value);
}

// --- TTabSheets

TTabSheets::TTabSheets(QObject* aOwner, FmxControl* aParent)
    : TVisibleCollection(ItemClassOf<TTabSheet>()), Owner(aOwner), Parent(aParent) {}

TTabSheets::~TTabSheets() {
  // Controls and sheets go here, while the members of this class still exist, because each sheet's
  // destructor reads ActiveTabSheet through Parent.
  for (int i = 0; i < Count(); ++i) GetItem(i)->FreeControls();
  ActiveTabSheet = nullptr;
  Clear();
}

TTabSheet* TTabSheets::Add() {
  auto* sheet = static_cast<TTabSheet*>(TVisibleCollection::Add());
  sheet->Parent = this;
  sheet->ButtonWidth = ButtonWidth;
  // The new sheet becomes active but not selected: FTabIndex stays and OnChange is not called.
  ActiveTabSheet = sheet;
  return sheet;
}

void TTabSheets::Mark(TTabSheet* Sheet, bool Selected) const {
  if (Sheet->TabButton) Sheet->TabButton->TabEffect(Selected, tabsheets::TabLineColor, TStrokeDash::Solid);
}

// Hidden tabs take no space. With Build the controls are created at the computed place, so the old
// ones must have been freed first; without it only existing buttons move.
void TTabSheets::LayOut(float LeftStart, float RightGap, bool Build) {
  const auto place = [&](TTabSheet* Sheet, float X, TAnchors Anchors) {
    Sheet->Position = X;
    if (Build) Sheet->CreateControls();
    TButtonControl* button = Sheet->TabButton;
    if (!button) return;
    button->Left = X;
    if (button->Rectangle) {
      button->Rectangle->SetX(X);
      button->Rectangle->SetAnchors(Anchors);
    }
    Mark(Sheet, Sheet->Index() == FTabIndex);
  };
  if (ButtonAlign == ButtonAlignLeft) {
    // From 1 with widths 80 and 100 the tabs start at 1 and 81.
    float x = LeftStart;
    for (int i = 0; i < Count(); ++i) {
      TTabSheet* sheet = GetItem(i);
      if (!sheet->TabVisible()) continue;
      place(sheet, x, TAnchors(akLeft) | akTop);
      x += sheet->ButtonWidth;
    }
  } else {
    const float rowWidth = TabButtonsParent ? TabButtonsParent->Width() : 0;
    const TTabSheet* last = LastVisibleTabSheet();
    // Laid out from the right, x being the left edge of the current tab: a row 500 wide, a gap of
    // 60 and a last tab 80 wide give 360.
    float x = rowWidth - RightGap - (last ? last->ButtonWidth : 0);
    for (int i = Count() - 1; i >= 0; --i) {
      TTabSheet* sheet = GetItem(i);
      if (!sheet->TabVisible()) continue;
      place(sheet, x, TAnchors(akTop) | akRight);
      // The step is the width of the next visible tab to the left, not of the current one: if that
      // tab is 100 wide, x goes from 360 to 260.
      for (int j = i - 1; j >= 0; --j) {
        if (!GetItem(j)->TabVisible()) continue;
        x -= GetItem(j)->ButtonWidth;
        break;
      }
    }
  }
  // Sheets without tab were skipped above; their controls are made all the same.
  if (Build)
    for (int i = 0; i < Count(); ++i)
      if (!GetItem(i)->TabVisible()) GetItem(i)->CreateControls();
}

void TTabSheets::InitialisizeTabButtons() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->FreeControls();
  LayOut(LeftDistance, RightDistance, true);
  // The new pages all fill the same host; selecting the first one hides the others.
  if (Count() > 0) SetTabIndex(0);
}

void TTabSheets::AranageTabs() {
  LayOut(kArrangeLeft, kArrangeRight, false);
  if (Count() > 0 && !ActiveTabSheet) ActiveTabSheet = GetItem(0);
}

TTabSheet* TTabSheets::SelectedTabSheet() const {
  // The range check matters when sheets were removed after the selection: the old index then
  // answers nullptr.
  return FTabIndex >= 0 && FTabIndex < Count() ? GetItem(FTabIndex) : nullptr;
}

TTabSheet* TTabSheets::LastVisibleTabSheet() const {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->TabVisible()) return GetItem(i);
  return nullptr;
}

void TTabSheets::SetTabIndex(int Value) {
  // A value out of range changes nothing and calls no OnChange; setting the current index again
  // does call it.
  if (Value < 0 || Value >= Count()) return;
  FTabIndex = Value;
  for (int i = 0; i < Count(); ++i) {
    TTabSheet* sheet = GetItem(i);
    Mark(sheet, i == Value);
    sheet->SetVisible(i == Value);
  }
  if (OnChange) OnChange(this);
}

void TTabSheets::Select(TTabSheet* Sheet) {
  ActiveTabSheet = Sheet;
  // One OnChange for the click, whatever the selection does on the way.
  TNotifyEvent change = std::move(OnChange);
  // A moved-from function object has an unspecified state; only the explicit nullptr makes
  // SetTabIndex skip its own call.
  OnChange = nullptr;
  SetTabIndex(Sheet->Index());
  OnChange = std::move(change);
  if (OnChange) OnChange(this);
}

// Affects the tabs only, the pages stay. Showing leaves tabs hidden by SetTabVisible hidden and
// restores the mark from FTabIndex.
void TTabSheets::SetVisible(bool Value) {
  FVisible = Value;
  for (int i = 0; i < Count(); ++i) {
    TTabSheet* sheet = GetItem(i);
    if (!sheet->TabButton) continue;
    if (Value) {
      if (!sheet->TabVisible()) continue;
      if (sheet->TabButton->Rectangle) sheet->TabButton->Rectangle->SetVisible(true);
      Mark(sheet, i == FTabIndex);
    } else {
      Mark(sheet, false);
      if (sheet->TabButton->Rectangle) sheet->TabButton->Rectangle->SetVisible(false);
    }
  }
}
