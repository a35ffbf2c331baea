/*
 * Gives the drop-down window a hidden control through which an animation drives the window's
 * height, and shifts the drop-downs of expanded combos when their window moves.
 */
#include "FlyingFrm.h"

#include <QVariant>

#include "ComboPanelsUtils.h"
#include "HCControlsUtils.h"

namespace {

class THeightControl final : public FmxShape {
 public:
  explicit THeightControl(TfrmFlying* Form) : FmxShape(Form), m_form(Form) {
    SetBounds(0, 0, 0, 0);
    SetHitTest(false);
    SetVisible(false);
  }
  ~THeightControl() override { FireFree(); }

  // Only "Height" is passed to the form, rounded to a whole number, so an animated 41.6 sets 42;
  // other names go to the base class.
  std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName) override {
    if (PropertyName == QLatin1String("Height"))
      return [this](const QVariant& V) { m_form->SetFormHeight(qRound(V.toDouble())); };
    return FmxShape::AnimationSetter(PropertyName);
  }
  QVariant AnimationValue(const QString& PropertyName) const override {
    if (PropertyName == QLatin1String("Height")) return m_form->FormHeight();
    return FmxShape::AnimationValue(PropertyName);
  }

 private:
  TfrmFlying* m_form;
};

}  // namespace

TfrmFlying::TfrmFlying(QWidget* Owner) : FmxFlyingForm(Owner), m_heightControl(new THeightControl(this)) {
  setObjectName(QStringLiteral("frmFlying"));
}

void MoveFormBy(QWidget* Form, int OldLeft, int OldTop, int NewLeft, int NewTop) {
  if (!Form) return;
  // The move is relative, so the drop-down keeps its offset: from (100, 50) to (130, 40) shifts it
  // by (30, -10).
  Form->move(Form->pos() + QPoint(NewLeft - OldLeft, NewTop - OldTop));
}

void MoveOpenFlyingForms(const QPoint& Old, const QPoint& New) {
  // The cast gives nullptr for an empty slot, which skips the step.
  if (auto* panel = dynamic_cast<TComboPanel*>(ActiveComboPanel.Get()))
    if (panel->Expanded() && panel->frmFlying)
      MoveFormBy(panel->frmFlying, Old.x(), Old.y(), New.x(), New.y());
  if (auto* rectangle = dynamic_cast<TComboRectangle*>(ActiveComboRectangle.Get()))
    if (rectangle->Expanded() && rectangle->frmFlying)
      MoveFormBy(rectangle->frmFlying, Old.x(), Old.y(), New.x(), New.y());
}
