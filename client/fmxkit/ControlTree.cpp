/*
 * Runs two recursive walks over Qt's parent-child tree. ListControls goes through visit, which
 * asks FmxChildren for the FMX objects below each node and FmxClassName for the node's name, so
 * widgets that only serve Qt get no line below the root. MoveFocus takes the focused control from
 * activeControl and lets TabSearch run from the form down until it has passed that control and a
 * further input control accepts the focus.
 */
#include "ControlTree.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QWidget>
#include <algorithm>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "FmxShapes.h"
#include "NumberUtils.h"

namespace controltree {

namespace {

// The stand-ins of the GUI layer and the FMX classes they replace.
const QHash<QString, QString>& standInNames() {
  static const QHash<QString, QString> names{
      {QStringLiteral("FmxRectangleWidget"), QStringLiteral("TRectangle")},
      {QStringLiteral("FmxRectangleItem"), QStringLiteral("TRectangle")},
      {QStringLiteral("FmxLabelWidget"), QStringLiteral("TLabel")},
      {QStringLiteral("FmxLabelItem"), QStringLiteral("TLabel")},
      {QStringLiteral("FmxImageWidget"), QStringLiteral("TImage")},
      {QStringLiteral("FmxImageItem"), QStringLiteral("TImage")},
      {QStringLiteral("FmxLineWidget"), QStringLiteral("TLine")},
      {QStringLiteral("FmxLineItem"), QStringLiteral("TLine")},
      {QStringLiteral("FmxCheckBoxWidget"), QStringLiteral("TCheckBox")},
      {QStringLiteral("FmxCheckBoxItem"), QStringLiteral("TCheckBox")},
      {QStringLiteral("FmxEdit"), QStringLiteral("TEdit")},
      {QStringLiteral("FmxMemo"), QStringLiteral("TMemo")},
      {QStringLiteral("FmxPath"), QStringLiteral("TPath")},
      {QStringLiteral("FmxCircle"), QStringLiteral("TCircle")},
      {QStringLiteral("FmxSplitter"), QStringLiteral("TSplitter")},
      {QStringLiteral("FmxScrollBox"), QStringLiteral("TScrollBox")},
      {QStringLiteral("FmxScrollContent"), QStringLiteral("TScrollContent")},
      {QStringLiteral("FmxForm"), QStringLiteral("TForm")},
      {QStringLiteral("FmxTimer"), QStringLiteral("TTimer")},
      {QStringLiteral("FmxColorAnimation"), QStringLiteral("TColorAnimation")},
      {QStringLiteral("FmxFloatAnimation"), QStringLiteral("TFloatAnimation")},
      {QStringLiteral("FmxIntAnimation"), QStringLiteral("TIntAnimation")},
      {QStringLiteral("FmxShadowEffect"), QStringLiteral("TShadowEffect")},
      // The widget and the row-item form of the kit's row body are one class of the Parts.
      {QStringLiteral("TRectangleExWidget"), QStringLiteral("TRectangleEx")},
      {QStringLiteral("TRectangleExItem"), QStringLiteral("TRectangleEx")},
  };
  return names;
}

bool isFmxObject(const QObject* Object) {
  return fmxControl(const_cast<QObject*>(Object)) || qobject_cast<const FmxAnimation*>(Object) ||
         qobject_cast<const FmxTimer*>(Object);
}

// A list's viewport is our own layer between the scroll box's content and its rows.
bool isLookedThrough(const QObject* Object) {
  if (qobject_cast<const FmxItemView*>(Object)) return true;
  if (const auto* view = qobject_cast<const FmxItemView*>(Object->parent());
      view && view->RowParent() == Object)
    return true;
  const auto* widget = qobject_cast<const QWidget*>(Object);
  return widget && !widget->isWindow() && !fmxControl(const_cast<QObject*>(Object));
}

void collectChildren(const QObject* Object, QList<QObject*>& Result) {
  for (QObject* child : Object->children()) {
    if (const auto* widget = qobject_cast<const QWidget*>(child); widget && widget->isWindow()) continue;
    // The effect is listed under the control that shows it, whoever owns it.
    if (qobject_cast<QGraphicsEffect*>(child)) continue;
    // What is looked through gives its place to its own children, so the order is kept. Anything
    // else that is no FMX object is dropped together with all that lies below it.
    if (isLookedThrough(child)) {
      collectChildren(child, Result);
      continue;
    }
    if (isFmxObject(child)) Result.append(child);
  }
}

QString lineText(const QObject* Object) {
  FmxControl* control = fmxControl(const_cast<QObject*>(Object));
  if (!control) return QString();
  if (const auto* label = dynamic_cast<const FmxLabel*>(control)) return label->Text();
  if (const auto* edit = qobject_cast<const FmxEdit*>(Object)) return edit->Text();
  if (dynamic_cast<const FmxLine*>(control))
    return QStringLiteral("Width = ") + RnT(10, 10, true, control->Width());
  return QString();
}

// Total grows by the direct children before the line is written, so a line already includes them.
// A root with children A and B, where A holds C, gives "2 / 2" for the root, "3 / 1" for A, "3 /
// 0" for C and "3 / 0" for B. The final 3 leaves out the root itself.
void visit(QObject* Object, const QString& Indent, int& Total, QList<TControlLine>& Lines) {
  const QList<QObject*> children = FmxChildren(Object);
  Total += int(children.size());
  Lines.append({Indent + FmxClassName(Object) + QStringLiteral(" / ") + QString::number(Total) +
                    QStringLiteral(" / ") + QString::number(children.size()) + QStringLiteral(" / ") +
                    lineText(Object),
                Object});
  const QString deeper = Indent + QLatin1Char(' ');
  for (QObject* child : children) visit(child, deeper, Total, Lines);
}

// --- Tab key

bool isInputControl(const QWidget* Widget) {
  // The HTML editor is recognised by its class name, subclasses included, so its header is not
  // needed here.
  return qobject_cast<const FmxEdit*>(Widget) || qobject_cast<const FmxMemo*>(Widget) ||
         qobject_cast<const FmxCheckBoxWidget*>(Widget) || Widget->inherits("THtmlEditor");
}

bool ownVisible(const QWidget* Widget) {
  // Only the control's own flag counts here; a hidden parent is caught by isVisibleTo in tryFocus.
  FmxControl* control = fmxControl(const_cast<QWidget*>(Widget));
  return control ? control->Visible() : !Widget->isHidden();
}

bool mayDescend(const QWidget* Widget) {
  if (FmxControl* control = fmxControl(const_cast<QWidget*>(Widget)); dynamic_cast<FmxRectangle*>(control))
    return control->Visible() && control->Height() >= 1;
  if (isInputControl(Widget)) return ownVisible(Widget);
  return true;
}

// The input control (or else the FMX control) that holds the window's focus inside Form.
QWidget* activeControl(FmxForm* Form) {
  QWidget* focus = Form->window()->focusWidget();
  if (!focus || !Form->isAncestorOf(focus)) return nullptr;
  // The focus may sit on an inner widget of a memo or editor, so the search climbs to the control
  // around it. Input controls get a full pass of their own first, so that a plain FMX control
  // nearer to the focus does not win over an input control further out.
  for (QWidget* w = focus; w && w != Form; w = w->parentWidget())
    if (isInputControl(w)) return w;
  for (QWidget* w = focus; w && w != Form; w = w->parentWidget())
    if (fmxControl(w)) return w;
  return focus;
}

bool tryFocus(FmxForm* Form, QWidget* Widget) {
  QWidget* window = Form->window();
  if (!Widget->isEnabled() || !Widget->isVisibleTo(window)) return false;
  // Qt passes setFocus on to the focus proxy, so both the policy and the outcome have to be
  // checked on the proxy. The outcome is read back from the window, and a control that did not get
  // the focus makes the search go on.
  QWidget* target = Widget->focusProxy() ? Widget->focusProxy() : Widget;
  if (target->focusPolicy() == Qt::NoFocus) return false;
  Widget->setFocus(Qt::TabFocusReason);
  return window->focusWidget() == target;
}

struct TabSearch {
  FmxForm* Form;
  QWidget* Active;
  bool Backwards;
  // Set when the walk meets Active and kept for all levels of the recursion, so a search that
  // finds Active inside one panel goes on into the panels after it.
  bool Mark = false;

  // True once the focus moved.
  bool Walk(QWidget* Parent) {
    QList<QWidget*> children;
    for (QObject* child : Parent->children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
        children.append(widget);
    // The order is that of the child list, which is creation order until a widget is raised or
    // lowered. Going backwards reverses each level: with edits 1, 2 and 3, the focus on 3 and 2
    // disabled, the walk marks at 3, fails on 2 and stops at 1.
    if (Backwards) std::reverse(children.begin(), children.end());
    for (QWidget* child : children) {
      if (child == Active) Mark = true;
      if (Mark && child != Active && isInputControl(child) && ownVisible(child) && tryFocus(Form, child))
        return true;
      // Containers are entered before the mark is set too, since Active may lie inside one of
      // them.
      if (mayDescend(child) && Walk(child)) return true;
    }
    return false;
  }
};

}  // namespace

QString FmxClassName(const QObject* Object) {
  if (!Object) return QString();
  for (const QMetaObject* meta = Object->metaObject(); meta; meta = meta->superClass()) {
    const QString name = QString::fromLatin1(meta->className());
    if (const auto it = standInNames().constFind(name); it != standInNames().cend()) return *it;
    // Classes named as the units name them ("TEditEx", "TfrmYesNo") keep their name.
    if (name.size() > 1 && name.at(0) == QLatin1Char('T') &&
        (name.at(1).isUpper() || name.startsWith(QLatin1String("Tfrm"))))
      return name;
  }
  return QString::fromLatin1(Object->metaObject()->className());
}

QList<QObject*> FmxChildren(const QObject* Object) {
  QList<QObject*> result;
  if (!Object) return result;
  collectChildren(Object, result);
  // The shadow comes last, after the children; collectChildren skips effects, so it is not listed
  // twice.
  if (const auto* widget = qobject_cast<const QWidget*>(Object))
    if (auto* effect = qobject_cast<FmxShadowEffect*>(widget->graphicsEffect())) result.append(effect);
  return result;
}

int ListControls(QObject* Root, QList<TControlLine>& Lines) {
  // Held outside the try block and passed by reference, so the count survives an exception. Lines
  // is appended to and not cleared, so the caller passes an empty list for a fresh listing.
  int total = 0;
  if (!Root) return total;
  try {
    visit(Root, QString(), total, Lines);
  } catch (...) {
    // A diagnostic list: what was counted stands.
  }
  return total;
}

void MoveFocus(FmxForm* Form, bool Backwards) {
  if (!Form) return;
  QWidget* active = activeControl(Form);
  if (!active) return;
  TabSearch search{Form, active, Backwards};
  // The walk ends at the last control of the form and does not wrap round to the first.
  search.Walk(Form);
}

}  // namespace controltree
