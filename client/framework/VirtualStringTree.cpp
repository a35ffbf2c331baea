#include "VirtualStringTree.h"

#include <QHeaderView>

#include "FontsUtils.h"

// ---- the model over the nodes ----

class TVirtualStringTree::Model : public QAbstractItemModel {
 public:
  explicit Model(TVirtualStringTree* Tree) : t(Tree) {}

  PVirtualNode nodeOf(const QModelIndex& Index) const {
    return Index.isValid() ? static_cast<PVirtualNode>(Index.internalPointer()) : &t->FRoot;
  }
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
      case Qt::DisplayRole:
        return t->Text(node, Index.column());
      case Qt::SizeHintRole:
        return QSize(-1, node->NodeHeight);
      case Qt::TextAlignmentRole:
        if (const TVirtualTreeColumn* c = t->FHeader.Columns()->Items(Index.column()))
          return QVariant::fromValue(c->Alignment());
        return {};
      default:
        return {};
    }
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    const TVirtualTreeColumn* c = t->FHeader.Columns()->Items(Section);
    if (Orientation != Qt::Horizontal || !c) return {};
    if (Role == Qt::DisplayRole) return c->Text();
    if (Role == Qt::TextAlignmentRole) return QVariant::fromValue(c->Alignment());
    return {};
  }

  void beginColumns(int First, int Last) { beginInsertColumns(QModelIndex(), First, Last); }
  void endColumns() { endInsertColumns(); }
  void beginRows(PVirtualNode Parent, int Row) { beginInsertRows(indexOf(Parent, 0), Row, Row); }
  void endRows() { endInsertRows(); }
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }
  void rowChanged(PVirtualNode Node) {
    const int last = qMax(0, columnCount(QModelIndex()) - 1);
    emit dataChanged(indexOf(Node, 0), indexOf(Node, last));
  }
  void headerChanged(int Section) { emit headerDataChanged(Qt::Horizontal, Section, Section); }

 private:
  TVirtualStringTree* t;
};

// ---- columns ----

void TVirtualTreeColumn::SetText(const QString& Value) {
  FText = Value;
  if (TVirtualStringTree* tree = FOwner->Tree()) tree->FModel->headerChanged(FIndex);
}

void TVirtualTreeColumn::SetWidth(int Value) {
  FWidth = qMax(0, Value);
  FOwner->Tree()->SyncColumn(FIndex);
}

int TVirtualTreeColumn::Position() const {
  return FOwner->Tree()->header()->visualIndex(FIndex);
}

void TVirtualTreeColumn::SetPosition(int Value) {
  QHeaderView* header = FOwner->Tree()->header();
  const int to = qBound(0, Value, FOwner->Count() - 1);
  const int from = header->visualIndex(FIndex);
  if (from >= 0 && from != to) header->moveSection(from, to);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions Value) {
  FOptions = Value;
  FOwner->Tree()->SyncColumn(FIndex);
}

void TVirtualTreeColumn::SetVisible(bool Value) {
  SetOptions(Value ? FOptions | coVisible : FOptions & ~TVTColumnOptions(coVisible));
}

void TVirtualTreeColumn::SetAlignment(Qt::Alignment Value) {
  FAlignment = Value;
  FOwner->Tree()->FModel->headerChanged(FIndex);
}

TVirtualTreeColumn* TVirtualTreeColumns::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FColumns[size_t(Index)].get() : nullptr;
}

TVirtualTreeColumn* TVirtualTreeColumns::Add() {
  const int index = Count();
  FTree->FModel->beginColumns(index, index);
  FColumns.push_back(std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, index)));
  FTree->FModel->endColumns();
  FTree->SyncColumn(index);
  return FColumns.back().get();
}

void TVirtualTreeColumns::Clear() {
  FTree->FModel->beginReset();
  FColumns.clear();
  FTree->FModel->endReset();
}

int TVirtualTreeColumns::ColumnFromPosition(int Position) const {
  const int logical = FTree->header()->logicalIndex(Position);
  return logical < Count() ? logical : -1;
}

int TVirtualTreeColumns::GetFirstVisibleColumn() const {
  for (int p = 0; p < Count(); ++p) {
    const int c = ColumnFromPosition(p);
    if (c >= 0 && Items(c)->Visible()) return c;
  }
  return -1;
}

// ---- header ----

TVTHeader::TVTHeader(TVirtualStringTree* Tree) : FTree(Tree), FColumns(Tree) {}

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

void TVTHeader::ClearSortColumns() {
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
  if (Value.pointSize() > 0)
    font.setPointSize(Value.pointSize());
  else
    font.setPixelSize(Value.pixelSize());
  FTree->header()->setFont(font);
}

// ---- the tree ----

TVirtualStringTree::TVirtualStringTree(QWidget* Parent)
    : QTreeView(Parent), FHeader(this), FModel(std::make_unique<Model>(this)) {
  setModel(FModel.get());
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(true);
  header()->setFixedHeight(FHeader.Height());
  FHeader.showSortGlyph();
  setIndentation(FIndent);
  connect(header(), &QHeaderView::sectionResized, this,
          [this](int Logical, int, int NewSize) { headerSectionResized(Logical, NewSize); });
}

TVirtualStringTree::~TVirtualStringTree() {
  setModel(nullptr);
}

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

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode Parent, void* Data) {
  if (!Parent) Parent = &FRoot;
  const int row = int(Parent->Children.size());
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
  FFocusedNode = nullptr;
  FRoot.Children.clear();
  FModel->endReset();
}

int TVirtualStringTree::ChildCount(PVirtualNode Node) const {
  return int((Node ? Node : &FRoot)->Children.size());
}

PVirtualNode TVirtualStringTree::Child(PVirtualNode Parent, int Index) const {
  const TVirtualNode* p = Parent ? Parent : &FRoot;
  return Index >= 0 && Index < int(p->Children.size()) ? p->Children[size_t(Index)].get() : nullptr;
}

void TVirtualStringTree::SetFocusedNode(PVirtualNode Node) {
  FFocusedNode = Node;
  setCurrentIndex(IndexOf(Node, qMax(0, FFocusedColumn)));
}

void TVirtualStringTree::SetFocusedColumn(int Column) {
  FFocusedColumn = Column;
  if (FFocusedNode) setCurrentIndex(IndexOf(FFocusedNode, qMax(0, Column)));
}

void TVirtualStringTree::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTreeView::currentChanged(Current, Previous);
  if (!Current.isValid()) return;
  FFocusedNode = NodeOf(Current);
  FFocusedColumn = Current.column();
}

void TVirtualStringTree::SetNodeHeight(PVirtualNode Node, int Height) {
  if (!Node || Node == &FRoot) return;
  Node->NodeHeight = qMax(1, Height);
  FModel->rowChanged(Node);
}

QString TVirtualStringTree::Text(PVirtualNode Node, int Column) const {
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
  c->FWidth = NewSize;
}
