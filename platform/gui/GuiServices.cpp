#include "GuiServices.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "DesktopOpener.h"
#include "FmxAnimations.h"
#include "SpeicherManagerUtils.h"

void InstallGuiServices() {
  TGuiServices& gui = *GuiServices;
  // One busy cursor, however often it is asked for.
  gui.WaitCursor = [] {
    if (QApplication::overrideCursor())
      QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
      QApplication::setOverrideCursor(Qt::WaitCursor);
  };
  // Back to the default cursor, whatever was set before.
  gui.RestoreCursor = [] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };
  gui.GetCursorPos = [](QPoint& P) {
    P = QCursor::pos();
    return true;
  };
  gui.SystemBeep = [] { QApplication::beep(); };
  gui.AddShadowEffect = [](QObject* AOwner, QObject* Control, bool OnlyWhenFocused) -> QObject* {
    auto* widget = qobject_cast<QWidget*>(Control);
    if (!widget) return nullptr;
    auto* effect = new FmxShadowEffect(AOwner, widget);
    effect->SetDistance(3);
    effect->SetOpacity(0.2f);
    if (OnlyWhenFocused) effect->SetTrigger(QStringLiteral("IsFocused=true"));
    return effect;
  };
  // Every file or link the user opens goes through the one guarded opener.
  InstallDesktopOpener();
}
