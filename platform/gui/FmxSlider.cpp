/*
 * Builds the switch on a checkable button, whose checked flag is the only state. Clicks and
 * SetState both end in the toggled signal, which repaints and raises OnStateChanged; setting the
 * state it already has raises nothing.
 */
#include "FmxSlider.h"

#include <QPainter>

FmxSlider::FmxSlider(QWidget* Parent) : FmxWidget<QAbstractButton>(Parent) {
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  SetSize(DefaultWidth, DefaultHeight);
  connect(this, &QAbstractButton::toggled, this, [this] {
    update();
    if (OnStateChanged) OnStateChanged(this);
  });
}

QSize FmxSlider::sizeHint() const {
  return QSize(static_cast<int>(DefaultWidth), static_cast<int>(DefaultHeight));
}

void FmxSlider::paintEvent(QPaintEvent*) {
  PaintControl([this](FmxCanvas& Canvas, const QRectF& R) {
    // A rounded track and a round knob at the side of the state, a quarter of the height apart
    // from the edge at most.
    const float inset = qMin<float>(2, static_cast<float>(R.height()) / 8);
    const QRectF track = R.adjusted(0.5, 0.5, -0.5, -0.5);
    const float radius = static_cast<float>(track.height()) / 2;
    Canvas.Fill.Kind = TBrushKind::Solid;
    Canvas.Fill.Color = isChecked() ? OnColor : OffColor;
    // Swaps the alpha for about one half and keeps the colour: 0xFF2A96FF becomes 0x802A96FF.
    if (!isEnabled()) Canvas.Fill.Color = (Canvas.Fill.Color & 0x00FFFFFF) | 0x80000000;
    Canvas.FillRect(track, radius, radius);
    // At 72 by 32 the inset is 2 and the track 31 high, so the knob is 27 wide, at x 2.5 for Off
    // and 42.5 for On.
    const float knob = static_cast<float>(track.height()) - 2 * inset;
    const float left = isChecked() ? static_cast<float>(track.right()) - inset - knob
                                   : static_cast<float>(track.left()) + inset;
    Canvas.Fill.Color = ButtonColor;
    Canvas.FillEllipse(QRectF(left, track.top() + inset, knob, knob));
  });
}
