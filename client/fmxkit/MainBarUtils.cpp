/*
 * Builds, places and colours the widgets of a two-level button column from a tree of button
 * records. A click on a button with children stores it in ParentMainButton and redraws; a click on
 * the dart clears that again. ParentMainButton is the state the drawing depends on: it picks the
 * list that Draw shows and makes ArangeButtons indent. Widgets are deleted through the event loop
 * and can outlive their record for a moment, so their handlers reach the button through the shared
 * FSelf pointer, which the button's destructor empties.
 */
#include "MainBarUtils.h"

#include <QPainterPath>
#include <cmath>

#include "FmxCanvas.h"
#include "TokenizerUtils.h"

VELMORA_PROPERTIES(TMainButton)
VELMORA_PROPERTIES(TMainButtons)

namespace {

// The look of a control before the bar dresses it, and of a disabled caption.
constexpr TAlphaColor kUndressed = 0xFFC0C0C0;
constexpr TAlphaColor kDartColor = 0xFFFFFFFF;
constexpr TAlphaColor kDartOverColor = 0xFFA9A9A9;
constexpr int kSecondLevelIndent = 20;
const QString kFillColor = QStringLiteral("Fill.Color");
const QString kMouseOver = QStringLiteral("IsMouseOver=true");
const QString kMouseOut = QStringLiteral("IsMouseOver=false");

FmxColorAnimation* hoverAnimation(QWidget* Control, const QString& Trigger, TAlphaColor From,
                                  TAlphaColor To) {
  auto* animation = new FmxColorAnimation(Control);
  animation->SetPropertyName(kFillColor);
  animation->Trigger = Trigger;
  animation->StartValue = From;
  animation->StopValue = To;
  // Stays off until InitialisizeButton or InitialisizeButtons enables it; for a button this comes
  // after the bar's colours have replaced the placeholder ones.
  animation->SetEnabled(false);
  return animation;
}

void setAnimation(FmxColorAnimation* Animation, TAlphaColor From, TAlphaColor To) {
  if (!Animation) return;
  Animation->StartValue = From;
  Animation->StopValue = To;
}

// Freed after the event that runs now: a button may go from a handler of its own surface.
void freeLater(QWidget* Widget) {
  if (!Widget) return;
  // Hidden at once because the deletion waits for the event loop: until then a rebuilt button
  // would share its place with the old surface.
  Widget->hide();
  Widget->deleteLater();
}

void forEachIn(const TMainButtons* List, const std::function<void(TMainButton*)>& Visit) {
  for (int i = 0; i < List->Count(); ++i) {
    TMainButton* button = List->GetItem(i);
    // The button is read again after Visit to reach its children, so Visit must not free it.
    Visit(button);
    forEachIn(button->MainButtons, Visit);
  }
}

}  // namespace

// --- TMainButton

TMainButton::TMainButton(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  Parent = dynamic_cast<TMainButtons*>(Collection);
  // The child list keeps this button as its Parent, the link that GetMainBar climbs.
  MainButtons = new TMainButtons(this);
}

TMainButton::~TMainButton() {
  *FSelf = nullptr;
  // A bar that shows this button's children goes back to the first level, so that it never
  // draws a freed list.
  if (TMainBar* bar = GetMainBar(); bar && bar->ParentMainButton == this) {
    bar->ParentMainButton = nullptr;
    bar->MenuLevel = 0;
  }
  // The children go while this button is still intact, since their destructors climb through it to
  // find the bar.
  delete MainButtons;
  freeLater(Rectangle);
  freeLater(Line);
}

TMainBar* TMainButton::GetMainBar() const {
  if (FHeaderOf) return FHeaderOf;
  const TMainButtons* list = Parent;
  while (list) {
    // The climb alternates between lists and buttons. For a child on the second level, its list's
    // Parent is a button, not a bar, so the loop goes on with that button's own list, whose Parent
    // is the bar. A list held by neither ends the search with nullptr.
    if (auto* bar = dynamic_cast<TMainBar*>(list->Parent)) return bar;
    const auto* button = dynamic_cast<const TMainButton*>(list->Parent);
    if (!button) return nullptr;
    if (button->FHeaderOf) return button->FHeaderOf;
    list = button->Parent;
  }
  return nullptr;
}

void TMainButton::Initialisize(FmxControl* aParent) {
  QWidget* host = aParent ? aParent->Widget() : nullptr;
  // Built again (the owner rebuilds the bar), the button lets its old controls go.
  freeLater(Rectangle);
  freeLater(Line);
  Rectangle = new FmxRectangleWidget(host);
  Rectangle->SetVisible(false);
  Rectangle->SetFillKind(TBrushKind::Solid);
  Rectangle->SetFillColor(kUndressed);
  Rectangle->SetStrokeKind(TBrushKind::None);
  Rectangle->SetHeight(static_cast<float>(Height));
  // The lambda shares ownership of the FSelf cell, not of the button: a surface that paints after
  // the button is gone finds nullptr there and draws no caption.
  Rectangle->OnPaint = [self = FSelf](TSender, FmxCanvas& Canvas, const QRectF& ARect) {
    if (*self) (*self)->PaintCaption(Canvas, ARect);
  };

  ColorAnimationEnter = hoverAnimation(Rectangle, kMouseOver, kUndressed, kUndressed);
  ColorAnimationExit = hoverAnimation(Rectangle, kMouseOut, kUndressed, kUndressed);

  Line = new FmxLineWidget(host);
  Line->SetVisible(false);
  Line->SetLineType(TLineType::Top);
  Line->SetHitTest(false);
  FmxStrokeBrush stroke;
  stroke.Kind = TBrushKind::Solid;
  stroke.Color = kUndressed;
  Line->SetStroke(stroke);
  Line->SetHeight(1);
}

void TMainButton::PaintCaption(FmxCanvas& Canvas, const QRectF& ARect) const {
  QFont font(FontName);
  // Qt does not accept a pixel size of 0, which is the default of FontSize, so the smallest size
  // used is 1.
  font.setPixelSize(FontSize > 0 ? FontSize : 1);
  Canvas.Font = font;
  Canvas.Fill.Kind = TBrushKind::Solid;
  Canvas.Fill.Color = Enabled() ? FontColor : kUndressed;
  Canvas.FillText(ARect.translated(0, YOffset), Caption, true, 1, 0, TTextAlign::Center, VertAlign);
}

bool TMainButton::Enabled() const {
  return Rectangle && Rectangle->Enabled();
}

void TMainButton::SetEnabled(bool Value) {
  // The enabled state lives only in the surface: a value set before Initialisize is lost, and a
  // rebuild does not carry the old one over.
  if (!Rectangle) return;
  Rectangle->SetEnabled(Value);
  Rectangle->Repaint();
}

void TMainButton::NilControls() {
  freeLater(Rectangle);
  freeLater(Line);
  // deleteLater leaves the QPointers filled until the widget is really deleted, so they are
  // emptied by hand and later calls see at once that there are no controls.
  Rectangle = nullptr;
  Line = nullptr;
  MainButtons->NilControls();
}

// --- TMainButtons

TMainButtons::TMainButtons(TObject* aParent)
    : TVisibleCollection(ItemClassOf<TMainButton>()), Parent(aParent) {}

TMainButton* TMainButtons::ButtonOfID(const QByteArray& aID) const {
  // An empty aID would otherwise match the first button that has no ID.
  if (aID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TMainButton* button = GetItem(i);
    if (SameAnsiText(button->ID(), aID)) return button;
    const TMainButtons* children = button->MainButtons;
    for (int j = 0; j < children->Count(); ++j)
      if (SameAnsiText(children->GetItem(j)->ID(), aID)) return children->GetItem(j);
  }
  return nullptr;
}

bool TMainButtons::ExistID(const QByteArray& aID) const {
  if (aID.isEmpty()) return false;
  for (int i = 0; i < Count(); ++i)
    if (SameAnsiText(GetItem(i)->ID(), aID)) return true;
  return false;
}

void TMainButtons::NilControls() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->NilControls();
}

// --- TMainDart

TMainDart::TMainDart(QObject* aOwner, TMainBar* aMainBar) : MainBar(aMainBar) {
  Q_UNUSED(aOwner);
  QWidget* host = aMainBar && aMainBar->Rectangle ? aMainBar->Rectangle.data() : nullptr;
  Dart = new FmxPath(host);
  QPainterPath path;
  path.moveTo(0, 10);
  path.lineTo(10, 4);
  path.lineTo(10, 16);
  path.closeSubpath();
  Dart->SetData(path);
  // The y of 100 is only a starting place; UpdatePosition moves the dart when a second level
  // opens.
  Dart->SetBounds(1, 100, 14, 14);
  Dart->SetFillKind(TBrushKind::Solid);
  Dart->SetFillColor(kDartColor);
  Dart->SetStrokeKind(TBrushKind::None);
  ColorAnimationDartEnter = hoverAnimation(Dart, kMouseOver, kDartColor, kDartOverColor);
  ColorAnimationDartExit = hoverAnimation(Dart, kMouseOut, kDartOverColor, kDartColor);
}

void TMainDart::UpdatePosition(FmxControl* aRectangle) {
  if (!aRectangle || !Dart) return;
  // Both lie in the bar's surface, so their y values compare directly: a button at 120 with height
  // 50 puts the 14 high dart at 120 + 25 - 7 = 138.
  Dart->SetY(aRectangle->Y() + aRectangle->Height() / 2 - Dart->Height() / 2);
}

// --- TMainBar

TMainBar::TMainBar(QObject* aOwner, FmxControl* aParent, int aWidth, TAlphaColor aColor,
                   TAlphaColor aButtonColor, TAlphaColor aMouseOverColor, TAlphaColor aLineColor)
    : QObject(aOwner),
      Owner(aOwner),
      Parent(aParent),
      Width(aWidth),
      Color(aColor),
      ButtonColor(aButtonColor),
      MouseOverColor(aMouseOverColor),
      LineColor(aLineColor),
      ButtonLeftOffset(0),
      ButtonWidth(aWidth),
      ButtonDistance(1) {
  Rectangle = new FmxRectangleWidget(aParent ? aParent->Widget() : nullptr);
  Rectangle->SetFillKind(TBrushKind::Solid);
  Rectangle->SetFillColor(aColor);
  Rectangle->SetStrokeKind(TBrushKind::None);
  Rectangle->SetWidth(static_cast<float>(aWidth));
  Rectangle->SetAlign(TAlignLayout::MostLeft);
  // The dart takes the surface as its host, so the surface has to be built before it.
  MainDart = std::make_unique<TMainDart>(aOwner, this);
  HeaderMainButton = std::make_unique<TMainButton>(nullptr);
  // The header belongs to no list, so GetMainBar could not find the bar by climbing; this pointer
  // answers for it and for its children.
  HeaderMainButton->FHeaderOf = this;
  MainButtons = new TMainButtons(this);
  MainButtonsBottom = new TMainButtons(this);
}

TMainBar::~TMainBar() {
  // Cleared first, so that no button's destructor takes itself for the open one and resets the
  // level during teardown.
  ParentMainButton = nullptr;
  // The lists are deleted in the destructor's body, while this object still counts as a TMainBar:
  // the buttons find their bar by a dynamic_cast that would fail once only the base classes are
  // left.
  delete MainButtons;
  delete MainButtonsBottom;
  HeaderMainButton.reset();
  if (MainDart) freeLater(MainDart->Dart);
}

void TMainBar::ForEachButton(const std::function<void(TMainButton*)>& Visit) const {
  forEachIn(MainButtons, Visit);
  forEachIn(MainButtonsBottom, Visit);
}

void TMainBar::InitialisizeButton(TMainButton* Button) {
  Button->Initialisize(Rectangle);
  Button->Rectangle->SetFillColor(ButtonColor);
  // The bar's font values overwrite the button's own at each build, so a font meant for one button
  // has to be set after InitialisizeButtons.
  Button->FontName = FontName;
  Button->FontSize = FontSize;
  Button->FontColor = FontColor;
  Button->FontStyles = FontStyles;
  setAnimation(Button->ColorAnimationEnter, ButtonColor, MouseOverColor);
  setAnimation(Button->ColorAnimationExit, MouseOverColor, ButtonColor);
  Button->ColorAnimationEnter->SetEnabled(true);
  Button->ColorAnimationExit->SetEnabled(true);
  // Visible children are shown here as well, still without a place; the ArangeButtons call that
  // follows hides the whole MainButtons tree before it places the chosen list.
  if (Button->Visible) Button->Rectangle->SetVisible(true);
  // The check of self covers the captured bar too, because the bar's destructor deletes its
  // buttons and so empties their cells.
  Button->Rectangle->OnClick = [this, self = Button->FSelf](TSender) {
    if (*self) ButtonClick(*self);
  };
  Button->Line->SetStrokeColor(LineColor);
  Button->Line->SetVisible(true);
}

void TMainBar::InitialisizeButtons() {
  InitialisizeButton(HeaderMainButton.get());
  ForEachButton([this](TMainButton* Button) { InitialisizeButton(Button); });
  if (FmxPath* dart = MainDart->Dart) {
    dart->OnClick = [this](TSender) { SwitchToFirstLevel(); };
    MainDart->ColorAnimationDartEnter->SetEnabled(true);
    MainDart->ColorAnimationDartExit->SetEnabled(true);
  }
}

void TMainBar::UnVisibleAllButtons() {
  forEachIn(MainButtons, [](TMainButton* Button) {
    if (Button->Rectangle) Button->Rectangle->SetVisible(false);
    if (Button->Line) Button->Line->SetVisible(false);
  });
}

void TMainBar::ArangeButtons(TMainButtons* Buttons) {
  UnVisibleAllButtons();
  // Taken from ParentMainButton, not from the list passed in, so that field must be set before the
  // call. With an offset of 0 and a ButtonWidth of 200, the second level starts at x = 20 and is
  // 180 wide: the right edge stays where it was.
  const bool secondLevel = ParentMainButton != nullptr;
  const auto x = static_cast<float>(ButtonLeftOffset + (secondLevel ? kSecondLevelIndent : 0));
  const auto width = static_cast<float>(ButtonWidth - (secondLevel ? kSecondLevelIndent : 0));
  auto place = [x, width](TMainButton* Button, float Top, float LineTop) {
    if (Button->Rectangle) {
      Button->Rectangle->SetBounds(x, Top, width, static_cast<float>(Button->Height));
      Button->Rectangle->SetVisible(true);
    }
    if (Button->Line) {
      Button->Line->SetBounds(x, LineTop, width, 1);
      Button->Line->SetVisible(true);
    }
  };

  TMainButton* header = HeaderMainButton.get();
  // With a header 100 high, a distance of 1 and buttons 50 high, the header's line lies at 100,
  // the first button at 101 with its line at 151, and the second button at 152: each line fills
  // the gap below its button.
  float y = static_cast<float>(ButtonDistance);
  if (header->Visible) {
    place(header, 0, static_cast<float>(header->Height));
    y = static_cast<float>(header->Height + ButtonDistance);
  }

  if (Buttons) {
    for (int i = 0; i < Buttons->Count(); ++i) {
      TMainButton* button = Buttons->GetItem(i);
      if (button->Visible) {
        place(button, y, y + static_cast<float>(button->Height));
        y += static_cast<float>(button->Height);
      }
      y += static_cast<float>(ButtonDistance);
    }
  }

  // The bottom list stacks upwards from the lower edge.
  int c = Rectangle ? static_cast<int>(std::lround(Rectangle->Height())) : 0;
  for (int i = 0; i < MainButtonsBottom->Count(); ++i) {
    TMainButton* button = MainButtonsBottom->GetItem(i);
    if (!button->Visible) {
      c += ButtonDistance;
      continue;
    }
    const float height = button->Rectangle ? button->Rectangle->Height() : static_cast<float>(button->Height);
    place(button, static_cast<float>(c) - height, static_cast<float>(c) - height - 1);
    c -= button->Height + ButtonDistance;
  }
}

void TMainBar::Draw() {
  ArangeButtons(ParentMainButton ? ParentMainButton->MainButtons : MainButtons);
}

void TMainBar::ButtonClick(TMainButton* Button) {
  if (!Button) return;
  if (Button->MainButtons->Count() > 0) {
    ++MenuLevel;
    ParentMainButton = Button;
    MainDart->UpdatePosition(Button->Rectangle);
    Draw();
  } else if (MainBarOnExecute) {
    // Nothing here touches the button after this call, so the handler can delete it.
    MainBarOnExecute(this, Button);
  }
}

void TMainBar::SwitchToFirstLevel() {
  // The selection is dropped even on the first level, where the rest of the routine does nothing.
  SetSelectedButton(nullptr);
  if (MenuLevel <= 0) return;
  --MenuLevel;
  ParentMainButton = nullptr;
  Draw();
  // Raised last, so that the handler finds the first level already drawn and ParentMainButton
  // empty.
  if (MainDartOnExecute) MainDartOnExecute(this, MainDart.get());
}

void TMainBar::SetSelectedButton(TMainButton* aButton) {
  auto fadeOut = [this](TMainButton* Button) {
    Button->Active = false;
    if (FmxColorAnimation* exit = Button->ColorAnimationExit) {
      // A selected button's exit animation ends in the highlight colour; its end is set back to
      // ButtonColor before the start, or the button would stay highlighted.
      setAnimation(exit, MouseOverColor, ButtonColor);
      exit->Start();
    }
  };
  fadeOut(HeaderMainButton.get());
  ForEachButton([this, &fadeOut](TMainButton* Button) {
    if (Button->Active)
      fadeOut(Button);
    else if (Button->Rectangle)
      Button->Rectangle->SetFillColor(Color);
  });
  if (!aButton) return;
  aButton->Active = true;
  // Both hover animations now begin and end in MouseOverColor, so the mouse passing over the
  // selected button does not change its look.
  if (FmxColorAnimation* enter = aButton->ColorAnimationEnter) enter->StartValue = MouseOverColor;
  if (FmxColorAnimation* exit = aButton->ColorAnimationExit) exit->StopValue = MouseOverColor;
  if (aButton->Rectangle) {
    aButton->Rectangle->SetFillColor(MouseOverColor);
    aButton->Rectangle->Repaint();
  }
}

TMainButton* TMainBar::SearchButton(const QString& aCaption) const {
  TMainButton* found = nullptr;
  forEachIn(MainButtons, [&](TMainButton* Button) {
    // The walk cannot be stopped early, so the test of found keeps the first match. The header and
    // the bottom list are not searched.
    if (!found && Button->Caption.compare(aCaption, Qt::CaseInsensitive) == 0) found = Button;
  });
  return found;
}

void TMainBar::SetEnabled(bool Value) {
  FEnabled = Value;
  // The header and the buttons of the second level keep their own enabled state.
  for (TMainButtons* list : {MainButtons, MainButtonsBottom})
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->SetEnabled(Value);
  if (MainDart->Dart) MainDart->Dart->SetVisible(Value);
}

void TMainBar::NilControls() {
  // Qt deletes child widgets with their parent, so the buttons' controls and the dart go with the
  // surface, and the QPointers to them empty themselves then.
  freeLater(Rectangle);
  Rectangle = nullptr;
}
