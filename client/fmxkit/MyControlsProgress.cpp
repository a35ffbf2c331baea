/*
 * Draws a flat progress bar from two nested rectangles and turns a position within a range into
 * the inner one's width. The setters store their value first and then run Recalculate, so Min, Max
 * and Progress may arrive in any order; a combination that does not fit yet leaves the width as it
 * was.
 */
#include "MyControlsProgress.h"

#include <algorithm>
#include <cmath>

#include "MyControlsUtils.h"

TProgressPanel::TProgressPanel(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                               float aHeight, TAlphaColor RectangleColor, TAlphaColor ProgressColor)
    : QObject(aOwner), Owner(aOwner), Parent(aParent) {
  Rectangle = dynamic_cast<FmxRectangleWidget*>(
      CreateRectangle(aOwner, aParent, RectangleColor, aLeft, aTop, aWidth, aHeight, nullptr));
  // A parent that yields no widget rectangle leaves both pointers null; the other methods test for
  // that.
  if (!Rectangle) return;
  Rectangle->SetStrokeKind(TBrushKind::None);
  ProgressRectangle = dynamic_cast<FmxRectangleWidget*>(
      CreateRectangle(aOwner, Rectangle, ProgressColor, 0, 0, 0, aHeight, nullptr));
  if (ProgressRectangle) ProgressRectangle->SetStrokeKind(TBrushKind::None);
}

TProgressPanel::~TProgressPanel() = default;

void TProgressPanel::SetMin(quint32 Value) {
  FMin = Value;
  Recalculate();
}

void TProgressPanel::SetMax(quint32 Value) {
  FMax = Value;
  Recalculate();
}

void TProgressPanel::SetProgress(quint32 Value) {
  FProgress = Value;
  Recalculate();
}

bool TProgressPanel::Visible() const {
  return Rectangle && Rectangle->Visible();
}

void TProgressPanel::SetVisible(bool Value) {
  if (Rectangle) Rectangle->SetVisible(Value);
}

void TProgressPanel::Recalculate() {
  if (!Rectangle || !ProgressRectangle) return;
  // Unsigned as the values are: a Min above Max wraps round to a large range.
  const quint32 range = FMax - FMin;
  if (FProgress > range) return;
  if (FProgress == 0) {
    ProgressRectangle->SetWidth(0);
    return;
  }
  if (range == 0) return;
  // 64 bits: a transfer of some ten megabytes times 100 no longer fits into 32.
  const quint64 percent = quint64(FProgress) * 100 / range;
  const quint64 full = quint64(std::max(0.0, std::nearbyint(double(Rectangle->Width()))));
  // Both divisions round down: 99 of 200 gives 49 percent, and on a bar 150 wide 7350 / 100 gives
  // 73.
  ProgressRectangle->SetWidth(float(percent * full / 100));
}
