#pragma once
// What the VCL gives every control and form and Qt does not: anchors that keep a control's
// distances to its parent's edges, a control's pop-up menu, and the form style and border
// style of a window (stay-on-top is a tool window that stays on top; an MDI child is a plain
// window, as there are no MDI frames here).
#include <QRect>

#include "FmxTypes.h"

class QMenu;
class QWidget;

// Records the control's distances to its parent's edges now; whenever the parent is resized
// the control keeps the distances to the anchored edges (both left and right: it stretches;
// right only: it moves along). Left and top are what every control has without a call.
void SetVclAnchors(QWidget* Control, TAnchors Anchors);
TAnchors VclAnchors(const QWidget* Control);
// Places an anchored control in code: the new bounds become its distances to keep.
void SetVclBounds(QWidget* Control, const QRect& Bounds);
// Lays the anchored children of Parent (and theirs) out for Parent's size at once. Qt tells a
// hidden window's children of a resize only when it is shown; callers that read geometry
// before that realign first.
void RealignVclAnchors(QWidget* Parent);

// The pop-up menu a right click on the control opens; nullptr removes it.
void SetVclPopupMenu(QWidget* Control, QMenu* Menu);
QMenu* VclPopupMenu(const QWidget* Control);

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// A window's form style: stay-on-top sets Qt::Tool and Qt::WindowStaysOnTopHint, every other
// style clears them. A shown window stays shown, with its position and size.
void SetFormStyle(QWidget* Form, TFormStyle Style);
TFormStyle FormStyle(const QWidget* Form);
// The border style is kept for the window; the window manager draws the frame.
void SetFormBorderStyle(QWidget* Form, TFormBorderStyle Style);
TFormBorderStyle FormBorderStyle(const QWidget* Form);
