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
#include <QString>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "SpeicherManagerUtils.h"  // TSortDirection

class TVirtualStringTree;
class QHeaderView;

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

  // The header view's state from the column collection (called when a column changes).
  void SyncColumn(int Index);
  void SyncAllColumns();

 protected:
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;

 private:
  class Model;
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
};
