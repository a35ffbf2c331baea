#pragma once
// The FMX side of the control checker: the walk over the FMX objects below a root (widgets
// and list-row items alike) and the Tab key's move of the focus between the input controls
// of a form. Kept apart from the checker's record class, whose base brings the record layer's
// event types, which the FMX controls name differently.
#include <QList>
#include <QPointer>
#include <QString>

class FmxForm;
class QObject;

namespace controltree {

struct TControlLine {
  QString Text;
  QPointer<QObject> Object;
};

// The FMX class an object stands for: a class named as the kit's units name it keeps its own
// name ("TEditEx", "TRectangleN"); a stand-in gives the FMX class it replaces ("TRectangle",
// "TLabel", "TEdit", "TColorAnimation", ...); anything else its own class name.
QString FmxClassName(const QObject* Object);

// The FMX objects directly below Object, in their order: controls and row items, animations,
// timers and the shadow effect a control shows. Widgets that are no FMX objects (a scroll
// box's viewport) and a list's item view are looked through; separate windows are not
// children.
QList<QObject*> FmxChildren(const QObject* Object);

// Lists Root and everything below it, depth first, one line per object: the indent (one blank
// per level), the class name, " / ", the running total of objects met below Root so far, " / ",
// the object's own number of children, " / " and its text (a label's or an edit's text, a
// line's width). Answers the number of objects below Root. A fault inside ends the walk with
// what was counted.
int ListControls(QObject* Root, QList<TControlLine>& Lines);

// Moves the focus of Form to the next input control after the focused one (edits, memos,
// check boxes, HTML editors), or to the one before it when Backwards. Rectangles are searched
// only while visible and at least one unit high (a closed drop-down has height 0), input
// controls only while visible, other objects always. A control that cannot take the focus is
// passed over; with none after the focused one, or no focused control, nothing changes.
void MoveFocus(FmxForm* Form, bool Backwards);

}  // namespace controltree
