/*
 * Builds two drop-down combos on one shared core: TComboPanel creates its frame as a separate
 * control, while TComboRectangle is the frame itself. Both put an edit and a dart into the frame
 * and a list into a separate flying form whose height is animated. A click on the dart or a double
 * click in the edit leads to SetExpanded; a click on a row or Enter in the edit writes the row's
 * caption into the edit and then raises the item click. The open combo is registered in a slot
 * shared by its kind, which it must leave before it is destroyed. The constructors have to create
 * edit, dart, form and list before the core's methods can be used, as several of them use the list
 * unchecked.
 */
#include "ComboPanelsUtils.h"

#include <QEasingCurve>
#include <QPalette>
#include <algorithm>
#include <exception>

#include "FmxItems.h"
#include "GlyphFolder.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "ProtocolUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kFrameColor = 0xFFC0C0C0;
// Key codes as the edit's OnKeyDown passes them in a quint16. They are not Qt::Key values:
// Qt::Key_Up, for example, is 0x01000013 and would not fit.
constexpr quint16 kKeyEnter = 13;
constexpr quint16 kKeyUp = 38;
constexpr quint16 kKeyDown = 40;
// A list shows at most this many rows before it scrolls.
constexpr int kMaxAutoRows = 20;
// The scrolling of SelectedItemInView gives up after this many steps.
constexpr int kMaxScrollSteps = 1001;

QString familyOrCalibri(const QString& Family) {
  return Family.isEmpty() ? QStringLiteral("Calibri") : Family;
}

// Sends the text to the protocol as an exception entry and lets the caller carry on. Without a
// ProtocolManager the message is dropped.
void reportException(const char* Context, const std::exception& E) {
  if (ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptException, QString::fromLatin1(Context) + QStringLiteral("... ") + QString::fromUtf8(E.what()));
}

// The edit inside a combo's frame: client-aligned with the margins, the framed edits' style,
// the combo's font (no longer the style's) and, when given, its colour.
TEditEx* comboEdit(TRectangleExWidget* Frame, const TBounds& Margins, bool ReadOnly, const QString& Family,
                   float Size, TAlphaColor Color, TFontStyles Style) {
  auto* edit = new TEditEx(Frame);
  edit->ParentRectangle = Frame;
  edit->BorderRectangle = Frame;
  edit->SetAlign(TAlignLayout::Client);
  edit->SetMargins(Margins);
  edit->SetStyleLookup(QStringLiteral("Edit2Style1"));
  edit->SetReadOnly(ReadOnly);
  QFont font = Fmx::fmxFont(familyOrCalibri(Family), Size, Style.testFlag(fsBold), Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  edit->setFont(font);
  // A colour of 0 leaves the edit's palette alone. Both combos turn 0 into black before they call
  // this, so for them the colour is set.
  if (Color != 0) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, Fmx::alphaColor(Color));
    edit->setPalette(palette);
  }
  return edit;
}

void styleFrame(FmxRectangle* Frame, bool OhneRahmen, bool Rounded) {
  Frame->SetFillKind(TBrushKind::Solid);
  Frame->SetFillColor(kWhite);
  Frame->SetStrokeColor(kFrameColor);
  Frame->SetStrokeThickness(0.5f);
  Frame->SetStrokeKind(OhneRahmen ? TBrushKind::None : TBrushKind::Solid);
  if (Rounded) {
    Frame->SetXRadius(5);
    Frame->SetYRadius(5);
  }
}

// Prepares the animation without values: SetExpanded fills in StartValue and StopValue before it
// starts it, for opening as well as for closing.
FmxIntAnimation* heightAnimation(TfrmFlying* Form, float Duration) {
  auto* animation = new FmxIntAnimation(Form->HeightControl()->Widget());
  animation->SetPropertyName(QStringLiteral("Height"));
  animation->SetDuration(Duration);
  animation->setEasingCurve(QEasingCurve::Linear);
  return animation;
}

TInfoItem* rowAt(const TListPanel* List, int Index) {
  return List->InfoItems->GetItem(Index);
}

// The list height while AutoHeight is on: at most 20 rows of the first row's height, each
// with one unit between rows, and 3 units for the box; Stored when there are no rows. Never
// less than those rows and the scroll box's margins, so that a short list does not scroll.
float autoListHeight(const TListPanel* List, float Stored) {
  const int count = List->InfoItems->Count();
  if (count == 0) return Stored;
  TInfoItem* first = rowAt(List, 0);
  // The drawn height is preferred; the item's own value serves for a row without a rectangle. The
  // first row stands for all, so rows of mixed heights are only estimated.
  const float rowHeight = first->Rectangle ? first->Rectangle->Height() : first->Height;
  const int rows = std::min(count, kMaxAutoRows);
  // Three rows of 20 give 3 * 21 + 3 = 66, and 30 such rows are cut to 20, giving 423. The margins
  // below matter for short lists: one row of 20 gives 24, but with margins of 5 above and below it
  // needs 30, so 30 is used.
  float height = rows * (rowHeight + 1) + 3;
  if (List->ScrollBox) {
    const TBounds margins = List->ScrollBox->Margins();
    height = std::max(height, rows * rowHeight + margins.Top + margins.Bottom);
  }
  return height;
}

// Scrolls in steps of one row height until the selected row lies in the visible part. Nothing
// happens without a selection, a drawn row or a scroll box.
void selectedItemInView(TListPanel* List) {
  TInfoItem* item = List ? List->Selected() : nullptr;
  if (!item || !item->Rectangle || !List->ScrollBox) return;
  FmxScrollBox* box = List->ScrollBox;
  const float y = item->Rectangle->Y();
  const float h = item->Height;
  const float b = box->Height();
  // Read anew at each test, because moveBy changes the position and the scroll box may not have
  // followed the full step.
  const auto v = [box] { return static_cast<float>(box->ViewportPosition().y()); };
  const auto moveBy = [box](float Delta) {
    const QPointF p = box->ViewportPosition();
    box->SetViewportPosition(QPointF(p.x(), p.y() + Delta));
  };
  // If the row's bottom edge is already in reach, the row can only be hidden above, so the view
  // moves up. Otherwise it moves down: with rows of 20, a box of 100 and the view at 0, a row at
  // 200 ends at 220 and needs six steps, to 120. The step limit ends the loop when the box can
  // scroll no further or the row height is 0.
  if (v() + b >= y + h) {
    for (int i = 0; i < kMaxScrollSteps && y < v(); ++i) moveBy(-h);
  } else {
    for (int i = 0; i < kMaxScrollSteps && v() + b < y + h; ++i) moveBy(h);
  }
}

// Arrow up (Step -1) or down (Step 1) in an open list: the row beside the selected one, the
// first row when none is selected, and only scrolling at either end.
void stepSelection(TListPanel* List, int Step, TShiftState Shift) {
  TInfoItem* selected = List->Selected();
  const int count = List->InfoItems->Count();
  if (selected) {
    const int index = selected->Index();
    const bool atEnd = Step < 0 ? index <= 0 : index >= count - 1;
    if (!atEnd) {
      // A held modifier keeps the selection; the list holds one selected row anyway.
      if (!(Shift & (TShiftState(ssShift) | ssCtrl | ssAlt))) List->InfoItems->ClearSelection();
      // The end test above keeps index + Step within 0 and count - 1.
      rowAt(List, index + Step)->SetSelected(true);
    }
  } else if (count > 0) {
    rowAt(List, 0)->SetSelected(true);
  }
  // Also called when the selection did not move, which brings the selected row back into view at
  // either end of the list. An empty list has no selection and is left alone there.
  selectedItemInView(List);
}

}  // namespace

// --- TBaseControl, TBaseCombo

TBaseControl::TBaseControl(QObject* aOwner, FmxControl* aParent, const QString& aFamily, float aSize,
                           TAlphaColor aColor, TFontStyles aStyle)
    : QObject(aOwner),
      Owner(aOwner),
      Parent(aParent),
      Family(familyOrCalibri(aFamily)),
      Size(aSize == 0 ? 14 : aSize),
      Color(aColor == 0 ? kBlack : aColor),
      Style(aStyle) {}

// Stores the geometry and options and creates no control. The base replaces an empty family by
// Calibri, size 0 by 14 and colour 0 by black.
TBaseCombo::TBaseCombo(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                       float aHeight, float aEditHeight, FmxControl* aGlobalParent, const QString& aFamily,
                       float aSize, TAlphaColor aColor, TFontStyles aStyle, bool aOhneRahmen,
                       bool aWithShaddow, bool aRounded)
    : TBaseControl(aOwner, aParent, aFamily, aSize, aColor, aStyle),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      Height(aHeight),
      EditHeight(aEditHeight),
      GlobalParent(aGlobalParent),
      OhneRahmen(aOhneRahmen),
      WithShaddow(aWithShaddow),
      Rounded(aRounded) {}

// --- TComboCore

TComboCore::TComboCore(TPopupSlot& aSlot, TAlphaColor aStartColor, TAlphaColor aStopColor,
                       TAlphaColor aSelectedColor, bool aReadOnly, const TNotifyEvent& aOnChangeEdit)
    : StartColor(aStartColor),
      StopColor(aStopColor),
      SelectedColor(aSelectedColor),
      ReadOnly(aReadOnly),
      OnChangeEdit(aOnChangeEdit),
      FSlot(aSlot) {}

// Routes the edit's events to the combo. The handlers hold a bare pointer to this object, so
// UnbindEdit must run before the combo goes.
void TComboCore::BindEdit(TEditEx* Edit) {
  EditEx = Edit;
  Edit->OnChange = [this](TSender) {
    // OnChangeEdit is looked up when the event arrives, so a handler assigned later takes effect
    // too. Tracking shares this handler, so one entry by the user may raise it more than once.
    if (OnChangeEdit) OnChangeEdit(ComboSender());
  };
  Edit->OnChangeTracking = Edit->OnChange;
  Edit->OnDblClick = [this](TSender) { SetExpanded(!FExpanded); };
  Edit->OnKeyDown = [this](TSender, quint16& Key, QChar& KeyChar, TShiftState Shift) {
    EditKeyDown(Key, KeyChar, Shift);
  };
}

// Called from both destructors. TComboPanel does not delete its frame, so the edit inside can live
// on after the combo and would otherwise call into freed memory; the same goes for an animation
// that finishes late.
void TComboCore::UnbindEdit() {
  if (EditEx) {
    EditEx->OnChange = nullptr;
    EditEx->OnChangeTracking = nullptr;
    EditEx->OnDblClick = nullptr;
    EditEx->OnKeyDown = nullptr;
  }
  if (IntAnimation) IntAnimation->OnFinish = nullptr;
}

void TComboCore::LeaveSlot() {
  // The slot belongs to all combos of one kind and may meanwhile name another one, whose
  // registration has to stay.
  if (FSlot.Get() == this) FSlot.Clear();
}

TInfoItem* AddComboRow(TListPanel* List, float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID,
                       const TNotifyEvent& OnClick) {
  TInfoItem* item = List->AddItem(aHeight, TopLine, BottomLine, aID);
  item->SetEnabled(true);
  item->OnClick = OnClick;
  return item;
}

// The label shows aValue, while aCaption is kept as the row's Caption. The Caption is what a
// click, Enter, SetID and SetSelected later write into the edit, so a row that shows one text can
// put another into the edit.
TInfoItem* AddComboRowEx(TListPanel* List, float aHeight, float aLabelX, float aLabelY, float aLabelWidth,
                         bool aSelected, const QString& aCaption, const QString& aValue,
                         const QByteArray& aID, int aTag, const QString& FontFamily,
                         const TNotifyEvent& OnClick) {
  TInfoItem* item = AddComboRow(List, aHeight, false, false, aID, OnClick);
  item->SetSelected(aSelected);
  item->Caption = aCaption;
  item->AddLabel(aLabelX, aLabelY, aLabelWidth, aValue, FontFamily, 14, kBlack, {}, TTextAlign::Leading,
                 QString(), nullptr, nullptr, QString());
  item->Tag = aTag;
  return item;
}

// The row's click handler holds this combo, so the list must not outlive it; both destructors
// delete the list.
TInfoItem* TComboCore::AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID) {
  return AddComboRow(ListPanel, aHeight, TopLine, BottomLine, aID,
                     [this](TSender Sender) { OwnOnClick(Sender); });
}

TInfoItem* TComboCore::AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth,
                                 bool aSelected, const QString& aCaption, const QString& aSelectedValue,
                                 const QByteArray& aID, int aTag) {
  TInfoItem* item =
      AddComboRowEx(ListPanel, aHeight, aLabelX, aLabelY, aLabelWidth, aSelected, aCaption, aSelectedValue,
                    aID, aTag, QStringLiteral("Verdana"), [this](TSender Sender) { OwnOnClick(Sender); });
  // A row added as selected puts its shown value into the edit at once, not its caption. With
  // several such rows the last one added determines the text.
  if (aSelected) SetEditText(aSelectedValue);
  return item;
}

QByteArray TComboCore::GetID() const {
  return ListPanel->ID();
}

// Selects by ID and then checks that the selected row really carries it: if the list did not take
// up the ID, the edit keeps its text. The aEnabled argument has no effect.
void TComboCore::SetID(const QByteArray& aID, bool aEnabled) {
  Q_UNUSED(aEnabled);
  ListPanel->SetID(aID);
  TInfoItem* item = ListPanel->Selected();
  if (item && item->ID() == aID) SetEditText(item->Caption);
}

// Changes the text alone; the list's selection stays as it is, so GetID may still return the row
// chosen before.
void TComboCore::SetText(const QString& aText) {
  SetEditText(aText);
}

void TComboCore::SetEditText(const QString& Text) {
  // Passes on the edit's present enabled state, so that setting a text does not change it.
  if (EditEx) SetEditTextWithoutChange(EditEx, Text, EditEx->isEnabled());
}

TInfoItem* TComboCore::Selected() const {
  return ListPanel->Selected();
}

// Null is ignored, so this cannot be used to clear the selection. The item click is not raised.
void TComboCore::SetSelected(TInfoItem* Value) {
  if (!Value) return;
  ListPanel->SetSelected(Value);
  SetEditText(Value->Caption);
}

// Opening closes every other pop-up of the kit, places the flying form below the frame, fits
// the height to the rows while AutoHeight is on and registers the combo; closing gives the
// registration up. Either way the height is animated and the dart turns.
void TComboCore::SetExpanded(bool Value) {
  if (Value == FExpanded) return;
  // Raised before opening and before closing, while FExpanded still holds the old state. A handler
  // can fill the list here: the rows it adds are counted when the height is fitted further down.
  if (OnExpand) OnExpand(ComboSender());
  EnsureFlying();
  if (IntAnimation) IntAnimation->Stop();
  // Without a form or an animation the state stays as it was, although OnExpand has already run.
  if (!frmFlying || !IntAnimation) return;
  // A reference, so the fitted height is stored in the combo and closing later starts from the
  // same value.
  float& height = ListHeight();
  if (Value) {
    // The core is no QObject itself; the cast reaches across to the QObject side of the concrete
    // combo, which tells the helper which combo is opening.
    UnvisibleFleyingControls(dynamic_cast<QObject*>(this));
    SetFlyingPosition();
    IntAnimation->StartValue = 0;
    if (AutoHeight) height = autoListHeight(ListPanel, height);
    // The animation counts in whole units, so a fitted height of 66.5 is rounded to 67.
    IntAnimation->StopValue = qRound(height);
    FSlot.Set(this);
  } else {
    IntAnimation->StartValue = qRound(height);
    IntAnimation->StopValue = 0;
    LeaveSlot();
  }
  ListPanel->ArangeItems();
  // Set before the animation starts, so that a handler it calls sees the new state and a repeated
  // call with the same value returns at the top.
  FExpanded = Value;
  IntAnimation->Start();
  // Keeps the dart in step when the list was opened by a double click or closed from code. Should
  // this raise the dart's own handler, SetExpanded gets the value FExpanded already has and
  // returns.
  if (DartControlEx) DartControlEx->SetCollapsed(!Value);
}

void TComboCore::ClosePopup() {
  if (FExpanded) SetExpanded(false);
}

void TComboCore::SelectedItemInView() {
  selectedItemInView(ListPanel);
}

void TComboCore::OwnOnClick(TSender Sender) {
  // Without an item click handler a click leaves even the edit's text unchanged.
  if (!HasItemClick()) return;
  TInfoItem* item = Sender;
  // The text is written first, so the handler already finds the new one. NoSVNEBeiClick leaves the
  // edit's text to the handler. The list is not closed here.
  if (!NoSVNEBeiClick && item) SetEditText(item->Caption);
  RaiseItemClick(item);
}

void TComboCore::EditKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  if (Key == kKeyEnter) {
    // Clearing key and character keeps Enter from being handled any further, whether the list is
    // open or not.
    Key = 0;
    KeyChar = QChar();
    if (OnEnter) OnEnter(ComboSender());
    // Tested after OnEnter, so a handler that closes the list there also prevents the item click.
    if (!FExpanded || !HasItemClick()) return;
    // A list with a single row needs no arrow key: Enter takes that row.
    if (ListPanel->InfoItems->Count() == 1) rowAt(ListPanel, 0)->SetSelected(true);
    TInfoItem* selected = ListPanel->Selected();
    if (selected) SetEditText(selected->Caption);
    // With several rows and none selected this passes null, so item click handlers have to cope
    // with it.
    RaiseItemClick(selected);
    return;
  }
  // Arrow keys act on an open list alone. Unlike Enter they are not cleared, so the edit still
  // receives them.
  if (!FExpanded) return;
  if (Key == kKeyUp) stepSelection(ListPanel, -1, Shift);
  if (Key == kKeyDown) stepSelection(ListPanel, 1, Shift);
}

// --- TComboPanel

TComboPanel::TComboPanel(QObject* aOwner, FmxControl* aParent, FmxControl* aGlobalParent, float aLeft,
                         float aTop, float aWidth, float aHeight, float aEditHeight, const QString& aFamily,
                         float aSize, TAlphaColor aColor, TFontStyles aStyle,
                         const TOnClickInfoItem& aOnClickInfoItem, const TNotifyEvent& aOnChangeEdit,
                         bool aOhneRahmen, bool aWithShaddow, TAlphaColor aStartColor, TAlphaColor aStopColor,
                         TAlphaColor aSelectedColor, bool aRoundBorder, bool aAddTabControl, bool aReadOnly)
    : QObject(aOwner),
      TComboCore(ActiveComboPanel, aStartColor, aStopColor, aSelectedColor, aReadOnly, aOnChangeEdit),
      Owner(aOwner),
      Parent(aParent),
      Family(familyOrCalibri(aFamily)),
      Size(aSize == 0 ? 14 : aSize),
      Color(aColor == 0 ? kBlack : aColor),
      Style(aStyle),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      Height(aHeight),
      EditHeight(aEditHeight),
      OhneRahmen(aOhneRahmen),
      WithShaddow(aWithShaddow),
      Rounded(aRoundBorder),
      AddTabControl(aAddTabControl),
      OnClickInfoItem(aOnClickInfoItem) {
  Q_UNUSED(aGlobalParent);
  // The frame.
  FmxControl* host = Fmx::childHost(aParent);
  auto* frame = new TRectangleExWidget(host ? host->Widget() : nullptr);
  RectangleEdit = frame;
  frame->TagObject = this;
  styleFrame(frame, OhneRahmen, Rounded);
  frame->SetBounds(Left, Top, Width, EditHeight);
  frame->OnFree = [this](TSender Sender) { RectangleOnFree(Sender); };

  // The edit.
  TEditEx* edit = comboEdit(frame, TBounds{4, 2, 4, 2}, ReadOnly, Family, Size, Color, Style);
  edit->TagObject = this;
  edit->TagControl = TagControl;
  edit->TagControl2 = TagControl2;
  BindEdit(edit);

  // The dart.
  DartControlEx = new TDartControlEx(aOwner, frame, frame->Width() - 19, (EditHeight - 18) / 2 + 1, 16, 16,
                                     GlyphFile(QStringLiteral("BlueDart.png")), DartDirectionRight, 0, 0,
                                     [this](TSender) { SetExpanded(!DartControlEx->Collapsed()); });

  // The flying form with the height animation, then the list in it.
  QWidget* ownerWidget = qobject_cast<QWidget*>(aOwner);
  // An owner that is not a widget cannot carry the form, so the frame's window does; Qt returns
  // the frame itself if it has no parent.
  if (!ownerWidget) ownerWidget = frame->window();
  auto* flying = new TfrmFlying(ownerWidget);
  frmFlying = flying;
  flying->setWindowTitle(QStringLiteral("TComboPanel"));
  IntAnimation = heightAnimation(flying, 0.2f);
  IntAnimation->OnFinish = [this](FmxAnimation*) {
    if (OnAnimationFinish) OnAnimationFinish(this);
  };
  SetFlyingPosition();
  // A form of height 0 is the closed state, which matches the StartValue of 0 when SetExpanded
  // opens it.
  flying->SetFormHeight(0);

  ListPanel = new TListPanel(flying, flying->BaseRectangle(), 0, 0, Width, Height, StartColor, StopColor,
                             SelectedColor);
  // Client alignment lets the list's box follow the form while its height is animated.
  if (ListPanel->Rectangle) ListPanel->Rectangle->SetAlign(TAlignLayout::Client);
}

TComboPanel::~TComboPanel() {
  // The registration and the callbacks go first, so that nothing reaches the combo while its parts
  // are deleted. The frame itself is not deleted here, and with OnFree cleared its later end no
  // longer calls RectangleOnFree. The list goes before the form that holds its box.
  LeaveSlot();
  if (RectangleEdit) RectangleEdit->OnFree = nullptr;
  UnbindEdit();
  delete ListPanel;
  delete DartControlEx;
  delete frmFlying.data();
}

void TComboPanel::RectangleOnFree(TSender) {
  // The form frees the frame with itself: the flying form must not outlive it.
  delete frmFlying.data();
  frmFlying = nullptr;
}

void TComboPanel::SetFlyingPosition() {
  if (!frmFlying || !RectangleEdit) return;
  try {
    // While the constructor runs, the frame may not be on a form yet and there is no place to
    // take. SetExpanded calls this at each opening, which also picks up a frame that has moved
    // since.
    if (!GetParentForm(RectangleEdit.data())) return;
    frmFlying->PlaceBelow(RectangleEdit);
  } catch (const std::exception& E) {
    reportException("TComboPanel.SetFlyingPosition", E);
  }
}

bool TComboPanel::Enabled() const {
  return RectangleEdit && RectangleEdit->Enabled();
}

void TComboPanel::SetEnabled(bool Value) {
  if (RectangleEdit) RectangleEdit->SetEnabled(Value);
}

bool TComboPanel::Visible_() const {
  return RectangleEdit && RectangleEdit->Visible();
}

void TComboPanel::SetVisible_(bool Value) {
  if (Value) {
    // Showing the frame also registers this combo in the slot, although its list is not opened by
    // that.
    UnvisibleFleyingControls(this);
    if (RectangleEdit) RectangleEdit->SetVisible(true);
    ActiveComboPanel.Set(this);
  } else {
    // A list left open under a hidden frame could no longer be closed by anything.
    if (FExpanded) SetExpanded(false);
    if (RectangleEdit) RectangleEdit->SetVisible(false);
    // Only this combo's own registration: another combo may be open meanwhile.
    LeaveSlot();
  }
}

// --- TComboRectangle

TComboRectangle::TComboRectangle(QObject* aOwner, FmxControl* aParent, float aX, float aY,
                                 float aRectangleWidth, float aRectangleHeight, float aExpandedHeight,
                                 const QString& aFamily, float aSize, TAlphaColor aColor,
                                 const TOnClickRectangleItem& aOnClickRectangleItem,
                                 const TNotifyEvent& aOnChangeEdit, bool aOhneRahmen, bool aRoundBorder,
                                 bool aReadOnly)
    : TRectangleExWidget(Fmx::childHost(aParent) ? Fmx::childHost(aParent)->Widget() : nullptr),
      TComboCore(ActiveComboRectangle, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, aReadOnly, aOnChangeEdit),
      Owner(aOwner),
      Parent(aParent),
      Family(familyOrCalibri(aFamily)),
      Size(aSize == 0 ? 14 : aSize),
      Color(aColor == 0 ? kBlack : aColor),
      X(aX),
      Y(aY),
      RectangleWidth(aRectangleWidth),
      RectangleHeight(aRectangleHeight),
      ExpandedHeight(aExpandedHeight),
      OhneRahmen(aOhneRahmen),
      Rounded(aRoundBorder),
      OnClickRectangleItem(aOnClickRectangleItem) {
  SetBounds(aX, aY, aRectangleWidth, aRectangleHeight);
  // Keeps the dart at the right edge when the width changes. The test covers a resize that arrives
  // before the dart exists.
  OnResize = [this](TSender) {
    if (DartControlEx && DartControlEx->DartRectangle) DartControlEx->DartRectangle->SetX(Width() - 19);
  };
  styleFrame(this, OhneRahmen, Rounded);

  TEditEx* edit = comboEdit(this, TBounds{4, 1, 4, 1}, ReadOnly, Family, Size, Color, {});
  edit->TagObject = this;
  edit->TagControl2 = TagControl2;
  BindEdit(edit);

  // In a frame 200 wide and 24 high the 16-unit dart sits at x 181, leaving 3 units on the right,
  // and at y (24 - 18) / 2 + 1 = 4, leaving 4 above and below.
  DartControlEx = new TDartControlEx(aOwner, this, RectangleWidth - 19, (RectangleHeight - 18) / 2 + 1, 16,
                                     16, GlyphFile(QStringLiteral("BlueDart.png")), DartDirectionRight, 0, 0,
                                     [this](TSender) { SetExpanded(!DartControlEx->Collapsed()); });

  // The list waits without parent until the flying form takes it.
  ListPanel =
      new TListPanel(aOwner, nullptr, 0, 0, Width(), ExpandedHeight, StartColor, StopColor, SelectedColor);
  // Comes last, because it moves the list's box into the new form.
  CreateFrmFlying();
}

TComboRectangle::~TComboRectangle() {
  LeaveSlot();
  // The widget base is destroyed after the combo's own members; a resize during that time would
  // reach for a dart that is already deleted.
  OnResize = nullptr;
  UnbindEdit();
  // A list that never reached a flying form has no parent to free its box.
  if (ListPanel->Rectangle && !ListPanel->Rectangle->parent()) delete ListPanel->Rectangle.data();
  delete ListPanel;
  delete DartControlEx;
  delete frmFlying.data();
}

// Creates the form with its animation and hands it the list's box. If a step throws, the exception
// is logged, the form is removed and the combo stays without one, while the list with its rows is
// kept.
void TComboRectangle::CreateFrmFlying() {
  TfrmFlying* flying = nullptr;
  try {
    QWidget* ownerWidget = qobject_cast<QWidget*>(Owner);
    if (!ownerWidget) ownerWidget = window();
    flying = new TfrmFlying(ownerWidget);
    IntAnimation = heightAnimation(flying, 0.3f);
    IntAnimation->OnFinish = [this](FmxAnimation*) {
      if (OnAnimationFinish) OnAnimationFinish(this);
    };
    flying->setWindowTitle(QStringLiteral("TComboRectangle"));
    frmFlying = flying;
    SetFlyingPosition();
    flying->SetFormHeight(0);
    if (TRectangleExWidget* box = ListPanel->Rectangle) {
      box->setParent(flying->BaseRectangle()->Widget());
      box->SetAlign(TAlignLayout::Client);
      // Qt hides a widget when its parent changes, so it has to be shown again.
      box->SetVisible(true);
    }
  } catch (const std::exception& E) {
    reportException("TComboRectangle.CreateFrmFlying", E);
    // Taken out of the form first, since deleting the form would delete the box as its child.
    if (ListPanel->Rectangle && flying && flying->isAncestorOf(ListPanel->Rectangle))
      ListPanel->Rectangle->setParent(nullptr);
    delete flying;
    frmFlying = nullptr;
  }
}

void TComboRectangle::SetFlyingPosition() {
  if (!frmFlying) return;
  try {
    // As long as the combo is on no form it has no position to place the list below; opening tries
    // again.
    if (!GetParentForm(this)) return;
    frmFlying->PlaceBelow(this);
  } catch (const std::exception& E) {
    reportException("TComboRectangle.SetFlyingPosition", E);
  }
}
