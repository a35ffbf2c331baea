/*
 * Builds and runs vertical lists of clickable rows. A TListPanel creates the outer box, the scroll
 * box and the row collection; AddItem makes a row with its painted body, and ArangeItems then
 * gives the bodies their places. Row and body are separate objects that point at each other
 * through Rectangle and TagItem, so whichever goes first must not leave the other with a stale
 * pointer. A click on an enabled row runs through SetSelected, where the collection resets its
 * rows before the chosen one is recoloured. StartColor on a row holds its current colour at rest,
 * also while it is selected.
 */
#include "InfoPanelsUtils.h"

#include <QFileInfo>
#include <QImage>

#include "DialogService.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"

VELMORA_PROPERTIES(TRowItem)
VELMORA_PROPERTIES(TInfoItem)
VELMORA_PROPERTIES(TInfoItems)

namespace {

const QString kFillColor = QStringLiteral("Fill.Color");
constexpr TAlphaColor kLineColor = 0xFFF0F0F0;

}  // namespace

namespace infopanels {

void ShowException(const char* Context, const std::exception& E) {
  // Context is read as Latin-1, which fits the ASCII literals passed in here, while what() is read
  // in the local 8-bit encoding, so its non-ASCII letters are converted too.
  DialogService::Current().ShowMessage(QString::fromLatin1(Context) + QStringLiteral("... ") +
                                       QString::fromLocal8Bit(E.what()));
}

}  // namespace infopanels

// --- TRectangleEx

TRectangleEx* TRectangleEx::Create(QObject* AOwner, FmxControl* AParent) {
  // AOwner is accepted but does not decide the lifetime: both forms are handed their parent only.
  Q_UNUSED(AOwner);
  if (Fmx::isItemParent(AParent)) return new TRectangleExItem(AParent);
  FmxControl* host = Fmx::childHost(AParent);
  // Without a host the widget gets a null parent, which in Qt makes it a top-level widget that
  // nobody deletes automatically.
  return new TRectangleExWidget(host ? host->Widget() : nullptr);
}

// 50 x 50 is only the starting size; CreateListBox replaces it through SetBounds.
TRectangleExWidget::TRectangleExWidget(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

TRectangleExItem::TRectangleExItem(FmxControl* Parent) : FmxItem(Parent) {
  SetSize(50, 50);
}

// --- TInfoItem

TInfoItem::TInfoItem(TCollection* Collection) : TRowItem(Collection) {
  // Null when the collection is of another class. SetSelected tests for that and then skips
  // clearing the other rows.
  Parent = dynamic_cast<TInfoItems*>(Collection);
}

// Detaches a body that is still alive, as after ClearInfoItems or the panel's destructor. After
// DeleteWithRectangle the QPointer is already null and nothing is left to do.
TInfoItem::~TInfoItem() {
  // The body outlives the row: it must not call back into it.
  if (TRectangleExItem* body = Rectangle.data()) {
    // Each handler set in Initialisize captures this row, so a handler added there needs its reset
    // here as well; otherwise a later mouse event would run on a destroyed row.
    body->OnClick = nullptr;
    body->OnDblClick = nullptr;
    body->OnMouseEnter = nullptr;
    body->OnMouseLeave = nullptr;
    body->OnMouseDown = nullptr;
    body->OnMouseMove = nullptr;
    body->OnMouseUp = nullptr;
    body->OnFree = nullptr;
    // The tag is a raw pointer and does not clear itself, so code that finds a row through its
    // body would otherwise get a dead one.
    body->TagItem = nullptr;
  }
}

// Creates the body, wires its events to this row and adds the hover animations. An exception is
// shown and not passed on, so the caller has to test Rectangle to learn whether a body exists.
void TInfoItem::Initialisize(QObject* aOwner, FmxScrollBox* aParent, float aHeight, TAlphaColor aStartColor,
                             TAlphaColor aStopColor, TAlphaColor aSelectedColor) {
  try {
    Owner = aOwner;
    TRectangleExItem* body = infopanels::CreateRowBody(aParent, this, aHeight, aStartColor);
    // Stored before the remaining steps, so that a failure further down still leaves the body
    // reachable from the row.
    Rectangle = body;
    body->SetVisible(true);
    Height = aHeight;

    body->OnClick = [this](TSender) { RectangleClick(); };
    body->OnDblClick = [this](TSender) { RectangleDblClick(); };
    body->OnMouseEnter = [this](TSender) { RectangleMouseEnter(); };
    body->OnMouseLeave = [this](TSender) { RectangleMouseLeave(); };
    // Disabled rows still report the mouse: pop-up menus track it over separators.
    body->OnMouseDown = [this](TSender, TMouseButton Button, TShiftState Shift, float X, float Y) {
      if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    };
    body->OnMouseMove = [this](TSender, TShiftState Shift, float X, float Y) {
      if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    };
    body->OnMouseUp = [this](TSender, TMouseButton Button, TShiftState Shift, float X, float Y) {
      if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    };
    // Keeps the row from using a body that its parent has freed, for example together with the
    // box.
    body->OnFree = [this](TSender) { Rectangle = nullptr; };

    StartColor = aStartColor;
    StopColor = aStopColor;
    SelectedColor = aSelectedColor;
    infopanels::AddRowHoverAnimations(body, aStartColor, aStopColor);
  } catch (const std::exception& E) {
    infopanels::ShowException("TInfoItem.Initialisize", E);
  }
}

// A disabled row is neither selected nor reports the click. The selection comes before the event,
// so a handler that asks the panel for Selected() already gets this row.
void TInfoItem::RectangleClick() {
  if (!FEnabled) return;
  SetSelected(true);
  // Last: the handler may clear the list and with it this row.
  if (OnClick) OnClick(this);
}

void TInfoItem::RectangleDblClick() {
  if (FEnabled && OnDblClick) OnDblClick(this);
}

// The hover animations start by their triggers ("IsMouseOver"); only the events are left here.
void TInfoItem::RectangleMouseEnter() {
  // FEnabled is not tested here, unlike for clicks. The exception is caught because Qt does not
  // support exceptions thrown out of an event handler into its event loop.
  try {
    if (OnMouseEnter) OnMouseEnter(this);
  } catch (const std::exception& E) {
    infopanels::ShowException("TInfoItem.RectangleMouseEnter", E);
  }
}

void TInfoItem::RectangleMouseLeave() {
  try {
    if (OnMouseLeave) OnMouseLeave(this);
  } catch (const std::exception& E) {
    infopanels::ShowException("TInfoItem.RectangleMouseLeave", E);
  }
}

FmxLabel* TInfoItem::AddLabel(float X, float Y, float Width, const QString& Caption, const QString& Family,
                              float Size, TAlphaColor Color, TFontStyles Style, TTextAlign HorzAlign,
                              const QString& aHint, const TNotifyEvent& OnClick,
                              const TNotifyEvent& OnDblClick, const QString& TagString) {
  return CreateBodyLabel(X, Y, Width, Caption, Family, Size, Color, Style, HorzAlign, aHint, !aHint.isEmpty(),
                         OnClick, OnDblClick, TagString);
}

namespace infopanels {

// The result is non-null whenever a body exists, even if no picture could be loaded; the caller
// can set a bitmap later.
FmxImage* AddBodyImage(TRectangleExItem* Body, float X, float Y, float Width, float Height,
                       const QString& FileName) {
  if (!Body) return nullptr;
  FmxImage* image = Fmx::createImage(Body);
  image->SetBounds(X, Y, Width, Height);
  // A missing or unreadable file leaves the image empty.
  QImage bitmap;
  if (!FileName.isEmpty() && bitmap.load(FileName)) image->SetBitmap(bitmap);
  return image;
}

TImageEx* AddBodyImageEx(TRectangleExItem* Body, float X, float Y, float Width, float Height,
                         const QString& FileName) {
  if (!Body) return nullptr;
  auto* image = new TImageExItem(Body);
  image->SetBounds(X, Y, Width, Height);
  QImage bitmap;
  if (!FileName.isEmpty() && bitmap.load(FileName)) image->SetBitmap(bitmap);
  return image;
}

FmxLine* AddBodyLine(TRectangleExItem* Body) {
  if (!Body) return nullptr;
  FmxLine* line = Fmx::createLine(Body);
  // Leaves 2 units free on either side: a body 200 wide and 24 high gets a line from x = 2, 196
  // wide, at y = 12. The numbers are taken once, from the body's size at the time of the call.
  line->SetBounds(2, Body->Height() / 2, Body->Width() - 4, 1);
  return line;
}

// Changes the fill together with both animations. With the fill alone, the next hover would run
// from and back to the old colours. Passing the same colour twice, as for a selected row, makes
// hovering invisible.
void SetBodyFill(TRectangleExItem* Body, TAlphaColor Fill, TAlphaColor HoverTo) {
  if (!Body) return;
  Body->SetFillColor(Fill);
  // The animations are null until AddRowHoverAnimations has run, so a body can be filled before
  // that.
  if (Body->ColorAnimationEnter) Body->ColorAnimationEnter->SetColors(Fill, HoverTo);
  if (Body->ColorAnimationExit) Body->ColorAnimationExit->SetColors(HoverTo, Fill);
  Body->Repaint();
}

TAlphaColor RowSelectedColor(TAlphaColor aSelectedColor) {
  // Only the exact value is replaced: 0xFFC0C0C0 becomes 0xFFF0F0F0, while 0xFFC0C0C1 would be
  // returned unchanged.
  return aSelectedColor == 0xFFC0C0C0 ? 0xFFF0F0F0 : aSelectedColor;
}

TRectangleExWidget* CreateListBox(FmxControl* aParent, float aLeft, float aTop, float aWidth, float aHeight,
                                  TObject* aList) {
  FmxControl* host = Fmx::childHost(aParent);
  auto* box = new TRectangleExWidget(host ? host->Widget() : nullptr);
  box->SetFillKind(TBrushKind::Solid);
  box->SetFillColor(0xFFFFFFFF);
  box->SetStrokeKind(TBrushKind::Solid);
  box->SetStrokeColor(0xFFC0C0C0);
  box->SetStrokeThickness(0.5f);
  box->SetBounds(aLeft, aTop, aWidth, aHeight);
  box->SetXRadius(5);
  box->SetYRadius(5);
  box->TagItem = aList;
  return box;
}

TRectangleExItem* CreateRowBody(FmxScrollBox* aParent, TObject* aRow, float aHeight,
                                TAlphaColor aStartColor) {
  auto* body = new TRectangleExItem(FmxItemView::Of(aParent));
  body->SetClipChildren(true);
  body->TagItem = aRow;
  // The position is provisional, as ArangeItems sets the final bounds. A scroll box 200 wide gives
  // a body 197 wide.
  body->SetBounds(1, 1, (aParent ? aParent->Width() : 0) - 3, aHeight);
  body->SetFillKind(TBrushKind::Solid);
  body->SetFillColor(aStartColor);
  body->SetStrokeKind(TBrushKind::None);
  return body;
}

// Unlike the other body functions this one does not test Body, so it must not be null. The two
// animations mirror each other: entering runs from start to stop, leaving runs back.
void AddRowHoverAnimations(TRectangleExItem* Body, TAlphaColor aStartColor, TAlphaColor aStopColor) {
  Body->ColorAnimationEnter =
      Body->AddColorAnimation(kFillColor, aStartColor, aStopColor, QStringLiteral("IsMouseOver=true"));
  Body->ColorAnimationExit =
      Body->AddColorAnimation(kFillColor, aStopColor, aStartColor, QStringLiteral("IsMouseOver=false"));
}

// The two references are written only for lines that are asked for; otherwise they keep the
// caller's value.
void AddRowLines(QObject* aOwner, TRectangleExItem* Body, float aWidth, float aHeight, bool TopLine,
                 bool BottomLine, FmxLine*& TopLineLine, FmxLine*& BottomLineLine) {
  if (!Body) return;
  if (TopLine) {
    TopLineLine = CreateLine(aOwner, Body, kLineColor, 0, 0, aWidth, 1, TStrokeDash::Solid, 1);
    TopLineLine->SetAlign(TAlignLayout::Top);
  }
  if (BottomLine) {
    // The line is 1 high, so it starts one unit above the lower edge: at y = 23 in a row 24 high.
    BottomLineLine = CreateLine(aOwner, Body, kLineColor, 0, aHeight - 1, aWidth, 1, TStrokeDash::Solid, 1);
    BottomLineLine->SetAlign(TAlignLayout::Bottom);
  }
}

}  // namespace infopanels

// --- TRowItem

FmxLabel* TRowItem::CreateBodyLabel(float X, float Y, float Width, const QString& Caption,
                                    const QString& Family, float Size, TAlphaColor Color, TFontStyles Style,
                                    TTextAlign HorzAlign, const QString& aHint, bool HitTest,
                                    const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick,
                                    const QString& TagString) {
  // Callers have to expect nullptr, since the body may have failed to build or been freed already.
  if (!Rectangle) return nullptr;
  // The body is both owner and parent of the label, so the label belongs to the body and not to
  // the row.
  FmxLabel* label = CreateLabel(Rectangle.data(), Rectangle.data(), Caption, X, Y, Width, Family, Size, Color,
                                Style, HorzAlign, false, 24, 0);
  label->SetHitTest(HitTest);
  if (!aHint.isEmpty()) {
    label->SetHint(aHint);
    label->SetShowHint(true);
  }
  label->OnClick = OnClick;
  label->OnDblClick = OnDblClick;
  label->TagString = TagString;
  return label;
}

FmxImage* TRowItem::AddImage(float X, float Y, float Width, float Height, const QString& FileName) {
  FmxImage* image = infopanels::AddBodyImage(Rectangle.data(), X, Y, Width, Height, FileName);
  // Records that an image element exists, not that FileName was loaded: an unreadable file also
  // sets it.
  if (image) HasImage = true;
  return image;
}

TImageEx* TRowItem::AddImageEx(float X, float Y, float Width, float Height, const QString& FileName) {
  TImageEx* image = infopanels::AddBodyImageEx(Rectangle.data(), X, Y, Width, Height, FileName);
  if (image) HasImage = true;
  return image;
}

FmxLine* TRowItem::AddLine() {
  return infopanels::AddBodyLine(Rectangle.data());
}

// Without a body nothing is stored either, so StartColor keeps its old value.
void TRowItem::SetBackgroundColor(TAlphaColor aColor) {
  if (!Rectangle) return;
  StartColor = aColor;
  infopanels::SetBodyFill(Rectangle.data(), aColor, StopColor);
}

void TRowItem::SetSelectedColor(TAlphaColor aColor) {
  if (!Rectangle) return;
  // Overwrites the row's resting colour and leaves the SelectedColor field alone. The row no
  // longer knows its unselected colour after this; ClearSelection brings it back from the
  // collection.
  StartColor = aColor;
  infopanels::SetBodyFill(Rectangle.data(), aColor, aColor);
}

void TRowItem::Draw() {
  if (Rectangle) Rectangle->Repaint();
}

// --- TInfoItem (continued)

void TInfoItem::SetSelected(bool Value) {
  // Selecting the selected row again ends here, without a recolouring or a change notice.
  if (FSelected == Value) return;
  // Has to run before FSelected is set, because it resets the flag on every row, this one
  // included. It also puts the collection's start colour into StartColor, which the unselect
  // branch below then reads.
  if (Parent) Parent->ClearSelection();
  FSelected = Value;
  Change();
  if (Value)
    SetSelectedColor(SelectedColor);
  else
    SetBackgroundColor(StartColor);
}

// --- TInfoItems

TInfoItems::TInfoItems(TItemClass CollectionItemClass, TAlphaColor aStartColor, TAlphaColor aSelectedColor)
    : TVisibleCollection(CollectionItemClass), StartColor(aStartColor), SelectedColor(aSelectedColor) {}

// An empty aID is refused first, since it would otherwise match any row that has no ID.
bool TInfoItems::ExistID(const QByteArray& aID) const {
  if (aID.isEmpty()) return false;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ID().compare(aID, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The first match in list order wins when captions repeat. An empty Value finds the first row with
// an empty Caption.
TInfoItem* TInfoItems::InfoItemOfText(const QString& Value) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Caption.compare(Value, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TInfoItem* TInfoItems::InfoItemOfRectangle(const FmxControl* aRectangle) const {
  if (!aRectangle) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TInfoItem* item = GetItem(i);
    // Both sides are compared as FmxControl pointers because a body has several base classes. Rows
    // without a body are skipped.
    if (item->Rectangle && static_cast<const FmxControl*>(item->Rectangle.data()) == aRectangle) return item;
  }
  return nullptr;
}

void TInfoItems::DeleteWithRectangle(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // The body goes first, while the row can still name it. Deleting a null pointer is harmless, so
  // a row that has lost its body is handled too.
  delete GetItem(Index)->Rectangle.data();
  Delete(Index);
}

void TInfoItems::ClearInfoItems() {
  // Counting down keeps the remaining indexes valid; counting up would skip every second row as
  // the list closes up.
  for (int i = Count() - 1; i >= 0; --i) Delete(i);
}

void TInfoItems::ClearInfoItemsTotal() {
  for (int i = Count() - 1; i >= 0; --i) DeleteWithRectangle(i);
}

void TInfoItems::ClearSelection() {
  for (int i = 0; i < Count(); ++i) {
    TInfoItem* item = GetItem(i);
    // The flag is written directly. Calling SetSelected(false) for a selected row would come back
    // into this method before the flag changes and recurse without end.
    item->FSelected = false;
    // Applies to all rows, so a background given to a single row is replaced by the collection's
    // colour as well.
    item->SetBackgroundColor(StartColor);
  }
}

// Reaches only the rows present now; rows added later need their handlers set separately. Earlier
// handlers are replaced.
void TInfoItems::SetOnClicks(const TNotifyEvent& OnClick, const TNotifyEvent& OnDblClick) {
  for (int i = 0; i < Count(); ++i) {
    GetItem(i)->OnClick = OnClick;
    GetItem(i)->OnDblClick = OnDblClick;
  }
}

TInfoItem* TInfoItems::GetSelected() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Selected()) return GetItem(i);
  return nullptr;
}

void TInfoItems::SetSelected(TInfoItem* Value) {
  // Null leaves the selection as it is; ClearSelection is the way to have no row selected.
  if (Value) Value->SetSelected(true);
}

// --- TListPanel

TListPanel::TListPanel(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                       float aHeight, TAlphaColor aStartColor, TAlphaColor aStopColor,
                       TAlphaColor aSelectedColor)
    : TListBounds(aLeft, aTop, aWidth, aHeight), Owner(aOwner), Parent(aParent) {
  StartColor = aStartColor;
  StopColor = aStopColor;
  // AddItem hands this converted colour to the rows, whereas the collection below receives the
  // caller's value unchanged.
  SelectedColor = infopanels::RowSelectedColor(aSelectedColor);

  InfoItems = new TInfoItems(ItemClassOf<TInfoItem>(), aStartColor, aSelectedColor);
  InfoItems->Owner = aOwner;
  InfoItems->Parent = this;

  TRectangleExWidget* box = infopanels::CreateListBox(aParent, aLeft, aTop, aWidth, aHeight, this);
  Rectangle = box;

  ScrollBox = CreateScrollBox(aOwner, box, 0, 0, aWidth, aHeight, nullptr);
  ScrollBox->SetMargins(4, 4, 4, 4);
  ScrollBox->SetAlign(TAlignLayout::Client);
  // A vertical list: the rows never scroll sideways, also while the vertical bar takes some of
  // their width.
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FmxItemView::Of(ScrollBox);
}

TListPanel::~TListPanel() {
  // The box belongs to its parent widget and may outlive the panel, so its raw pointer back is
  // cleared first.
  if (Rectangle) Rectangle->TagItem = nullptr;
  delete InfoItems;
}

TInfoItem* TListPanel::AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID) {
  TInfoItem* item = InfoItems->Add();
  // Needs the row to be in the collection already, and places the body at (1, 1) until the next
  // ArangeItems.
  item->Initialisize(Owner, ScrollBox, aHeight, StartColor, StopColor, SelectedColor);
  item->SetID(aID);
  // The ID is set by now, so a row whose body failed can still be found; it just gets no lines.
  if (!item->Rectangle) return item;
  item->TopLine = TopLine;
  item->BottomLine = BottomLine;
  infopanels::AddRowLines(Owner, item->Rectangle.data(), FWidth - 2, aHeight, TopLine, BottomLine,
                          item->TopLineLine, item->BottomLineLine);
  return item;
}

// Adds up the heights from the top. With three rows of 24 and the middle one not Visible, the
// first lies at 0, the hidden one moves RunTop from 24 to 25, the third lies at 25, and
// ItemsHeight() is then 49.
void TListPanel::ArangeItems() {
  RunTop = 0;
  if (!ScrollBox) return;
  FmxItemView* view = FmxItemView::Of(ScrollBox);
  // Both update locks are released in reverse order at the end, so an early return between them
  // would leave the list locked.
  ScrollBox->BeginUpdate();
  view->BeginUpdate();
  for (int i = 0; i < InfoItems->Count(); ++i) {
    TInfoItem* item = InfoItems->GetItem(i);
    // Rows switched off keep their bodies where they are and take one unit.
    if (!item->Visible) {
      RunTop += 1;
      continue;
    }
    if (TRectangleExItem* body = item->Rectangle.data()) {
      // The width comes from the panel's stored bounds, not from the scroll box: a panel 200 wide
      // with YOffset 0 gives rows 190 wide.
      body->SetBounds(1, RunTop, FWidth - 10 + YOffset, item->Height);
      body->SetVisible(true);
      // A disabled row lets the mouse through; one enabled again takes it back.
      body->SetHitTest(item->Enabled());
      try {
        if (body->ColorAnimationEnter) body->ColorAnimationEnter->Stop();
        if (body->ColorAnimationExit) body->ColorAnimationExit->Stop();
      } catch (const std::exception& E) {
        infopanels::ShowException("TListPanel.ArangeItems", E);
      }
    }
    // Counted also for a visible row without a body, which leaves a gap of its height.
    RunTop += item->Height;
  }
  view->EndUpdate();
  ScrollBox->EndUpdate();
}

void TListPanel::Clear() {
  InfoItems->ClearInfoItemsTotal();
}

QByteArray TListPanel::ID() const {
  TInfoItem* item = InfoItems->GetSelected();
  return item ? item->ID() : QByteArray();
}

// Compares the bytes exactly, unlike ExistID, which ignores case. The first match wins, and
// without a match the present selection stays.
void TListPanel::SetID(const QByteArray& Value) {
  for (int i = 0; i < InfoItems->Count(); ++i) {
    if (InfoItems->GetItem(i)->ID() == Value) {
      InfoItems->GetItem(i)->SetSelected(true);
      return;
    }
  }
}

TInfoItem* TListPanel::Selected() const {
  return InfoItems->GetSelected();
}

void TListPanel::SetSelected(TInfoItem* Value) {
  InfoItems->SetSelected(Value);
}

// --- TListBounds

void TListBounds::ApplyBounds() {
  // The numbers are kept even when the box is gone; only the move is skipped.
  if (Rectangle) Rectangle->SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TListBounds::SetLeft(float Value) {
  if (FLeft == Value) return;
  FLeft = Value;
  ApplyBounds();
}

void TListBounds::SetTop(float Value) {
  if (FTop == Value) return;
  FTop = Value;
  ApplyBounds();
}

void TListBounds::SetWidth(float Value) {
  if (FWidth == Value) return;
  // ArangeItems reads this value, so the row bodies take the new width at its next call.
  FWidth = Value;
  ApplyBounds();
}

void TListBounds::SetHeight(float Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  ApplyBounds();
}

bool TListBounds::Visible() const {
  // A freed box counts as not visible.
  return Rectangle && Rectangle->Visible();
}

void TListBounds::SetVisible(bool Value) {
  if (Rectangle) Rectangle->SetVisible(Value);
}

void TListBounds::Draw() {
  if (Rectangle) Rectangle->Repaint();
}
