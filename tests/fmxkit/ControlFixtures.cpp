/*
 * Builds the small forms and control trees that the checker's tests walk, count and dump, and
 * offers helpers to reach into them by object name. Each builder returns a unique_ptr to a QWidget
 * that the test must keep while it uses the parts. The counted trees hang below an extra holder
 * widget, because the lookup searches descendants only and the object named "Root" must be one.
 * The order in which children are added matters, since the tests expect it in the Tab walk and in
 * most of the listing.
 */
#include "ControlFixtures.h"

#include <QApplication>
#include <QTextEdit>

#include "ControlTree.h"
#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "FmxShapes.h"
#include "InfoPanelsUtils.h"
#include "MyControlsUtils.h"

// An HTML editor as milestone 3 names it: a candidate of the Tab key by its class.
class THtmlEditor final : public QTextEdit {
  Q_OBJECT
 public:
  // Q_OBJECT gives the class a meta-object name of its own; without it className() would report
  // QTextEdit. The class stands outside the namespace because moc would put "fixtures::" in front
  // of the name.
  explicit THtmlEditor(QWidget* Parent) : QTextEdit(Parent) {}
};

// A control of the kit named as the units name their classes.
class TProbeControl final : public FmxShape {
  Q_OBJECT
 public:
  // This class carries its T name in the code itself, and the listing is expected to show it
  // unchanged.
  explicit TProbeControl(QWidget* Parent) : FmxShape(Parent) {}
};

namespace fixtures {

namespace {

FmxEdit* addEdit(QWidget* Parent, const QString& Name, float Y) {
  auto* edit = new FmxEdit(Parent);
  edit->setObjectName(Name);
  edit->SetBounds(10, Y, 150, 24);
  return edit;
}

FmxRectangle* addRectangle(QWidget* Parent, const QString& Name, float Y, float Height) {
  FmxRectangle* rectangle = FmxRectangle::Create(Parent);
  rectangle->Widget()->setObjectName(Name);
  rectangle->SetBounds(10, Y, 200, Height);
  return rectangle;
}

// The form is handed out as a plain QWidget. The builders may cast it back with static_cast
// because an FmxForm is the one thing made here.
std::unique_ptr<QWidget> newForm() {
  auto form = std::make_unique<FmxForm>();
  form->resize(400, 300);
  return form;
}

}  // namespace

std::unique_ptr<QWidget> EditsForm() {
  auto form = newForm();
  QWidget* base = static_cast<FmxForm*>(form.get())->BaseRectangle()->Widget();
  addEdit(base, QStringLiteral("A"), 10);
  addEdit(base, QStringLiteral("B"), 40);
  // The edit inside is neither hidden nor disabled itself, so the height of 0 is the one sign that
  // the drop-down is closed.
  FmxRectangle* dropDown = addRectangle(base, QStringLiteral("DropDown"), 70, 0);
  addEdit(dropDown->Widget(), QStringLiteral("InDropDown"), 0);
  FmxRectangle* hidden = addRectangle(base, QStringLiteral("Hidden"), 100, 60);
  addEdit(hidden->Widget(), QStringLiteral("InHidden"), 5);
  // Hiding the rectangle also makes its edit invisible to Qt, although the edit was never hidden
  // itself.
  hidden->SetVisible(false);
  addEdit(base, QStringLiteral("C"), 170);
  return form;
}

std::unique_ptr<QWidget> CandidatesForm() {
  auto form = newForm();
  QWidget* base = static_cast<FmxForm*>(form.get())->BaseRectangle()->Widget();
  addEdit(base, QStringLiteral("E"), 10);
  FmxLabel::Create(base)->SetText(QStringLiteral("Beschriftung"));
  auto* memo = new FmxMemo(base);
  memo->setObjectName(QStringLiteral("M"));
  memo->SetBounds(10, 40, 150, 40);
  auto* check = new FmxCheckBoxWidget(base);
  check->setObjectName(QStringLiteral("K"));
  check->SetBounds(10, 90, 150, 20);
  auto* html = new THtmlEditor(base);
  html->setObjectName(QStringLiteral("H"));
  html->setGeometry(10, 120, 150, 40);
  // Z comes after H, so a walk that ignored the disabled state would move on to it and not stay in
  // the editor.
  addEdit(base, QStringLiteral("Z"), 170)->SetEnabled(false);
  auto* box = new FmxScrollBox(base);
  box->SetBounds(10, 200, 150, 60);
  // The edit goes into the box's content, not the box, so it sits two levels below the hidden
  // widget.
  addEdit(box->Content(), QStringLiteral("InHiddenBox"), 0);
  box->SetVisible(false);
  return form;
}

void FocusChild(QWidget* Form, const QString& Name) {
  // The name must exist in the form, as the result of the search is used unchecked.
  Form->findChild<QWidget*>(Name)->setFocus(Qt::OtherFocusReason);
}

QString FocusedName(QWidget* Form) {
  // The window remembers its focus child even when it is not the active window, so the tests do
  // not depend on activation by the desktop.
  QWidget* focus = Form->window()->focusWidget();
  return focus ? focus->objectName() : QString();
}

FmxForm* AsForm(QWidget* Form) {
  // Gives null for a widget that is no FmxForm, such as the holders of the counted trees.
  return qobject_cast<FmxForm*>(Form);
}

std::unique_ptr<QWidget> CountTree() {
  auto holder = std::make_unique<QWidget>();
  FmxRectangle* root = addRectangle(holder.get(), QStringLiteral("Root"), 0, 200);
  FmxRectangle* first = addRectangle(root->Widget(), QStringLiteral("First"), 0, 100);
  FmxLabel* label = FmxLabel::Create(first->Widget());
  label->SetText(QStringLiteral("Hallo"));
  addEdit(first->Widget(), QStringLiteral("Edit"), 30)->SetText(QStringLiteral("Welt"));
  // The fractional width is deliberate test data: the listing must show 12.5 with a decimal comma,
  // as "Width = 12,5".
  FmxLine::Create(first->Widget())->SetBounds(0, 60, 12.5f, 1);
  addRectangle(root->Widget(), QStringLiteral("Second"), 100, 100);
  return holder;
}

std::unique_ptr<QWidget> AnimatedTree() {
  auto holder = std::make_unique<QWidget>();
  FmxRectangle* root = addRectangle(holder.get(), QStringLiteral("Root"), 0, 200);
  auto* hover = new FmxColorAnimation(root->Widget());
  hover->SetPropertyName(QStringLiteral("Fill.Color"));
  hover->Trigger = QStringLiteral("IsMouseOver=true");
  // The shadow gets the holder as first argument and the root's widget as second; the listing is
  // expected to show it below the root.
  new FmxShadowEffect(holder.get(), root->Widget());
  new TProbeControl(root->Widget());
  return holder;
}

std::unique_ptr<QWidget> KitTree() {
  auto holder = std::make_unique<QWidget>();
  FmxRectangle* root = addRectangle(holder.get(), QStringLiteral("Root"), 0, 200);
  new TButtonControl(holder.get(), root, 10, 10, 100, 26, QStringLiteral("Senden"), 0xFF1F497D, 0xFF808080,
                     0xFFFFFFFF, QStringLiteral("Verdana"), 13, TFontStyles(), TTextAlign::Center, nullptr,
                     false, QString());
  CreateEdit(holder.get(), root, QStringLiteral("Betreff"), 10, 50, 180, 27, QString(), 14, 0xFF000000,
             TFontStyles(), TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false,
             false, true, false, 0xFFC0C0C0);
  return holder;
}

std::unique_ptr<QWidget> RowsTree() {
  auto holder = std::make_unique<QWidget>();
  holder->resize(300, 300);
  auto* box = new FmxScrollBox(holder.get());
  box->setObjectName(QStringLiteral("Root"));
  box->SetBounds(0, 0, 300, 300);
  auto* view = new FmxItemView(box);
  for (int i = 0; i < 3; ++i) {
    // Rows and labels are items of the view, not child widgets, so a search through QWidget
    // children alone would miss them.
    auto* row = new FmxRectangleItem(view);
    row->SetHeight(24);
    auto* label = new FmxLabelItem(row);
    label->SetText(QStringLiteral("Zeile %1").arg(i + 1));
  }
  // The rows are arranged once all three exist, with 300 matching the width given to the box.
  view->ArrangeRows(0, 300);
  return holder;
}

namespace {

// Keeps the panel object as long as its widgets.
class ListPanelHolder final : public QWidget {
 public:
  // A member is destroyed before the QWidget base deletes its children, so the panel goes while
  // its widgets still exist. Deleting through the QWidget pointer reaches this member because
  // QWidget's destructor is virtual.
  std::unique_ptr<TListPanel> Panel;
};

}  // namespace

std::unique_ptr<QWidget> ListPanelTree() {
  auto holder = std::make_unique<ListPanelHolder>();
  holder->resize(400, 300);
  FmxRectangle* host = addRectangle(holder.get(), QStringLiteral("Host"), 0, 300);
  holder->Panel =
      std::make_unique<TListPanel>(holder.get(), host, 10, 10, 300, 200, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0);
  for (int i = 1; i <= 3; ++i) {
    // Counting from 1 lets the same number serve as the item's key, "1" to "3", and in the label,
    // "Zeile 1" to "Zeile 3".
    TInfoItem* item = holder->Panel->AddItem(24, false, false, QByteArray::number(i));
    item->AddLabel(10, 0, 200, QStringLiteral("Zeile %1").arg(i), QString(), 14, 0xFF000000, TFontStyles(),
                   TTextAlign::Leading, QString(), nullptr, nullptr, QString());
  }
  holder->Panel->ArangeItems();
  // The panel makes this rectangle itself, so it can be named only after construction. Naming the
  // host instead would put one more level on top of the listing.
  holder->Panel->Rectangle->setObjectName(QStringLiteral("Root"));
  return holder;
}

QObject* Child(QWidget* Tree, const QString& Name) {
  // The search goes through all levels but not to Tree itself, and gives null for an unknown name.
  // Names therefore need to be unique within a tree.
  return Tree->findChild<QObject*>(Name);
}

}  // namespace fixtures

#include "ControlFixtures.moc"
