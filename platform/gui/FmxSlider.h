#pragma once
// The on/off slider: a painted switch whose state is On or Off. A click toggles it; setting the
// state by code raises OnStateChanged as well (callers that must not hear it detach the
// handler meanwhile). It has a default size of its own, which the kit's builders scale.
#include <QAbstractButton>

#include "FmxCanvas.h"
#include "FmxControl.h"

enum class TSliderState { On, Off };

class FmxSlider final : public FmxWidget<QAbstractButton> {
  Q_OBJECT
 public:
  static constexpr float DefaultWidth = 72;
  static constexpr float DefaultHeight = 32;

  explicit FmxSlider(QWidget* Parent = nullptr);
  ~FmxSlider() override { FireFree(); }

  TSliderState State() const { return isChecked() ? TSliderState::On : TSliderState::Off; }
  void SetState(TSliderState Value) { setChecked(Value == TSliderState::On); }

  // The track's colours for On and Off and the knob's.
  TAlphaColor OnColor = 0xFF2A96FF;
  TAlphaColor OffColor = 0xFFC0C0C0;
  TAlphaColor ButtonColor = 0xFFFFFFFF;

  TNotifyEvent OnStateChanged;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  QSize sizeHint() const override;
};
