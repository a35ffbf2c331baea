/*
 * Shows a text table whose callers count the header as row 0, while Qt's model starts at the first
 * data row, so every data access shifts the row by one. Painting pulls its look from the grid: the
 * delegate and the header both call CellLayout, which fills in defaults and then lets
 * OnGetCellLayout change them. Sorting keeps the chosen column and order in fields that the header
 * reads to draw its arrow. Cell is the shared bounds-checked lookup behind texts, objects and font
 * families.
 */
#include "FmxGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>

namespace {

constexpr int kObjectRole = Qt::UserRole + 1;
constexpr int kFamilyRole = Qt::UserRole + 2;

// The data cells, drawn with the layout the grid answers.
class GridDelegate final : public QStyledItemDelegate {
 public:
  // The grid is also the QObject parent, which matters because setItemDelegate does not take
  // ownership.
  explicit GridDelegate(FmxGrid* Grid) : QStyledItemDelegate(Grid), m_grid(Grid) {}

  // The layout is asked for here and again in initStyleOption, which the base paint calls, so
  // OnGetCellLayout runs more than once per drawn cell and must give the same answer each time.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const TGridCellLayout layout = m_grid->CellLayout(Index.column(), Index.row() + 1);
    // The fill goes down before the base class draws the text over it. A selected cell skips it so
    // that the selection colour stays visible.
    if (layout.Fill != 0 && !(Option.state & QStyle::State_Selected))
      Painter->fillRect(Option.rect, Fmx::alphaColor(layout.Fill));
    QStyledItemDelegate::paint(Painter, Option, Index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    const TGridCellLayout layout = m_grid->CellLayout(Index.column(), Index.row() + 1);
    Option->font = layout.Font;
    Option->fontMetrics = QFontMetrics(layout.Font);
    Option->displayAlignment = layout.HorzAlign | layout.VertAlign;
    Option->palette.setColor(QPalette::Text, Fmx::alphaColor(layout.FontColor));
    // Selected text takes the same colour as unselected text, so the layout's font colour also
    // holds in the selected row.
    Option->palette.setColor(QPalette::HighlightedText, Fmx::alphaColor(layout.FontColor));
    if (layout.WordWrap)
      Option->features |= QStyleOptionViewItem::WrapText;
    else
      Option->features &= ~QStyleOptionViewItem::WrapText;
  }

 private:
  FmxGrid* m_grid;
};

// The header row, drawn with the layout the grid answers for row 0 and the sort arrow.
class GridHeader final : public QHeaderView {
 public:
  explicit GridHeader(FmxGrid* Grid) : QHeaderView(Qt::Horizontal, Grid), m_grid(Grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
  }

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int Section) const override {
    if (!Rect.isValid()) return;
    const TGridCellLayout layout = m_grid->CellLayout(Section, 0);
    // The painter is shared by the sections, so the font, pen, brush and antialiasing set here
    // must not leak into the next one.
    Painter->save();
    if (layout.Fill != 0) Painter->fillRect(Rect, Fmx::alphaColor(layout.Fill));
    Painter->setFont(layout.Font);
    Painter->setPen(Fmx::alphaColor(layout.FontColor));
    const QRect text = Rect.adjusted(4, 0, -4, 0);
    int flags = int(layout.HorzAlign | layout.VertAlign);
    if (layout.WordWrap) flags |= Qt::TextWordWrap;
    Painter->drawText(text, flags, m_grid->Cells(Section, 0));
    // SortColumn is -1 while unsorted and so matches no section.
    if (m_grid->SortColumn() == Section) {
      // A small triangle at the right: up for ascending, down for descending.
      const QPointF c(Rect.right() - 10, Rect.center().y());
      const bool up = m_grid->SortOrder() == Qt::AscendingOrder;
      QPolygonF arrow;
      // Painter y grows downwards: ascending puts the base at y + 2 and the tip at y - 3, which
      // points up.
      arrow << QPointF(c.x() - 4, c.y() + (up ? 2 : -2)) << QPointF(c.x() + 4, c.y() + (up ? 2 : -2))
            << QPointF(c.x(), c.y() + (up ? -3 : 3));
      Painter->setRenderHint(QPainter::Antialiasing);
      Painter->setPen(Qt::NoPen);
      Painter->setBrush(Fmx::alphaColor(layout.FontColor));
      Painter->drawPolygon(arrow);
    }
    Painter->restore();
  }

 private:
  FmxGrid* m_grid;
};

}  // namespace

FmxGrid::FmxGrid(QWidget* Parent) : FmxWidget<QTableWidget>(Parent) {
  // Must come before the other header calls: it replaces the header, and settings or connections
  // made on the old one would be lost with it.
  setHorizontalHeader(new GridHeader(this));
  // Taken in as a new child, the header starts hidden.
  horizontalHeader()->setVisible(true);
  verticalHeader()->setVisible(false);
  setItemDelegate(new GridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SetDefaultRowHeight(m_defaultRowHeight);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FmxGrid::HeaderClicked);
  // Mouse presses on the cells arrive at the viewport, not at the grid itself, so eventFilter has
  // to watch it for OnMouseDown.
  viewport()->installEventFilter(this);
}

void FmxGrid::SetColumnCount(int Value) {
  setColumnCount(std::max(0, Value));
}

// Value counts the header: 5 leaves 4 data rows, and 1 or less leaves none.
void FmxGrid::SetRowCount(int Value) {
  setRowCount(std::max(0, Value - 1));
}

int FmxGrid::AddRow() {
  insertRow(rowCount());
  // The count after inserting is already the new row's grid index: with 3 data rows, the new one
  // is model row 3 and grid row 4.
  return rowCount();
}

void FmxGrid::DeleteRow(int Row) {
  if (Row >= 1 && Row <= rowCount()) removeRow(Row - 1);
}

// Row may equal rowCount(), since data rows run from 1. Without Create a cell that was never
// written gives nullptr; with it, an empty item is made and handed to the table, which owns it.
QTableWidgetItem* FmxGrid::Cell(int Col, int Row, bool Create) {
  if (Col < 0 || Col >= columnCount() || Row < 0 || Row > rowCount()) return nullptr;
  if (Row == 0) {
    QTableWidgetItem* header = horizontalHeaderItem(Col);
    if (!header && Create) {
      header = new QTableWidgetItem;
      setHorizontalHeaderItem(Col, header);
    }
    return header;
  }
  QTableWidgetItem* cell = item(Row - 1, Col);
  if (!cell && Create) {
    cell = new QTableWidgetItem;
    setItem(Row - 1, Col, cell);
  }
  return cell;
}

QString FmxGrid::Cells(int Col, int Row) const {
  // The cast only reaches the non-const lookup; with Create false nothing is added to the table.
  auto* self = const_cast<FmxGrid*>(this);
  const QTableWidgetItem* cell = self->Cell(Col, Row, false);
  return cell ? cell->text() : QString();
}

void FmxGrid::SetCells(int Col, int Row, const QString& Text) {
  if (QTableWidgetItem* cell = Cell(Col, Row, true)) cell->setText(Text);
}

void* FmxGrid::Objects(int Col, int Row) const {
  if (Row == 0) return nullptr;
  auto* self = const_cast<FmxGrid*>(this);
  const QTableWidgetItem* cell = self->Cell(Col, Row, false);
  // The pointer is stored as an integer in the item's data; an item without one reads as 0 and so
  // gives nullptr.
  return cell ? reinterpret_cast<void*>(cell->data(kObjectRole).value<quintptr>()) : nullptr;
}

void FmxGrid::SetObjects(int Col, int Row, void* Object) {
  if (Row == 0) return;
  if (QTableWidgetItem* cell = Cell(Col, Row, true))
    cell->setData(kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(Object)));
}

void FmxGrid::SetFontFamily(int Col, int Row, const QString& Family) {
  if (QTableWidgetItem* cell = Cell(Col, Row, true)) cell->setData(kFamilyRole, Family);
}

float FmxGrid::ColumnWidths(int Col) const {
  return float(columnWidth(Col));
}

void FmxGrid::SetColumnWidths(int Col, float Width) {
  setColumnWidth(Col, int(std::lround(Width)));
}

void FmxGrid::SetStretchLastColumn(bool Value) {
  horizontalHeader()->setStretchLastSection(Value);
}

void FmxGrid::SetDefaultRowHeight(float Value) {
  m_defaultRowHeight = Value;
  verticalHeader()->setDefaultSectionSize(int(std::lround(Value)));
  // Lets rows be made lower than the minimum height the style would otherwise impose.
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setFixedHeight(int(std::lround(Value)));
}

int FmxGrid::SelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row() + 1;
}

void FmxGrid::SelectRow(int Row) {
  if (Row < 1 || Row > rowCount()) {
    clearSelection();
    return;
  }
  selectRow(Row - 1);
  // NoUpdate moves the current cell without touching the selection that selectRow has just made.
  setCurrentCell(Row - 1, 0, QItemSelectionModel::NoUpdate);
  if (QTableWidgetItem* cell = item(Row - 1, 0))
    scrollToItem(cell);
  else
    scrollTo(model()->index(Row - 1, 0));
}

// Out-of-range arguments leave the selection as it is, whereas SelectRow clears it.
void FmxGrid::SelectCell(int Col, int Row) {
  if (Row >= 1 && Row <= rowCount() && Col >= 0 && Col < columnCount()) {
    selectRow(Row - 1);
    setCurrentCell(Row - 1, Col, QItemSelectionModel::NoUpdate);
  }
}

bool FmxGrid::CellAtPoint(const QPointF& Point, int& Col, int& Row) const {
  const QPoint p = Point.toPoint();
  const QHeaderView* header = horizontalHeader();
  if (header->isVisible() && header->geometry().contains(p)) {
    // The header expects a point relative to itself and allows for horizontal scrolling. Right of
    // the last column it answers -1, so the result is false although Col and Row have been
    // written.
    Col = header->logicalIndexAt(p - header->geometry().topLeft());
    Row = 0;
    return Col >= 0;
  }
  const QPoint inView = viewport()->mapFrom(this, p);
  const QModelIndex index = indexAt(inView);
  if (!index.isValid()) return false;
  Col = index.column();
  Row = index.row() + 1;
  return true;
}

void FmxGrid::HeaderClicked(int Section) {
  if (!SortOnHeaderClick || Section < 0) return;
  // Clicks on column 2, 2, 3, 2 give ascending, descending, ascending, ascending: only a repeated
  // click on the current column reverses it.
  const Qt::SortOrder order = (Section == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  SortByColumn(Section, order);
}

// Items compare as text, so "10" comes before "9".
void FmxGrid::SortByColumn(int Col, Qt::SortOrder Order) {
  if (Col < 0 || Col >= columnCount()) return;
  m_sortColumn = Col;
  m_sortOrder = Order;
  // Sorted once, by the cell texts: rows added later are not placed into the order.
  sortItems(Col, Order);
  // The arrow is painted from m_sortColumn and m_sortOrder, so the header must be redrawn after
  // they change.
  horizontalHeader()->viewport()->update();
}

// Calls nest: only the outermost pair switches painting off and on, and a surplus EndUpdate is
// ignored.
void FmxGrid::BeginUpdate() {
  if (m_updateCount++ == 0) setUpdatesEnabled(false);
}

void FmxGrid::EndUpdate() {
  if (m_updateCount > 0 && --m_updateCount == 0) setUpdatesEnabled(true);
}

TGridCellLayout FmxGrid::CellLayout(int Col, int Row) const {
  TGridCellLayout layout;
  auto* self = const_cast<FmxGrid*>(this);
  const QTableWidgetItem* cell = self->Cell(Col, Row, false);
  layout.Font = font();
  if (cell) {
    const QString family = cell->data(kFamilyRole).toString();
    if (!family.isEmpty()) layout.Font.setFamily(family);
  }
  if (Row == 0) {
    layout.Fill = HeaderColor;
    layout.HorzAlign = Qt::AlignHCenter;
  }
  // Runs last, so the handler sees the defaults and has the final say over them, the stored font
  // family included.
  if (OnGetCellLayout) OnGetCellLayout(self, Col, Row, layout);
  return layout;
}

bool FmxGrid::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == viewport() && Event->type() == QEvent::MouseButtonPress && OnMouseDown) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    // Mapped to the grid's own coordinates, the ones CellAtPoint expects. The handler runs before
    // the table acts on the press, so SelectedRow still answers the previous selection.
    const QPointF p = viewport()->mapTo(this, mouse->position().toPoint());
    OnMouseDown(this, Fmx::mouseButton(mouse->button()),
                Fmx::shiftState(mouse->modifiers(), mouse->buttons()), float(p.x()), float(p.y()));
  }
  return FmxWidget<QTableWidget>::eventFilter(Watched, Event);
}
