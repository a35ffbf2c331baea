#pragma once
// Control trees for the control checker's tests. They are built in a unit of their own: the
// checker's record class and the FMX controls name their event types alike, so one unit
// cannot see both. The trees are plain widgets to the tests; their parts are found by object
// name.
#include <QString>
#include <memory>

class FmxForm;
class QObject;
class QWidget;

namespace fixtures {

// An FMX form 400 x 300 with, in this order in its base rectangle: the edits "A" and "B", a
// closed drop-down (a rectangle of height 0) holding the edit "InDropDown", a hidden rectangle
// holding "InHidden", and the edit "C".
std::unique_ptr<QWidget> EditsForm();
// An FMX form with the edit "E", a label, the memo "M", the check box "K", an HTML editor "H",
// the disabled edit "Z" and the edit "InHiddenBox" in a hidden box that is no rectangle.
std::unique_ptr<QWidget> CandidatesForm();
// The focus of the form's window goes to its child of that name.
void FocusChild(QWidget* Form, const QString& Name);
// The name of the child that holds the window's focus; empty for none.
QString FocusedName(QWidget* Form);
// The FMX form that the widget is.
FmxForm* AsForm(QWidget* Form);

// A root rectangle with two rectangles, the first holding a label "Hallo", an edit "Welt" and
// a line 12.5 wide; the root is the returned widget's child "Root".
std::unique_ptr<QWidget> CountTree();
// A rectangle with a hover colour animation and a shadow, holding a control of a class named
// as the kit's units name theirs ("TProbeControl"); the child "Root".
std::unique_ptr<QWidget> AnimatedTree();
// A rectangle "Root" holding a kit button "Senden" and a framed kit edit "Betreff".
std::unique_ptr<QWidget> KitTree();
// A scroll box "Root" whose list viewport holds three painted rows, each with a label item.
std::unique_ptr<QWidget> RowsTree();
// The outer box ("Root") of a kit list panel with three rows, each with a label.
std::unique_ptr<QWidget> ListPanelTree();
// The child object of that name.
QObject* Child(QWidget* Tree, const QString& Name);

}  // namespace fixtures
