/*
 * Builds a small colour field with swatches and an arrow, and a pop-up holding one swatch per
 * entry of ColorRows. Opening and closing run through SetExpanded, which stores the wish and
 * restarts a timer; its tick builds and shows the window or closes it. Once the window shows, a
 * second timer starts the animation that grows it to full height. A click on a table swatch goes
 * to ChooseColor, which updates field and table, calls the handler and closes the pop-up.
 * FExpanded, the arrow and PopupForm must agree, and PopupClosed brings them back in step.
 */
#include "MyControlsColorPopup.h"

#include "ColorUtilsFMX.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kFrame = 0xFFC0C0C0;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr float kSwatch = 13;
constexpr float kStep = 15;

// A white swatch (or one without a colour) on the white field needs a frame to be seen; the
// others show without one.
void FrameSwatch(FmxRectangleWidget* Swatch, TAlphaColor Color) {
  if (!Swatch) return;
  if (Color == kWhite || Color == 0) {
    Swatch->SetStrokeColor(kFrame);
    Swatch->SetStrokeKind(TBrushKind::Solid);
  } else {
    Swatch->SetStrokeKind(TBrushKind::None);
  }
}

}  // namespace

// Four rows give 15 * 4 + 6 = 66. The swatches of the last row then run from 4 + 45 = 49 to 62,
// which leaves 4 units below them.
float TColorPopup::PopupHeightFor(int Rows) {
  return kStep * Rows + 6;
}

// If CreateRectangle yields no usable rectangle, the swatches and the arrow are left out, and the
// other methods test for that. The timers are built in either case, because SetExpanded and the
// destructor use them without a test.
TColorPopup::TColorPopup(QObject* aOwner, FmxForm* aForm, FmxStyleBook* aStyleBook, FmxControl* aParent,
                         float aLeft, float aTop, float aWidth, float aHeight, float aPopupWidth,
                         float aPopupHeight, TAlphaColor aActiveColor, TAlphaColor aLastColor,
                         const TOnClickColorPopup& aOnClickColorPopup, bool aOhneRahmen, const QString& aHint,
                         const TNotifyEvent& aAlternateColorDialog)
    : QObject(aOwner),
      OnClickColorPopup(aOnClickColorPopup),
      AlternateColorDialog(aAlternateColorDialog),
      Owner(aOwner),
      Form(aForm),
      StyleBook(aStyleBook),
      Parent(aParent),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      Height(aHeight),
      PopupWidth(aPopupWidth),
      OhneRahmen(aOhneRahmen),
      Hint(aHint),
      ActiveColor(aActiveColor),
      LastColor(aLastColor) {
  Q_UNUSED(aPopupHeight);
  Rectangle = dynamic_cast<FmxRectangleWidget*>(
      CreateRectangle(aOwner, aParent, kWhite, Left, Top, Width, Height, nullptr));
  if (Rectangle) {
    Rectangle->SetStrokeColor(kFrame);
    Rectangle->SetStrokeThickness(0.5f);
    Rectangle->SetStrokeKind(OhneRahmen ? TBrushKind::None : TBrushKind::Solid);
    Rectangle->SetXRadius(5);
    Rectangle->SetYRadius(5);
    // The parts may outlive the field (they live with their parent): they reach it only while
    // it exists.
    const QPointer<TColorPopup> self(this);
    Rectangle->OnDblClick = [self](TSender) {
      if (self) self->SetExpanded(!self->FExpanded);
    };

    // The arrow flips its own Collapsed state before it calls this handler, so "not collapsed"
    // already means that the pop-up is wanted.
    DartControlEx = std::make_unique<TDartControlEx>(aOwner, Rectangle, Width - 19, 4, 17, 17,
                                                     GlyphFile(QStringLiteral("BlueDart.png")),
                                                     DartDirectionRight, 0, 0, [self](TSender) {
                                                       if (self)
                                                         self->SetExpanded(!self->DartControlEx->Collapsed());
                                                     });
    // Docked to the right, the area takes its place from the alignment and the margins instead of
    // the coordinates given above.
    if (FmxRectangle* area = DartControlEx->DartRectangle) {
      area->SetAlign(TAlignLayout::Right);
      area->SetMargins(0, 5, 5, 0);
    }

    LastColorRectangle = MakeSwatch(Rectangle, 5, 6, LastColor);
    if (LastColorRectangle) {
      LastColorRectangle->SetHint(QStringLiteral("Letzte Auswahl"));
      // Reports the last colour; the current one stays.
      LastColorRectangle->OnClick = [self](TSender) {
        if (self && self->OnClickColorPopup && self->LastColorRectangle)
          self->OnClickColorPopup(self, self->LastColorRectangle->FillColor());
      };
    }
    // Swatches sit 13 + 4 = 17 apart: the last colour at x = 5, the current one at 22 and the
    // dialog swatch at 39.
    ActiveColorRectangle = MakeSwatch(Rectangle, 5 + kSwatch + 4, 6, ActiveColor);
    if (ActiveColorRectangle) {
      ActiveColorRectangle->SetHint(Hint);
      ActiveColorRectangle->OnDblClick = [self](TSender) {
        if (self) self->SetExpanded(!self->FExpanded);
      };
    }
    if (AlternateColorDialog) {
      AlternateColorRectangle = MakeSwatch(Rectangle, 5 + 2 * (kSwatch + 4), 6, kWhite);
      if (AlternateColorRectangle) {
        AlternateColorRectangle->SetHint(QStringLiteral("Farbdialog öffnen"));
        const TAlphaColor lines[] = {0xFFFADDD8, 0xFFF5E9B4, 0xFFCAF5ED};
        // Three stripes at y = 2, 6 and 10; being 9 wide, they leave 2 units free at the left and
        // right of the 13-unit swatch.
        for (int i = 0; i < 3; ++i) {
          FmxLine* line = CreateLine(aOwner, AlternateColorRectangle, lines[i], 2, 2 + 4 * i, 9, 2,
                                     TStrokeDash::Solid, 2);
          line->SetLineType(TLineType::Top);
          // The stripes lie on top of the swatch and would otherwise take clicks meant for it.
          line->SetHitTest(false);
        }
        AlternateColorRectangle->OnClick = [self](TSender) {
          if (self && self->AlternateColorDialog) self->AlternateColorDialog(self.data());
        };
      }
    }
  }

  // Both timers work as one-shots: each tick first switches its own timer off. Their handlers may
  // hold a plain this because the timers belong to the field and go with it.
  TimerExpanded = std::make_unique<FmxTimer>();
  TimerExpanded->SetEnabled(false);
  TimerExpanded->SetInterval(100);
  TimerExpanded->OnTimer = [this](QObject*) { TimerExpandedTimer(); };
  TimerFloatAnimation = std::make_unique<FmxTimer>();
  TimerFloatAnimation->SetEnabled(false);
  TimerFloatAnimation->SetInterval(50);
  TimerFloatAnimation->OnTimer = [this](QObject*) { TimerFloatAnimationTimer(); };
}

TColorPopup::~TColorPopup() {
  TimerExpanded->SetEnabled(false);
  TimerFloatAnimation->SetEnabled(false);
  // The pop-up goes with the field.
  if (PopupForm) PopupForm->close();
}

// Returns null when CreateRectangle yields no FmxRectangleWidget, so callers test the result
// before they attach hints and handlers.
FmxRectangleWidget* TColorPopup::MakeSwatch(FmxControl* aParent, float X, float Y, TAlphaColor Color) {
  auto* swatch = dynamic_cast<FmxRectangleWidget*>(
      CreateRectangle(Owner, aParent, Color, X, Y, kSwatch, kSwatch, nullptr));
  if (!swatch) return nullptr;
  swatch->SetXRadius(2);
  swatch->SetYRadius(2);
  swatch->SetStrokeColor(kWhite);
  swatch->SetStrokeKind(TBrushKind::None);
  FrameSwatch(swatch, Color);
  swatch->SetShowHint(true);
  return swatch;
}

// Calls no handler and leaves LastColor alone; ChooseColor adds both for a choice made by the
// user.
void TColorPopup::SetColor(TAlphaColor Value) {
  ActiveColor = Value;
  if (ActiveColorRectangle) {
    ActiveColorRectangle->SetFillColor(Value);
    FrameSwatch(ActiveColorRectangle, Value);
  }
  // The lookup comes first so that a colour already in the table gets no second entry. A pop-up
  // that is already open does not show the new one, since its swatches are made in BuildPopup.
  if (ColorRows && !ColorRows->ColorItemOfColor(Value)) ColorRows->AddColorItem()->SetColor(Value);
}

void TColorPopup::SetOwnlyOneColorRectangle() {
  // The last-colour swatch is not hidden but covered: it spans x = 5 to 18, the widened one 5 to
  // 35.
  if (ActiveColorRectangle) ActiveColorRectangle->SetBounds(5, ActiveColorRectangle->Y(), 30, kSwatch);
}

// Switching the timer off and on restarts its 100 ms, so quick changes end in one tick that acts
// on the last value. Set to true and 60 ms later to false, the field gets a single tick at 160 ms,
// which closes.
void TColorPopup::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  TimerExpanded->SetEnabled(false);
  TimerExpanded->SetEnabled(true);
}

bool TColorPopup::Enabled() const {
  return Rectangle && Rectangle->Enabled();
}

void TColorPopup::SetEnabled(bool Value) {
  if (Rectangle) Rectangle->SetEnabled(Value);
}

bool TColorPopup::Visible() const {
  return Rectangle && Rectangle->Visible();
}

void TColorPopup::SetVisible(bool Value) {
  if (Rectangle) Rectangle->SetVisible(Value);
}

void TColorPopup::TimerExpandedTimer() {
  TimerExpanded->SetEnabled(false);
  if (FExpanded) {
    // Opened and closed again before the timer came: the pop-up that is open stays the one.
    if (!PopupForm) BuildPopup();
    if (PopupForm) PopupForm->Popup();
    // SetCollapsed turns the arrow without calling its click handler, so this does not lead back
    // into SetExpanded.
    if (DartControlEx) DartControlEx->SetCollapsed(false);
  } else {
    if (DartControlEx) DartControlEx->SetCollapsed(true);
    // Closed by a write of Expanded: the pop-up must not stay open behind a closed field.
    if (PopupForm) PopupForm->close();
  }
}

void TColorPopup::TimerFloatAnimationTimer() {
  TimerFloatAnimation->SetEnabled(false);
  // The pop-up may have gone during the 50 ms; the guarded pointer is then null and nothing
  // starts.
  if (FloatAnimation) FloatAnimation->Start();
}

void TColorPopup::BuildPopup() {
  if (!Rectangle) return;
  QWidget* window = Form ? static_cast<QWidget*>(Form) : Rectangle->window();
  auto* form = new FmxPopupForm(window);
  PopupForm = form;
  // A window cannot be 0 high; the animation gives it its height.
  form->resize(qMax(1, qRound(PopupWidth)), 1);
  form->PlaceAt(Rectangle, QPointF(0, 1));
  const QPointer<TColorPopup> self(this);
  // Resets the field when the window reports its close, also when the field itself did not ask for
  // it.
  form->OnClose = [self](FmxForm*) {
    if (self) self->PopupClosed();
  };
  form->OnShow = [self](FmxForm*) {
    if (!self) return;
    self->TimerFloatAnimation->SetEnabled(false);
    self->TimerFloatAnimation->SetEnabled(true);
  };

  RectanglePopup = dynamic_cast<FmxRectangleWidget*>(
      CreateRectangle(Owner, form->BaseRectangle(), kWhite, 0, 0, PopupWidth, 0, nullptr));
  RectanglePopup->SetStrokeColor(kFrame);
  RectanglePopup->SetStrokeThickness(0.2f);
  RectanglePopup->SetStrokeKind(TBrushKind::Solid);
  RectanglePopup->SetXRadius(5);
  RectanglePopup->SetYRadius(5);
  RectanglePopup->SetAlign(TAlignLayout::Client);

  ScrollBox = CreateScrollBox(Owner, RectanglePopup, 0, 0, PopupWidth, 0, nullptr);
  const TBounds margins = ScrollBox->Margins();
  // Only the left and bottom margins are kept, so the scroll area reaches the frame at the top and
  // right.
  ScrollBox->SetMargins(margins.Left, 0, 0, margins.Bottom);
  ScrollBox->SetAlign(TAlignLayout::Client);
  // The swatches lie on the white frame.
  ScrollBox->viewport()->setAutoFillBackground(false);
  ScrollBox->Content()->setAutoFillBackground(false);
  FillSwatches();

  FloatAnimation = new FmxFloatAnimation(RectanglePopup);
  FloatAnimation->SetPropertyName(QStringLiteral("Height"));
  FloatAnimation->SetDuration(0.3f);
  FloatAnimation->setEasingCurve(QEasingCurve::Linear);
  FloatAnimation->StartValue = 0;
  // Fixed when the pop-up is built: 4 rows give 66, a missing table gives 6. Rows added later
  // count at the next opening.
  FloatAnimation->StopValue = PopupHeightFor(ColorRows ? ColorRows->Count() : 0);
  // The window follows the frame's height. The frame fills the window, so the window takes the
  // animated value itself rather than the frame's height, which the window's size sets back.
  FloatAnimation->OnProcess = [self](FmxAnimation* Sender) {
    if (!self || !self->PopupForm) return;
    const int height = qMax(1, qRound(Sender->currentValue().toDouble()));
    self->PopupForm->resize(qMax(1, qRound(self->PopupWidth)), height);
  };
}

void TColorPopup::FillSwatches() {
  if (!ScrollBox) return;
  // Removes the swatches of an earlier fill, so that a repeated call does not stack a second set
  // on the first.
  for (FmxControl* child : ScrollBox->Content()->Controls()) delete child->Widget();
  if (!ColorRows) return;
  for (int i = 0; i < ColorRows->Count(); ++i) {
    const TColorItems& items = ColorRows->GetItem(i)->ColorItems;
    for (int j = 0; j < items.Count(); ++j) {
      const TAlphaColor color = items.GetItem(j)->Color();
      // Row 2, column 3 (both counted from 0) lands at x = 5 + 45 = 50 and y = 4 + 30 = 34. The
      // step of 15 leaves 2 units between swatches of 13.
      auto* swatch = dynamic_cast<FmxRectangleWidget*>(
          CreateRectangle(Owner, ScrollBox, color, 5 + kStep * j, 4 + kStep * i, kSwatch, kSwatch, nullptr));
      if (!swatch) continue;
      swatch->SetXRadius(2);
      swatch->SetYRadius(2);
      swatch->Tag = static_cast<int>(color);
      if (color == kWhite) {
        swatch->SetStrokeColor(kFrame);
        swatch->SetStrokeKind(TBrushKind::Solid);
      } else {
        swatch->SetStrokeKind(TBrushKind::None);
      }
      // These handlers may hold the plain swatch pointer because they are stored in that same
      // swatch. The field can be freed separately, so the click handler holds it through a guarded
      // pointer.
      swatch->OnMouseEnter = [swatch](TSender) {
        FmxStrokeBrush stroke;
        stroke.Kind = TBrushKind::Solid;
        stroke.Color = kBlack;
        stroke.Dash = TStrokeDash::Dot;
        swatch->SetStroke(stroke);
      };
      // A white swatch gets its frame back; the others show without one.
      swatch->OnMouseLeave = [swatch](TSender) {
        if (swatch->FillColor() == kWhite) {
          // SetStroke replaces the whole brush, so the black dots set on entering go as well.
          FmxStrokeBrush stroke;
          stroke.Color = kFrame;
          swatch->SetStroke(stroke);
        } else {
          swatch->SetStrokeKind(TBrushKind::None);
        }
      };
      swatch->OnClick = [self = QPointer<TColorPopup>(this), swatch](TSender) {
        if (self) self->ChooseColor(swatch->FillColor());
      };
    }
  }
}

void TColorPopup::PopupClosed() {
  TimerFloatAnimation->SetEnabled(false);
  if (DartControlEx) DartControlEx->SetCollapsed(true);
  // If the field still counted as expanded, this starts the timer once more; its tick then finds
  // no PopupForm to close.
  SetExpanded(false);
  // Cleared so that the next opening builds a new window from the table as it then stands.
  PopupForm = nullptr;
}

// Field and table are updated before the handler runs, so a handler that reads Color() or
// LastColor already gets the new colour.
void TColorPopup::ChooseColor(TAlphaColor aColor) {
  QPointer<TColorPopup> alive(this);
  SetColor(aColor);
  LastColor = aColor;
  if (LastColorRectangle) {
    LastColorRectangle->SetFillColor(aColor);
    FrameSwatch(LastColorRectangle, aColor);
  }
  if (OnClickColorPopup) OnClickColorPopup(this, aColor);
  // The handler may have freed the field with its view.
  if (!alive) return;
  // With the flag cleared first, PopupClosed finds FExpanded unchanged when the close reaches it
  // and does not restart the timer.
  SetExpanded(false);
  if (PopupForm) PopupForm->close();
}
