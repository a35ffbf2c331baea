#pragma once
// FMX animations and the shadow effect. An animation is a Qt child of the control it
// animates; its property name is resolved once to a setter of that control. Triggers
// ("IsMouseOver=true", "IsFocused=true") start it when the control's state changes; an
// animation with a trigger is started only by it.
#include <QGraphicsDropShadowEffect>
#include <QVariantAnimation>
#include <functional>

#include "FmxTypes.h"

class FmxControl;
class QWidget;

namespace Fmx {

// Every animation's duration is multiplied by this kit-wide factor: 1 in the programs, 0 in
// unit tests, where an animation then reaches its stop value as soon as it starts.
void setAnimationScale(double Factor);
double animationScale();

}  // namespace Fmx

class FmxAnimation : public QVariantAnimation {
  Q_OBJECT
 public:
  // Parent: the animated control's widget.
  explicit FmxAnimation(QObject* Parent);

  QString PropertyName() const { return m_propertyName; }
  void SetPropertyName(const QString& Value);
  // Seconds (FMX default 0.2), multiplied by the kit-wide factor when the animation starts.
  float Duration() const { return m_duration; }
  void SetDuration(float Seconds) { m_duration = Seconds; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool Value) { m_enabled = Value; }
  // Conditions separated by ";", all of which must hold: "IsMouseOver=true".
  QString Trigger;
  QString TriggerInverse;
  // Runs from the stop value to the start value.
  bool Inverse = false;
  // Starts from the property's current value instead of the start value.
  bool StartFromCurrent = false;

  std::function<void(FmxAnimation* Sender)> OnProcess;
  std::function<void(FmxAnimation* Sender)> OnFinish;

  bool Running() const { return state() == QAbstractAnimation::Running; }
  void Start();
  // Jumps to the stop value and raises OnFinish.
  void Stop();
  // Keeps the current value and raises OnFinish.
  void StopAtCurrent();
  // A state of the control changed: starts the animation when a trigger asks for it.
  void ProcessTrigger(const QString& Property, bool Value);
  // Whether the conditions ("IsMouseOver=true;IsFocused=false") hold now that the control's
  // Property became Value; only conditions that name Property can fire.
  static bool TriggerMatches(const QString& Conditions, const FmxControl* Control, const QString& Property,
                             bool Value);

 protected:
  virtual QVariant StartVariant() const = 0;
  virtual QVariant StopVariant() const = 0;
  void updateCurrentValue(const QVariant& Value) override;

 private:
  bool Matches(const QString& Conditions, const QString& Property, bool Value) const;
  void Finish();

  QString m_propertyName;
  std::function<void(const QVariant&)> m_setter;
  float m_duration = 0.2f;
  bool m_enabled = true;
  bool m_active = false;
  bool m_inverseRun = false;
};

class FmxColorAnimation : public FmxAnimation {
  Q_OBJECT
 public:
  explicit FmxColorAnimation(QObject* Parent) : FmxAnimation(Parent) {}
  TAlphaColor StartValue = 0;
  TAlphaColor StopValue = 0;

 protected:
  QVariant StartVariant() const override { return Fmx::alphaColor(StartValue); }
  QVariant StopVariant() const override { return Fmx::alphaColor(StopValue); }
};

class FmxFloatAnimation : public FmxAnimation {
  Q_OBJECT
 public:
  explicit FmxFloatAnimation(QObject* Parent) : FmxAnimation(Parent) {}
  float StartValue = 0;
  float StopValue = 0;

 protected:
  QVariant StartVariant() const override { return static_cast<double>(StartValue); }
  QVariant StopVariant() const override { return static_cast<double>(StopValue); }
};

class FmxIntAnimation : public FmxAnimation {
  Q_OBJECT
 public:
  explicit FmxIntAnimation(QObject* Parent) : FmxAnimation(Parent) {}
  int StartValue = 0;
  int StopValue = 0;

 protected:
  QVariant StartVariant() const override { return StartValue; }
  QVariant StopVariant() const override { return StopValue; }
};

// A drop shadow: offset = Distance along Direction (degrees, default 45), colour alpha =
// Opacity x 255, blur from Softness. With the trigger "IsFocused=true" it is enabled only
// while its control has the focus.
class FmxShadowEffect : public QGraphicsDropShadowEffect {
  Q_OBJECT
 public:
  // Owner (Qt parent) may differ from the control; the control shows the effect.
  FmxShadowEffect(QObject* Owner, QWidget* Control);

  void SetDistance(float Value);
  void SetDirection(float Degrees);
  void SetOpacity(float Value);
  void SetSoftness(float Value);
  void SetShadowColor(TAlphaColor Value);
  float Distance() const { return m_distance; }
  float Opacity() const { return m_opacity; }
  QString Trigger() const { return m_trigger; }
  void SetTrigger(const QString& Value);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Apply();

  QWidget* m_control;
  float m_distance = 3;
  float m_direction = 45;
  float m_opacity = 0.6f;
  float m_softness = 0.3f;
  TAlphaColor m_color = 0xFF000000;
  QString m_trigger;
};
