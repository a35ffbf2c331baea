#pragma once
// Rounded controls: a rounded window shape for a control, and a paint box behind it that
// draws a rounded frame in the parent's colour.
#include <QColor>
#include <QWidget>

class TRoundControlManager {
 public:
  // The control's shape becomes a rectangle with 5 x 5 corner ellipses.
  void CreateReg(QWidget* aWinControl);
  // Makes RoundBox when there is none (frame colour $C0C0C0) and puts it on the control's
  // parent, one pixel larger to the left and top.
  void DrawRoundImage(QWidget* aWinControl, QWidget*& RoundBox);
  // The parent's colour when it is a panel (QFrame), a group box, a window or a page of a
  // tab widget; otherwise the system's window colour.
  QColor RoundedControlParentColor(const QWidget* aControl) const;
};

extern TRoundControlManager* RoundControlManager;
