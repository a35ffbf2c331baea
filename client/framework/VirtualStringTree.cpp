/*
 * Puts a node-based tree interface on top of QTreeView: nodes are structs in child vectors below
 * FRoot, and cell text is asked from a callback. The inner model turns node pointers into Qt
 * indexes and back, so adding, clearing and sorting have to run between its begin and end calls.
 * Column settings live in the column objects; SyncColumn carries them to the header view, and a
 * resize by the user comes back through headerSectionResized. Header view, delegate and event
 * overrides pass clicks, edits and keys to the owner's handlers, some of which can stop Qt's own
 * handling.
 */
#include "VirtualStringTree.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>

#include "FontsUtils.h"

// ---- the model over the nodes ----

class TVirtualStringTree::Model : public QAbstractItemModel {
 public:
  explicit Model(TVirtualStringTree* Tree) : t(Tree) {}

  // An index carries the node's address, so a node must not move in memory. Children are held by
  // unique_ptr: growing or sorting a vector moves the pointers and leaves the nodes in place. An
  // invalid index stands for the root here, whereas the tree's NodeOf returns null for it.
  PVirtualNode nodeOf(const QModelIndex& Index) const {
    return Index.isValid() ? static_cast<PVirtualNode>(Index.internalPointer()) : &t->FRoot;
  }
  // The row comes from Node->Index, so that number has to be right before an index is made. The
  // root has no index of its own, as Qt expects.
  QModelIndex indexOf(PVirtualNode Node, int Column) const {
    if (!Node || Node == &t->FRoot) return QModelIndex();
    return createIndex(Node->Index, Column, Node);
  }

  QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override {
    const PVirtualNode parent = nodeOf(Parent);
    if (Row < 0 || Column < 0 || Row >= int(parent->Children.size()) || Column >= columnCount(Parent))
      return QModelIndex();
    return createIndex(Row, Column, parent->Children[size_t(Row)].get());
  }
  // Parents are given in column 0, because rowCount reports children under that column alone.
  QModelIndex parent(const QModelIndex& Index) const override {
    return Index.isValid() ? indexOf(nodeOf(Index)->Parent, 0) : QModelIndex();
  }
  int rowCount(const QModelIndex& Parent) const override {
    if (Parent.isValid() && Parent.column() > 0) return 0;
    return int(nodeOf(Parent)->Children.size());
  }
  int columnCount(const QModelIndex&) const override { return t->FHeader.Columns()->Count(); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid()) return {};
    const PVirtualNode node = nodeOf(Index);
    switch (Role) {
      // The text is asked from the owner at each request and not cached, so changed owner data
      // shows with the next repaint.
      case Qt::DisplayRole:
      case Qt::EditRole:
        return t->Text(node, Index.column());
      case Qt::SizeHintRole:
        // Just the height is set; the width of -1 leaves that side open.
        return QSize(-1, node->NodeHeight);
      case Qt::TextAlignmentRole:
        if (const TVirtualTreeColumn* c = t->FHeader.Columns()->Items(Index.column()))
          return QVariant::fromValue(c->Alignment());
        return {};
      default:
        return {};
    }
  }
  // Each valid cell counts as editable for Qt. What keeps a click from opening an editor is the
  // edit trigger setting in the constructor, and EditNode gets past that.
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  }
  // Stores nothing itself: the new text goes to OnNewText, and dataChanged then makes the view ask
  // for the text again, so the cell shows whatever the owner kept.
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    if (t->OnNewText) t->OnNewText(t, nodeOf(Index), Index.column(), Value.toString());
    emit dataChanged(Index, Index);
    return true;
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    const TVirtualTreeColumn* c = t->FHeader.Columns()->Items(Section);
    if (Orientation != Qt::Horizontal || !c) return {};
    if (Role == Qt::DisplayRole) return c->Text();
    if (Role == Qt::TextAlignmentRole) return QVariant::fromValue(c->Alignment());
    return {};
  }

  // Qt's begin and end functions are protected; these wrappers open them to the tree and its
  // columns. Between a begin and its end the node or column vectors have to change exactly as
  // announced, otherwise view and model disagree about rows.
  void beginColumns(int First, int Last) { beginInsertColumns(QModelIndex(), First, Last); }
  void endColumns() { endInsertColumns(); }
  void beginRows(PVirtualNode Parent, int Row) { beginInsertRows(indexOf(Parent, 0), Row, Row); }
  void endRows() { endInsertRows(); }
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }
  void rowChanged(PVirtualNode Node) {
    // Without columns the last column stays 0 instead of -1.
    const int last = qMax(0, columnCount(QModelIndex()) - 1);
    emit dataChanged(indexOf(Node, 0), indexOf(Node, last));
  }
  void headerChanged(int Section) { emit headerDataChanged(Qt::Horizontal, Section, Section); }
  void beginLayout() { emit layoutAboutToBeChanged(); }
  // Persistent indexes follow their nodes to the rows the nodes now have.
  void endLayout() {
    // The old indexes still hold their node pointers, so nodeOf finds the node although its row is
    // out of date, and indexOf builds the new index from the renumbered Index. Renumbering
    // therefore has to be finished before this runs.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after.append(indexOf(nodeOf(i), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }

 private:
  TVirtualStringTree* t;
};

// ---- the header view: clicks with their modifiers, sort glyphs of the sub-sort columns ----

class TVirtualStringTree::HeaderView : public QHeaderView {
 public:
  explicit HeaderView(TVirtualStringTree* Tree) : QHeaderView(Qt::Horizontal, Tree), t(Tree) {
    setSectionsClickable(true);
  }

 protected:
  // Qt paints the section with the sort column's glyph; the glyphs the header-draw query adds
  // (the sub-sort columns) are painted over it in the same place.
  void paintSection(QPainter* Painter, const QRect& Rect, int Logical) const override {
    if (!Rect.isValid()) return;
    // The painter state is restored after each drawing step, so OnAdvancedHeaderDraw, which paints
    // last and on top, starts from the state the painter came with.
    Painter->save();
    QHeaderView::paintSection(Painter, Rect, Logical);
    Painter->restore();
    TSortDirection direction = SortDirectionAscending;
    const bool qtGlyph = isSortIndicatorShown() && sortIndicatorSection() == Logical;
    // ShowsSortGlyph stands first so that its query handler runs for the section even when Qt has
    // already drawn the glyph; the second test then prevents drawing it twice.
    if (t->FHeader.ShowsSortGlyph(Logical, &direction) && !qtGlyph) {
      QStyleOptionHeader opt;
      initStyleOptionForIndex(&opt, Logical);
      opt.state |= QStyle::State_Horizontal;
      opt.rect = Rect;
      // Ascending shows the arrow pointing up, as the program's lists always did.
      opt.sortIndicator =
          direction == SortDirectionAscending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
      // The style works out the arrow's place from the full section rectangle, which is why that
      // was set first and is replaced here.
      opt.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
      Painter->save();
      style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &opt, Painter, this);
      Painter->restore();
    }
    if (t->OnAdvancedHeaderDraw) t->OnAdvancedHeaderDraw(&t->FHeader, Painter, Logical, Rect);
  }

  void mousePressEvent(QMouseEvent* Event) override {
    const QPoint p = Event->position().toPoint();
    // The press is remembered so that the release can decide whether the two make a click.
    pressPos = p;
    pressButton = Event->button();
    pressSection = logicalIndexAt(p);
    pressOnHandle = onHandle(p.x());
    if (t->OnHeaderMouseDown)
      t->OnHeaderMouseDown(&t->FHeader, Fmx::mouseButton(Event->button()),
                           Fmx::shiftState(Event->modifiers()), p.x(), p.y());
    // Qt gets just the left button, for moving and resizing sections. Other buttons are accepted
    // so that they do not travel on to the parent widget.
    if (Event->button() == Qt::LeftButton)
      QHeaderView::mousePressEvent(Event);
    else
      Event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* Event) override {
    // Qt has to see the left release even if no click is reported below, or a section move or
    // resize would not end.
    if (Event->button() == Qt::LeftButton) QHeaderView::mouseReleaseEvent(Event);
    const QPoint p = Event->position().toPoint();
    // The release after a double click would otherwise count as one more click. With this, a
    // double click calls OnHeaderClick twice: for the first release and for the double click
    // itself.
    if (skipRelease) {
      skipRelease = false;
      return;
    }
    // A click needs the same button, a press inside a section and off its edges, release over the
    // same section, and less movement than the drag distance. The movement is the sum of both
    // directions: at a distance of 10, a shift of 6 and 4 is already no click.
    if (Event->button() != pressButton || pressOnHandle || pressSection < 0 ||
        (p - pressPos).manhattanLength() >= QApplication::startDragDistance() ||
        logicalIndexAt(p) != pressSection)
      return;
    if (t->OnHeaderClick)
      t->OnHeaderClick(&t->FHeader, TVTHeaderHitInfo{pressSection, Fmx::mouseButton(Event->button()),
                                                     Fmx::shiftState(Event->modifiers()), p.x(), p.y()});
  }

  // Qt would size the column itself; the tree's handler decides.
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    // Reported even beyond the last section, where the section number is -1.
    const QPoint p = Event->position().toPoint();
    skipRelease = true;
    Event->accept();
    if (t->OnHeaderClick)
      t->OnHeaderClick(&t->FHeader, TVTHeaderHitInfo{logicalIndexAt(p), Fmx::mouseButton(Event->button()),
                                                     Fmx::shiftState(Event->modifiers(), Qt::NoButton, true),
                                                     p.x(), p.y()});
  }

 private:
  // Three pixels at each edge count as the resize handle: a section at 100 with width 50 has them
  // at 100 to 102 and at 147 to 149.
  bool onHandle(int X) const {
    const int section = logicalIndexAt(X);
    if (section < 0) return false;
    const int left = sectionViewportPosition(section);
    const int right = left + sectionSize(section);
    return X - left < 3 || right - X <= 3;
  }

  TVirtualStringTree* t;
  QPoint pressPos;
  Qt::MouseButton pressButton = Qt::NoButton;
  int pressSection = -1;
  bool pressOnHandle = false;
  bool skipRelease = false;
};

// ---- the cell editor ----

class TVirtualStringTree::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(TVirtualStringTree* Tree) : QStyledItemDelegate(Tree), t(Tree) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // Remembers the editor so that EditNode can fill it and IsEditing can find it. An editor that
    // is not a QLineEdit leaves this null, and EditNode then reports failure.
    t->FEditor = qobject_cast<QLineEdit*>(editor);
    return editor;
  }

 private:
  TVirtualStringTree* t;
};

// ---- columns ----

void TVirtualTreeColumn::SetText(const QString& Value) {
  FText = Value;
  if (TVirtualStringTree* tree = FOwner->Tree()) tree->FModel->headerChanged(FIndex);
}

// A negative width becomes 0. For a hidden column the width is just stored, and SyncColumn applies
// it when the column is shown again.
void TVirtualTreeColumn::SetWidth(int Value) {
  FWidth = qMax(0, Value);
  FOwner->Tree()->SyncColumn(FIndex);
}

// The place on screen, which changes when the user drags columns, while FIndex remains the number
// the model and the handlers use.
int TVirtualTreeColumn::Position() const {
  return FOwner->Tree()->header()->visualIndex(FIndex);
}

void TVirtualTreeColumn::SetPosition(int Value) {
  QHeaderView* header = FOwner->Tree()->header();
  // A position outside the columns is moved to the nearest end.
  const int to = qBound(0, Value, FOwner->Count() - 1);
  const int from = header->visualIndex(FIndex);
  if (from >= 0 && from != to) header->moveSection(from, to);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions Value) {
  FOptions = Value;
  FOwner->Tree()->SyncColumn(FIndex);
}

// Visibility is one bit of the options, so it takes the same way to the header as the other
// options.
void TVirtualTreeColumn::SetVisible(bool Value) {
  SetOptions(Value ? FOptions | coVisible : FOptions & ~TVTColumnOptions(coVisible));
}

void TVirtualTreeColumn::SetAlignment(Qt::Alignment Value) {
  FAlignment = Value;
  FOwner->Tree()->FModel->headerChanged(FIndex);
}

// Null for an index outside the list. Header painting, SyncColumn, FitColumn and EditNode use this
// as their range check.
TVirtualTreeColumn* TVirtualTreeColumns::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FColumns[size_t(Index)].get() : nullptr;
}

// The column is appended and gets the next index. The list owns it, and the returned pointer is
// good until Clear.
TVirtualTreeColumn* TVirtualTreeColumns::Add() {
  const int index = Count();
  FTree->FModel->beginColumns(index, index);
  FColumns.push_back(std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, index)));
  FTree->FModel->endColumns();
  // Comes after the insertion has ended, because the header view has no section to size or hide
  // before that.
  FTree->SyncColumn(index);
  return FColumns.back().get();
}

// Frees the columns, so pointers obtained from Add or Items end here. A reset tells the views to
// drop their sections together.
void TVirtualTreeColumns::Clear() {
  FTree->FModel->beginReset();
  FColumns.clear();
  FTree->FModel->endReset();
}

// An unknown position gives -1 from Qt, which passes through. A section beyond the column list
// also gives -1.
int TVirtualTreeColumns::ColumnFromPosition(int Position) const {
  const int logical = FTree->header()->logicalIndex(Position);
  return logical < Count() ? logical : -1;
}

// Goes by the order on screen: with column 2 dragged to the front and visible, the result is 2.
// Without a visible column it is -1.
int TVirtualTreeColumns::GetFirstVisibleColumn() const {
  for (int p = 0; p < Count(); ++p) {
    const int c = ColumnFromPosition(p);
    if (c >= 0 && Items(c)->Visible()) return c;
  }
  return -1;
}

// ---- header ----

TVTHeader::TVTHeader(TVirtualStringTree* Tree) : FTree(Tree), FColumns(Tree) {}

// Setting the same column again changes nothing. A different one also resets the sub-sort position
// to -1, since that belonged to the old order.
void TVTHeader::SetSortColumn(int Value) {
  if (Value == FSortColumn) return;
  FSortColumn = Value;
  FColumns.LastSubSortColumnsIndex = -1;
  showSortGlyph();
}

void TVTHeader::SetSortDirection(TSortDirection Value) {
  FSortDirection = Value;
  showSortGlyph();
}

void TVTHeader::SetOptions(TVTHeaderOptions Value) {
  FOptions = Value;
  showSortGlyph();
}

void TVTHeader::showSortGlyph() {
  QHeaderView* header = FTree->header();
  header->setSortIndicatorShown(FSortColumn >= 0 && FOptions.testFlag(hoShowSortGlyphs));
  // Qt draws an ascending order with a downward arrow; the lists show the arrow pointing up
  // for ascending, as the program's tree lists always did. The indicator is only drawn: the
  // view itself never sorts.
  header->setSortIndicator(
      FSortColumn, FSortDirection == SortDirectionDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Starts from the sort column and its option, then lets the query handler change the answer for
// the column. The direction is the tree's own for the sort column, and for others that of the
// first sub-sort entry naming the column; without such an entry it falls back to the tree's
// direction.
bool TVTHeader::ShowsSortGlyph(int Column, TSortDirection* Direction) const {
  bool show = Column >= 0 && Column == FSortColumn && FOptions.testFlag(hoShowSortGlyphs);
  if (FTree->OnHeaderDrawQueryElements)
    FTree->OnHeaderDrawQueryElements(const_cast<TVTHeader*>(this), Column, show);
  TSortDirection direction = FSortDirection;
  if (Column != FSortColumn)
    for (const TSubSortColumn& entry : FColumns.SubSortColumns)
      if (entry.ColumnIndex == Column) {
        direction = entry.SortDirection;
        break;
      }
  if (Direction) *Direction = direction;
  return show;
}

// Sets the width to the widest cell text. It walks the nodes in tree order and asks the owner for
// each measured text, so the cost grows with the tree. The caption is not measured, and a tree
// without nodes leaves just the margins.
void TVTHeader::FitColumn(int Column) {
  TVirtualTreeColumn* column = FColumns.Items(Column);
  if (!column) return;
  const bool onlyInView = column->Options().testFlag(coSmartResize);
  const QFontMetrics metrics(FTree->font());
  int widest = 0;
  for (PVirtualNode node = FTree->GetFirst(); node; node = FTree->GetNext(node)) {
    int level = 0;
    bool inView = true;
    // Climbs to the root to count the level and to see whether each ancestor is expanded. With
    // coSmartResize, nodes below a collapsed one are left out of the measure.
    for (PVirtualNode p = node->Parent; p && p != FTree->RootNode(); p = p->Parent) {
      ++level;
      inView = inView && FTree->isExpanded(FTree->IndexOf(p));
    }
    if (onlyInView && !inView) continue;
    int width = metrics.horizontalAdvance(FTree->Text(node, Column));
    // The column standing first on screen also holds the indentation, plus one step for the expand
    // mark: at an indentation of 20, a node at level 2 adds 60.
    if (FTree->header()->visualIndex(Column) == 0) width += FTree->indentation() * (level + 1);
    widest = qMax(widest, width);
  }
  // The cell's margins on both sides.
  column->SetWidth(widest + 2 * FTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
}

// Hidden columns keep the width they had.
void TVTHeader::AutoFitColumns() {
  for (int i = 0; i < FColumns.Count(); ++i)
    if (FColumns.Items(i)->Visible()) FitColumn(i);
}

void TVTHeader::ClearSortColumns() {
  // The column -1 means no sort column and takes the glyph away.
  SetSortColumn(-1);
  FColumns.SubSortColumns.clear();
}

void TVTHeader::SetHeight(int Value) {
  FHeight = qMax(0, Value);
  FTree->header()->setFixedHeight(FHeight);
}

QFont TVTHeader::Font() const {
  return FTree->header()->font();
}

void TVTHeader::SetFont(const QFont& Value) {
  // Every attribute set on its own: the header's font never follows the tree's, as a Qt child
  // widget's font would in what was left unset.
  QFont font = Value;
  font.setFamily(Value.family());
  font.setBold(Value.bold());
  font.setItalic(Value.italic());
  font.setUnderline(Value.underline());
  font.setStrikeOut(Value.strikeOut());
  // A font sized in pixels reports a point size of -1, so the size is copied in the unit it was
  // given in.
  if (Value.pointSize() > 0)
    font.setPointSize(Value.pointSize());
  else
    font.setPixelSize(Value.pixelSize());
  FTree->header()->setFont(font);
}

// ---- the tree ----

TVirtualStringTree::TVirtualStringTree(QWidget* Parent)
    : QTreeView(Parent), FHeader(this), FModel(std::make_unique<Model>(this)) {
  // The own header has to be in place before the settings below, which go to header() and would
  // otherwise be made on the view it replaces.
  setHeader(new HeaderView(this));
  setModel(FModel.get());
  setItemDelegate(new Delegate(this));
  // Editing starts only through EditNode: a double click is the owner's.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(true);
  header()->setFixedHeight(FHeader.Height());
  FHeader.showSortGlyph();
  setIndentation(FIndent);
  // Brings a width dragged by the user back into the column object.
  connect(header(), &QHeaderView::sectionResized, this,
          [this](int Logical, int, int NewSize) { headerSectionResized(Logical, NewSize); });
}

TVirtualStringTree::~TVirtualStringTree() {
  // Members are destroyed before the QTreeView base, so the view has to let go of the model while
  // model and nodes still exist.
  setModel(nullptr);
}

// Applies to nodes added later; existing ones keep their height. The minimum is 1.
void TVirtualStringTree::SetDefaultNodeHeight(int Value) {
  FDefaultNodeHeight = qMax(1, Value);
}

void TVirtualStringTree::SetIndent(int Value) {
  FIndent = qMax(0, Value);
  setIndentation(FIndent);
}

void TVirtualStringTree::SetFontColor(qint32 Value) {
  FFontColor = Value;
  QPalette p = palette();
  p.setColor(QPalette::Text, VclColorToQColor(Value));
  setPalette(p);
}

// Appends a node, at the top level when Parent is null. The returned pointer stays good while
// siblings are added or sorted and ends with Clear. Data is stored just as passed.
PVirtualNode TVirtualStringTree::AddChild(PVirtualNode Parent, void* Data) {
  if (!Parent) Parent = &FRoot;
  const int row = int(Parent->Children.size());
  // The row is announced before the vector changes: with two children present, the new row is 2.
  FModel->beginRows(Parent, row);
  auto node = std::make_unique<TVirtualNode>();
  node->Parent = Parent;
  node->Index = row;
  node->NodeHeight = FDefaultNodeHeight;
  node->Data = Data;
  Parent->Children.push_back(std::move(node));
  FModel->endRows();
  return Parent->Children.back().get();
}

void TVirtualStringTree::Clear() {
  FModel->beginReset();
  // The focused node is dropped before the nodes are freed, so no pointer to a freed node remains
  // in it.
  FFocusedNode = nullptr;
  FRoot.Children.clear();
  FModel->endReset();
}

int TVirtualStringTree::ChildCount(PVirtualNode Node) const {
  return int((Node ? Node : &FRoot)->Children.size());
}

// A null parent means the top level and an index out of range gives null. GetFirst and
// GetNextSibling use this as their end test.
PVirtualNode TVirtualStringTree::Child(PVirtualNode Parent, int Index) const {
  const TVirtualNode* p = Parent ? Parent : &FRoot;
  return Index >= 0 && Index < int(p->Children.size()) ? p->Children[size_t(Index)].get() : nullptr;
}

// The view's current index has a column even while no column is focused (-1); the focused
// column is kept as set.
void TVirtualStringTree::SetFocusedNode(PVirtualNode Node) {
  // setCurrentIndex leads to currentChanged, which overwrites the field with the view's column, so
  // the old value is put back afterwards. From -1 the view gets column 0 and the field ends as -1
  // again. A null node makes the current index invalid, which currentChanged ignores.
  const int column = FFocusedColumn;
  FFocusedNode = Node;
  setCurrentIndex(IndexOf(Node, qMax(0, column)));
  FFocusedColumn = column;
}

void TVirtualStringTree::SetFocusedColumn(int Column) {
  // The view is moved first, because currentChanged sets the field too; the value asked for, even
  // -1, is stored last. Without a focused node it is just remembered.
  if (FFocusedNode) setCurrentIndex(IndexOf(FFocusedNode, qMax(0, Column)));
  FFocusedColumn = Column;
}

// Runs for focus changes by the user and by code alike. During a change made through
// SetFocusedNode the handler sees the view's column, even where -1 is put back afterwards. An
// invalid index leaves the remembered focus as it was.
void TVirtualStringTree::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTreeView::currentChanged(Current, Previous);
  if (!Current.isValid()) return;
  FFocusedNode = NodeOf(Current);
  FFocusedColumn = Current.column();
  if (OnFocusChanged) OnFocusChanged(this, FFocusedNode, FFocusedColumn);
}

void TVirtualStringTree::SetNodeHeight(PVirtualNode Node, int Height) {
  if (!Node || Node == &FRoot) return;
  Node->NodeHeight = qMax(1, Height);
  // Tells the view that the row changed so that it asks for the size again.
  FModel->rowChanged(Node);
}

QString TVirtualStringTree::Text(PVirtualNode Node, int Column) const {
  // The default text stands unless the handler replaces it.
  QString text = DefaultText;
  if (OnGetText && Node) OnGetText(const_cast<TVirtualStringTree*>(this), Node, Column, text);
  return text;
}

QModelIndex TVirtualStringTree::IndexOf(PVirtualNode Node, int Column) const {
  return FModel->indexOf(Node, Column);
}

PVirtualNode TVirtualStringTree::NodeOf(const QModelIndex& Index) const {
  return Index.isValid() ? FModel->nodeOf(Index) : nullptr;
}

void TVirtualStringTree::SyncColumn(int Index) {
  const TVirtualTreeColumn* c = FHeader.Columns()->Items(Index);
  if (!c) return;
  // Hiding and resizing make the header report a new size at once. The flag keeps
  // headerSectionResized from taking that for a user's change and storing it in the column.
  FSyncing = true;
  header()->setSectionHidden(Index, !c->Visible());
  if (c->Visible()) header()->resizeSection(Index, c->Width());
  FSyncing = false;
}

void TVirtualStringTree::SyncAllColumns() {
  for (int i = 0; i < FHeader.Columns()->Count(); ++i) SyncColumn(i);
}

void TVirtualStringTree::headerSectionResized(int Logical, int NewSize) {
  TVirtualTreeColumn* c = FHeader.Columns()->Items(Logical);
  // A hidden section reports 0; its column keeps the width it had.
  if (FSyncing || !c || !c->Visible() || NewSize <= 0) return;
  // The field is set directly, since SetWidth would resize the header section again from inside
  // its own signal.
  c->FWidth = NewSize;
}

// ---- sorting ----

int TVirtualStringTree::CompareNodes(PVirtualNode Node1, PVirtualNode Node2, int Column) {
  // A handler that leaves the result at 0 declares the nodes equal. Without a handler the texts
  // are compared with regard to case.
  int result = 0;
  if (OnCompareNodes)
    OnCompareNodes(this, Node1, Node2, Column, result);
  else
    result = Text(Node1, Column).compare(Text(Node2, Column));
  return result;
}

void TVirtualStringTree::SortTree(int Column, TSortDirection Direction) {
  if (Column < 0) return;
  // Works on a copy, so a comparison handler that changes the sub-sort list does not disturb the
  // running sort.
  const TSubSortColumns subSort = FHeader.Columns()->SubSortColumns;
  // The main column decides first, and the sub-sort columns are asked in turn while the result is
  // 0. Each direction turns just its own result: equal in the main column and -1 in a descending
  // sub-sort column gives 1, so A goes behind B.
  const auto compare = [&](PVirtualNode A, PVirtualNode B) {
    int r = CompareNodes(A, B, Column);
    if (Direction == SortDirectionDescending) r = -r;
    for (int i = 0; r == 0 && i < subSort.size(); ++i) {
      r = CompareNodes(A, B, subSort[i].ColumnIndex);
      if (subSort[i].SortDirection == SortDirectionDescending) r = -r;
    }
    return r < 0;
  };
  FModel->beginLayout();
  // A list of parents still to be sorted replaces recursion, so deep trees do not use up the call
  // stack. Children are sorted within their own parent and do not change it.
  std::vector<PVirtualNode> parents{&FRoot};
  while (!parents.empty()) {
    PVirtualNode parent = parents.back();
    parents.pop_back();
    // std::stable_sort is a merge sort: equal nodes keep their order.
    std::stable_sort(parent->Children.begin(), parent->Children.end(),
                     [&](const std::unique_ptr<TVirtualNode>& A, const std::unique_ptr<TVirtualNode>& B) {
                       return compare(A.get(), B.get());
                     });
    for (size_t i = 0; i < parent->Children.size(); ++i) {
      // Indexes, GetNextSibling and AbsoluteIndex rely on this number matching the node's place,
      // and endLayout needs it for the persistent indexes.
      parent->Children[i]->Index = int(i);
      if (!parent->Children[i]->Children.empty()) parents.push_back(parent->Children[i].get());
    }
  }
  FModel->endLayout();
}

// ---- editing ----

bool TVirtualStringTree::EditNode(PVirtualNode Node, int Column, QChar FirstChar) {
  if (!Node || Node == &FRoot || !FHeader.Columns()->Items(Column)) return false;
  // An edit still running is committed, not dropped, before the next one starts.
  if (IsEditing()) EndEditNode();
  // Set before SetFocusedNode, which takes the column from this field.
  FFocusedColumn = Column;
  SetFocusedNode(Node);
  // Cleared so that a value after the edit call proves that createEditor has made a line edit this
  // time.
  FEditor = nullptr;
  // AllEditTriggers makes Qt open the editor even though the view's own triggers are switched off.
  if (!edit(IndexOf(Node, Column), QAbstractItemView::AllEditTriggers, nullptr) || !FEditor) return false;
  // A backspace starts with an empty editor, another character replaces the text, and no character
  // leaves the text selected. Starting with x thus shows x alone.
  if (FirstChar == QChar(u'\b'))
    FEditor->clear();
  else if (!FirstChar.isNull())
    FEditor->setText(QString(FirstChar));
  else
    FEditor->selectAll();
  return true;
}

bool TVirtualStringTree::IsEditing() const {
  // Both tests are needed: Qt deletes a closed editor later, so the pointer can outlast the edit,
  // and the view can also be editing with another kind of widget.
  return state() == QAbstractItemView::EditingState && FEditor;
}

QLineEdit* TVirtualStringTree::EditorWidget() const {
  return IsEditing() ? FEditor.data() : nullptr;
}

bool TVirtualStringTree::EndEditNode() {
  if (!IsEditing()) return false;
  QLineEdit* editor = FEditor;
  // Committing leads through the model's setData to OnNewText, so it has to come before the editor
  // is closed.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  FEditor = nullptr;
  return true;
}

bool TVirtualStringTree::CancelEditNode() {
  if (!IsEditing()) return false;
  QLineEdit* editor = FEditor;
  // Closes without a commit, so OnNewText is not called by this path.
  closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  FEditor = nullptr;
  return true;
}

// ---- nodes in tree order and the selection ----

PVirtualNode TVirtualStringTree::GetFirst() const {
  return Child(nullptr, 0);
}

// Relies on Index being the node's real place among its siblings. The root has no parent and gives
// null.
PVirtualNode TVirtualStringTree::GetNextSibling(PVirtualNode Node) const {
  if (!Node || !Node->Parent) return nullptr;
  return Child(Node->Parent, Node->Index + 1);
}

// Depth first: the first child, else the next sibling, else the next sibling of the nearest
// ancestor that has one. For A with A1 and A2, followed by B, the order is A, A1, A2, B. Collapsed
// nodes are walked as well.
PVirtualNode TVirtualStringTree::GetNext(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (!Node->Children.empty()) return Node->Children.front().get();
  for (PVirtualNode n = Node; n && n != &FRoot; n = n->Parent)
    if (PVirtualNode next = GetNextSibling(n)) return next;
  return nullptr;
}

namespace {
// Counts the node itself too, which is why the callers subtract 1.
int subtreeSize(const TVirtualNode* Node) {
  int n = 1;
  for (const auto& c : Node->Children) n += subtreeSize(c.get());
  return n;
}
}  // namespace

// The node's place in GetNext order, counted from 0. Take A with children A1 and A2, followed by
// B: B has Index 1 and gains 3 - 1 for the nodes under A, giving 3; A2 gives 0 + 1 + 1 = 2. Null
// and the root give -1.
int TVirtualStringTree::AbsoluteIndex(PVirtualNode Node) const {
  if (!Node || Node == &FRoot) return -1;
  int index = Node->Index;
  for (int i = 0; i < Node->Index; ++i)
    if (!Node->Parent->Children[size_t(i)]->Children.empty())
      index += subtreeSize(Node->Parent->Children[size_t(i)].get()) - 1;
  return Node->Parent == &FRoot ? index : AbsoluteIndex(Node->Parent) + 1 + index;
}

int TVirtualStringTree::TotalCount() const {
  return subtreeSize(&FRoot) - 1;
}

void TVirtualStringTree::FullExpand() {
  expandAll();
}

void TVirtualStringTree::FullCollapse() {
  collapseAll();
}

QList<PVirtualNode> TVirtualStringTree::SelectedNodes() const {
  QList<PVirtualNode> nodes;
  if (!selectionModel()) return nodes;
  // One entry per fully selected row. The order is that of the selection, not of the tree.
  for (const QModelIndex& i : selectionModel()->selectedRows()) nodes.append(NodeOf(i));
  return nodes;
}

void TVirtualStringTree::ClearSelection() {
  if (selectionModel()) selectionModel()->clearSelection();
}

void TVirtualStringTree::SetSelected(PVirtualNode Node, bool Value) {
  if (!Node || Node == &FRoot || !selectionModel()) return;
  // Whole rows are changed, so SelectedNodes finds the node. The selection of other nodes stays.
  selectionModel()->select(
      IndexOf(Node),
      (Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

// ---- keys, mouse, search and row backgrounds ----

void TVirtualStringTree::keyPressEvent(QKeyEvent* Event) {
  // Three handlers run in turn, and each can stop the rest: OnKeyDown by setting the key to 0,
  // OnKeyPress by clearing the character, OnKeyAction by refusing the default. A key changed to
  // another value reaches OnKeyAction, but Qt's handling at the end works from the original event.
  // Typed letters reach keyboardSearch through that last call.
  const TShiftState shift = Fmx::shiftState(Event->modifiers());
  quint16 key = Fmx::virtualKey(Event->key(), Event->modifiers());
  if (OnKeyDown && key) {
    OnKeyDown(this, key, shift);
    if (key == 0) {
      Event->accept();
      return;
    }
  }
  if (OnKeyPress && !Event->text().isEmpty()) {
    QChar c = Event->text().at(0);
    OnKeyPress(this, c);
    if (c.isNull()) {
      Event->accept();
      return;
    }
  }
  if (OnKeyAction && key) {
    bool doDefault = true;
    TShiftState s = shift;
    OnKeyAction(this, key, s, doDefault);
    if (!doDefault) {
      Event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(Event);
}

void TVirtualStringTree::keyReleaseEvent(QKeyEvent* Event) {
  quint16 key = Fmx::virtualKey(Event->key(), Event->modifiers());
  if (OnKeyUp && key) OnKeyUp(this, key, Fmx::shiftState(Event->modifiers()));
  QTreeView::keyReleaseEvent(Event);
}

void TVirtualStringTree::mouseReleaseEvent(QMouseEvent* Event) {
  // Qt goes first, so the handler finds the selection already updated.
  QTreeView::mouseReleaseEvent(Event);
  const QPoint p = Event->position().toPoint();
  if (OnMouseUp)
    OnMouseUp(this, Fmx::mouseButton(Event->button()), Fmx::shiftState(Event->modifiers(), Event->buttons()),
              p.x(), p.y());
}

void TVirtualStringTree::mouseDoubleClickEvent(QMouseEvent* Event) {
  QTreeView::mouseDoubleClickEvent(Event);
  if (OnDblClick) OnDblClick(this);
}

// Qt calls this with typed characters. They collect in a buffer until a pause of more than a
// second, or of Qt's input interval if that is longer; the next character then starts a new
// search.
void TVirtualStringTree::keyboardSearch(const QString& Search) {
  if (IncrementalSearch == isNone || Search.isEmpty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - FLastSearchKey > qMax(QApplication::keyboardInputInterval(), 1000)) FSearchBuffer.clear();
  FLastSearchKey = now;
  FSearchBuffer += Search;

  // A result of 0 means a match, for the handler as well. Without one, the start of the text is
  // compared ignoring case, so be finds Berlin; with no focused column, column 0 is searched.
  const auto matches = [this](PVirtualNode Node) {
    int result = 0;
    if (OnIncrementalSearch) {
      OnIncrementalSearch(this, Node, FSearchBuffer, result);
    } else {
      const QString text = Text(Node, qMax(0, FFocusedColumn));
      result = text.left(FSearchBuffer.size()).compare(FSearchBuffer, Qt::CaseInsensitive);
    }
    return result == 0;
  };
  // In the visible-only mode a node counts when each of its ancestors is expanded; being scrolled
  // out of sight does not matter.
  const auto searchable = [this](PVirtualNode Node) {
    if (IncrementalSearch != isVisibleOnly) return true;
    for (PVirtualNode p = Node->Parent; p && p != &FRoot; p = p->Parent)
      if (!isExpanded(IndexOf(p))) return false;
    return true;
  };
  // A first letter looks beyond the focused node, a longer text from it on; then from the top.
  PVirtualNode start = FFocusedNode ? FFocusedNode : GetFirst();
  // On the last node this gives null: the first loop is then skipped and the second covers the
  // whole tree.
  if (FFocusedNode && FSearchBuffer.size() == 1) start = GetNext(FFocusedNode);
  PVirtualNode found = nullptr;
  for (PVirtualNode n = start; n && !found; n = GetNext(n))
    if (searchable(n) && matches(n)) found = n;
  // Goes on from the top up to the starting point. After a first letter that includes the focused
  // node itself, so a sole match stays focused.
  for (PVirtualNode n = GetFirst(); n && n != start && !found; n = GetNext(n))
    if (searchable(n) && matches(n)) found = n;
  if (!found) return;
  ClearSelection();
  SetFocusedNode(found);
  SetSelected(found, true);
  scrollTo(IndexOf(found));
}

void TVirtualStringTree::drawRow(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
  if (OnBeforeItemErase) {
    auto* self = const_cast<TVirtualStringTree*>(this);
    QColor color = palette().color(QPalette::Base);
    TItemEraseAction action = TItemEraseAction::eaDefault;
    // Spans the viewport's full width, so the colour also covers the indentation and the space
    // right of the last column.
    const QRect row(0, Option.rect.y(), viewport()->width(), Option.rect.height());
    OnBeforeItemErase(self, Painter, NodeOf(Index), row, color, action);
    // Filled before Qt draws the row, so the cells appear on top of the colour. With another
    // action nothing is filled here.
    if (action == TItemEraseAction::eaColor) Painter->fillRect(row, color);
  }
  QTreeView::drawRow(Painter, Option, Index);
}
