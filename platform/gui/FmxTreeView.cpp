/*
 * Wraps QTreeWidget as a tree with FMX-style events, coordinates and colours. Qt's signals are
 * passed on to the On... handlers, while changes made by code run under a ByCode guard, so that
 * selecting or expanding from the program can be told from what the user does. Colours and fonts
 * are kept in members, and each change to them ends in ApplyLook, which rebuilds the palette and
 * the header's sheet. Items are cast to FmxTreeViewNode unchecked, so the tree must hold no other
 * kind.
 */
#include "FmxTreeView.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

// All four parts are written as numbers from 0 to 255, alpha last: 0x802A96FF becomes rgba(42,
// 150, 255, 128).
QString cssColor(TAlphaColor Color) {
  const QColor c = QColor::fromRgba(Color);
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Counts a change made by code for as long as it runs.
class ByCode {
 public:
  // A count and not a flag, so guards can nest: SetNodeExpanded called inside another guarded
  // change does not end the outer one. The destructor lowers it on every way out, early returns
  // included.
  explicit ByCode(int& Count) : m_count(Count) { ++m_count; }
  ~ByCode() { --m_count; }
  ByCode(const ByCode&) = delete;
  ByCode& operator=(const ByCode&) = delete;

 private:
  int& m_count;
};

}  // namespace

// Counts the parents: a top-level node is 0, its child 1.
int FmxTreeViewNode::Level() const {
  int level = 0;
  for (const QTreeWidgetItem* p = parent(); p; p = p->parent()) ++level;
  return level;
}

void FmxTreeViewNode::SetExpanded(bool Value) {
  // Goes through the tree so that the change counts as made by code. A node that is in no
  // FmxTreeView has no such guard and is set directly.
  if (auto* tree = dynamic_cast<FmxTreeView*>(treeWidget()))
    tree->SetNodeExpanded(this, Value);
  else
    setExpanded(Value);
}

FmxTreeView::FmxTreeView(QWidget* Parent) : FmxWidget<QTreeWidget>(Parent) {
  setColumnCount(0);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header()->setStretchLastSection(true);
  header()->setSectionsMovable(false);
  // Mouse presses reach the viewport, not the tree itself, so eventFilter watches for them there.
  viewport()->installEventFilter(this);
  // Not checked against Quiet(), unlike the signals below, as itemClicked comes only from the
  // mouse.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Item, int) {
    if (OnNodeClick) OnNodeClick(this, static_cast<FmxTreeViewNode*>(Item));
  });
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (Quiet() || !OnAfterSelectNode) return;
    // Clearing the selection also emits this signal; with no node selected the handler is not
    // called.
    if (FmxTreeViewNode* node = SelectedNode()) OnAfterSelectNode(this, node);
  });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Item) {
    if (!Quiet() && OnAfterExpandNode) OnAfterExpandNode(this, static_cast<FmxTreeViewNode*>(Item));
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* Item) {
    if (!Quiet() && OnAfterCollapseNode) OnAfterCollapseNode(this, static_cast<FmxTreeViewNode*>(Item));
  });
  ApplyLook();
}

void FmxTreeView::BeginUpdate() {
  // Only the outermost BeginUpdate turns painting off, and only its matching EndUpdate turns it on
  // again.
  if (m_updateCount++ == 0) setUpdatesEnabled(false);
}

void FmxTreeView::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the count cannot go below zero.
  if (m_updateCount == 0) return;
  if (--m_updateCount == 0) setUpdatesEnabled(true);
}

void FmxTreeView::ClearNodes() {
  // Guarded because clearing may change the selection. The nodes are deleted, so pointers to them
  // must not be used afterwards.
  ByCode quiet(m_byCode);
  clear();
}

void FmxTreeView::ClearColumns() {
  setColumnCount(0);
}

void FmxTreeView::AddColumn(const QString& Header) {
  // The old count is the index of the new column: with two columns present, the header text goes
  // to column 2.
  const int column = columnCount();
  setColumnCount(column + 1);
  if (QTreeWidgetItem* header = headerItem()) header->setText(column, Header);
}

QString FmxTreeView::ColumnHeader(int Column) const {
  const QTreeWidgetItem* header = headerItem();
  return header && Column < columnCount() ? header->text(Column) : QString();
}

// The node belongs to the tree once it is added, under Parent or, when that is null, at the top
// level. New nodes go last among their siblings.
FmxTreeViewNode* FmxTreeView::AddNode(const QString& Text, TObject* DataObject, FmxTreeViewNode* Parent) {
  ByCode quiet(m_byCode);
  auto* node = new FmxTreeViewNode;
  node->setText(0, Text);
  node->DataObject = DataObject;
  if (Parent)
    Parent->addChild(node);
  else
    addTopLevelItem(node);
  return node;
}

// Searches depth first, each node before its children, and returns the first exact match; null
// when there is none. A std::function is used because the lambda calls itself by name.
FmxTreeViewNode* FmxTreeView::FindNodeByText(const QString& Text) const {
  std::function<FmxTreeViewNode*(FmxTreeViewNode*)> find = [&](FmxTreeViewNode* Node) -> FmxTreeViewNode* {
    if (Node->Text() == Text) return Node;
    for (int i = 0; i < Node->NodeCount(); ++i)
      if (FmxTreeViewNode* found = find(Node->Node(i))) return found;
    return nullptr;
  };
  for (int i = 0; i < NodeCount(); ++i)
    if (FmxTreeViewNode* found = find(Node(i))) return found;
  return nullptr;
}

void FmxTreeView::SetNodeExpanded(FmxTreeViewNode* ANode, bool Value) {
  if (!ANode) return;
  ByCode quiet(m_byCode);
  // Calls the item's own setExpanded; the node's SetExpanded would lead back here without end.
  ANode->setExpanded(Value);
}

FmxTreeViewNode* FmxTreeView::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : static_cast<FmxTreeViewNode*>(selected.first());
}

// The current item, which may differ from the selected one: Qt can keep an item current when
// nothing is selected.
FmxTreeViewNode* FmxTreeView::FocusedNode() const {
  return static_cast<FmxTreeViewNode*>(currentItem());
}

// Null clears both the selection and the current item, as either one could otherwise still point
// to the old node.
void FmxTreeView::SelectNode(FmxTreeViewNode* ANode) {
  ByCode quiet(m_byCode);
  if (!ANode) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  setCurrentItem(ANode);
  ANode->setSelected(true);
}

FmxTreeViewNode* FmxTreeView::XYToNode(float X, float Y) const {
  // X and Y count from the tree's corner, but itemAt expects the viewport's, which starts below
  // the header. With the viewport at (0, 24), the point (10, 30) becomes (10, 6). NodeRect makes
  // the opposite shift.
  const QPoint inViewport = QPointF(X, Y).toPoint() - viewport()->pos();
  return static_cast<FmxTreeViewNode*>(itemAt(inViewport));
}

QRectF FmxTreeView::NodeRect(FmxTreeViewNode* ANode) const {
  if (!ANode) return {};
  return QRectF(visualItemRect(ANode).translated(viewport()->pos()));
}

void FmxTreeView::SetFillColor(TAlphaColor Value) {
  m_fillColor = Value;
  ApplyLook();
}

void FmxTreeView::SetColumnHeaderFont(const QFont& Font, TAlphaColor Color) {
  m_headerFont = Font;
  m_headerColor = Color;
  header()->setFont(Font);
  ApplyLook();
}

void FmxTreeView::SetNodeFont(const QFont& Font, TAlphaColor Color) {
  setFont(Font);
  m_nodeColor = Color;
  ApplyLook();
  // The header keeps its own font.
  header()->setFont(m_headerFont);
}

void FmxTreeView::SetSelectedFillColor(TAlphaColor Value) {
  m_selectedColor = Value;
  ApplyLook();
}

void FmxTreeView::SetStrokeNone() {
  setFrameShape(QFrame::NoFrame);
  ApplyLook();
}

void FmxTreeView::SetVerticalScrollBarVisible(bool Value) {
  setVerticalScrollBarPolicy(Value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void FmxTreeView::ApplyLook() {
  // A palette for the rows (the style's branch arrows follow it); the header's sections take
  // the tree's fill, which the style would otherwise paint in its own light button colour.
  QPalette palette = this->palette();
  const QColor fill = QColor::fromRgba(m_fillColor);
  const QColor text = QColor::fromRgba(m_nodeColor);
  const QColor selected = QColor::fromRgba(m_selectedColor);
  // All three groups get the same colours, so the tree looks alike when active, inactive or
  // disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, fill);
    palette.setColor(group, QPalette::AlternateBase, fill);
    palette.setColor(group, QPalette::Window, fill);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Highlight, selected);
    // Selected rows keep the normal text colour, so the selection shows through its fill alone.
    palette.setColor(group, QPalette::HighlightedText, text);
  }
  setPalette(palette);
  viewport()->setAutoFillBackground(true);
  header()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; "
                                         "border: none; padding: 2px 4px; }"
                                         "QHeaderView { background-color: %1; border: none; }")
                              .arg(cssColor(m_fillColor), cssColor(m_headerColor)));
}

bool FmxTreeView::eventFilter(QObject* Watched, QEvent* Event) {
  // A disabled tree takes no presses.
  if (Watched == viewport() && Event->type() == QEvent::MouseButtonPress && OnMouseDown && isEnabled()) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    // In the tree's own coordinates, as the tree's mouse events are given.
    const QPointF p = mouse->position() + QPointF(viewport()->pos());
    OnMouseDown(this, Fmx::mouseButton(mouse->button()),
                Fmx::shiftState(mouse->modifiers(), mouse->buttons()), float(p.x()), float(p.y()));
  }
  // The press is reported but not consumed here, so selecting and expanding go on as usual after
  // the handler.
  return FmxWidget<QTreeWidget>::eventFilter(Watched, Event);
}
