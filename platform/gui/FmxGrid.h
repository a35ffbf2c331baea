#pragma once
// The grid of the FMX views: a table of text cells whose row 0 is the fixed header row (Qt's
// horizontal header), as the views address it; data rows are 1 and up. A click on a header
// cell sorts the data rows by that column's text (the header row stays on top); rows added
// later go to the end whatever the sort. Each drawn cell asks OnGetCellLayout for its font,
// colours, alignment and wrapping. An item table: meant for a few thousand rows at most.
#include <QFont>
#include <QString>
#include <QTableWidget>
#include <functional>

#include "FmxControl.h"

// How one cell is drawn; the grid fills in its defaults before it asks.
struct TGridCellLayout {
  QFont Font;
  TAlphaColor FontColor = 0xFF000000;
  // 0: no fill of its own.
  TAlphaColor Fill = 0;
  Qt::Alignment HorzAlign = Qt::AlignLeft;
  Qt::Alignment VertAlign = Qt::AlignVCenter;
  bool WordWrap = false;
  // The cell border's thickness; the grid draws its lines one pixel wide whatever it is.
  float StrokeThickness = 1;
};

class FmxGrid final : public FmxWidget<QTableWidget> {
  Q_OBJECT
 public:
  explicit FmxGrid(QWidget* Parent = nullptr);
  ~FmxGrid() override { FireFree(); }

  int ColumnCount() const { return columnCount(); }
  void SetColumnCount(int Value);
  // With the header row: 1 for a grid without data rows.
  int RowCount() const { return rowCount() + 1; }
  // Cuts the data rows off or adds empty ones at the end; never below the header row.
  void SetRowCount(int Value);
  // A row at the end; answers its index.
  int AddRow();
  void DeleteRow(int Row);

  // Row 0 is the header.
  QString Cells(int Col, int Row) const;
  void SetCells(int Col, int Row, const QString& Text);
  // A pointer the caller keeps with a cell (the grid owns nothing); it moves with the row
  // when sorted. nullptr for an empty cell and for the header.
  void* Objects(int Col, int Row) const;
  void SetObjects(int Col, int Row, void* Object);
  // The family of a cell's font; OnGetCellLayout may still change what is drawn.
  void SetFontFamily(int Col, int Row, const QString& Family);

  float ColumnWidths(int Col) const;
  void SetColumnWidths(int Col, float Width);
  // The last column takes the rest of the grid's width.
  void SetStretchLastColumn(bool Value);
  float DefaultRowHeight() const { return m_defaultRowHeight; }
  void SetDefaultRowHeight(float Value);
  // The header's background (Fill of the header's layout when it gives none).
  TAlphaColor HeaderColor = 0;

  // The selected data row (1 and up), or -1.
  int SelectedRow() const;
  // Selects the row and scrolls to it; -1 clears the selection.
  void SelectRow(int Row);
  void SelectCell(int Col, int Row);
  // The cell under a point of the grid's own coordinates; false when there is none (the
  // header answers row 0).
  bool CellAtPoint(const QPointF& Point, int& Col, int& Row) const;

  // A header click sorts by that column, first ascending, then swapping.
  bool SortOnHeaderClick = true;
  void SortByColumn(int Col, Qt::SortOrder Order);
  // -1 while the rows are unsorted.
  int SortColumn() const { return m_sortColumn; }
  Qt::SortOrder SortOrder() const { return m_sortOrder; }

  void BeginUpdate();
  void EndUpdate();

  // Asked for every cell drawn, the header row included.
  std::function<void(TSender Sender, int ACol, int ARow, TGridCellLayout& Layout)> OnGetCellLayout;

  // The layout a cell is drawn with: the defaults, then OnGetCellLayout.
  TGridCellLayout CellLayout(int Col, int Row) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void HeaderClicked(int Section);
  QTableWidgetItem* Cell(int Col, int Row, bool Create);

  float m_defaultRowHeight = 30;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  int m_updateCount = 0;
};
