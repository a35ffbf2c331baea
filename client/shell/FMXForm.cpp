#include "FMXForm.h"

#include <QShowEvent>

TFireMonkeyForm::TFireMonkeyForm(QWidget* Parent) : FmxForm(Parent) {
  setObjectName(QStringLiteral("FireMonkeyForm"));
}

void TFireMonkeyForm::Initialisize() {
  FCalls << QStringLiteral("Initialisize");
}

void TFireMonkeyForm::UpdateMainBar() {
  FCalls << QStringLiteral("UpdateMainBar");
}

void TFireMonkeyForm::UpdateTreeView() {
  FCalls << QStringLiteral("UpdateTreeView");
}

void TFireMonkeyForm::SwitchToViewEx(const QString& View, const QByteArray& aParameter) {
  QString call = QStringLiteral("SwitchToViewEx ") + View;
  if (!aParameter.isEmpty()) call += u' ' + QString::fromLatin1(aParameter);
  FCalls << call;
}

void TFireMonkeyForm::SwitchToFirstView() {
  FCalls << QStringLiteral("SwitchToFirstView");
}

int TFireMonkeyForm::GetControlsCount() const {
  return int(findChildren<QWidget*>().size());
}

void TFireMonkeyForm::showEvent(QShowEvent* Event) {
  FmxForm::showEvent(Event);
  if (FShown) return;
  FShown = true;
  if (OnFirstShow) OnFirstShow(this);
}
