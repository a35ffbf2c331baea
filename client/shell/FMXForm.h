#pragma once
// The FMX form that fills the main window's client area. So far it is an empty form: the
// operations the main window calls during its start-up only note that they were called, in
// order, until the views are built on it.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "FmxForms.h"
#include "MyEventHandlerUtils.h"

class TFireMonkeyForm : public FmxForm {
  Q_OBJECT
 public:
  // The screen point of the form's origin (the kit's pop-up menus and hint take the same
  // event), and the rectangle of the main window's client area (global left and top, width
  // and height), as the main window answers them.
  using TOnMainformPositionFMX = TOnMainformPosition;
  using TOnMainformRectFMX = std::function<QRect(TPersistent* Sender)>;

  explicit TFireMonkeyForm(QWidget* Parent = nullptr);

  TOnMainformPositionFMX OnMainformPositionFMX;
  TOnMainformRectFMX OnMainformRectFMX;
  // Set by the main window right after it called Initialisize.
  bool IsInitialisize = false;
  // Runs once, when the form is shown the first time: from then on the main window may call it.
  std::function<void(TFireMonkeyForm* Sender)> OnFirstShow;

  void Initialisize();
  void UpdateMainBar();
  void UpdateTreeView();
  void SwitchToViewEx(const QString& View, const QByteArray& aParameter = QByteArray());
  void SwitchToFirstView();
  // The number of widgets inside the form.
  int GetControlsCount() const;

  // The operations called so far, oldest first, each as its name followed by its arguments
  // ("SwitchToViewEx Einstellungen").
  const QStringList& Calls() const { return FCalls; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  QStringList FCalls;
  bool FShown = false;
};
