/*
 * Shows the entries of the global ProtocolManager in a grid whose row 0 is the header, and deletes
 * single entries on request. CreateView fills the grid once and AddItem appends later entries;
 * both go through FillRow, which ties a row to its entry by storing the entry's pointer in the
 * first cell. A right click selects the cell under the mouse, OnPopUp then offers the deletion for
 * the selected row, and DeleteEntryOnClick carries it out. The pointers are not owned here, so
 * EntryOfRow looks them up in the protocol list before handing one out.
 */
#include "ViewProtokollUtils.h"

#include <QScrollBar>

#include "DateUtils.h"
#include "Defines.h"
#include "DialogUtils.h"
#include "FmxForms.h"
#include "FmxGrid.h"
#include "FmxShapes.h"
#include "FmxStyleBook.h"
#include "HCControlsUtils.h"
#include "ProtocolUtils.h"

namespace {

// Counts entries, while RowCount also counts the header. AddItem tests it; CreateView lists
// whatever the manager holds.
constexpr int kMaxRows = 5000;
constexpr int kYes = 6;
constexpr int kColumnTyp = 0;
constexpr int kColumnDatum = 1;
constexpr int kColumnText = 2;

}  // namespace

// The frame goes into the client area if there is one, else into the form's base rectangle, and
// gets no parent when both are missing. CreateView needs the finished frame, because it takes the
// grid's parent and size from it.
TViewProtokoll::TViewProtokoll(QObject* aOwner, FmxForm* aForm, FmxRectangle* aBaseRectangle,
                               FmxStyleBook* aStyleBook, const QByteArray& aID)
    : QObject(aOwner), Owner(aOwner), Form(aForm), BaseRectangle(aBaseRectangle), StyleBook(aStyleBook) {
  Q_UNUSED(aID);
  FmxControl* host = ClientAreaRectangle
                         ? static_cast<FmxControl*>(ClientAreaRectangle)
                         : (aForm ? static_cast<FmxControl*>(aForm->BaseRectangle()) : nullptr);
  FrameRectangle = FmxRectangle::Create(host ? host->Widget() : nullptr);
  FFrameWidget = FrameRectangle->Widget();
  FFrameWidget->setObjectName(QStringLiteral("ViewProtokoll"));
  FrameRectangle->SetFillKind(TBrushKind::Solid);
  FrameRectangle->SetFillColor(ViewBackgroundColor);
  FrameRectangle->SetStrokeKind(TBrushKind::None);
  FrameRectangle->SetAlign(TAlignLayout::Client);

  CreateView();
  // A count of 1 means header only, so nothing is selected. With three entries the count is 4 and
  // row 3 is selected.
  if (Grid && Grid->RowCount() > 1) Grid->SelectRow(Grid->RowCount() - 1);
}

TViewProtokoll::~TViewProtokoll() {
  // The frame holds the grid; it may have gone with the form already.
  delete FFrameWidget.data();
  FrameRectangle = nullptr;
  Grid = nullptr;
}

void TViewProtokoll::SetVisible(bool Visible) {
  // FFrameWidget becomes null by itself when the form destroys the widget; FrameRectangle does
  // not, so the test has to be on the former.
  if (FFrameWidget) FrameRectangle->SetVisible(Visible);
}

void TViewProtokoll::CreateView() {
  Grid = new FmxGrid(FrameRectangle->Widget());
  Grid->setObjectName(QStringLiteral("ProtokollGrid"));
  Grid->BeginUpdate();
  Grid->SetStyleLookup(QStringLiteral("TMSFMXGrid1Style1"));
  Grid->SetBounds(100, 50, FrameRectangle->Width() - 200, FrameRectangle->Height() - 140);
  Grid->SetMargins(float(ViewLeftMargin), 10, 100, 50);
  Grid->SetAlign(TAlignLayout::Client);

  Grid->SetDefaultRowHeight(30);
  Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Pixel scrolling; the wheel moves one step of the bar at a time.
  Grid->verticalScrollBar()->setSingleStep(1);
  Grid->SortOnHeaderClick = true;
  // An edit changes the text shown and nothing else.
  Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  Grid->OnGetCellLayout = [this](TSender Sender, int ACol, int ARow, TGridCellLayout& Layout) {
    GridGetCellLayout(Sender, ACol, ARow, Layout);
  };
  Grid->OnMouseDown = [this](TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
    GridMouseDown(Sender, Button, Shift, X, Y);
  };

  Grid->SetColumnCount(3);
  // Leaves the header row alone, so the first AddRow below yields row 1.
  Grid->SetRowCount(1);
  Grid->HeaderColor = HeaderColor;
  struct THeader {
    const char* Text;
    float Width;
  };
  // Typ and Datum take 220 units together and Text gets the grid's width less 244: a grid 1000
  // wide gives Text 756 and leaves 24 over.
  const THeader headers[] = {{"Typ", 120}, {"Datum", 100}, {"Text", Grid->Width() - 244}};
  for (int c = 0; c < 3; ++c) {
    Grid->SetCells(c, 0, QString::fromLatin1(headers[c].Text));
    Grid->SetFontFamily(c, 0, QStringLiteral("Calibri"));
    Grid->SetColumnWidths(c, headers[c].Width);
  }
  Grid->SetStretchLastColumn(true);
  Grid->EndUpdate();

  Grid->BeginUpdate();
  // Without a manager the grid stays at its header, and AddItem can still append to it.
  if (ProtocolManager) {
    TProtocolItems& items = ProtocolManager->ProtocolItems();
    for (int i = 0; i < items.Count(); ++i) FillRow(Grid->AddRow(), items.Items(i));
  }
  Grid->EndUpdate();
}

void TViewProtokoll::FillRow(int Row, TProtocolItem* ProtocolItem) {
  Grid->SetCells(kColumnTyp, Row, ProtocolTypToString(ProtocolItem->ProtocolType));
  Grid->SetCells(kColumnDatum, Row, DateTimeToText("hh:nn:ss", ProtocolItem->TimeStamp));
  Grid->SetCells(kColumnText, Row, ProtocolItem->Text);
  for (int c = 0; c < 3; ++c) Grid->SetFontFamily(c, Row, QStringLiteral("Calibri"));
  // Sorting moves rows, so a row number says nothing about the position in the protocol list. This
  // pointer is the link back, and it can outlive the entry: look it up in the list before reading
  // through it.
  Grid->SetObjects(kColumnTyp, Row, ProtocolItem);
}

void TViewProtokoll::AddItem(TProtocolItem* ProtocolItem) {
  if (!Grid || !ProtocolItem) return;
  // At most 5000 entries: the one that would be the 5001st starts the list anew.
  if (Grid->RowCount() > kMaxRows) Grid->SetRowCount(1);
  const int row = Grid->AddRow();
  FillRow(row, ProtocolItem);
  Grid->SelectRow(row);
}

void TViewProtokoll::GridGetCellLayout(TSender Sender, int ACol, int ARow, TGridCellLayout& Layout) {
  Q_UNUSED(Sender);
  Layout.Font.setFamily(QStringLiteral("Verdana"));
  Layout.Font.setPixelSize(14);
  Layout.VertAlign = Qt::AlignVCenter;
  // The header leaves early and so gets neither the gray text nor the word wrap of the data rows.
  if (ARow == 0) {
    Layout.HorzAlign = Qt::AlignHCenter;
    Layout.Fill = AccentColor;
    Layout.FontColor = 0xFFFFFFFF;
    return;
  }
  // The other two columns keep the alignment the layout came in with.
  if (ACol == kColumnDatum) Layout.HorzAlign = Qt::AlignHCenter;
  Layout.FontColor = GrayTextColor;
  Layout.WordWrap = true;
  Layout.StrokeThickness = 0.2f;
}

// A right click moves the selection to the cell under the mouse, because OnPopUp and
// DeleteEntryOnClick work on the selected row. A click outside the cells leaves the selection as
// it was.
void TViewProtokoll::GridMouseDown(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
  Q_UNUSED(Sender);
  Q_UNUSED(Shift);
  UnvisibleFleyingControls(this);
  if (Button != TMouseButton::mbRight || !Grid) return;
  int col = -1, row = -1;
  if (Grid->CellAtPoint(QPointF(X, Y), col, row) && col >= 0 && row >= 0) Grid->SelectCell(col, row);
}

// Row 0 is the header and gives nullptr, as does a row past the end. IndexOf searches by the
// pointer alone, so nothing is read from an entry that may already be freed.
TProtocolItem* TViewProtokoll::EntryOfRow(int Row) const {
  if (!Grid || Row < 1 || Row >= Grid->RowCount() || !ProtocolManager) return nullptr;
  auto* entry = static_cast<TProtocolItem*>(Grid->Objects(kColumnTyp, Row));
  // The main window may have emptied the list since the row was filled: an entry it no longer
  // holds is gone.
  if (!entry || ProtocolManager->ProtocolItems().IndexOf(entry) < 0) return nullptr;
  return entry;
}

void TViewProtokoll::OnPopUp(fmx::TPopupMenu* PopupMenu, QObject* PopupComponent) {
  if (!PopupMenu) return;
  // Comes before the checks below, so a menu opened on another control or on the header is cleared
  // too and gets no item from this view.
  if (MenuManagerFMX) MenuManagerFMX->ClearPopupMenuItems(nullptr, PopupMenu, false);
  if (!Grid || PopupComponent != Grid || !MenuManagerFMX) return;
  if (!EntryOfRow(Grid->SelectedRow())) return;
  // The item carries no row: DeleteEntryOnClick reads the selection again when it is clicked.
  MenuManagerFMX->CreateDefaultPopupMenuItem(
      Owner, PopupMenu, nullptr, QStringLiteral("Eintrag löschen"),
      [this](TSender Sender) { DeleteEntryOnClick(Sender); }, 0, true, false, nullptr, 0xFFFFFFFF);
}

void TViewProtokoll::DeleteEntryOnClick(TSender Sender) {
  Q_UNUSED(Sender);
  if (!Grid) return;
  const int row = Grid->SelectedRow();
  if (row < 1) return;
  // The entry the row shows, whatever the sort: the row's first cell holds it.
  void* shown = Grid->Objects(kColumnTyp, row);
  if (!shown) return;
  // The question lets events run, and the view may be freed before it is answered. The condition
  // below therefore asks first, then tests alive, and reads the member Grid last.
  QPointer<TViewProtokoll> alive(this);
  TDialogManager fallback;
  TDialogManager* dialogs = DialogManager ? DialogManager : &fallback;
  if (dialogs->JaNeinBox(QStringLiteral("Eintrag wirklich löschen?"), TMsgDlgType::mtWarning) != kYes ||
      !alive || !Grid)
    return;
  if (ProtocolManager) {
    TProtocolItems& items = ProtocolManager->ProtocolItems();
    // The pointer is compared and not followed. If the list has already dropped the entry, the
    // index is negative and just the row goes.
    const int index = items.IndexOf(static_cast<TProtocolItem*>(shown));
    if (index >= 0) items.Delete(index);
  }
  // Entries may have come in while the question was open: the row is found again.
  for (int r = 1; r < Grid->RowCount(); ++r)
    if (Grid->Objects(kColumnTyp, r) == shown) {
      // Deleting shifts the rows behind it, so the loop ends at once. If the grid was started anew
      // in the meantime, no row matches and none is removed.
      Grid->DeleteRow(r);
      break;
    }
}

IViewProtokoll* CreateViewProtokoll(const TViewArgs& Args) {
  return new TViewProtokoll(Args.Owner, Args.Form, Args.BaseRectangle, Args.StyleBook, Args.ID);
}
