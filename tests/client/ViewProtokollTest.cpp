// The protocol view in an FMX form of its own (offscreen): the entries it lists when made, the
// 5000-row rule, sorting by a header click with later entries at the end, the cell layout, the
// right click and the pop-up menu, and deleting the entry the selected row shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <memory>

#include "DateUtils.h"
#include "Defines.h"
#include "DialogService.h"
#include "FmxForms.h"
#include "FmxGrid.h"
#include "LangUtils.h"
#include "MenuManagerFMXUtils.h"
#include "ProtocolUtils.h"
#include "ViewProtokollUtils.h"

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

class ProtokollView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    form = std::make_unique<FmxForm>();
    form->resize(1400, 700);
    form->show();
    ClientAreaRectangle = form->BaseRectangle();
    Items().Clear();
  }
  void TearDown() override {
    view.reset();
    ClientAreaRectangle = nullptr;
    form.reset();
    Items().Clear();
    DialogService::Install(nullptr);
  }

  static TProtocolItems& Items() { return ProtocolManager->ProtocolItems(); }
  static TProtocolItem* Entry(TProtocolType Type, const QString& Text, int Hour, int Minute, int Second) {
    TProtocolItem* item = Items().AddItem(Type, Text);
    item->TimeStamp = EncodeDate(2026, 12, 18) + EncodeTime(Hour, Minute, Second, 0);
    return item;
  }
  void Make() {
    view = std::make_unique<TViewProtokoll>(form.get(), form.get(), form->BaseRectangle(), nullptr, "x");
  }
  FmxGrid* Grid() const { return view->Grid; }
  // The texts of one column, data rows in grid order.
  QStringList Column(int Col) const {
    QStringList texts;
    for (int r = 1; r < Grid()->RowCount(); ++r) texts << Grid()->Cells(Col, r);
    return texts;
  }
  void ClickHeader(int Col) {
    QHeaderView* header = Grid()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(Col) + 10, header->height() / 2));
  }
  AnsweringDialogService* Answer(int Result) {
    auto service = std::make_unique<AnsweringDialogService>();
    service->ScriptResult(Result);
    AnsweringDialogService* raw = service.get();
    DialogService::Install(std::move(service));
    return raw;
  }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TViewProtokoll> view;
};

TEST_F(ProtokollView, ListsTheHeldEntriesInThreeColumnsAndSelectsTheLast) {
  Entry(ptInfo, QStringLiteral("Dienst verbunden"), 8, 5, 9);
  Entry(ptError, QStringLiteral("Anmeldung fehlgeschlagen"), 14, 30, 0);
  Make();
  ASSERT_EQ(Grid()->ColumnCount(), 3);
  EXPECT_EQ(Grid()->Cells(0, 0), QStringLiteral("Typ"));
  EXPECT_EQ(Grid()->Cells(1, 0), QStringLiteral("Datum"));
  EXPECT_EQ(Grid()->Cells(2, 0), QStringLiteral("Text"));
  EXPECT_EQ(Grid()->ColumnWidths(0), 120.0f);
  EXPECT_EQ(Grid()->ColumnWidths(1), 100.0f);
  EXPECT_EQ(Column(0), QStringList({ProtocolTypToString(ptInfo), ProtocolTypToString(ptError)}));
  EXPECT_EQ(Column(1), QStringList({"08:05:09", "14:30:00"}));
  EXPECT_EQ(Column(2), QStringList({"Dienst verbunden", "Anmeldung fehlgeschlagen"}));
  EXPECT_EQ(Grid()->Objects(0, 1), Items().Items(0));
  EXPECT_EQ(Grid()->SelectedRow(), 2);
  EXPECT_EQ(Grid()->StyleLookup(), QStringLiteral("TMSFMXGrid1Style1"));
  EXPECT_EQ(Grid()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Grid()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The grid fills the frame inside its margins; the text column takes the rest.
  const TBounds m = Grid()->Margins();
  EXPECT_EQ(m.Top, 10.0f);
  EXPECT_EQ(m.Right, 100.0f);
  EXPECT_EQ(m.Bottom, 50.0f);
  EXPECT_GT(Grid()->ColumnWidths(2), 500.0f);
}

TEST_F(ProtokollView, AnEmptyListGivesTheHeaderOnlyAndNothingSelected) {
  Make();
  EXPECT_EQ(Grid()->RowCount(), 1);
  EXPECT_EQ(Grid()->SelectedRow(), -1);
  EXPECT_EQ(Grid()->Cells(2, 0), QStringLiteral("Text"));
}

TEST_F(ProtokollView, FiveThousandShownTheNextLeavesOne) {
  for (int i = 0; i < 5000; ++i) Entry(ptInfo, QString::number(i), 10, 0, 0);
  Make();
  ASSERT_EQ(Grid()->RowCount(), 5001);
  EXPECT_EQ(Grid()->SelectedRow(), 5000);
  // 4999 entries plus one more keep them all; only the one past 5000 starts the list anew.
  TProtocolItem next;
  next.ProtocolType = ptWarning;
  next.Text = QStringLiteral("der Nächste");
  view->AddItem(&next);
  EXPECT_EQ(Grid()->RowCount(), 2);
  EXPECT_EQ(Column(2), QStringList{QStringLiteral("der Nächste")});
  EXPECT_EQ(Grid()->SelectedRow(), 1);

  view.reset();
  Items().Clear();
  for (int i = 0; i < 4999; ++i) Entry(ptInfo, QString::number(i), 10, 0, 0);
  Make();
  view->AddItem(&next);
  EXPECT_EQ(Grid()->RowCount(), 5001);
  EXPECT_EQ(Grid()->SelectedRow(), 5000);
}

TEST_F(ProtokollView, AHeaderClickSortsByTheTextAndANewEntryStillGoesToTheEnd) {
  Entry(ptInfo, QStringLiteral("b"), 9, 0, 0);
  Entry(ptInfo, QStringLiteral("a"), 23, 59, 1);
  Entry(ptInfo, QStringLiteral("c"), 10, 0, 0);
  Make();
  ClickHeader(1);
  EXPECT_EQ(Column(1), QStringList({"09:00:00", "10:00:00", "23:59:01"}));
  EXPECT_EQ(Grid()->Cells(1, 0), QStringLiteral("Datum"));  // the header row stays on top
  ClickHeader(1);
  EXPECT_EQ(Column(1), QStringList({"23:59:01", "10:00:00", "09:00:00"}));
  // The rows moved with their entries.
  EXPECT_EQ(Column(2), QStringList({"a", "c", "b"}));
  EXPECT_EQ(Grid()->Objects(0, 1), Items().Items(1));

  TProtocolItem early;
  early.TimeStamp = EncodeDate(2026, 12, 18) + EncodeTime(1, 0, 0, 0);
  early.Text = QStringLiteral("neu");
  view->AddItem(&early);
  EXPECT_EQ(Column(1), QStringList({"23:59:01", "10:00:00", "09:00:00", "01:00:00"}));
  EXPECT_EQ(Grid()->SelectedRow(), 4);
  ClickHeader(2);
  EXPECT_EQ(Column(2), QStringList({"a", "b", "c", "neu"}));
}

TEST_F(ProtokollView, RefreshAndPrintChangeNothing) {
  Entry(ptInfo, QStringLiteral("eins"), 9, 0, 0);
  Entry(ptInfo, QStringLiteral("zwei"), 10, 0, 0);
  Make();
  ClickHeader(2);
  Grid()->SelectRow(1);
  const QStringList before = Column(2);
  view->Refresh();
  view->Drucken();
  EXPECT_EQ(Column(2), before);
  EXPECT_EQ(Grid()->RowCount(), 3);
  EXPECT_EQ(Grid()->SelectedRow(), 1);
}

TEST_F(ProtokollView, CellsAreDrawnInVerdana14WithTheAccentHeader) {
  Entry(ptInfo, QStringLiteral("eins"), 9, 0, 0);
  Make();
  const TGridCellLayout header = Grid()->CellLayout(0, 0);
  EXPECT_EQ(header.Font.family(), QStringLiteral("Verdana"));
  EXPECT_EQ(header.Font.pixelSize(), 14);
  EXPECT_EQ(header.Fill, AccentColor);
  EXPECT_EQ(header.FontColor, 0xFFFFFFFFu);
  EXPECT_EQ(int(header.HorzAlign), int(Qt::AlignHCenter));
  const TGridCellLayout time = Grid()->CellLayout(1, 1);
  const TGridCellLayout text = Grid()->CellLayout(2, 1);
  EXPECT_EQ(int(time.HorzAlign), int(Qt::AlignHCenter));
  EXPECT_EQ(int(text.HorzAlign), int(Qt::AlignLeft));
  EXPECT_EQ(text.FontColor, GrayTextColor);
  EXPECT_TRUE(text.WordWrap);
  EXPECT_EQ(int(text.VertAlign), int(Qt::AlignVCenter));
  EXPECT_EQ(text.Font.family(), QStringLiteral("Verdana"));
  // What is painted: the header in the accent colour.
  QApplication::processEvents();
  const QImage shot = Grid()->grab().toImage();
  const QPoint inHeader(Grid()->horizontalHeader()->sectionViewportPosition(2) + 4, 4);
  EXPECT_EQ(shot.pixel(inHeader) | 0xFF000000u, AccentColor | 0xFF000000u);
}

TEST_F(ProtokollView, ARightClickSelectsTheCellUnderThePointer) {
  Entry(ptInfo, QStringLiteral("eins"), 9, 0, 0);
  Entry(ptInfo, QStringLiteral("zwei"), 10, 0, 0);
  Entry(ptInfo, QStringLiteral("drei"), 11, 0, 0);
  Make();
  QApplication::processEvents();
  EXPECT_EQ(Grid()->SelectedRow(), 3);
  const QRect cell = Grid()->visualItemRect(Grid()->item(0, 2));
  QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, cell.center());
  EXPECT_EQ(Grid()->SelectedRow(), 1);
}

TEST_F(ProtokollView, ThePopUpOffersDeletingOnlyOnTheGridWithAnEntry) {
  Make();
  QMenu menu;
  view->OnPopUp(&menu, view->Grid);
  EXPECT_TRUE(menu.actions().isEmpty());  // nothing selected
  view.reset();
  Entry(ptInfo, QStringLiteral("eins"), 9, 0, 0);
  Make();
  view->OnPopUp(&menu, form.get());
  EXPECT_TRUE(menu.actions().isEmpty());
  view->OnPopUp(&menu, view->Grid);
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Eintrag löschen"));
  // Filled anew on every call.
  view->OnPopUp(&menu, view->Grid);
  EXPECT_EQ(menu.actions().size(), 1);
}

// The row's own entry is deleted, not the one at its position in the list: after sorting they
// differ.
TEST_F(ProtokollView, DeletingAfterSortingDeletesTheEntryTheRowShowed) {
  TProtocolItem* a = Entry(ptInfo, QStringLiteral("a"), 9, 0, 0);
  TProtocolItem* b = Entry(ptInfo, QStringLiteral("b"), 10, 0, 0);
  TProtocolItem* c = Entry(ptInfo, QStringLiteral("c"), 11, 0, 0);
  Make();
  ClickHeader(1);
  ClickHeader(1);  // descending: c, b, a
  ASSERT_EQ(Column(2), QStringList({"c", "b", "a"}));
  Grid()->SelectRow(1);

  AnsweringDialogService* no = Answer(kNo);
  view->DeleteEntryOnClick(nullptr);
  ASSERT_EQ(no->Questions().size(), 1);
  EXPECT_EQ(no->Questions().first().Text, QStringLiteral("Eintrag wirklich löschen?"));
  EXPECT_EQ(no->Questions().first().Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Items().Count(), 3);
  EXPECT_EQ(Column(2), QStringList({"c", "b", "a"}));

  Answer(kYes);
  view->DeleteEntryOnClick(nullptr);
  ASSERT_EQ(Items().Count(), 2);
  EXPECT_EQ(Items().Items(0), a);
  EXPECT_EQ(Items().Items(1), b);
  EXPECT_EQ(Column(2), QStringList({"b", "a"}));
  Q_UNUSED(c);

  // A row whose entry the list no longer holds: only the row goes.
  Items().Clear();
  Grid()->SelectRow(2);
  Answer(kYes);
  view->DeleteEntryOnClick(nullptr);
  EXPECT_EQ(Column(2), QStringList({"b"}));
  EXPECT_EQ(Items().Count(), 0);
}

}  // namespace
