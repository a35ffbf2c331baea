#pragma once
// The tree view of the FMX forms: a tree widget with columns, nodes that carry a record, the
// look the views give it (fill, fonts, selection colour) and the tree's events. Its events
// answer the user: selecting, expanding or collapsing a node by code raises none.
#include <QFont>
#include <QTreeWidget>
#include <functional>

#include "FmxControl.h"

class FmxTreeView;

class FmxTreeViewNode : public QTreeWidgetItem {
 public:
  FmxTreeViewNode() = default;

  QString Text(int Column = 0) const { return text(Column); }
  void SetText(int Column, const QString& Value) { setText(Column, Value); }
  // The node's parent, or nullptr on the first level.
  FmxTreeViewNode* ParentNode() const { return static_cast<FmxTreeViewNode*>(parent()); }
  // 0 on the first level.
  int Level() const;
  int NodeCount() const { return childCount(); }
  FmxTreeViewNode* Node(int Index) const { return static_cast<FmxTreeViewNode*>(child(Index)); }
  bool Expanded() const { return isExpanded(); }
  // Takes effect once the node is in its tree; raises no event.
  void SetExpanded(bool Value);

  // The record the node stands for; not owned.
  TObject* DataObject = nullptr;
};

class FmxTreeView final : public FmxWidget<QTreeWidget> {
  Q_OBJECT
 public:
  using TNodeEvent = std::function<void(TSender Sender, FmxTreeViewNode* ANode)>;

  explicit FmxTreeView(QWidget* Parent = nullptr);
  ~FmxTreeView() override { FireFree(); }

  // Painting and the node events wait until the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return m_updateCount > 0; }
  // Removes every node (ClearNodes, ClearNodeList) or every column.
  void ClearNodes();
  void ClearNodeList() { ClearNodes(); }
  void ClearColumns();
  // A column with that header text; the first one holds the tree.
  void AddColumn(const QString& Header);
  int ColumnCount() const { return columnCount(); }
  QString ColumnHeader(int Column) const;
  // A node with Text in the first column below Parent (nullptr: on the first level).
  FmxTreeViewNode* AddNode(const QString& Text, TObject* DataObject, FmxTreeViewNode* Parent = nullptr);
  int NodeCount() const { return topLevelItemCount(); }
  FmxTreeViewNode* Node(int Index) const { return static_cast<FmxTreeViewNode*>(topLevelItem(Index)); }
  // Depth first (each node before its children): the first node whose first column is Text.
  FmxTreeViewNode* FindNodeByText(const QString& Text) const;
  // Expands or collapses the node by code, without an event.
  void SetNodeExpanded(FmxTreeViewNode* ANode, bool Value);

  // The selected node and the node with the focus; selecting a node focuses it. By code, no
  // event is raised.
  FmxTreeViewNode* SelectedNode() const;
  FmxTreeViewNode* FocusedNode() const;
  void SelectNode(FmxTreeViewNode* ANode);
  void FocusNode(FmxTreeViewNode* ANode) { SelectNode(ANode); }
  // The node at a point of the tree's area (as the mouse events give it), or nullptr.
  FmxTreeViewNode* XYToNode(float X, float Y) const;
  // The node's row in the tree's area.
  QRectF NodeRect(FmxTreeViewNode* ANode) const;

  // The look.
  TAlphaColor FillColor() const { return m_fillColor; }
  void SetFillColor(TAlphaColor Value);
  void SetColumnHeaderFont(const QFont& Font, TAlphaColor Color);
  QFont ColumnHeaderFont() const { return m_headerFont; }
  TAlphaColor ColumnHeaderFontColor() const { return m_headerColor; }
  void SetNodeFont(const QFont& Font, TAlphaColor Color);
  QFont NodeFont() const { return font(); }
  TAlphaColor NodeFontColor() const { return m_nodeColor; }
  TAlphaColor SelectedFillColor() const { return m_selectedColor; }
  void SetSelectedFillColor(TAlphaColor Value);
  // No frame around the tree and its header (Stroke none).
  void SetStrokeNone();
  bool VerticalScrollBarVisible() const { return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }
  void SetVerticalScrollBarVisible(bool Value);

  // The node's text was clicked.
  TNodeEvent OnNodeClick;
  // The user selected, expanded or collapsed a node.
  TNodeEvent OnAfterSelectNode;
  TNodeEvent OnAfterExpandNode;
  TNodeEvent OnAfterCollapseNode;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ApplyLook();
  bool Quiet() const { return m_updateCount > 0 || m_byCode > 0; }

  int m_updateCount = 0;
  int m_byCode = 0;
  TAlphaColor m_fillColor = 0xFFFFFFFF;
  TAlphaColor m_selectedColor = 0xFF2A96FF;
  TAlphaColor m_nodeColor = 0xFF000000;
  TAlphaColor m_headerColor = 0xFF000000;
  QFont m_headerFont;
};
