/*
 * Drives two drop-down combos whose lists differ in how long they live. TComboPanelFix builds its
 * rectangle, edit and list once, and SetVisible then only animates the rectangle's height.
 * TComboPopup builds just the field at first: SetExpanded stores the wished state, a timer tick
 * builds and shows the pop-up form, the owner fills the list while it is being shown, and closing
 * discards the list again. In both, a row click goes through OwnOnClick, which updates the edit
 * quietly before it raises the owner's event. The controls' handlers capture the combo, so the
 * destructors detach them from controls that could still call back.
 */
#include "ComboPopupUtils.h"

#include <QApplication>
#include <QEasingCurve>

#include "FmxForms.h"
#include "GlyphFolder.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kFrameColor = 0xFFC0C0C0;
constexpr quint16 kKeyEnter = 13;
// The pop-up's search edit sits above the list's rows.
constexpr float kSearchEditRoom = 30;

// Passes the edit's present enabled state along, so that a mere change of text is not meant to
// switch the edit on or off. Without an edit nothing happens.
void setEditTextQuietly(TEditEx* Edit, const QString& Text) {
  if (Edit) SetEditTextWithoutChange(Edit, Text, Edit->isEnabled());
}

// Accepts nullptr because the combos pass pointers that become null when their controls are freed
// first.
void setWidgetEnabled(FmxControl* Control, bool Value) {
  if (Control) Control->SetEnabled(Value);
}

}  // namespace

// --- TComboPanelFix

TComboPanelFix::TComboPanelFix(QObject* aOwner, FmxControl* aParent, FmxControl* aGlobalParent, float aLeft,
                               float aTop, float aWidth, float aHeight, float aEditHeight,
                               const QString& aFamily, float aSize, TAlphaColor aColor, TFontStyles aStyle,
                               const TOnClickInfoItemFix& aOnClickInfoItemFix,
                               const TNotifyEvent& aOnChangeEdit, TAlphaColor aStartColor,
                               TAlphaColor aStopColor, TAlphaColor aSelectedColor, bool aRoundBorder)
    : TBaseCombo(aOwner, aParent, aLeft, aTop, aWidth, aHeight, aEditHeight, aGlobalParent, aFamily, aSize,
                 aColor, aStyle, false, false, aRoundBorder),
      StartColor(aStartColor),
      StopColor(aStopColor),
      SelectedColor(aSelectedColor),
      OnClickInfoItemFix(aOnClickInfoItemFix),
      OnChangeEdit(aOnChangeEdit) {
  ItemHeight = 20;

  // The rectangle that holds the edit and, while open, the list below it.
  FmxRectangle* rect = CreateRectangle(aOwner, aParent, kWhite, Left, Top, Width, 0, nullptr);
  Rectangle = rect;
  // Rectangle is a plain pointer and would dangle once the parent frees the control. The other
  // methods test it for nullptr, which only works because it is cleared here.
  rect->OnFree = [this](TSender) { Rectangle = nullptr; };
  rect->SetFillKind(TBrushKind::Solid);
  rect->SetStrokeKind(TBrushKind::None);
  rect->SetXRadius(3);
  rect->SetYRadius(3);
  // Hidden only until the first opening. After a close the rectangle stays shown at height 0,
  // which is why Visible() goes by the height and not by the control's visibility.
  rect->SetVisible(false);

  // The edit in the builder's frame, which lies at the rectangle's top.
  TEditEx* edit =
      CreateEditEx(aOwner, rect, QString(), 0, 0, Width - 8, EditHeight - 3, Family, Size, kBlack, Style,
                   TTextAlign::Leading, nullptr, nullptr, true, nullptr, nullptr, nullptr, 0, false);
  Edit = edit;
  // The same edit is held twice: Edit is the plain pointer of the base class, FEdit turns null by
  // itself when the edit is freed. The code here works through FEdit, so it needs no free handler
  // for the edit.
  FEdit = edit;
  edit->SetMargins(3, 0, 0, 0);
  edit->OnChange = [](TSender) {};
  // A double click does nothing here, whereas in TComboPopup it toggles the list.
  edit->OnDblClick = [](TSender) {};
  edit->OnKeyDown = [this](TSender, quint16& Key, QChar& KeyChar, TShiftState) { EditKeyDown(Key, KeyChar); };
  // CreateEditEx is asked to put the edit into a frame of its own, which is then the edit's parent
  // widget. If that parent is not a rectangle, the styling and the links to the frame are skipped.
  if (auto* frame = dynamic_cast<FmxRectangle*>(fmxControl(edit->parentWidget()))) {
    frame->SetXRadius(3);
    frame->SetYRadius(3);
    frame->SetStrokeColor(kFrameColor);
    frame->SetStrokeThickness(0.5f);
    frame->SetStrokeKind(TBrushKind::Solid);
    // The frame takes the top and keeps its height, so the list, aligned to the client area, gets
    // whatever the animation adds below it.
    frame->SetAlign(TAlignLayout::Top);
    edit->ParentRectangle = frame;
    edit->BorderRectangle = frame;
  }

  // The list, below the edit.
  ListPanel =
      new TListPanel(aOwner, rect, Left, EditHeight + 2, Width, Height, StartColor, StopColor, SelectedColor);
  if (ListPanel->Rectangle) {
    ListPanel->Rectangle->SetAlign(TAlignLayout::Client);
    // The top margin of -1 pulls the list up by one unit, over the lower border of the edit's
    // frame, so that no gap or double line shows between them.
    ListPanel->Rectangle->SetMargins(0, -1, 0, 0);
  }

  // The animation is a child of the rectangle's widget and dies with it. SetVisible therefore
  // checks both pointers before it uses either.
  auto* animation = new FmxFloatAnimation(rect->Widget());
  animation->SetPropertyName(QStringLiteral("Height"));
  animation->SetDuration(0.3f);
  animation->setEasingCurve(QEasingCurve::Linear);
  FloatAnimation = animation;
}

// The registration goes first, so that the registry never points to a half-destroyed combo. The
// rectangle and the edit are not deleted here and may live on with the owner; their handlers hold
// this pointer and must be gone before the combo is.
TComboPanelFix::~TComboPanelFix() {
  if (ActiveComboPanelFix.Object() == this) ActiveComboPanelFix.Clear();
  if (Rectangle) Rectangle->OnFree = nullptr;
  if (FEdit) {
    FEdit->OnChange = nullptr;
    FEdit->OnDblClick = nullptr;
    FEdit->OnKeyDown = nullptr;
  }
  // The rows go; their bodies stay with the box, which goes with the rectangle.
  delete ListPanel;
}

TInfoItem* TComboPanelFix::AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID) {
  return AddComboRow(ListPanel, aHeight, TopLine, BottomLine, aID,
                     [this](TSender Sender) { OwnOnClick(Sender); });
}

TInfoItem* TComboPanelFix::AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth,
                                     bool aSelected, const QString& aCaption, const QString& aSelectedValue,
                                     const QByteArray& aID, int aTag) {
  TInfoItem* item =
      AddComboRowEx(ListPanel, aHeight, aLabelX, aLabelY, aLabelWidth, aSelected, aCaption, aSelectedValue,
                    aID, aTag, QStringLiteral("Calibri"), [this](TSender Sender) { OwnOnClick(Sender); });
  // The edit shows aSelectedValue here, while SetID, SetSelected and a row click show the row's
  // Caption. If the two texts differ, the edit's text depends on how the row came to be selected.
  if (aSelected) SetEditText(aSelectedValue);
  return item;
}

QByteArray TComboPanelFix::GetID() const {
  return ListPanel->ID();
}

void TComboPanelFix::SetID(const QByteArray& aID, bool aEnabled) {
  ListPanel->SetID(aID);
  TInfoItem* item = ListPanel->Selected();
  // An unknown id can leave an earlier row selected. Comparing the ids keeps that row's caption
  // from being shown as if it belonged to aID. The enabling below takes place in either case.
  if (item && item->ID() == aID) SetEditText(item->Caption);
  setWidgetEnabled(FEdit.data(), aEnabled);
  setWidgetEnabled(Rectangle, aEnabled);
  if (ListPanel->Rectangle) ListPanel->Rectangle->SetEnabled(aEnabled);
}

void TComboPanelFix::SetText(const QString& aText) {
  SetEditText(aText);
}

void TComboPanelFix::SetEditText(const QString& Text) {
  setEditTextQuietly(FEdit.data(), Text);
}

TInfoItem* TComboPanelFix::Selected() const {
  return ListPanel->Selected();
}

void TComboPanelFix::SetSelected(TInfoItem* Value) {
  // nullptr is ignored, so this method cannot clear a selection.
  if (!Value) return;
  ListPanel->SetSelected(Value);
  SetEditText(Value->Caption);
}

bool TComboPanelFix::Visible() const {
  // The height is the animated one: while the list is closing, this stays true until the rectangle
  // has shrunk to 0.
  return Rectangle && Rectangle->Height() > 0;
}

void TComboPanelFix::SetVisible(bool Value) {
  if (!Rectangle || !FloatAnimation) return;
  // A run still in progress is stopped before its end points change, so that a quick open and
  // close do not work on the same height together.
  FloatAnimation->Stop();
  if (Value) {
    UnvisibleFleyingControls(this);
    // Closing the other pop-ups can run code outside this class, so both pointers are tested again
    // before they are used.
    if (!Rectangle || !FloatAnimation) return;
    Rectangle->SetVisible(true);
    Rectangle->BringToFront();
    FloatAnimation->StartValue = 0;
    FloatAnimation->StopValue = Height;
    // Registered only after the others were closed, since closing a combo gives up its slot. With
    // a Height of 200 the rectangle now runs from 0 to 200 in 0.3 seconds, and back from 200 to 0
    // when closing.
    ActiveComboPanelFix.Set(this);
  } else {
    FloatAnimation->StartValue = Height;
    FloatAnimation->StopValue = 0;
    // The slot is cleared only if this combo holds it; another combo may have registered in the
    // meantime.
    if (ActiveComboPanelFix.Object() == this) ActiveComboPanelFix.Clear();
  }
  ListPanel->ArangeItems();
  FloatAnimation->Start();
}

bool TComboPanelFix::Enabled() const {
  return Rectangle && Rectangle->Enabled();
}

void TComboPanelFix::SetEnabled(bool Value) {
  setWidgetEnabled(Rectangle, Value);
}

void TComboPanelFix::OwnOnClick(TSender Sender) {
  // Without an event handler a click has no effect at all: the text stays and so does the open
  // list.
  if (!OnClickInfoItemFix) return;
  QPointer<TComboPanelFix> self(this);
  TInfoItem* item = Sender;
  if (item) SetEditText(item->Caption);
  OnClickInfoItemFix(this, item);
  // The event handler may delete the combo, so the guarded pointer is asked before any member is
  // touched again.
  if (self) SetVisible(false);
}

void TComboPanelFix::EditKeyDown(quint16& Key, QChar& KeyChar) {
  if (Key != kKeyEnter) return;
  // Key and KeyChar are references, and emptying them uses Enter up. This happens before the check
  // for OnEnterEdit, so Enter goes no further even when nobody listens.
  Key = 0;
  KeyChar = QChar();
  if (!OnEnterEdit) return;
  QPointer<TComboPanelFix> self(this);
  OnEnterEdit(this);
  if (self) SetVisible(false);
}

// --- TComboPopup

TComboPopup::TComboPopup(QObject* aOwner, QWidget* aForm, FmxControl* aParent, QObject* aStyleBook,
                         float aLeft, float aTop, float aWidth, float aHeight, float aEditHeight,
                         const QString& aFamily, float aSize, TAlphaColor aColor, TFontStyles aStyle,
                         const TOnClickInfoItemPopup& aOnClickInfoItemPopup,
                         const TNotifyEvent& aOnChangeFormEdit, const TNotifyEvent& aOnChangePopupEdit,
                         bool aOhneRahmen, bool aWithShaddow, TAlphaColor aStartColor, TAlphaColor aStopColor,
                         TAlphaColor aSelectedColor, bool aRoundBorder, bool aAddTabControl)
    : QObject(aOwner),
      Owner(aOwner),
      Form(aForm),
      Parent(aParent),
      StyleBook(aStyleBook),
      Family(aFamily.isEmpty() ? QStringLiteral("Calibri") : aFamily),
      Size(aSize == 0 ? 14 : aSize),
      Color(aColor == 0 ? kBlack : aColor),
      Style(aStyle),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      EditHeight(aEditHeight),
      Height(aHeight),
      OhneRahmen(aOhneRahmen),
      WithShaddow(aWithShaddow),
      Rounded(aRoundBorder),
      AddTabControl(aAddTabControl),
      StartColor(aStartColor),
      StopColor(aStopColor),
      SelectedColor(aSelectedColor),
      OnClickInfoItemPopup(aOnClickInfoItemPopup),
      OnChangeFormEdit(aOnChangeFormEdit),
      OnChangePopupEdit(aOnChangePopupEdit) {
  TimerExpanded = new FmxTimer(this);
  // The timer serves as a single delayed call: it is off until SetExpanded starts it, and
  // ExpandedTimer switches it off again on its first tick.
  TimerExpanded->SetEnabled(false);
  TimerExpanded->SetInterval(100);
  TimerExpanded->OnTimer = [this](QObject*) { ExpandedTimer(); };

  // The field: the frame of the date field.
  FmxRectangle* frame = CreateFieldFrame(aOwner, aParent, Left, Top, Width, EditHeight, OhneRahmen, Rounded);
  RectangleEdit = frame;
  // Both are plain pointers, and the inner area lies inside the frame, so they have to be cleared
  // together.
  frame->OnFree = [this](TSender) {
    RectangleEdit = nullptr;
    NonBorderRectangle = nullptr;
  };

  TEditEx* edit = nullptr;
  if (OhneRahmen) {
    auto* inner = new TNonBorderRectangle(frame->Widget());
    NonBorderRectangle = inner;
    // Leaves room for the arrow: with a Width of 200 the inner area spans 4 to 177, and the
    // right-hand 23 units stay free.
    inner->SetBounds(4, 1, Width - 27, EditHeight - 3);
    inner->SetFillKind(TBrushKind::Solid);
    inner->SetFillColor(kWhite);
    inner->SetStrokeKind(TBrushKind::None);
    edit = CreateEditEx(aOwner, inner, QString(), 0, 0, Width - 27, EditHeight - 3, Family, Size, kBlack,
                        Style, TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, 0,
                        AddTabControl);
    edit->SetAlign(TAlignLayout::Client);
    edit->SetTextPrompt(QStringLiteral("Suchen"));
    edit->SetStyleLookup(QStringLiteral("Edit2Style1"));
  } else {
    edit = CreateEditEx(aOwner, frame, QString(), 4, 1, Width - 8, EditHeight - 3, Family, Size, kBlack,
                        Style, TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, 0,
                        AddTabControl);
  }
  FormEdit = edit;
  edit->OnChange = [this](TSender) {
    if (OnChangeFormEdit) OnChangeFormEdit(this);
  };
  edit->OnDblClick = [this](TSender) { SetExpanded(!FExpanded); };

  // A click goes by the arrow's own state, not by FExpanded. ExpandedTimer and PopupClosed set the
  // arrow to match the flag, so both normally agree.
  DartControlEx = new TDartControlEx(aOwner, frame, frame->Width() - 19, (EditHeight - 18) / 2 + 1, 17, 17,
                                     GlyphFile(QStringLiteral("BlueDart.png")), DartDirectionRight, 0, 0,
                                     [this](TSender) { SetExpanded(!DartControlEx->Collapsed()); });
  if (FmxRectangle* area = DartControlEx->DartRectangle) {
    area->SetAlign(TAlignLayout::Right);
    area->SetMargins(0, 5, 5, 0);
  }
}

// The pop-up's handlers are removed before it is deleted; otherwise its closing could run
// PopupClosed in the middle of the destructor. The list is then deleted exactly once, here.
TComboPopup::~TComboPopup() {
  if (PopupForm) {
    PopupForm->OnClose = nullptr;
    PopupForm->OnShow = nullptr;
    delete PopupForm.data();
  }
  delete ListPanel;
  delete DartControlEx;
  if (FormEdit) {
    FormEdit->OnChange = nullptr;
    FormEdit->OnDblClick = nullptr;
  }
  // The field goes with the object that drives it: its handlers would call into a freed one.
  if (RectangleEdit) {
    RectangleEdit->OnFree = nullptr;
    delete RectangleEdit->Widget();
  }
}

TInfoItem* TComboPopup::AddItem(float aHeight, bool TopLine, bool BottomLine, const QByteArray& aID) {
  // The list exists only from BuildPopup to PopupClosed, so rows have to be added again at each
  // opening, from OnFillListPanel or a later event of the open pop-up.
  if (!ListPanel) return nullptr;
  return AddComboRow(ListPanel, aHeight, TopLine, BottomLine, aID,
                     [this](TSender Sender) { OwnOnClick(Sender); });
}

TInfoItem* TComboPopup::AddItemEx(float aHeight, float aLabelX, float aLabelY, float aLabelWidth,
                                  bool aSelected, const QString& aCaption, const QString& aSelectedValue,
                                  const QByteArray& aID, int aTag) {
  if (!ListPanel) return nullptr;
  TInfoItem* item =
      AddComboRowEx(ListPanel, aHeight, aLabelX, aLabelY, aLabelWidth, aSelected, aCaption, aSelectedValue,
                    aID, aTag, QStringLiteral("Verdana"), [this](TSender Sender) { OwnOnClick(Sender); });
  if (aSelected) SetEditText(aSelectedValue);
  return item;
}

QByteArray TComboPopup::GetID() const {
  return ListPanel ? ListPanel->ID() : QByteArray();
}

void TComboPopup::SetID(const QByteArray& aID, bool aEnabled) {
  // While the pop-up is closed there is no row to look up, so the id is dropped and the field
  // keeps its text; only the enabling below takes effect. To show a value then, use SetText.
  if (ListPanel) {
    ListPanel->SetID(aID);
    TInfoItem* item = ListPanel->Selected();
    if (item && item->ID() == aID) SetEditText(item->Caption);
  }
  setWidgetEnabled(FormEdit.data(), aEnabled);
  setWidgetEnabled(RectangleEdit, aEnabled);
  if (DartControlEx) {
    setWidgetEnabled(DartControlEx->Image, aEnabled);
    setWidgetEnabled(DartControlEx->DartRectangle, aEnabled);
  }
  if (ListPanel && ListPanel->Rectangle) ListPanel->Rectangle->SetEnabled(aEnabled);
}

void TComboPopup::SetText(const QString& aText) {
  SetEditText(aText);
}

void TComboPopup::SetEditText(const QString& Text) {
  setEditTextQuietly(FormEdit.data(), Text);
}

TInfoItem* TComboPopup::Selected() const {
  return ListPanel ? ListPanel->Selected() : nullptr;
}

void TComboPopup::SetSelected(TInfoItem* Value) {
  if (!Value) return;
  if (ListPanel) ListPanel->SetSelected(Value);
  // Unlike in SetID the caption comes from the row itself, so the field is updated even when no
  // list is open.
  SetEditText(Value->Caption);
}

void TComboPopup::SetExpanded(bool Value) {
  // The flag changes at once, the pop-up only follows on the timer's tick. True and then false
  // within 100 ms therefore leaves the flag false, and the tick builds nothing.
  if (Value == FExpanded) return;
  FExpanded = Value;
  TimerExpanded->SetEnabled(true);
}

bool TComboPopup::Enabled() const {
  return FormEdit && FormEdit->Enabled();
}

// The frame is left as it is, unlike in SetID, and Enabled() reads the edit alone.
void TComboPopup::SetEnabled(bool Value) {
  setWidgetEnabled(FormEdit.data(), Value);
  if (DartControlEx) {
    setWidgetEnabled(DartControlEx->DartRectangle, Value);
    setWidgetEnabled(DartControlEx->Image, Value);
  }
}

bool TComboPopup::Visible_() const {
  return FormEdit && FormEdit->Visible();
}

void TComboPopup::ExpandedTimer() {
  // Switched off first, because showing the pop-up runs the owner's code and the timer must not
  // tick again for the same request.
  TimerExpanded->SetEnabled(false);
  // An open pop-up stays: a second one would hang over it with a list of its own.
  if (FExpanded && !PopupForm) {
    BuildPopup();
    if (PopupForm) PopupForm->Popup();
  }
  // The arrow follows the flag, not the form. After SetExpanded(false) on an open pop-up the arrow
  // is collapsed while the form stays; a following SetExpanded(true) finds that form and only
  // turns the arrow back.
  if (DartControlEx) DartControlEx->SetCollapsed(!FExpanded);
}

void TComboPopup::BuildPopup() {
  // Without a given form the pop-up belongs to the window that holds the field's edit.
  QWidget* window = Form ? Form : (FormEdit ? FormEdit->window() : nullptr);
  auto* popup = new FmxPopupForm(window);
  PopupForm = popup;
  popup->setWindowTitle(QStringLiteral("TComboPopup"));
  popup->resize(qRound(Width), qRound(Height));
  // The edit starts 4 units inside the field in both layouts; the offset of -4 makes up for that,
  // so the pop-up lines up with the field's left border.
  popup->PlaceAt(FormEdit, QPointF(-4, 2));
  popup->OnClose = [this](FmxForm*) { PopupClosed(); };
  popup->OnShow = [this](FmxForm*) { PopupShown(); };

  ListPanel = new TListPanel(Owner, popup->BaseRectangle(), 0, 0, Width, Height, StartColor, StopColor,
                             SelectedColor);
  if (ListPanel->Rectangle) ListPanel->Rectangle->SetAlign(TAlignLayout::Client);
  // Keeps the rows below the search edit. That edit is EditHeight + 3 high, so the fixed room of
  // 30 is enough up to an EditHeight of 27.
  if (ListPanel->ScrollBox) ListPanel->ScrollBox->SetMargins(4, kSearchEditRoom, 4, 4);

  TEditEx* search = CreateEdit(Owner, ListPanel->Rectangle.data(), QString(), 0, 0, Width, EditHeight + 3,
                               Family, Size, kBlack, Style, TTextAlign::Leading, nullptr, nullptr, false,
                               nullptr, nullptr, nullptr, false, false, false, false, kFrameColor);
  PopupEdit = search;
  search->SetAlign(TAlignLayout::Top);
  // Every change, typed or set: the platform reports a plain change only at Enter or when the
  // edit is left, and Enter is taken for choosing, so the owner could not filter while typing.
  search->OnChangeTracking = [this](TSender) {
    if (OnChangePopupEdit) OnChangePopupEdit(this);
  };
  search->OnKeyDown = [this](TSender, quint16& Key, QChar& KeyChar, TShiftState) {
    PopupEditKeyDown(Key, KeyChar);
  };
}

void TComboPopup::PopupShown() {
  // The owner's fill handler may delete the combo, so the guard is checked before the search edit
  // is touched.
  QPointer<TComboPopup> self(this);
  if (OnFillListPanel) OnFillListPanel(this);
  if (!self) return;
  bool focused = false;
  if (PopupEdit && PopupEdit->isEnabled() && PopupEdit->isVisible()) {
    PopupEdit->setFocus(Qt::PopupFocusReason);
    // Asking for the focus may fail, so the window is asked which widget really has it. A beep
    // tells the user that typing will not reach the search edit.
    focused = PopupEdit->window()->focusWidget() == PopupEdit.data();
  }
  if (!focused) SystemBeep();
}

// Resets the flag directly, without the timer, so that the next SetExpanded(true) counts as a
// change and opens the list again.
void TComboPopup::PopupClosed() {
  if (DartControlEx) DartControlEx->SetCollapsed(true);
  FExpanded = false;
  if (PopupEdit) {
    // The search edit outlives this call, as it goes with the form. Without its handlers it can no
    // longer report changes or keys for a list that is gone.
    PopupEdit->OnChangeTracking = nullptr;
    PopupEdit->OnKeyDown = nullptr;
  }
  // The rows go now; their bodies and the search edit go with the form.
  delete ListPanel;
  ListPanel = nullptr;
  PopupEdit.clear();
  // Cleared even if the form itself still exists for a while, because ExpandedTimer builds a new
  // pop-up only when this pointer is null.
  PopupForm.clear();
}

void TComboPopup::PopupEditKeyDown(quint16& Key, QChar& KeyChar) {
  if (Key != kKeyEnter) return;
  Key = 0;
  KeyChar = QChar();
  if (!OnClickInfoItemPopup || !ListPanel) return;
  // When filtering has left a single row, Enter takes it without a prior selection. With several
  // rows the event gets whatever is selected, so its handler must be ready for nullptr.
  if (ListPanel->InfoItems->Count() == 1) ListPanel->InfoItems->GetItem(0)->SetSelected(true);
  // Enter neither changes the field's text nor closes the pop-up; both are left to the event's
  // handler. No member is used after the call, so the handler may delete the combo.
  OnClickInfoItemPopup(this, ListPanel->Selected());
}

void TComboPopup::OwnOnClick(TSender Sender) {
  if (!OnClickInfoItemPopup) return;
  TInfoItem* item = Sender;
  // Only the text depends on the field being writable; the event is raised for a read-only field
  // too. The pop-up is not closed here, unlike the list of TComboPanelFix.
  if (item && FormEdit && !FormEdit->ReadOnly()) SetEditText(item->Caption);
  OnClickInfoItemPopup(this, item);
}
