/*
 * Moves a control's property from one value to another over time, with Qt's animation clock
 * underneath, and gives a widget a drop shadow that can follow its focus. ProcessTrigger tests a
 * state change against the condition texts, picks the direction and calls Start, which looks up
 * the setter for the property name and fixes values and duration. Qt then feeds interpolated
 * values through updateCurrentValue into that setter. m_active separates a live run from setup and
 * from deliberate stops, so it has to change before the Qt call it guards.
 */
#include "FmxAnimations.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

#include "FmxControl.h"

namespace {
double g_animationScale = 1.0;
}  // namespace

namespace Fmx {

// Start reads the factor, so a run in progress keeps its duration. Negative factors become 0,
// which makes later runs jump straight to their end value.
void setAnimationScale(double Factor) {
  g_animationScale = Factor < 0 ? 0 : Factor;
}
double animationScale() {
  return g_animationScale;
}

}  // namespace Fmx

FmxAnimation::FmxAnimation(QObject* Parent) : QVariantAnimation(Parent) {
  connect(this, &QAbstractAnimation::finished, this, [this] { Finish(); });
}

void FmxAnimation::SetPropertyName(const QString& Value) {
  m_propertyName = Value;
  // The cached setter belongs to the old name; the next Start looks up the new one.
  m_setter = nullptr;
}

void FmxAnimation::Start() {
  if (!m_enabled) return;
  if (!m_setter) {
    FmxControl* control = fmxControl(parent());
    if (control) m_setter = control->AnimationSetter(m_propertyName);
    Q_ASSERT_X(m_setter, "FmxAnimation::Start",
               qPrintable(QStringLiteral("unknown property ") + m_propertyName));
    if (!m_setter) return;
  }
  if (Running()) {
    // Cleared before the stop, so that a restart doesn't report OnFinish for the run it replaces.
    m_active = false;
    QAbstractAnimation::stop();
  }
  // Stop needs the direction this run began with, even if Inverse changes meanwhile.
  m_inverseRun = Inverse;
  QVariant from = m_inverseRun ? StopVariant() : StartVariant();
  const QVariant to = m_inverseRun ? StartVariant() : StopVariant();
  if (StartFromCurrent) {
    if (FmxControl* control = fmxControl(parent())) {
      const QVariant current = control->AnimationValue(m_propertyName);
      if (current.isValid()) {
        // The current value in the animation's own type, so that interpolation works.
        QVariant converted = current;
        if (converted.convert(from.metaType())) from = converted;
      }
    }
  }
  setStartValue(from);
  setEndValue(to);
  // Seconds to milliseconds: 0.2 s at scale 0.5 gives 100 ms. A negative duration counts as 0.
  setDuration(static_cast<int>(std::lround(qMax(0.0f, m_duration) * 1000.0 * Fmx::animationScale())));
  // Must precede start(), which can deliver the first value, and at duration 0 the finish too,
  // before it returns.
  m_active = true;
  QVariantAnimation::start();
}

void FmxAnimation::Stop() {
  if (!Running()) return;
  m_active = false;
  QAbstractAnimation::stop();
  // Jumps to the value the run was heading for, which is the start value in an inverse run.
  if (m_setter) m_setter(m_inverseRun ? StartVariant() : StopVariant());
  if (OnProcess) OnProcess(this);
  if (OnFinish) OnFinish(this);
}

// Unlike Stop, leaves the property at the last value set and skips OnProcess.
void FmxAnimation::StopAtCurrent() {
  if (!Running()) return;
  m_active = false;
  QAbstractAnimation::stop();
  if (OnFinish) OnFinish(this);
}

void FmxAnimation::Finish() {
  if (!m_active) return;
  m_active = false;
  if (OnFinish) OnFinish(this);
}

void FmxAnimation::updateCurrentValue(const QVariant& Value) {
  // Qt also calls this while start and stop values are set; only a running animation acts.
  if (!m_active || !m_setter) return;
  m_setter(Value);
  if (OnProcess) OnProcess(this);
}

bool FmxAnimation::Matches(const QString& Conditions, const QString& Property, bool Value) const {
  return TriggerMatches(Conditions, fmxControl(parent()), Property, Value);
}

// All conditions must hold and one must name the changed property.
// "IsMouseOver=true;IsFocused=false" matches when the mouse enters an unfocused control, but not
// on a change of some third property. An unknown name counts as false.
bool FmxAnimation::TriggerMatches(const QString& Conditions, const FmxControl* control,
                                  const QString& Property, bool Value) {
  if (Conditions.isEmpty()) return false;
  bool mentioned = false;
  for (const QString& part : Conditions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const int eq = part.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString name = part.left(eq).trimmed();
    const bool wanted = part.mid(eq + 1).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    bool state = false;
    if (name.compare(Property, Qt::CaseInsensitive) == 0) {
      mentioned = true;
      state = Value;
    } else if (control && name.compare(QLatin1String("IsMouseOver"), Qt::CaseInsensitive) == 0) {
      state = control->IsMouseOver();
    } else if (control && name.compare(QLatin1String("IsFocused"), Qt::CaseInsensitive) == 0) {
      state = control->IsFocused();
    }
    if (state != wanted) return false;
  }
  return mentioned;
}

void FmxAnimation::ProcessTrigger(const QString& Property, bool Value) {
  if (Matches(Trigger, Property, Value)) {
    Inverse = false;
    Start();
  } else if (Matches(TriggerInverse, Property, Value)) {
    Inverse = true;
    Start();
  }
}

FmxShadowEffect::FmxShadowEffect(QObject* Owner, QWidget* Control)
    : QGraphicsDropShadowEffect(Owner ? Owner : Control), m_control(Control) {
  Apply();
  if (m_control) m_control->setGraphicsEffect(this);
  // setGraphicsEffect hands the effect to the control; the owner keeps it as its child.
  if (Owner && parent() != Owner) setParent(Owner);
}

void FmxShadowEffect::Apply() {
  // Qt's y axis points down, so 90 degrees puts the shadow below; distance 3 at 45 degrees shifts
  // it about 2.1 both ways.
  const double radians = m_direction * M_PI / 180.0;
  setOffset(m_distance * std::cos(radians), m_distance * std::sin(radians));
  QColor color = Fmx::alphaColor(m_color);
  // Opacity replaces the colour's own alpha: 0.6 gives 153.
  color.setAlpha(static_cast<int>(std::lround(qBound(0.0f, m_opacity, 1.0f) * 255)));
  setColor(color);
  // FMX's softness 0..1 spreads the shadow; 0.3 gives a blur of 6 device pixels.
  setBlurRadius(m_softness * 20.0);
}

void FmxShadowEffect::SetDistance(float Value) {
  m_distance = Value;
  Apply();
}

void FmxShadowEffect::SetDirection(float Degrees) {
  m_direction = Degrees;
  Apply();
}

void FmxShadowEffect::SetOpacity(float Value) {
  m_opacity = Value;
  Apply();
}

void FmxShadowEffect::SetSoftness(float Value) {
  m_softness = Value;
  Apply();
}

void FmxShadowEffect::SetShadowColor(TAlphaColor Value) {
  m_color = Value;
  Apply();
}

void FmxShadowEffect::SetTrigger(const QString& Value) {
  m_trigger = Value;
  if (!m_control) return;
  m_control->removeEventFilter(this);
  if (m_trigger.compare(QLatin1String("IsFocused=true"), Qt::CaseInsensitive) == 0) {
    m_control->installEventFilter(this);
    // Takes over the present focus, since events report only later changes.
    setEnabled(m_control->hasFocus());
  }
}

bool FmxShadowEffect::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == m_control) {
    if (Event->type() == QEvent::FocusIn) setEnabled(true);
    if (Event->type() == QEvent::FocusOut) setEnabled(false);
  }
  return false;
}
