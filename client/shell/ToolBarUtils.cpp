/*
 * Builds the row of tool buttons, keeps a collection item for each one and moves the right-aligned
 * ones when the owner resizes. Add and OnResize share RunX as their running position: Add moves it
 * right past the new button, OnResize restarts it at the right edge and walks left. Buttons are
 * therefore added first and laid out afterwards; to start a new row of them, RunX has to be set
 * again.
 */
#include "ToolBarUtils.h"

#include "FmxImageList.h"
#include "MyControlsImages.h"

VELMORA_PROPERTIES(TToolButtonEx)
VELMORA_PROPERTIES(TToolButtonsEx)

TToolButtonEx::TToolButtonEx(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

TToolButtonEx::~TToolButtonEx() {
  // The QPointer is null if the owner has already freed the control, and deleting null does
  // nothing.
  delete ButtonControl.data();
}

TToolButtonsEx::TToolButtonsEx(TToolBarEx* aParent)
    : TVisibleCollection(ItemClassOf<TToolButtonEx>()), Parent(aParent) {}

TToolButtonsEx::~TToolButtonsEx() {
  Clear();
}

TToolButtonEx* TToolButtonsEx::Add() {
  auto* item = static_cast<TToolButtonEx*>(TVisibleCollection::Add());
  item->Parent = this;
  return item;
}

TToolBarEx::TToolBarEx(QObject* aOwner, FmxControl* aParent, const TNotifyEvent& aOnClick)
    : ToolButtonsEx(new TToolButtonsEx(this)), Owner(aOwner), Parent(aParent), OnClick(aOnClick) {}

TToolBarEx::~TToolBarEx() {
  delete ToolButtonsEx;
}

TButtonControl* TToolBarEx::Add(const QString& aCaption, const QString& aImageFileName, bool RightAlign,
                                const QString& aHint, float aExtraWidth, FmxImageList* aImageList,
                                int aImageIndex) {
  TToolButtonEx* item = ToolButtonsEx->Add();
  const bool extra = aExtraWidth > 1;
  const float width = extra ? aExtraWidth : ButtonWidth;
  auto* button =
      new TButtonControl(Owner, Parent, RunX, Y, width, ButtonHeight, aCaption, FrameColor, FrameColorOver,
                         0xFF000000, FontName, FontSize, {}, TTextAlign::Center, OnClick, false, aHint);
  // The caption sits below the glyph.
  button->YOffset = 14.0f;
  item->ButtonControl = button;
  item->RightAlign = RightAlign;

  TImageEx* glyph = nullptr;
  if (button->Rectangle) {
    if (!aImageFileName.isEmpty()) {
      glyph = CreateImageButton(Owner, button->Rectangle, aImageFileName, 0, 0, 16, 16, nullptr, nullptr,
                                false, QString(), 1);
    } else if (aImageList && aImageIndex >= 0) {
      glyph = CreateImageEx(Owner, button->Rectangle, QString(), 0, 0, 16, 16, 1);
      glyph->SetBitmap(aImageList->Bitmap(QSize(16, 16), aImageIndex));
      glyph->SetShowHint(false);
    }
  }
  if (glyph) {
    glyph->SetAlign(TAlignLayout::Top);
    glyph->SetMargins(0, 5, 0, 0);
    // With the hit test off, a click on the glyph reaches the button's rectangle beneath it.
    glyph->SetHitTest(false);
  }

  // From RunX 10, a default button moves on to 104, and one with aExtraWidth 120 to 140: both
  // leave a gap of 10.
  RunX += extra ? aExtraWidth + 10 : DeltaX;
  return button;
}

void TToolBarEx::OnResize(float RightBegin) {
  RunX = RightBegin;
  // With RightBegin 1000 and DeltaX 94, the last right-aligned button lands at 1000 and the one
  // added before it at 906.
  for (int i = ToolButtonsEx->Count() - 1; i >= 0; --i) {
    TToolButtonEx* item = ToolButtonsEx->GetItem(i);
    if (!item->RightAlign) continue;
    if (item->ButtonControl && item->ButtonControl->Rectangle) {
      item->ButtonControl->Rectangle->SetX(RunX);
      item->ButtonControl->Left = RunX;
    }
    RunX -= DeltaX;
  }
}

void TToolBarEx::ClearButtons() {
  while (ToolButtonsEx->Count() > 0) ToolButtonsEx->Delete(ToolButtonsEx->Count() - 1);
  Reset();
}

// Button sizes, colours and font keep their values; a caller with its own starting x sets RunX
// after this call.
void TToolBarEx::Reset() {
  RunX = 10.0f;
  Y = 12.0f;
  DeltaX = 94.0f;
}
