#pragma once
// The tree lists of the VCL side: a QTreeView over a model of our own whose nodes hold no
// text (the owner's OnGetText gives it per node and column), with the header's column
// collection as the one source of widths, positions and options, and the additions the
// program relies on: sub-sort columns with a registry of stored sort subsets, direct input,
// a fixed first column, icons, a background picture and a grouping column. The layout store
// (RegistryUtils) saves and restores these fields.
#include <QAbstractItemModel>
#include <QFlags>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "FmxTypes.h"              // TShiftState, TMouseButton
#include "SpeicherManagerUtils.h"  // TSortDirection

class TVirtualStringTree;
class QHeaderView;
class QLineEdit;
class QPainter;

// A tie-breaking column of the sort: compared when the main column's keys are equal.
struct TSubSortColumn {
  int ColumnIndex = 0;
  TSortDirection SortDirection = SortDirectionAscending;
  int MainColumn = 0;
  TSortDirection MainColumnSortDirection = SortDirectionAscending;
  bool operator==(const TSubSortColumn&) const = default;
};
using TSubSortColumns = QList<TSubSortColumn>;
// The stored sort subsets of a tree.
using TSubSortColumnsRegistry = QList<TSubSortColumns>;

enum TVTColumnOption : quint32 {
  coAllowClick = 0x1,
  coDraggable = 0x2,
  coEnabled = 0x4,
  coResizable = 0x8,
  coShowDropMark = 0x10,
  coVisible = 0x20,
  coFixed = 0x40,
  coSmartResize = 0x80,
  coAllowFocus = 0x100,
};
Q_DECLARE_FLAGS(TVTColumnOptions, TVTColumnOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVTColumnOptions)

enum TVTHeaderOption : quint32 {
  hoVisible = 0x1,
  hoDblClickResize = 0x2,
  hoShowSortGlyphs = 0x4,
  hoDrag = 0x8,
};
Q_DECLARE_FLAGS(TVTHeaderOptions, TVTHeaderOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVTHeaderOptions)

enum TVTAutoOption : quint32 { toAutoSort = 0x1, toAutoScroll = 0x2 };
Q_DECLARE_FLAGS(TVTAutoOptions, TVTAutoOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVTAutoOptions)

enum TVTPaintOption : quint32 { toShowBackground = 0x1, toUseExplorerTheme = 0x2, toShowButtons = 0x4 };
Q_DECLARE_FLAGS(TVTPaintOptions, TVTPaintOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVTPaintOptions)

enum TVTIncrementalSearch : qint32 { isNone = 0, isAll = 1, isVisibleOnly = 2, isInitializedOnly = 3 };

// What the tree does with a row's background before it paints the row.
enum class TItemEraseAction { eaColor, eaDefault, eaNone };

// A click on the header: the column under it (-1 none), the button, the shift state (with
// ssDouble for a double click) and the point in header coordinates.
struct TVTHeaderHitInfo {
  int Column = -1;
  TMouseButton Button = TMouseButton::mbLeft;
  TShiftState Shift;
  int X = 0;
  int Y = 0;
};

// A node: its place among its siblings and its own height; what it shows comes from the
// owner's events, the data pointer is the owner's.
struct TVirtualNode {
  TVirtualNode* Parent = nullptr;
  std::vector<std::unique_ptr<TVirtualNode>> Children;
  int Index = 0;
  int NodeHeight = 0;
  void* Data = nullptr;
};
using PVirtualNode = TVirtualNode*;

class TVirtualTreeColumns;

class TVirtualTreeColumn {
 public:
  int Index() const { return FIndex; }
  QString Text() const { return FText; }
  void SetText(const QString& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  // The place in the header from the left, 0 first.
  int Position() const;
  void SetPosition(int Value);
  TVTColumnOptions Options() const { return FOptions; }
  void SetOptions(TVTColumnOptions Value);
  bool Visible() const { return FOptions.testFlag(coVisible); }
  void SetVisible(bool Value);
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment Value);

 private:
  friend class TVirtualTreeColumns;
  friend class TVirtualStringTree;
  TVirtualTreeColumn(TVirtualTreeColumns* Owner, int Index) : FOwner(Owner), FIndex(Index) {}
  TVirtualTreeColumns* FOwner;
  int FIndex;
  QString FText;
  int FWidth = 50;
  TVTColumnOptions FOptions =
      coAllowClick | coDraggable | coEnabled | coResizable | coShowDropMark | coVisible | coAllowFocus;
  Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The header's column collection, in collection order, with the sub-sort additions.
class TVirtualTreeColumns {
 public:
  explicit TVirtualTreeColumns(TVirtualStringTree* Tree) : FTree(Tree) {}
  int Count() const { return int(FColumns.size()); }
  TVirtualTreeColumn* Items(int Index) const;
  TVirtualTreeColumn* operator[](int Index) const { return Items(Index); }
  TVirtualTreeColumn* Add();
  void Clear();
  // The column shown at a position, or -1.
  int ColumnFromPosition(int Position) const;
  // The visible column furthest left, or -1.
  int GetFirstVisibleColumn() const;

  TSubSortColumns SubSortColumns;
  TSubSortColumnsRegistry SubSortColumnsRegistry;
  // The registry entry last applied; -1 for none.
  int LastSubSortColumnsIndex = -1;

  TVirtualStringTree* Tree() const { return FTree; }

 private:
  TVirtualStringTree* FTree;
  std::vector<std::unique_ptr<TVirtualTreeColumn>> FColumns;
};

class TVTHeader {
 public:
  explicit TVTHeader(TVirtualStringTree* Tree);
  TVirtualTreeColumns* Columns() { return &FColumns; }
  const TVirtualTreeColumns* Columns() const { return &FColumns; }
  int SortColumn() const { return FSortColumn; }
  // Another column than the current one forgets the last applied sort subset.
  void SetSortColumn(int Value);
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value);
  // The sort column becomes -1 and the sub-sort list empty.
  void ClearSortColumns();
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  QFont Font() const;
  void SetFont(const QFont& Value);
  TVTHeaderOptions Options() const { return FOptions; }
  void SetOptions(TVTHeaderOptions Value);
  TVirtualStringTree* Treeview() const { return FTree; }
  // Whether the column is painted with a sort glyph, and in which direction: the sort
  // column, and every column the header-draw query adds.
  bool ShowsSortGlyph(int Column, TSortDirection* Direction = nullptr) const;
  // Fits the column to the widest text it shows (every node, or with coSmartResize only
  // the nodes in view); nothing for a column outside the collection.
  void FitColumn(int Column);
  void AutoFitColumns();

 private:
  friend class TVirtualStringTree;
  // The header view's sort glyph from sort column, direction and options.
  void showSortGlyph();

  TVirtualStringTree* FTree;
  TVirtualTreeColumns FColumns;
  int FSortColumn = -1;
  TSortDirection FSortDirection = SortDirectionAscending;
  int FHeight = 19;
  TVTHeaderOptions FOptions = hoVisible | hoShowSortGlyphs | hoDrag;
};

class TVirtualStringTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TVirtualStringTree(QWidget* Parent = nullptr);
  ~TVirtualStringTree() override;

  TVTHeader* Header() { return &FHeader; }
  const TVTHeader* Header() const { return &FHeader; }

  // The text of empty cells; it doubles as the switch for alternating row colours ("1").
  QString DefaultText;
  TVTAutoOptions AutoOptions = toAutoSort;
  TVTPaintOptions PaintOptions = toShowBackground | toShowButtons;
  TVTIncrementalSearch IncrementalSearch = isNone;
  // Typing starts an edit of the focused cell instead of searching.
  bool DirectInput = false;
  bool FixedColumn = false;
  bool ShowIcons = true;
  QString BackgroundFilename;
  // The column the list is grouped by; -1 none.
  int ActiveGroupColumn = -1;

  int DefaultNodeHeight() const { return FDefaultNodeHeight; }
  // New nodes take it; nodes made before keep their own height.
  void SetDefaultNodeHeight(int Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  // The row font's colour as a VCL colour ($00BBGGRR).
  qint32 FontColor() const { return FFontColor; }
  void SetFontColor(qint32 Value);

  // Nodes.
  PVirtualNode RootNode() { return &FRoot; }
  PVirtualNode AddChild(PVirtualNode Parent, void* Data = nullptr);
  void Clear();
  int RootNodeCount() const { return int(FRoot.Children.size()); }
  int ChildCount(PVirtualNode Node) const;
  PVirtualNode Child(PVirtualNode Parent, int Index) const;
  PVirtualNode FocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(PVirtualNode Node);
  int FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(int Column);
  void SetNodeHeight(PVirtualNode Node, int Height);
  // The cell's text from OnGetText (DefaultText without a handler).
  QString Text(PVirtualNode Node, int Column) const;
  QModelIndex IndexOf(PVirtualNode Node, int Column = 0) const;
  PVirtualNode NodeOf(const QModelIndex& Index) const;

  // Owner events.
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, int Column, QString& CellText)> OnGetText;
  std::function<void(TVirtualStringTree* Sender, int Column)> OnFillTv;
  std::function<void()> OnSetActions;
  std::function<void(QObject* Sender)> OnactEdit;
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, bool Up)> OnDragUpDownNode;
  // The comparison of two nodes by a column (negative, 0, positive); without a handler the
  // cell texts compare by their characters' codes.
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node1, PVirtualNode Node2, int Column,
                     int& Result)>
      OnCompareNodes;
  // The text the cell editor hands back.
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, int Column, const QString& NewText)>
      OnNewText;

  // Events that window code or the shared tree handlers install.
  std::function<void(TVTHeader* Sender, const TVTHeaderHitInfo& HitInfo)> OnHeaderClick;
  std::function<void(TVTHeader* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>
      OnHeaderMouseDown;
  // Asked per column being painted; ShowSortGlyph comes in true for the sort column.
  std::function<void(TVTHeader* Sender, int Column, bool& ShowSortGlyph)> OnHeaderDrawQueryElements;
  // Draws over a painted column.
  std::function<void(TVTHeader* Sender, QPainter* Canvas, int Column, const QRect& Rect)>
      OnAdvancedHeaderDraw;
  std::function<void(TVirtualStringTree* Sender, QPainter* Canvas, PVirtualNode Node, const QRect& ItemRect,
                     QColor& ItemColor, TItemEraseAction& EraseAction)>
      OnBeforeItemErase;
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, int Column)> OnFocusChanged;
  std::function<void(QObject* Sender)> OnDblClick;
  // Key codes are Windows virtual keys; a handler that sets Key to 0 has handled it.
  std::function<void(QObject* Sender, quint16& Key, TShiftState Shift)> OnKeyDown;
  std::function<void(QObject* Sender, quint16& Key, TShiftState Shift)> OnKeyUp;
  // The typed character; a handler that sets it to 0 swallows it.
  std::function<void(QObject* Sender, QChar& Key)> OnKeyPress;
  // Before the tree's own key handling; DoDefault false skips it.
  std::function<void(TVirtualStringTree* Sender, quint16& CharCode, TShiftState& Shift, bool& DoDefault)>
      OnKeyAction;
  std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseUp;
  // Result 0 is a match.
  std::function<void(TVirtualStringTree* Sender, PVirtualNode Node, const QString& SearchText, int& Result)>
      OnIncrementalSearch;

  // Sorting: the siblings of every level by the column in the direction, ties broken by the
  // sub-sort list; stable. Nothing for column -1.
  void SortTree(int Column, TSortDirection Direction);
  int CompareNodes(PVirtualNode Node1, PVirtualNode Node2, int Column);

  // Editing: the cell editor on the cell, FirstChar (when not null) its first input;
  // Backspace starts it empty.
  bool EditNode(PVirtualNode Node, int Column, QChar FirstChar = QChar());
  bool IsEditing() const;
  // The open cell editor, or nullptr.
  QLineEdit* EditorWidget() const;
  // Closes the editor, handing its text to OnNewText / dropping it.
  bool EndEditNode();
  bool CancelEditNode();

  // Nodes in tree order; the absolute index counts every node before it, collapsed or not.
  int AbsoluteIndex(PVirtualNode Node) const;
  PVirtualNode GetFirst() const;
  PVirtualNode GetNext(PVirtualNode Node) const;
  PVirtualNode GetNextSibling(PVirtualNode Node) const;
  int TotalCount() const;
  void FullExpand();
  void FullCollapse();
  QList<PVirtualNode> SelectedNodes() const;
  int SelectedCount() const { return int(SelectedNodes().size()); }
  void ClearSelection();
  void SetSelected(PVirtualNode Node, bool Value);
  // The search text typed so far (it starts afresh after a pause).
  QString SearchBuffer() const { return FSearchBuffer; }

  // The header view's state from the column collection (called when a column changes).
  void SyncColumn(int Index);
  void SyncAllColumns();

 protected:
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyboardSearch(const QString& Search) override;
  void drawRow(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;

 private:
  class Model;
  class HeaderView;
  class Delegate;
  friend class TVirtualTreeColumn;
  friend class TVirtualTreeColumns;
  friend class TVTHeader;
  void headerSectionResized(int Logical, int NewSize);

  TVTHeader FHeader;
  TVirtualNode FRoot;
  std::unique_ptr<Model> FModel;
  PVirtualNode FFocusedNode = nullptr;
  int FFocusedColumn = -1;
  int FDefaultNodeHeight = 18;
  int FIndent = 18;
  qint32 FFontColor = 0;
  bool FSyncing = false;
  QString FSearchBuffer;
  qint64 FLastSearchKey = 0;
  QPointer<QLineEdit> FEditor;
};
