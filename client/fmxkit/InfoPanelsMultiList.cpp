/*
 * Shows a scrolling list of rows under a header with captions and handles selection, focus, keys,
 * column layout and the sort mark. The list owns the rows and the columns. A row and its painted
 * body point at each other, as do a column and its caption and grip, so whichever goes first must
 * cut the link. InsertItem creates a row with its body, and ArangeItems then gives the rows their
 * positions. Mouse presses and keys both end in the rows' selected state and the list's focused
 * row; header drags change the order or width of columns and then redraw the list.
 */
#include "InfoPanelsMultiList.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <cmath>

#include "Cp1252.h"
#include "DialogService.h"
#include "GlyphFolder.h"
#include "MyControlsUtils.h"
#include "ProtocolUtils.h"

VELMORA_PROPERTIES(TMultiItem)
VELMORA_PROPERTIES(TMultiItems)
VELMORA_PROPERTIES(TMultiColumn, published<&Self::FCaption>("Caption"), published<&Self::FHint>("Hint"),
                   published<&Self::FPropertyName>("PropertyName"), published<&Self::FTextAlign>("TextAlign"),
                   published<&Self::FWidth>("Width"), published<&Self::FAutoSize>("AutoSize"),
                   published<&Self::FUseSeparator>("UseSeparator"))
VELMORA_PROPERTIES(TMultiColumns)

namespace {

constexpr TAlphaColor kLineColor = 0xFFF0F0F0;
// A caption moves only after the mouse went this far with the button held.
constexpr float kDragThreshold = 5;

// Without a protocol manager the message is dropped, so that reporting a failure does not itself
// fail.
void sendException(const char* Context, const std::exception& E) {
  if (ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptException, QString::fromLatin1(Context) + QStringLiteral("... ") + QString::fromUtf8(E.what()));
}

}  // namespace

// --- TMultiItem

TMultiItem::TMultiItem(TCollection* Collection) : TRowItem(Collection) {
  // A collection of another type leaves Parent null; the destructor and SelectByMouse allow for a
  // row without a list.
  Parent = dynamic_cast<TMultiItems*>(Collection);
}

TMultiItem::~TMultiItem() {
  // The list keeps plain pointers to the focused row and to the row that carries the delete glyph,
  // so both must be dropped before this row is gone. The glyph sits in the row's body and is
  // therefore removed before the body is deleted below.
  TMultiList* list = Parent ? Parent->Parent : nullptr;
  if (list) {
    if (list->FocusedItem() == this) list->SetFocusedItem(nullptr);
    if (list->FDeleteRow == this) list->NilDeleteImageParent();
  }
  // A row frees its body; a failure there only beeps.
  if (TRectangleExItem* body = Rectangle.data()) {
    // Cut before the deletion, so that the body cannot call back into a row that is being
    // destroyed.
    body->OnFree = nullptr;
    body->TagItem = nullptr;
    try {
      delete body;
    } catch (...) {
      SystemBeep();
    }
  }
}

// Creates the body and forwards its mouse events to the row's own handlers. The handlers capture
// this row, so they must be cut when the body outlives it, as ClearMultiItems does. A standard
// exception is shown as a message and not passed on; Rectangle may then be unset, which InsertItem
// tests. Clicks and double clicks are dropped while the row is disabled, but moves and presses
// still reach their handlers.
void TMultiItem::Initialisize(QObject* aOwner, FmxScrollBox* aParent, float aHeight, TAlphaColor aStartColor,
                              TAlphaColor aStopColor, TAlphaColor aSelectedColor) {
  try {
    Owner = aOwner;
    TRectangleExItem* body = infopanels::CreateRowBody(aParent, this, aHeight, aStartColor);
    Rectangle = body;
    Height = aHeight;
    StartColor = aStartColor;
    StopColor = aStopColor;
    SelectedColor = aSelectedColor;
    memStartColor = aStartColor;

    body->OnClick = [this](TSender) {
      if (FEnabled && OnClick) OnClick(this);
    };
    body->OnDblClick = [this](TSender) {
      if (FEnabled && OnDblClick) OnDblClick(this);
    };
    body->OnResize = [this](TSender) {
      if (OnResize) OnResize(this);
    };
    body->OnMouseDown = [this](TSender, TMouseButton Button, TShiftState Shift, float X, float Y) {
      // The selection changes first, so that the row's OnMouseDown handler already sees the new
      // state.
      SelectByMouse(Button, Shift);
      if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    };
    body->OnMouseMove = [this](TSender, TShiftState Shift, float X, float Y) {
      if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    };
    body->OnFree = [this](TSender) { Rectangle = nullptr; };
    infopanels::AddRowHoverAnimations(body, aStartColor, aStopColor);
  } catch (const std::exception& E) {
    DialogService::Current().ShowMessage(QString::fromUtf8(E.what()));
  }
}

void TMultiItem::RectangleMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

// A plain left press selects this row alone, Ctrl toggles it, and Shift selects the range between
// it and the first other selected row from the top. With rows 2 and 5 selected, Shift on row 8
// finds 2 and selects 2 to 8. Shift is tested first, so Shift with Ctrl acts as Shift. Shift
// clears nothing, and with no other selected row it just adds this one.
void TMultiItem::SelectByMouse(TMouseButton Button, TShiftState Shift) {
  if (!FEnabled || Button != TMouseButton::mbLeft || !Parent) return;
  TMultiList* list = Parent->Parent;
  if (Shift & ssShift) {
    int other = -1;
    for (int i = 0; i < Parent->Count(); ++i) {
      TMultiItem* item = Parent->GetItem(i);
      if (item != this && item->FSelected) {
        other = i;
        break;
      }
    }
    if (other >= 0) {
      const int me = Index();
      for (int i = std::min(me, other); i <= std::max(me, other); ++i) Parent->GetItem(i)->SetSelected(true);
    }
    SetSelected(true);
    if (list) list->SetFocusedItem(this);
  } else if (!(Shift & ssCtrl)) {
    // Clearing comes first; in the other order it would also take away this row's selection.
    Parent->ClearSelections();
    SetSelected(true);
    if (list) list->SetFocusedItem(this);
  } else if (FSelected) {
    SetSelected(false);
    if (list) list->SetFocusedItem(nullptr);
  } else {
    SetSelected(true);
    if (list) list->SetFocusedItem(this);
  }
}

// A UserColor of 0 means that the row has none and rests in the start colour it was created with.
TAlphaColor TMultiItem::RestColor() const {
  return UserColor() != 0 ? TAlphaColor(quint32(UserColor())) : memStartColor;
}

void TMultiItem::SetSelected(bool Value) {
  // SetFocusedItem selects rows that are often selected already; this return spares them Change()
  // and a repaint.
  if (FSelected == Value) return;
  FSelected = Value;
  Change();
  if (Value)
    SetSelectedColor(SelectedColor);
  else
    SetBackgroundColor(RestColor());
}

FmxLabel* TMultiItem::AddLabel(float X, float Y, float Width, const QString& Caption, const QString& Family,
                               float Size, TAlphaColor Color, TFontStyles Style, TTextAlign HorzAlign,
                               const QString& aHint, const TNotifyEvent& OnClick,
                               const TNotifyEvent& OnDblClick, const QString& TagString) {
  FmxLabel* label =
      CreateBodyLabel(X, Y, Width, Caption, Family, Size, Color, Style, HorzAlign, aHint,
                      !aHint.isEmpty() || OnClick || OnDblClick, OnClick, OnDblClick, TagString);
  if (!label) return nullptr;
  // A press on a cell selects the row as a press on the body does.
  label->OnMouseDown = [this](TSender, TMouseButton Button, TShiftState Shift, float X, float Y) {
    SelectByMouse(Button, Shift);
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  };
  return label;
}

// --- TMultiItems

TMultiItems::TMultiItems(TItemClass CollectionItemClass, TAlphaColor aStartColor, TAlphaColor aSelectedColor)
    : TVisibleCollection(CollectionItemClass), StartColor(aStartColor), SelectedColor(aSelectedColor) {}

// The rows go while this object is still whole, because their destructors read its Parent to reach
// the list; in the base class destructor that member would be gone.
TMultiItems::~TMultiItems() {
  Clear();
}

// An empty ID counts as absent, even when the collection holds rows without an ID.
bool TMultiItems::ExistID(const QByteArray& aID) const {
  return !aID.isEmpty() && IndexOfID(aID) >= 0;
}

TMultiItem* TMultiItems::MultiItemOfText(const QString& Value) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Caption.compare(Value, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TMultiItem* TMultiItems::MultiItemOfRectangle(const FmxControl* aRectangle) const {
  if (!aRectangle) return nullptr;
  // The body knows its row.
  if (auto* body = dynamic_cast<const TRectangleEx*>(aRectangle)) {
    auto* item = dynamic_cast<TMultiItem*>(body->TagItem);
    // A body from another list also carries a row in TagItem, so the row's collection must be this
    // one.
    if (item && item->Collection() == this) return item;
  }
  return nullptr;
}

void TMultiItems::ClearMultiItems() {
  for (int i = Count() - 1; i >= 0; --i) {
    TMultiItem* item = GetItem(i);
    // The bodies stay; they must no longer call into the rows.
    if (TRectangleExItem* body = item->Rectangle.data()) {
      body->OnClick = nullptr;
      body->OnDblClick = nullptr;
      body->OnMouseDown = nullptr;
      body->OnMouseMove = nullptr;
      body->OnResize = nullptr;
      body->OnFree = nullptr;
      body->TagItem = nullptr;
      // With no body assigned, the row's destructor has nothing to delete, which is what keeps the
      // body alive.
      item->Rectangle = nullptr;
    }
    Delete(i);
  }
}

void TMultiItems::ClearMultiItemsTotal() {
  if (Parent && Parent->ScrollBox) FmxItemView::Of(Parent->ScrollBox)->BeginUpdate();
  // The bodies first and from the first row on: Qt's child list and the view's row list find
  // each one at their front, so clearing stays linear (last first costs a search per row).
  if (Parent) Parent->NilDeleteImageParent();
  for (int i = 0; i < Count(); ++i) {
    TMultiItem* item = GetItem(i);
    if (TRectangleExItem* body = item->Rectangle.data()) {
      body->OnFree = nullptr;
      body->TagItem = nullptr;
      item->Rectangle = nullptr;
      delete body;
    }
  }
  // The rows are deleted only now because the loop above needs stable indices. Each has lost its
  // body already, so its destructor does not delete one again. Going from the end leaves the
  // indices of the remaining rows unchanged.
  for (int i = Count() - 1; i >= 0; --i) Delete(i);
  if (Parent && Parent->ScrollBox) FmxItemView::Of(Parent->ScrollBox)->EndUpdate();
}

void TMultiItems::SetOnClicks(const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick) {
  for (int i = 0; i < Count(); ++i) {
    GetItem(i)->OnClick = OnClick;
    GetItem(i)->OnDblClick = OnDblClick;
  }
}

void TMultiItems::ClearSelections() {
  for (int i = 0; i < Count(); ++i) {
    TMultiItem* item = GetItem(i);
    const TAlphaColor rest = item->UserColor() != 0 ? TAlphaColor(quint32(item->UserColor())) : StartColor;
    // Rows already at rest are left alone: a long list is cleared at every click.
    const bool atRest = !item->FSelected && item->Rectangle && item->Rectangle->FillColor() == rest &&
                        item->StartColor == rest;
    // Written directly, past SetSelected and its Change() call. A row whose fill still differs
    // from its resting colour is painted even if it was not selected.
    item->FSelected = false;
    if (!atRest) item->SetBackgroundColor(rest);
  }
}

int TMultiItems::SelectedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Selected()) ++n;
  return n;
}

// With several rows selected this is the topmost, not the one clicked last.
TMultiItem* TMultiItems::SelectedItem() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Selected()) return GetItem(i);
  return nullptr;
}

void TMultiItems::SelectAll() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->SetSelected(true);
}

// --- TMultiColumn

TMultiColumn::TMultiColumn(TCollection* Collection) : TStreamableCollectionItem(Collection) {
  Parent = dynamic_cast<TMultiColumns*>(Collection);
}

TMultiColumn::~TMultiColumn() {
  // The caption and grip belong to the header and may outlive the column.
  if (aLabel) {
    // The caption's handlers hold pointers to the column or its collection; left in place, they
    // could run after the column is gone.
    aLabel->OnFree = nullptr;
    aLabel->OnMouseDown = nullptr;
    aLabel->OnMouseMove = nullptr;
    aLabel->OnMouseUp = nullptr;
  }
  if (SeparatorImage) {
    SeparatorImage->OnFree = nullptr;
    SeparatorImage->OnMouseDown = nullptr;
    SeparatorImage->OnMouseMove = nullptr;
    SeparatorImage->OnMouseUp = nullptr;
  }
}

// --- TMultiColumns

TMultiColumns::TMultiColumns(TMultiList* AOwner)
    : TStreamableCollection(ItemClassOf<TMultiColumn>()), Parent(AOwner) {
  // The base class has a Parent of its own, which this class's member hides; both must name the
  // list.
  TStreamableCollection::Parent = AOwner;
}

TMultiColumns::~TMultiColumns() = default;

void TMultiColumns::SwapSortDirection() {
  FSortDirection =
      FSortDirection == SortDirectionAscending ? SortDirectionDescending : SortDirectionAscending;
}

TMultiColumn* TMultiColumns::AddObject(const QByteArray& aCaption, const QByteArray& aHint,
                                       const QByteArray& aPropertyName, TTextAlign aTextAlign, float aWidth,
                                       bool aAutoSize, bool aSeparator) {
  TMultiColumn* column = Add();
  column->SetCaption(aCaption);
  column->SetHint(aHint);
  column->SetPropertyName(aPropertyName);
  column->SetTextAlign(aTextAlign);
  column->SetWidth(aWidth);
  column->SetAutoSize(aAutoSize);
  column->SetUseSeparator(aSeparator);
  return column;
}

// Adds up the widths to the left of the column: with StartX 4 and widths 100, 50 and 80, column 2
// starts at 154. An index past the end gives the right edge of the last column.
float TMultiColumns::ColumnX(int aColumn) const {
  float x = StartX;
  for (int i = 0; i < aColumn && i < Count(); ++i) x += GetItem(i)->Width();
  return x;
}

TMultiColumn* TMultiColumns::ColumnOf(const FmxControl* Control) const {
  if (!Control) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TMultiColumn* column = GetItem(i);
    if (static_cast<const FmxControl*>(column->aLabel) == Control ||
        static_cast<const FmxControl*>(column->SeparatorImage) == Control)
      return column;
  }
  return nullptr;
}

// Needs the list's header and does nothing without it. Each column gets a caption, and a grip if
// it uses a separator; the OnFree handlers clear the column's pointers when the header destroys
// them first. The grips start at the left edge of their columns and reach their place at the right
// edge through ArrangeCaptions.
void TMultiColumns::CreateCaptions(QObject* Owner, TAlphaColor Color, TAlphaColor EnterColor, float Size,
                                   const TNotifyEvent& OnClick) {
  if (!Parent || !Parent->ColumnRectangle) return;
  FmxRectangle* header = Parent->ColumnRectangle;
  for (int i = 0; i < Count(); ++i) {
    TMultiColumn* column = GetItem(i);
    const float x = ColumnX(i);
    // Captions of an earlier pass stay in the header but no longer belong to the column.
    if (column->aLabel) column->aLabel->OnFree = nullptr;
    if (column->SeparatorImage) column->SeparatorImage->OnFree = nullptr;
    column->SeparatorImage = nullptr;
    FmxLabel* label =
        CreateClickLabel(Owner, header, platform::fromCp1252(column->Caption()), x + 4, 6, 0,
                         QStringLiteral("Calibri"), Size, Color, {}, TTextAlign::Leading, false, 24,
                         EnterColor, OnClick, nullptr, nullptr, platform::fromCp1252(column->Hint()));
    column->aLabel = label;
    label->OnFree = [column](TSender) { column->aLabel = nullptr; };
    label->OnMouseDown = [this, label](TSender, TMouseButton Button, TShiftState, float X, float Y) {
      CaptionMouseDown(label, Button, X, Y);
    };
    label->OnMouseMove = [this, label](TSender, TShiftState, float X, float Y) {
      CaptionMouseMove(label, X, Y);
    };
    label->OnMouseUp = [this, label](TSender, TMouseButton, TShiftState, float X, float Y) {
      CaptionMouseUp(label, X, Y);
    };
    if (column->UseSeparator()) {
      TImageEx* grip = CreateImageButton(Owner, header, GlyphFile(QStringLiteral("VLine.png")), x, 8, 16, 16,
                                         nullptr, nullptr, false, QString(), 1);
      grip->SetOpacity(1);
      grip->SetCursor(Qt::SizeHorCursor);
      column->SeparatorImage = grip;
      grip->OnFree = [column](TSender) { column->SeparatorImage = nullptr; };
      grip->OnMouseDown = [this, column](TSender, TMouseButton Button, TShiftState, float X, float Y) {
        GripMouseDown(column, Button, X, Y);
      };
      grip->OnMouseMove = [this, column](TSender, TShiftState, float X, float Y) {
        GripMouseMove(column, X, Y);
      };
      grip->OnMouseUp = [this, column](TSender, TMouseButton, TShiftState, float, float) {
        GripMouseUp(column);
      };
    }
  }
  BottomLine = CreateLine(Owner, header, kLineColor, 0, 29, 1000, 1, TStrokeDash::Solid, 1);
  BottomLine->SetAlign(TAlignLayout::Bottom);
  BottomLine->SetMargins(3, 0, 2, 0);
}

// The first AutoSize column gets the width that the start offset and the fixed columns leave over,
// then captions and grips are placed from left to right. A header of 500 with StartX 4 and fixed
// widths of 100 and 150 leaves 246. Without an AutoSize column nothing moves.
void TMultiColumns::ArrangeCaptions(TMultiColumn* NotThis) {
  int first = -1;
  for (int i = 0; i < Count() && first < 0; ++i)
    if (GetItem(i)->AutoSize()) first = i;
  if (first < 0) return;
  float fixed = 0;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->AutoSize()) fixed += GetItem(i)->Width();
  const float headerWidth = Parent && Parent->ColumnRectangle ? Parent->ColumnRectangle->Width() : 0;
  GetItem(first)->SetWidth(headerWidth - StartX - fixed);
  float x = StartX;
  for (int i = 0; i < Count(); ++i) {
    TMultiColumn* column = GetItem(i);
    if (column->aLabel) column->aLabel->SetX(x);
    // A grip sits 12 units left of its column's right edge. The grip being dragged is passed as
    // NotThis and left alone, because GripMouseMove has already put it under the pointer.
    if (column->SeparatorImage && column != NotThis) column->SeparatorImage->SetX(x + column->Width() - 12);
    x += column->Width();
  }
}

void TMultiColumns::ClearCaptions() {
  // A running drag ends first, since it refers to one of the captions deleted below.
  EndCaptionDrag();
  for (int i = 0; i < Count(); ++i) {
    TMultiColumn* column = GetItem(i);
    if (column->aLabel) {
      FmxLabel* label = column->aLabel;
      label->OnFree = nullptr;
      column->aLabel = nullptr;
      delete label->Widget();
    }
    if (column->SeparatorImage) {
      TImageEx* grip = column->SeparatorImage;
      grip->OnFree = nullptr;
      column->SeparatorImage = nullptr;
      delete grip->Widget();
    }
  }
  if (BottomLine) {
    try {
      delete BottomLine->Widget();
    } catch (...) {
    }
    BottomLine = nullptr;
  }
  // The columns go as well, so they must be added again before the next CreateCaptions.
  Clear();
}

void TMultiColumns::CaptionMouseDown(FmxLabel* Caption, TMouseButton Button, float X, float Y) {
  if (Button != TMouseButton::mbLeft) return;
  MouseDown = true;
  // The press is kept in header coordinates, as the caption's position plus the point within it: 7
  // units into a caption at 100 gives 107.
  memX = Caption->X() + X;
  memY = Caption->Y() + Y;
  FDragCaption = Caption;
}

void TMultiColumns::CaptionMouseMove(FmxLabel* Caption, float X, float Y) {
  const QPointF at(Caption->X() + X, Caption->Y() + Y);
  if (FDragImage && FDragCaption == Caption) {
    FDragImage->SetPosition(at - QPointF(FDragImage->Width() / 2, FDragImage->Height() / 2));
    return;
  }
  // Only horizontal movement counts, and it must exceed the threshold: after a press at 107 the
  // drag starts beyond 112 or below 102. Until then a press with a slightly moving hand stays a
  // click.
  if (!MouseDown || FDragCaption != Caption || std::abs(at.x() - memX) <= kDragThreshold) return;
  // The drag starts: the pressed state ends and a picture of the caption follows the pointer.
  MouseDown = false;
  if (!Parent || !Parent->ColumnRectangle || !Caption->Widget()) return;
  const QImage picture = Caption->Widget()->grab().toImage();
  FmxImage* image = Fmx::createImage(Parent->ColumnRectangle);
  image->SetBitmap(picture);
  image->SetBounds(at.x() - Caption->Width() / 2, at.y() - Caption->Height() / 2, Caption->Width(),
                   Caption->Height());
  image->SetOpacity(0.7f);
  // The picture lies on top of the captions and must not take the mouse events meant for them.
  image->SetHitTest(false);
  image->BringToFront();
  FDragImage = image;
}

FmxLabel* TMultiColumns::CaptionAt(const QPointF& HeaderPoint) const {
  for (int i = 0; i < Count(); ++i) {
    FmxLabel* label = GetItem(i)->aLabel;
    if (label && label->Visible() && label->BoundsRect().contains(HeaderPoint)) return label;
  }
  return nullptr;
}

void TMultiColumns::CaptionMouseUp(FmxLabel* Caption, float X, float Y) {
  MouseDown = false;
  // A release without a drag picture ends a plain click, so the columns keep their order.
  if (!FDragImage || FDragCaption != Caption) {
    EndCaptionDrag();
    return;
  }
  const QPointF at(Caption->X() + X, Caption->Y() + Y);
  EndCaptionDrag();
  FmxLabel* target = CaptionAt(at);
  // A drop beside the captions, on the dragged caption itself or on one with the same text changes
  // nothing.
  if (!target || target == Caption || target->Text() == Caption->Text()) return;
  TMultiColumn* from = ColumnOf(Caption);
  TMultiColumn* to = ColumnOf(target);
  if (!from || !to) return;
  Move(from->Index(), to->Index());
  if (Parent) {
    // The sort mark is placed last because its position depends on the column widths, which
    // ArrangeCaptions may have changed.
    Parent->Draw();
    ArrangeCaptions(nullptr);
    Parent->UpdateSortImages();
    if (Parent->OnChangeColumns) Parent->OnChangeColumns(this);
  }
}

void TMultiColumns::EndCaptionDrag() {
  if (FDragImage) {
    QWidget* w = FDragImage->Widget();
    FDragImage = nullptr;
    delete w;
  }
  FDragCaption = nullptr;
}

// The grip moves along with the pointer, so positions within it would shift during the drag;
// screen coordinates give a fixed measure. Without a widget the local point is returned as it is.
QPointF TMultiColumns::GripToScreen(TMultiColumn* Column, float X, float Y) {
  QWidget* w = Column->SeparatorImage ? Column->SeparatorImage->Widget() : nullptr;
  return w ? QPointF(w->mapToGlobal(QPointF(X, Y))) : QPointF(X, Y);
}

void TMultiColumns::GripMouseDown(TMultiColumn* Column, TMouseButton Button, float X, float Y) {
  if (Button != TMouseButton::mbLeft || !Column->SeparatorImage) return;
  const QPointF screen = GripToScreen(Column, X, Y);
  memX = screen.x();
  memY = screen.y();
  memWidth = Column->Width();
  memPositionX = Column->SeparatorImage->X();
  SeparatorImageMouseDown = true;
}

void TMultiColumns::GripMouseMove(TMultiColumn* Column, float X, float Y) {
  if (!SeparatorImageMouseDown || !Column->SeparatorImage) return;
  // The distance is measured from the press, not from the last move, so no error adds up. A press
  // at screen position 800 on a column 120 wide gives a width of 150 once the pointer reaches 830.
  const float delta = float(GripToScreen(Column, X, Y).x()) - memX;
  Column->SetWidth(memWidth + delta);
  Column->SeparatorImage->SetX(memPositionX + delta);
  ArrangeCaptions(Column);
  if (Parent) Parent->Draw();
}

void TMultiColumns::GripMouseUp(TMultiColumn* Column) {
  Q_UNUSED(Column);
  // A release without a preceding left press on a grip must not report a column change.
  if (!SeparatorImageMouseDown) return;
  SeparatorImageMouseDown = false;
  // No grip is left out now, so the dragged one also takes its regular place.
  ArrangeCaptions(nullptr);
  if (Parent && Parent->OnChangeColumns) Parent->OnChangeColumns(this);
}

// --- TMultiList

TMultiList::TMultiList(FmxForm* aForm, QObject* aOwner, FmxControl* aParent, float aLeft, float aTop,
                       float aWidth, float aHeight, TAlphaColor aStartColor, TAlphaColor aStopColor,
                       TAlphaColor aSelectedColor)
    : TListBounds(aLeft, aTop, aWidth, aHeight), Owner(aOwner), Parent(aParent), Form(aForm) {
  StartColor = aStartColor;
  StopColor = aStopColor;
  SelectedColor = infopanels::RowSelectedColor(aSelectedColor);

  MultiItems = new TMultiItems(ItemClassOf<TMultiItem>(), aStartColor, aSelectedColor);
  MultiItems->Owner = aOwner;
  MultiItems->Parent = this;

  TRectangleExWidget* box = infopanels::CreateListBox(aParent, aLeft, aTop, aWidth, aHeight, this);
  box->OnResize = [this](TSender) {
    if (OnResize) OnResize(this);
  };
  Rectangle = box;

  FmxRectangle* header = Fmx::createRectangle(box);
  header->SetFillKind(TBrushKind::Solid);
  header->SetFillColor(0xFFFFFFFF);
  header->SetStrokeKind(TBrushKind::None);
  header->SetXRadius(5);
  header->SetYRadius(5);
  header->SetBounds(0, 0, aWidth, 30);
  header->SetMargins(1, 1, 1, 0);
  header->SetAlign(TAlignLayout::Top);
  ColumnRectangle = header;

  ScrollBox = CreateScrollBox(aOwner, box, 0, 30, aWidth, aHeight - 30, nullptr);
  ScrollBox->SetMargins(4, 3, 4, 4);
  ScrollBox->SetAlign(TAlignLayout::Client);
  // As in FMX the box takes no keyboard focus: the form's keys reach HandleKey.
  ScrollBox->setFocusPolicy(Qt::NoFocus);
  FmxItemView::Of(ScrollBox)->setFocusPolicy(Qt::NoFocus);

  FMultiColumns = new TMultiColumns(this);

  SortImageDown = CreateDartDownImage(aOwner, header, 0, 9, 16, 16);
  SortImageUp = CreateDartUpImage(aOwner, header, 0, 9, 16, 16);
}

TMultiList::~TMultiList() {
  // The columns go while the header still exists, so that their destructors can take their
  // handlers off the captions and grips; those are destroyed later with the box.
  delete FMultiColumns;
  FMultiColumns = nullptr;
  FFocusedItem = nullptr;
  FDeleteRow = nullptr;
  // Rows free their bodies.
  MultiItems->Parent = nullptr;
  // The collection's Parent is null by now, so the row destructors do not reach into this
  // half-destroyed list.
  delete MultiItems;
  MultiItems = nullptr;
  if (Rectangle) {
    Rectangle->TagItem = nullptr;
    delete Rectangle.data();
  }
}

FmxItemView* TMultiList::View() const {
  return ScrollBox ? FmxItemView::Of(ScrollBox) : nullptr;
}

TMultiItem* TMultiList::AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID) {
  return InsertItem(MultiItems->Count(), aHeight, TopLine, BottomLine, aID);
}

// An index at or past the end appends. The row starts with the list's colours, and its lines are
// added only when the body was created; otherwise the row is returned without one, so callers must
// test Rectangle.
TMultiItem* TMultiList::InsertItem(int aIndex, float aHeight, bool TopLine, bool BottomLine,
                                   const QByteArray& aID) {
  const bool append = aIndex >= MultiItems->Count();
  auto* item = static_cast<TMultiItem*>(append ? MultiItems->Add() : MultiItems->Insert(aIndex));
  item->Initialisize(Owner, ScrollBox, aHeight, StartColor, StopColor, SelectedColor);
  item->SetID(aID);
  // The flag is read only when the row is added, so InitialisizeDeleteService must run before
  // AddItem for the row to show the delete glyph.
  if (append && DeleteService)
    item->OnMouseMove = [this](TSender Sender, TShiftState, float X, float Y) {
      DeleteImageMouseMove(Sender, X, Y);
    };
  if (!item->Rectangle) return item;
  item->TopLine = TopLine;
  item->BottomLine = BottomLine;
  infopanels::AddRowLines(Owner, item->Rectangle.data(), item->Rectangle->Width(), aHeight, TopLine,
                          BottomLine, item->TopLineLine, item->BottomLineLine);
  return item;
}

// Stacks the visible rows from DefaultRunTop downwards. With a start of 0, heights of 30 and a gap
// of 2 the tops are 0, 32 and 64. A row that is not visible is passed over and moves the next one
// down by just 1. Running hover animations are stopped on the rows that are placed.
void TMultiList::ArangeItems() {
  if (!ScrollBox) return;
  FmxItemView* view = View();
  ScrollBox->BeginUpdate();
  view->BeginUpdate();
  try {
    float runTop = DefaultRunTop;
    const float boxWidth = ScrollBox->Width();
    for (int i = 0; i < MultiItems->Count(); ++i) {
      TMultiItem* item = MultiItems->GetItem(i);
      if (!item->Visible) {
        runTop += 1;
        continue;
      }
      if (TRectangleExItem* body = item->Rectangle.data()) {
        if (MultiItemsRounded) {
          body->SetXRadius(5);
          body->SetYRadius(5);
          body->SetBounds(10, runTop, boxWidth - 20, item->Height);
        } else {
          body->SetBounds(1, runTop, boxWidth - 2, item->Height);
        }
        body->SetVisible(true);
        if (body->ColorAnimationEnter) body->ColorAnimationEnter->Stop();
        if (body->ColorAnimationExit) body->ColorAnimationExit->Stop();
      }
      runTop += item->Height + MultiItemsDeltaY;
    }
  } catch (const std::exception& E) {
    // The exception is reported and not passed on, so the two EndUpdate calls below still match
    // the BeginUpdate calls.
    sendException("TMultiList.ArangeItems", E);
  }
  view->EndUpdate();
  ScrollBox->EndUpdate();
  view->UpdateExtent();
}

void TMultiList::Clear() {
  NilDeleteImageParent();
  FFocusedItem = nullptr;
  MultiItems->ClearMultiItemsTotal();
  FFocusedItem = nullptr;
}

// Focusing a row also selects it, but the row that had the focus stays selected; callers that want
// a single selection call ClearSelections first. Passing nullptr takes the focus away and leaves
// the selection as it is.
void TMultiList::SetFocusedItem(TMultiItem* Value) {
  FFocusedItem = Value;
  if (Value) Value->SetSelected(true);
}

float TMultiList::ViewTop() const {
  return ScrollBox ? float(ScrollBox->ViewportPosition().y()) : 0;
}

// Together with ViewTop this gives the visible range in the rows' own coordinates: scrolled by 200
// with a viewport 300 high, it runs from 200 to 500.
float TMultiList::ViewBottom() const {
  return ScrollBox ? ViewTop() + float(ScrollBox->viewport()->height()) : 0;
}

void TMultiList::ScrollView(float Delta) {
  const QPointF p = ScrollBox->ViewportPosition();
  ScrollBox->SetViewportPosition(QPointF(p.x(), p.y() + Delta));
}

// Scrolls in steps of the focused row's height until the row lies in view. A row 30 high at 600 in
// a view from 200 to 500 needs five steps, which show 350 to 650. The extent is updated first, so
// that rows placed since then can be reached, and a height of 0 is refused because it would not
// move the view.
void TMultiList::FocusedItemInView() {
  if (!FFocusedItem || !FFocusedItem->Rectangle || !ScrollBox) return;
  View()->UpdateExtent();
  TRectangleExItem* body = FFocusedItem->Rectangle.data();
  const float step = FFocusedItem->Height;
  if (step <= 0) return;
  // Each step moves by one row; a view that cannot move further ends the walk early.
  for (int i = 0; i < 1001 && body->Y() + body->Height() > ViewBottom(); ++i) {
    const float before = ViewTop();
    ScrollView(step);
    if (ViewTop() == before) break;
  }
  // Runs second, so for a row taller than the view its top edge wins.
  for (int i = 0; i < 1001 && body->Y() < ViewTop(); ++i) {
    const float before = ViewTop();
    ScrollView(-step);
    if (ViewTop() == before) break;
  }
}

// Moves the focus by the number of rows that fit in the box, less two: 400 / 30 rounds to 13 and
// gives 11 rows. The walk stops at the first or last row and scrolls by one row whenever the row
// it reaches starts outside the view. If the box is too low for a page, the focus stays where it
// is. In the end only the reached row is selected.
void TMultiList::ScrollPage(int Direction) {
  const float rowHeight = FFocusedItem ? FFocusedItem->Height : 30;
  const float boxHeight = ScrollBox ? ScrollBox->Height() : 0;
  // Rounded to the nearest integer, a half to the even neighbour.
  const int page = rowHeight > 0 ? int(std::nearbyint(double(boxHeight) / double(rowHeight))) - 2 : -2;
  TMultiItem* reached = FFocusedItem;
  const int count = MultiItems->Count();
  if (page > 0 && count > 0) {
    if (ScrollBox) View()->UpdateExtent();
    // Without a focused row the walk starts at the first row.
    int index = FFocusedItem ? FFocusedItem->Index() : 0;
    for (int step = 0; step < page; ++step) {
      const int next = index + Direction;
      if (next < 0 || next >= count) break;
      index = next;
      TMultiItem* row = MultiItems->GetItem(index);
      if (ScrollBox && row->Rectangle) {
        const float top = row->Rectangle->Y();
        if (Direction > 0 && top > ViewBottom()) ScrollView(row->Height);
        if (Direction < 0 && top < ViewTop()) ScrollView(-row->Height);
      }
    }
    reached = MultiItems->GetItem(index);
  }
  MultiItems->ClearSelections();
  if (reached) SetFocusedItem(reached);
}

void TMultiList::ScrollPageDown() {
  ScrollPage(1);
}

void TMultiList::ScrollPageUp() {
  ScrollPage(-1);
}

int TMultiList::SelectedCount() const {
  return MultiItems->SelectedCount();
}

int TMultiList::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < MultiItems->Count(); ++i)
    if (MultiItems->GetItem(i)->Checked) ++n;
  return n;
}

void TMultiList::UpdateSortImages() {
  try {
    if (!SortImageDown || !SortImageUp) return;
    const int sort = FMultiColumns->SortColumn();
    // A negative sort column means unsorted and hides both marks. An index past the last column
    // hides them too and throws, and the handler below turns that into a protocol entry.
    if (sort < 0 || sort >= FMultiColumns->Count()) {
      SortImageDown->SetVisible(false);
      SortImageUp->SetVisible(false);
      if (sort >= FMultiColumns->Count()) throw std::out_of_range("sort column " + std::to_string(sort));
      return;
    }
    TMultiColumn* column = FMultiColumns->GetItem(sort);
    const QString text = platform::fromCp1252(column->Caption());
    float width = 0;
    if (column->aLabel) width = float(QFontMetricsF(column->aLabel->Font()).horizontalAdvance(text));
    // The mark stands behind the caption's text: a column at 104 with a text 52 wide puts it at
    // 172, and a text of one character gets a gap of 9 instead of 16.
    const float left = FMultiColumns->ColumnX(sort) + width + (text.size() == 1 ? 9 : 16);
    const bool ascending = FMultiColumns->SortDirection() == SortDirectionAscending;
    TImageEx* shown = ascending ? SortImageDown : SortImageUp;
    TImageEx* hidden = ascending ? SortImageUp : SortImageDown;
    shown->SetX(left);
    shown->SetVisible(true);
    hidden->SetVisible(false);
  } catch (const std::exception& E) {
    sendException("TMultiList.UpdateSortImages", E);
  }
}

void TMultiList::InitialisizeDeleteService(float Y, const TNotifyEvent& OnDeleteEvent) {
  DeleteService = true;
  DeleteY = Y;
  OnDelete = OnDeleteEvent;
  if (!Rectangle) return;
  FBoxDeleteImage = CreateDeleteButton(Owner, Rectangle.data(), nullptr, 0, 0, 16, 16, OnDeleteEvent,
                                       QString(), QString(), 0);
  DeleteImage = FBoxDeleteImage;
}

void TMultiList::DeleteImageMouseMove(TMultiItem* Item, float X, float Y) {
  if (!Item || !Item->Rectangle || !FBoxDeleteImage) return;
  const float width = Item->Rectangle->Width();
  // The glyph appears when the pointer is in the row's last 20 units and more than 11, up to 26,
  // below its top; in a row 300 wide that means X above 280. The row that already has the glyph is
  // skipped, so it is not rebuilt at each move.
  if (X <= width - 20 || Y <= 11 || Y > 26 || FDeleteRow == Item) return;
  NilDeleteImageParent();
  // A row is painted, not a widget: the glyph it holds is the same button in item form.
  TImageEx* glyph = CreateDeleteButton(Owner, Item->Rectangle.data(), nullptr, width - 20, DeleteY, 16, 16,
                                       OnDelete, QString(), QString::fromLatin1(Item->ID()), 0);
  glyph->TagString = QString::fromLatin1(Item->ID());
  // A row is no QObject: its body stands for it (MultiItemOfRectangle finds the row).
  glyph->TagObject = Item->Rectangle.data();
  FDeleteRow = Item;
  DeleteImage = glyph;
}

// Deletes only the glyph made for a row; the box's own button stays and becomes DeleteImage again.
// Must run before the row's body is deleted, because the glyph sits in it.
void TMultiList::NilDeleteImageParent() {
  if (FDeleteRow && DeleteImage && DeleteImage != FBoxDeleteImage) {
    if (auto* item = dynamic_cast<FmxItem*>(DeleteImage)) delete item;
  }
  FDeleteRow = nullptr;
  DeleteImage = FBoxDeleteImage;
}

// Does nothing while a control of the form has the focus, so that keys typed there do not move the
// list. The arrows and page keys move the focused row and then report it through
// ChangedFocusedItem; Return, Delete and Ctrl+A leave without that call.
void TMultiList::HandleKey(quint16& Key, TShiftState Shift, const TNotifyEvent& ShowObject,
                           const TNotifyEvent& ChangedFocusedItem,
                           const TNotifyEvent& DeleteAllSelectedOrders) {
  if (Form && Form->Focused()) return;
  const int count = MultiItems->Count();
  switch (Key) {
    case Fmx::vk::Return:
      if (Form && Fmx::activeForm() != Form.data()) return;
      if (FFocusedItem && ShowObject) ShowObject(FFocusedItem);
      return;
    case Fmx::vk::Up:
    case Fmx::vk::Down: {
      const int direction = Key == Fmx::vk::Up ? -1 : 1;
      if (FFocusedItem) {
        const int index = FFocusedItem->Index();
        const int next = index + direction;
        if (next >= 0 && next < count) {
          // With Shift, Ctrl or Alt held, the rows passed stay selected and the selection grows;
          // without them it moves along with the focus.
          if (!(Shift & (ssShift | ssCtrl | ssAlt))) MultiItems->ClearSelections();
          SetFocusedItem(MultiItems->GetItem(next));
        }
      } else if (count > 0) {
        // With no focused row, either arrow key starts at the first row.
        SetFocusedItem(MultiItems->GetItem(0));
      }
      FocusedItemInView();
      break;
    }
    case Fmx::vk::Next:
      ScrollPageDown();
      break;
    case Fmx::vk::Prior:
      ScrollPageUp();
      break;
    case Fmx::vk::Delete:
      if (count > 0 && DeleteAllSelectedOrders) DeleteAllSelectedOrders(this);
      return;
    default:
      if (Key == 'A' && (Shift & ssCtrl)) MultiItems->SelectAll();
      return;
  }
  // Called even when the focus did not move, as at either end of the list, and with nullptr when
  // no row has the focus.
  if (ChangedFocusedItem) ChangedFocusedItem(FFocusedItem);
}
