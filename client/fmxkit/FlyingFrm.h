#pragma once
// The host window of the kit's flying drop-downs: a tool window that stays on top, has no
// taskbar entry and never takes the focus, so the edit that opened it keeps the focus and the
// typing. It lies at the bottom-left of its combo's frame; a height of 0 hides it.
#include "FmxForms.h"

class FmxControl;

class TfrmFlying : public FmxFlyingForm {
  Q_OBJECT
 public:
  // Owner: the window the drop-down belongs to (its Qt parent); it dies with it.
  explicit TfrmFlying(QWidget* Owner);

  // What the combos' height animation runs on: an animation animates a control, and the form
  // is a window, so a hidden control of the form takes the animated "Height" and hands it to
  // the window (0 hides it).
  FmxControl* HeightControl() const { return m_heightControl; }

 private:
  FmxControl* m_heightControl;
};

// Moves Form by (NewLeft - OldLeft, NewTop - OldTop) when it is assigned.
void MoveFormBy(QWidget* Form, int OldLeft, int OldTop, int NewLeft, int NewTop);

// The main window's move hook: the flying forms of the open combo panel and the open combo
// rectangle follow their window from Old to New.
void MoveOpenFlyingForms(const QPoint& Old, const QPoint& New);
