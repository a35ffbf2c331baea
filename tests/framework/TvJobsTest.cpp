// The shared tree-list behaviour: header clicks with sub-sorting (checked against GNU sort),
// the column menu with stored sort subsets, key commands, direct input, incremental search,
// alternating rows and re-sorting a restored layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ApplicationUtils.h"
#include "DialogAnswers.h"
#include "LangUtils.h"
#include "MenuManager.h"
#include "RegistryUtils.h"
#include "SpeicherManagerUtils.h"
#include "TVJobs.h"
#include "VirtualStringTree.h"

namespace {

// The compiler joins the two literals, so VELMORA_SOURCE_DIR has to be defined as a string
// literal.
const QString kFixture = QStringLiteral(VELMORA_SOURCE_DIR "/tests/framework/data/sort200.txt");

// Gives one list of semicolon-separated fields per non-empty line. A file that cannot be opened
// gives an empty list, which the fixture's SetUp turns into a failure by its row count.
QList<QStringList> readRows() {
  QFile f(kFixture);
  QList<QStringList> rows;
  if (!f.open(QIODevice::ReadOnly)) return rows;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) rows.append(QString::fromLatin1(line).split(QLatin1Char(';')));
  return rows;
}

// GNU sort's order under the C locale (byte order) of the fixture's rows, taken in the given
// order of their numbers (the file's order without one), as the row numbers.
QStringList gnuSort(const QStringList& Keys, const QStringList& InputOrder = {}) {
  // The input order matters because the sort is stable: rows with equal keys come out in the order
  // in which they went in. A test that sorts an already sorted tree therefore passes the tree's
  // order from before the click.
  QByteArray input;
  const QList<QStringList> rows = readRows();
  if (InputOrder.isEmpty()) {
    for (const QStringList& row : rows) input += row.join(QLatin1Char(';')).toLatin1() + '\n';
  } else {
    // A row number is one leading character followed by the row's index, so the number's digits
    // have to count the file's rows from 0.
    for (const QString& number : InputOrder)
      input += rows[number.mid(1).toInt()].join(QLatin1Char(';')).toLatin1() + '\n';
  }
  QProcess sort;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without this the user's locale could decide the collation, and the expected order would vary
  // between machines.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  sort.setProcessEnvironment(env);
  // "-s" switches off GNU sort's last comparison of whole lines, so ties keep their input order.
  // Keys count fields from 1 while tree columns count from 0: "-k2,2r" is column 1 descending.
  sort.start(QStringLiteral("sort"), QStringList{QStringLiteral("-s"), QStringLiteral("-t;")} + Keys);
  sort.write(input);
  // sort writes nothing before it has seen the end of its input, so without this the wait below
  // would run into its ten seconds.
  sort.closeWriteChannel();
  // A failure gives a list of one text, which cannot equal the order of 200 rows, so the caller's
  // comparison fails and prints the reason.
  if (!sort.waitForFinished(10000) || sort.exitCode() != 0) return {QStringLiteral("sort failed")};
  QStringList order;
  for (const QByteArray& line : sort.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) order.append(QString::fromLatin1(line.split(';').value(3)));
  return order;
}

// A shown tree with the fixture's rows as top-level nodes. The event lambdas capture this, so a
// Tree must stay where it was built. The rows are declared before the tree and so outlive it.
struct Tree {
  QList<QStringList> rows = readRows();
  TVirtualStringTree tv;
  // The column of each OnFillTv call, in call order; this is how the tests see that the list was
  // asked to fill itself again.
  QList<int> filled;

  // HeaderDraw changes what some clicks do: with it, a Shift or Ctrl click acts like a plain one
  // where no sort column is set.
  explicit Tree(bool HeaderDraw = false) {
    tv.setObjectName(QStringLiteral("Tv"));
    for (const char* caption : {"Name", "Art", "Stufe", "Nr"})
      tv.Header()->Columns()->Add()->SetText(caption);
    // Fixed widths make the click positions and the width steps in the tests countable: the column
    // centres lie at 60, 180, 300 and 420.
    for (int i = 0; i < 4; ++i) tv.Header()->Columns()->Items(i)->SetWidth(120);
    // The data pointer carries the row's index, not an address. It stays with the node when
    // sorting moves it, so the text follows; row 0 has a null pointer.
    for (int i = 0; i < rows.size(); ++i) tv.AddChild(nullptr, reinterpret_cast<void*>(quintptr(i)));
    tv.OnGetText = [this](TVirtualStringTree*, PVirtualNode Node, int Column, QString& Text) {
      Text = rows[int(reinterpret_cast<quintptr>(Node->Data))].value(Column);
    };
    // Only records the call. The nodes stay as they are, so grouping is tested by the request and
    // not by its result.
    tv.OnFillTv = [this](TVirtualStringTree*, int Column) { filled << Column; };
    // The technical mail viewer's set, with or without the two header-draw handlers.
    TVGlobalEventHandler->SetDefaultEvents(&tv, nullptr, nullptr, HeaderDraw, true, false, false, true,
                                           HeaderDraw, true, true, true, true, false, true, true, nullptr);
    // The tree needs a size and has to be shown, because the mouse events are aimed at positions
    // taken from the laid-out header.
    tv.resize(700, 400);
    tv.show();
  }
  // Reads column 3, the row number, from the top-level nodes in their present order, which is the
  // same form that gnuSort returns.
  QStringList order() const {
    QStringList out;
    for (int i = 0; i < tv.RootNodeCount(); ++i) out << tv.Text(tv.Child(nullptr, i), 3);
    return out;
  }
  // The point lies in the column's middle, or FromRight pixels left of its right edge. With widths
  // of 120, column 1 gives x = 180 by default and 120 + 120 - 4 = 236 for a FromRight of 4.
  QPoint headerPoint(int Column, int FromRight = -1) const {
    const QHeaderView* h = tv.header();
    const int left = h->sectionViewportPosition(Column);
    const int x =
        FromRight < 0 ? left + h->sectionSize(Column) / 2 : left + h->sectionSize(Column) - FromRight;
    return QPoint(x, h->height() / 2);
  }
  void click(int Column, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::mouseClick(tv.header()->viewport(), Qt::LeftButton, Modifiers, headerPoint(Column));
  }
  // Sends a real right click to the header and returns the shared menu instance. The tests call it
  // again after each change of state to read the entries' new state.
  TTvColumnsMenu* openMenu(int Column) {
    QTest::mousePress(tv.header()->viewport(), Qt::RightButton, Qt::NoModifier, headerPoint(Column));
    QTest::mouseRelease(tv.header()->viewport(), Qt::RightButton, Qt::NoModifier, headerPoint(Column));
    return TTvColumnsMenu::Instance();
  }
  // Both accessors return references, so a test can put a list in place directly instead of
  // clicking it together.
  TSubSortColumns& subSort() { return tv.Header()->Columns()->SubSortColumns; }
  TSubSortColumnsRegistry& registry() { return tv.Header()->Columns()->SubSortColumnsRegistry; }
};

// Looks at the top level only and returns nullptr if the tag is not there. Sub-entries have to be
// reached through Items(), as they carry the same tag as their parent.
TMenuItem* itemOfTag(QMenu* Menu, int Tag) {
  for (QAction* a : Menu->actions())
    if (auto* item = qobject_cast<TMenuItem*>(a); item && item->Tag == Tag) return item;
  return nullptr;
}

class TreeJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The captions and direction words are compared as German text, so the language file has to be
    // loaded before a menu is built.
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    // Stops each test early when the fixture is missing or has changed; otherwise empty trees
    // would be compared.
    ASSERT_EQ(readRows().size(), 200);
  }
  void TearDown() override {
    // The menu instance is shared between tests, so a popup left open by one is closed before the
    // next starts.
    if (TTvColumnsMenu::Instance()) TTvColumnsMenu::Instance()->PopupMenu()->close();
  }
};

constexpr TSortDirection Asc = SortDirectionAscending;
constexpr TSortDirection Desc = SortDirectionDescending;

}  // namespace

TEST_F(TreeJobs, SortColumnWithTwoSubSortColumnsGivesGnuSortsStableOrder) {
  Tree t(true);
  t.click(0);
  EXPECT_EQ(t.tv.Header()->SortColumn(), 0);
  // Only the first field is a key here; rows with the same name have to stay in file order.
  EXPECT_EQ(t.order(), gnuSort({"-k1,1"}));
  t.click(1, Qt::ShiftModifier);
  t.click(1, Qt::ShiftModifier);  // flips the entry just made
  t.click(2, Qt::ShiftModifier);
  // An entry holds a column and its direction, then the main sort column and its direction. {1,
  // Desc, 0, Asc} is column 1 descending beneath column 0 ascending.
  EXPECT_EQ(t.subSort(), (TSubSortColumns{{1, Desc, 0, Asc}, {2, Asc, 0, Asc}}));
  const QStringList expected = gnuSort({"-k1,1", "-k2,2r", "-k3,3"});
  // Rules out gnuSort's one-element failure list before the orders are compared.
  ASSERT_EQ(expected.size(), 200);
  EXPECT_EQ(t.order(), expected);

  // The sub-sort columns show their glyphs in their own direction.
  TSortDirection d = Asc;
  // The direction comes back through the pointer. d starts as Asc and has to become Desc here,
  // then Asc again for column 2, so each call is seen to write it.
  EXPECT_TRUE(t.tv.Header()->ShowsSortGlyph(1, &d));
  EXPECT_EQ(d, Desc);
  EXPECT_TRUE(t.tv.Header()->ShowsSortGlyph(2, &d));
  EXPECT_EQ(d, Asc);
  EXPECT_FALSE(t.tv.Header()->ShowsSortGlyph(3));

  // A plain click on the sort column empties the list and flips the direction; each sort is
  // stable from the order before it.
  QStringList before = t.order();
  t.click(0);
  EXPECT_TRUE(t.subSort().isEmpty());
  EXPECT_EQ(t.tv.Header()->SortDirection(), Desc);
  // With "-s" the "r" reverses the key alone: rows with equal names keep their order from before
  // the click, which is why that order is the input.
  EXPECT_EQ(t.order(), gnuSort({"-k1,1r"}, before));
  // Ctrl+click takes a column out of the list, the others keep their order.
  t.click(3, Qt::ShiftModifier);
  t.click(2, Qt::ShiftModifier);
  t.click(1, Qt::ShiftModifier);
  // Taken after the three Shift clicks, since the Ctrl click sorts again from exactly this order.
  before = t.order();
  t.click(2, Qt::ControlModifier);
  // New entries start in the sort column's direction. Column 0 is descending by now, so 3 and 1
  // are listed as descending after one click each, whereas column 2 began ascending above.
  EXPECT_EQ(t.subSort(), (TSubSortColumns{{3, Desc, 0, Desc}, {1, Desc, 0, Desc}}));
  EXPECT_EQ(t.order(), gnuSort({"-k1,1r", "-k4,4r", "-k2,2r"}, before));
}

TEST_F(TreeJobs, HeaderClicksByModifierAndHeaderDrawHandlers) {
  const TSubSortColumns two{{2, Asc, 0, Asc}, {3, Asc, 0, Asc}};
  // One header click: the state before it, the click, and the state wanted after it. A sortColumn
  // of -1 means that no column sorts.
  struct Row {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    bool headerDraw;
    int sortColumn;
    TSubSortColumns subSort;
    int click;
    int wantSortColumn;
    TSortDirection wantDirection;
    TSubSortColumns wantSubSort;
    // The columns expected in OnFillTv calls. Sorting clicks make none; Shift+Ctrl makes one with
    // -1.
    QList<int> wantFilled;
  };
  // The viewer's set and the header-draw set differ in two cases. Without a sort column, Shift or
  // Ctrl does nothing in the first and sorts by the clicked column in the second. On the sort
  // column itself, Shift does nothing in the first and flips the direction in the second, keeping
  // the sub-sort list, which a plain click would empty. Shift+Ctrl gives up the sort column but
  // keeps the list.
  const Row rows[] = {
      {"plain on another column", Qt::NoModifier, false, 0, two, 1, 1, Asc, {}, {}},
      {"plain on the sort column", Qt::NoModifier, false, 0, two, 0, 0, Desc, {}, {}},
      {"Shift without sort column, viewer's set", Qt::ShiftModifier, false, -1, {}, 1, -1, Asc, {}, {}},
      {"Shift without sort column, header draw", Qt::ShiftModifier, true, -1, {}, 1, 1, Asc, {}, {}},
      {"Shift on the sort column, viewer's set", Qt::ShiftModifier, false, 0, two, 0, 0, Asc, two, {}},
      {"Shift on the sort column, header draw", Qt::ShiftModifier, true, 0, two, 0, 0, Desc, two, {}},
      {"Shift on a listed column",
       Qt::ShiftModifier,
       false,
       0,
       two,
       2,
       0,
       Asc,
       {{2, Desc, 0, Asc}, {3, Asc, 0, Asc}},
       {}},
      {"Shift on a new column",
       Qt::ShiftModifier,
       false,
       0,
       {{2, Asc, 0, Asc}},
       3,
       0,
       Asc,
       {{2, Asc, 0, Asc}, {3, Asc, 0, Asc}},
       {}},
      {"Shift+Alt on a new column",
       Qt::ShiftModifier | Qt::AltModifier,
       false,
       0,
       {},
       1,
       0,
       Asc,
       {{1, Asc, 0, Asc}},
       {}},
      {"Ctrl on a listed column", Qt::ControlModifier, true, 0, two, 2, 0, Asc, {{3, Asc, 0, Asc}}, {}},
      {"Ctrl on an unlisted column", Qt::ControlModifier, false, 0, two, 1, 0, Asc, two, {}},
      {"Ctrl without sort column, viewer's set", Qt::ControlModifier, false, -1, {}, 1, -1, Asc, {}, {}},
      {"Ctrl without sort column, header draw", Qt::ControlModifier, true, -1, {}, 1, 1, Asc, {}, {}},
      {"Shift+Ctrl", Qt::ShiftModifier | Qt::ControlModifier, false, 0, two, 1, -1, Asc, two, {-1}},
      {"Alt alone", Qt::AltModifier, true, 0, two, 1, 0, Asc, two, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new tree for each row, so neither the direction nor the filled list carries over from the
    // row before.
    Tree t(r.headerDraw);
    // The state is set directly, so that the one click below is the only thing that can have
    // changed it.
    t.tv.Header()->SetSortColumn(r.sortColumn);
    t.subSort() = r.subSort;
    t.click(r.click, r.modifiers);
    EXPECT_EQ(t.tv.Header()->SortColumn(), r.wantSortColumn);
    EXPECT_EQ(t.tv.Header()->SortDirection(), r.wantDirection);
    EXPECT_EQ(t.subSort(), r.wantSubSort);
    EXPECT_EQ(t.filled, r.wantFilled);
  }
  // A right click sorts nothing.
  Tree t;
  QTest::mouseClick(t.tv.header()->viewport(), Qt::RightButton, Qt::NoModifier, t.headerPoint(2));
  EXPECT_EQ(t.tv.Header()->SortColumn(), -1);
}

TEST_F(TreeJobs, ColumnMenuEntriesTagsAndTheColumnsRequest) {
  Tree t;
  QList<QObject*> requested;
  EventHandler->OnExecuteTvColumns = [&requested](QObject*, QObject* TreeView) { requested << TreeView; };
  TTvColumnsMenu* m = t.openMenu(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Tv, &t.tv);
  // The menu remembers the header column under the mouse; the grouping entry works on that column,
  // not on the focused one.
  EXPECT_EQ(m->RightMouseClickColumn, 2);
  QMenu* menu = m->PopupMenu();
  EXPECT_TRUE(menu->isVisible());
  QStringList captions;
  QList<int> tags;
  for (QAction* a : menu->actions()) {
    auto* item = qobject_cast<TMenuItem*>(a);
    // The separator has to be a TMenuItem too: it appears below as caption "-" with tag 0.
    ASSERT_NE(item, nullptr);
    captions << item->Caption();
    tags << item->Tag;
  }
  EXPECT_EQ(captions, (QStringList{"Spalten...", "Nach dieser Spalte gruppieren (Strg+Alt+G)", "-",
                                   "Sortierung speichern", "Sortierung anwenden",
                                   QString::fromUtf8("Sortierung löschen")}));
  // In the order of the captions: 815 requests the columns dialog, -1 toggles grouping, 0 is the
  // separator, and 81, 82 and 182 store, apply and delete a sort order. The other tests find the
  // entries by these numbers.
  EXPECT_EQ(tags, (QList<int>{815, -1, 0, 81, 82, 182}));
  EXPECT_TRUE(itemOfTag(menu, 815)->isEnabled());
  EXPECT_TRUE(itemOfTag(menu, -1)->isEnabled());
  EXPECT_FALSE(itemOfTag(menu, -1)->isChecked());
  EXPECT_FALSE(itemOfTag(menu, 81)->isEnabled());  // no sort column
  // Applying and deleting are disabled because no subset has been stored yet.
  EXPECT_FALSE(itemOfTag(menu, 82)->isEnabled());
  EXPECT_FALSE(itemOfTag(menu, 182)->isEnabled());
  EXPECT_EQ(itemOfTag(menu, -1)->toolTip(),
            QStringLiteral("Gruppiert die Liste nach der angeklickten Spalte oder hebt die Gruppierung auf"));

  itemOfTag(menu, 815)->trigger();
  EXPECT_EQ(requested, (QList<QObject*>{&t.tv}));
  // EventHandler outlives this test and the lambda refers to a local list, so the event must be
  // cleared before the list goes.
  EventHandler->OnExecuteTvColumns = nullptr;

  // Grouping by the clicked column, and off again.
  itemOfTag(menu, -1)->trigger();
  EXPECT_EQ(t.tv.ActiveGroupColumn, 2);
  EXPECT_EQ(t.filled, (QList<int>{2}));
  // Opened again to read the check mark, which follows ActiveGroupColumn.
  menu = t.openMenu(2)->PopupMenu();
  EXPECT_TRUE(itemOfTag(menu, -1)->isChecked());
  itemOfTag(menu, -1)->trigger();
  EXPECT_EQ(t.tv.ActiveGroupColumn, -1);
  // Switching grouping off asks for a fill as well, and passes the clicked column 2 again rather
  // than -1.
  EXPECT_EQ(t.filled, (QList<int>{2, 2}));

  // With one node the grouping entry is enabled only while checked.
  Tree one;
  one.tv.Clear();
  one.tv.AddChild(nullptr, nullptr);
  EXPECT_FALSE(itemOfTag(one.openMenu(1)->PopupMenu(), -1)->isEnabled());
  // Set directly because the entry is disabled and cannot be triggered. With column 1 both grouped
  // and clicked, the entry counts as checked and is enabled so that grouping can be ended.
  one.tv.ActiveGroupColumn = 1;
  EXPECT_TRUE(itemOfTag(one.openMenu(1)->PopupMenu(), -1)->isEnabled());
}

TEST_F(TreeJobs, StoredSubsetsAreSavedOnceAppliedAsCopiesAndDeleted) {
  Tree t;
  t.click(0);
  t.click(1, Qt::ShiftModifier);
  t.click(1, Qt::ShiftModifier);
  t.click(2, Qt::ShiftModifier);
  // A copy of the list, to compare with after the current one has been changed.
  const TSubSortColumns stored = t.subSort();
  QMenu* menu = t.openMenu(0)->PopupMenu();
  ASSERT_TRUE(itemOfTag(menu, 81)->isEnabled());
  itemOfTag(menu, 81)->trigger();
  // Stores the same order a second time; the registry must still hold it once.
  itemOfTag(t.openMenu(0)->PopupMenu(), 81)->trigger();
  ASSERT_EQ(t.registry(), (TSubSortColumnsRegistry{stored}));

  // Another order, then the stored subset applied from its sub-entry.
  t.click(3);
  // A plain header click leaves the stored order, so no subset counts as the last applied one.
  EXPECT_EQ(t.tv.Header()->Columns()->LastSubSortColumnsIndex, -1);
  menu = t.openMenu(0)->PopupMenu();
  TMenuItem* apply = itemOfTag(menu, 82);
  ASSERT_TRUE(apply->isEnabled());
  ASSERT_EQ(apply->Items().size(), 1);
  auto* first = qobject_cast<TMenuItem*>(apply->Items().first());
  // The main sort column comes first, taken from the entries' third and fourth fields, and the
  // sub-sort columns follow in list order.
  EXPECT_EQ(first->Caption(), QStringLiteral("Name aufsteigend, Art absteigend, Stufe aufsteigend"));
  // The tag is the parent's, so it tells apart the actions but not the subsets.
  EXPECT_EQ(first->Tag, 82);
  first->trigger();
  // Column 3 was sorting before, so the main column and its direction have come back from the
  // stored entries too.
  EXPECT_EQ(t.tv.Header()->SortColumn(), 0);
  EXPECT_EQ(t.tv.Header()->SortDirection(), Asc);
  EXPECT_EQ(t.subSort(), stored);
  EXPECT_EQ(t.tv.Header()->Columns()->LastSubSortColumnsIndex, 0);
  EXPECT_EQ(t.order(), gnuSort({"-k1,1", "-k2,2r", "-k3,3"}));

  // Flipping a direction afterwards changes the current list, not the stored subset.
  t.click(1, Qt::ShiftModifier);
  // The applied list had column 1 descending. One Shift click turns it to ascending, while the
  // registry below still has descending, so applying must have copied the subset.
  EXPECT_EQ(t.subSort().first().SortDirection, Asc);
  EXPECT_EQ(t.registry(), (TSubSortColumnsRegistry{stored}));

  // Deleting the only subset empties the registry; the last applied index stays.
  TMenuItem* remove = itemOfTag(t.openMenu(0)->PopupMenu(), 182);
  ASSERT_EQ(remove->Items().size(), 1);
  EXPECT_EQ(qobject_cast<TMenuItem*>(remove->Items().first())->Tag, 182);
  remove->Items().first()->trigger();
  EXPECT_TRUE(t.registry().isEmpty());
  EXPECT_EQ(t.tv.Header()->Columns()->LastSubSortColumnsIndex, 0);

  // Beyond 99 subsets the further sub-entries are shown but do nothing.
  for (int i = 0; i < 101; ++i) t.registry().append({{1 + i % 3, Asc, 3, Desc}});
  // The registry was filled directly, without the check for duplicates, and the menu is built anew
  // to get its 101 sub-entries. Each of these subsets names column 3 as the main sort column.
  menu = t.openMenu(0)->PopupMenu();
  apply = itemOfTag(menu, 82);
  remove = itemOfTag(menu, 182);
  ASSERT_EQ(apply->Items().size(), 101);
  // Makes column 2 the sort column, so that a subset applied by mistake would show as column 3.
  t.click(2);
  apply->Items().last()->trigger();
  remove->Items().last()->trigger();
  EXPECT_EQ(t.registry().size(), 101);
  EXPECT_EQ(t.tv.Header()->SortColumn(), 2);
  // The limit goes by index: entry 99, the hundredth, still deletes its subset, and entry 100
  // above does nothing.
  remove->Items().at(99)->trigger();
  EXPECT_EQ(t.registry().size(), 100);
}

TEST(TvColumnsMenu, SubsetDescription) {
  // This test does not use the TreeJobs fixture, so it loads the language file itself.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  TVirtualStringTree tv;
  for (const char* caption : {"Betreff", "Datum"}) tv.Header()->Columns()->Add()->SetText(caption);
  // The main sort column is known only through the entries, so an empty list has nothing to
  // describe.
  EXPECT_EQ(TTvColumnsMenu::GetSortSubsetString(&tv, {}), QString());
  // The entry is column 0 descending beneath column 1 ascending, so column 1, "Datum", is named
  // first.
  EXPECT_EQ(TTvColumnsMenu::GetSortSubsetString(&tv, {{0, Desc, 1, Asc}}),
            QStringLiteral("Datum aufsteigend, Betreff absteigend"));
  EXPECT_EQ(TvWord(501), QStringLiteral("aufsteigend"));
  EXPECT_EQ(TvWord(502), QStringLiteral("absteigend"));
}

TEST_F(TreeJobs, KeyCommands) {
  Tree t;
  TVirtualStringTree& tv = t.tv;
  // Replaces the rows with a small hierarchy: a with two children, the first being a1, and then b;
  // four nodes in all.
  tv.Clear();
  PVirtualNode a = tv.AddChild(nullptr);
  PVirtualNode a1 = tv.AddChild(a);
  tv.AddChild(a);
  PVirtualNode b = tv.AddChild(nullptr);
  // Node->Index counts within the parent, so b, the second top-level node, gives "Zelle 1/2" in
  // column 2.
  tv.OnGetText = [](TVirtualStringTree*, PVirtualNode Node, int Column, QString& Text) {
    Text = QStringLiteral("Zelle %1/%2").arg(Node->Index).arg(Column);
  };
  // Goes through Qt's key events, whereas the helper below calls the handler directly to see
  // whether it consumed the key.
  const auto press = [&tv](Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
    QTest::keyClick(&tv, Key, Modifiers);
  };
  // The handler takes the key by reference and sets it to 0 when it has consumed it. Key is
  // therefore a copy that may be changed.
  const auto handled = [&tv](quint16 Key, TShiftState Shift) {
    TVGlobalEventHandler->HandleKeyDown(&tv, Key, Shift);
    return Key == 0;
  };

  // Node heights: Ctrl+Up stops at 10 but is handled; the header never exceeds 26.
  tv.SetDefaultNodeHeight(10);
  // The nodes already there are set as well, so that they and the default height start from the
  // same 10.
  for (PVirtualNode n = tv.GetFirst(); n; n = tv.GetNext(n)) tv.SetNodeHeight(n, 10);
  tv.Header()->SetHeight(19);
  EXPECT_TRUE(handled(Fmx::vk::Up, ssCtrl));
  EXPECT_EQ(tv.DefaultNodeHeight(), 10);
  EXPECT_EQ(tv.Header()->Height(), 19);
  QList<PVirtualNode> changed;
  quint16 down = Fmx::vk::Down;
  // The key has to be a variable because it is passed by reference. The callback gets each node
  // whose height changed, children included.
  TVGlobalEventHandler->HandleKeyDown(&tv, down, ssCtrl, [&changed](PVirtualNode N) { changed << N; });
  EXPECT_EQ(changed.size(), tv.TotalCount());
  for (int i = 0; i < 20; ++i) press(Qt::Key_Down, Qt::ControlModifier);
  // One Ctrl+Down went through the handler and twenty through key events: 10 + 21 = 31. The header
  // started at 19 and stops at its limit of 26 on the way.
  EXPECT_EQ(tv.DefaultNodeHeight(), 31);
  EXPECT_EQ(tv.Header()->Height(), 26);
  EXPECT_EQ(b->NodeHeight, 31);
  press(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(tv.DefaultNodeHeight(), 30);
  EXPECT_EQ(a1->NodeHeight, 30);
  EXPECT_EQ(tv.Header()->Height(), 26);

  // Column widths need a focused column.
  tv.SetFocusedNode(b);
  tv.SetFocusedColumn(-1);
  // With no focused column there is no width to change, so the key is left unhandled.
  EXPECT_FALSE(handled(Fmx::vk::Right, ssCtrl));
  tv.SetFocusedColumn(1);
  press(Qt::Key_Right, Qt::ControlModifier);
  // One key press changes the width by 2 pixels: 120 becomes 122.
  EXPECT_EQ(tv.Header()->Columns()->Items(1)->Width(), 122);
  press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  // With Shift the change is not limited to the focused column: column 0 goes from 120 to 118
  // while column 1 goes from 122 back to 120.
  EXPECT_EQ(tv.Header()->Columns()->Items(0)->Width(), 118);
  EXPECT_EQ(tv.Header()->Columns()->Items(1)->Width(), 120);

  // Expand and collapse all; Alt+Left and Alt+Right from a child.
  press(Qt::Key_Asterisk, Qt::AltModifier | Qt::KeypadModifier);
  EXPECT_TRUE(tv.isExpanded(tv.IndexOf(a)));
  press(Qt::Key_7, Qt::AltModifier);
  EXPECT_FALSE(tv.isExpanded(tv.IndexOf(a)));
  press(Qt::Key_Plus, Qt::AltModifier);
  EXPECT_TRUE(tv.isExpanded(tv.IndexOf(a)));
  tv.SetFocusedNode(a1);
  press(Qt::Key_Left, Qt::AltModifier);
  // Alt+Left moves from the child to its parent and leaves that as the only selected node.
  EXPECT_EQ(tv.FocusedNode(), a);
  EXPECT_EQ(tv.SelectedNodes(), (QList<PVirtualNode>{a}));
  tv.SetFocusedNode(a1);
  press(Qt::Key_Right, Qt::AltModifier);
  // From a1, Alt+Right goes to the parent's next sibling, not to a1's own.
  EXPECT_EQ(tv.FocusedNode(), b);
  EXPECT_EQ(tv.SelectedNodes(), (QList<PVirtualNode>{b}));

  // Moving a node is the owner's.
  QList<std::pair<PVirtualNode, bool>> moved;
  // The handler only reports the focused node and the direction, with true for up; the node itself
  // is not moved here.
  tv.OnDragUpDownNode = [&moved](TVirtualStringTree*, PVirtualNode N, bool Up) { moved.append({N, Up}); };
  press(Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
  press(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(moved, (QList<std::pair<PVirtualNode, bool>>{{b, true}, {b, false}}));

  // Selected nodes one pixel lower; the focused one alone without a selection of several.
  tv.ClearSelection();
  tv.SetSelected(a, true);
  tv.SetSelected(b, true);
  press(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  // a and b were at 30 and lose one pixel each, while the unselected child keeps its 30.
  EXPECT_EQ(a->NodeHeight, 29);
  EXPECT_EQ(b->NodeHeight, 29);
  EXPECT_EQ(a1->NodeHeight, 30);
  tv.ClearSelection();
  tv.SetFocusedNode(a1);
  // Cleared again after the focus change, so that the key works on the focused node and not on a
  // selection.
  tv.ClearSelection();
  press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(a1->NodeHeight, 31);
  EXPECT_EQ(a->NodeHeight, 29);

  // Fonts and indent.
  QFont font = tv.font();
  // A font sized in pixels reports a point size of -1, so a definite size is set to make the step
  // from 9 to 10 countable.
  font.setPointSize(9);
  tv.setFont(font);
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
  press(Qt::Key_Plus, all | Qt::KeypadModifier);
  EXPECT_EQ(tv.font().pointSize(), 10);
  EXPECT_EQ(tv.Header()->Font().pointSize(), 10);
  press(Qt::Key_F, all);
  EXPECT_TRUE(tv.font().bold());
  EXPECT_TRUE(tv.Header()->Font().bold());
  const int indent = tv.Indent();
  press(Qt::Key_Right, all);
  EXPECT_EQ(tv.Indent(), indent + 1);

  // Copy is not handled; the cell's text reaches the clipboard.
  tv.SetFocusedNode(b);
  tv.SetFocusedColumn(2);
  // The key is passed on although the text has been copied, so unhandled does not mean ignored
  // here.
  EXPECT_FALSE(handled('C', ssCtrl));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Zelle 1/2"));

  // Paste edits the focused cell with the clipboard's text and ends the edit.
  QList<QString> texts;
  tv.OnNewText = [&texts](TVirtualStringTree*, PVirtualNode, int Column, const QString& Text) {
    texts << QStringLiteral("%1:%2").arg(Column).arg(Text);
  };
  QApplication::clipboard()->setText(QStringLiteral("Eingefügt"));
  EXPECT_FALSE(handled('V', ssCtrl));
  // The edit both starts and ends within the one call, and OnNewText has already received the text
  // for column 2.
  EXPECT_FALSE(tv.IsEditing());
  EXPECT_EQ(texts, (QList<QString>{QStringLiteral("2:Eingefügt")}));
}

TEST_F(TreeJobs, OwnerEventsAndTheFontDialogs) {
  Tree t;
  TVirtualStringTree& tv = t.tv;
  int refreshed = 0;
  QList<std::pair<PVirtualNode, bool>> moved;
  // Replaces the set chosen by Tree's constructor. This time the owner's callbacks are given:
  // refreshing commands as the second argument, moving a node as the last one.
  TVGlobalEventHandler->SetDefaultEvents(
      &tv, [&refreshed] { ++refreshed; }, nullptr, false, false, false, true, false, false, false, true, true,
      true, false, true, true,
      [&moved](TVirtualStringTree*, PVirtualNode N, bool Up) {
        moved.append({N, Up});
      });
  // Focus changes, key releases, key actions and mouse releases refresh the owner's commands.
  tv.SetFocusedNode(tv.Child(nullptr, 3));
  // At least one, because a focus change may refresh more than once; the key release below has to
  // give exactly one.
  EXPECT_GE(refreshed, 1);
  refreshed = 0;
  QTest::keyRelease(&tv, Qt::Key_Shift);
  EXPECT_EQ(refreshed, 1);
  QTest::mouseClick(tv.viewport(), Qt::LeftButton, Qt::NoModifier,
                    tv.visualRect(tv.IndexOf(tv.Child(nullptr, 5), 1)).center());
  EXPECT_GE(refreshed, 3);  // the focus change and the release
  TVGlobalEventHandler->DoDragUpDownNode(&tv, tv.Child(nullptr, 1), false);
  EXPECT_EQ(moved, (QList<std::pair<PVirtualNode, bool>>{{tv.Child(nullptr, 1), false}}));
  // An owner event that is not set does nothing.
  TVGlobalEventHandler->DoactEdit(&tv);
  // The edit event was passed as nullptr above, and here there is not even a tree: both calls have
  // to return without effect.
  TVGlobalEventHandler->DoSetActions(nullptr);

  // The font dialogs: the tree's font, the header's font, taken over only on OK.
  DialogAnswers answers;
  QFont chosen(QStringLiteral("DejaVu Serif"));
  chosen.setPointSize(14);
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
  // The answer has to be in place before the key opens the dialog. The second argument says
  // whether the dialog is closed with OK.
  answers.AnswerFont(chosen, true);
  QTest::keyClick(&tv, Qt::Key_S, all);
  EXPECT_EQ(tv.font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(tv.font().pointSize(), 14);
  answers.AnswerFont(QFont(QStringLiteral("DejaVu Sans Mono")), false);
  QTest::keyClick(&tv, Qt::Key_H, all);
  EXPECT_NE(tv.Header()->Font().family(), QStringLiteral("DejaVu Sans Mono"));
  answers.AnswerFont(chosen, true);
  QTest::keyClick(&tv, Qt::Key_H, all);
  EXPECT_EQ(tv.Header()->Font().pointSize(), 14);
  // The refused dialog was asked as well, so the header's unchanged font above comes from the
  // refusal and not from a dialog that never opened.
  EXPECT_EQ(answers.Asked(), (QStringList{"Font", "Font", "Font"}));
}

TEST_F(TreeJobs, EnterEditsAndDirectInputStartsTheEditorOnAFocusedColumnOnly) {
  Tree t;
  TVirtualStringTree& tv = t.tv;
  int edits = 0;
  QList<QString> texts;
  // Direct input: no incremental search.
  TVGlobalEventHandler->SetDefaultEvents(
      &tv, nullptr, [&edits](QObject*) { ++edits; }, false, false, true, false, false, false, false, false,
      false, false, true, false, false, nullptr);
  // Typed letters would otherwise go to the incremental search and not start an editor.
  ASSERT_EQ(tv.IncrementalSearch, isNone);
  tv.OnNewText = [&texts](TVirtualStringTree*, PVirtualNode, int Column, const QString& Text) {
    texts << QStringLiteral("%1:%2").arg(Column).arg(Text);
  };
  PVirtualNode node = tv.Child(nullptr, 4);
  tv.SetFocusedNode(node);
  QTest::keyClick(&tv, Qt::Key_Return);
  EXPECT_EQ(edits, 1);
  QTest::mouseDClick(tv.viewport(), Qt::LeftButton, Qt::NoModifier,
                     tv.visualRect(tv.IndexOf(node, 2)).center());
  EXPECT_EQ(edits, 2);
  // Enter and the double click only raise the owner's edit event; neither opens the cell editor.
  EXPECT_FALSE(tv.IsEditing());

  tv.SetFocusedNode(node);
  // The double click may have focused a column, so it is taken away again to test typing without
  // one.
  tv.SetFocusedColumn(-1);
  QTest::keyClick(&tv, Qt::Key_Q);
  EXPECT_FALSE(tv.IsEditing());

  tv.SetFocusedColumn(1);
  QTest::keyClick(&tv, Qt::Key_Q);
  ASSERT_TRUE(tv.IsEditing());
  // The key that opens the editor is also its first text and is not lost.
  EXPECT_EQ(tv.EditorWidget()->text(), QStringLiteral("q"));
  EXPECT_EQ(tv.currentIndex().column(), 1);
  // QLineEdit::insert replaces selected text, so the "qä" below also shows that the first letter
  // was not left selected.
  tv.EditorWidget()->insert(QStringLiteral("ä"));
  EXPECT_TRUE(tv.EndEditNode());
  EXPECT_EQ(texts, (QList<QString>{QStringLiteral("1:qä")}));

  // The editor of a focused window is cancelled through the form.
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  TVirtualStringTree inForm;
  layout->addWidget(&inForm);
  inForm.Header()->Columns()->Add();
  inForm.Header()->Columns()->Add();
  PVirtualNode only = inForm.AddChild(nullptr);
  form.show();
  // Returns false while no editor is open, and again at the end once the edit has been cancelled.
  EXPECT_FALSE(CancelTreeEditing(&form));
  ASSERT_TRUE(inForm.EditNode(only, 1, QChar(u'Ü')));
  inForm.EditorWidget()->setFocus();
  // focusWidget() is the form's own record of its focused child, so this holds even if the window
  // is not the active one.
  ASSERT_EQ(form.focusWidget(), inForm.EditorWidget());
  // Cancelling has to discard the text, so OnNewText must not be called.
  bool committed = false;
  inForm.OnNewText = [&committed](TVirtualStringTree*, PVirtualNode, int, const QString&) {
    committed = true;
  };
  EXPECT_TRUE(CancelTreeEditing(&form));
  EXPECT_FALSE(inForm.IsEditing());
  EXPECT_FALSE(committed);
  EXPECT_FALSE(CancelTreeEditing(&form));
  layout->removeWidget(&inForm);
  // A QWidget deletes its children, but inForm lives on the stack, so it is taken out of the form
  // and destroyed by its own scope alone.
  inForm.setParent(nullptr);
}

TEST_F(TreeJobs, IncrementalSearchFindsTheNodeByTheFocusedColumnsText) {
  Tree t;
  TVirtualStringTree& tv = t.tv;
  ASSERT_EQ(tv.IncrementalSearch, isAll);
  tv.SetFocusedColumn(0);
  tv.SetFocusedNode(tv.GetFirst());
  QTest::keyClicks(&tv, QStringLiteral("DE"));
  ASSERT_NE(tv.FocusedNode(), nullptr);
  // Both letters form one search text, and case does not matter: "DE" finds "Delta".
  EXPECT_EQ(tv.Text(tv.FocusedNode(), 0), QStringLiteral("Delta"));
  EXPECT_EQ(tv.SelectedNodes(), (QList<PVirtualNode>{tv.FocusedNode()}));

  // The handler's comparison: upper-cased search text over the shorter length, empty texts
  // and nodes below the top level of a visible-only search never match.
  int result = 5;
  PVirtualNode alpha = nullptr;
  // Stops at the first node whose text is exactly "alpha" in lower case, which the fixture has to
  // contain.
  for (PVirtualNode n = tv.GetFirst(); n && !alpha; n = tv.GetNext(n))
    if (tv.Text(n, 0) == QStringLiteral("alpha")) alpha = n;
  ASSERT_NE(alpha, nullptr);
  TVGlobalEventHandler->OnIncrementalSearch(&tv, alpha, QStringLiteral("alp"), result);
  // A result of 0 is a match; result started as 5, so the handler must have written it.
  EXPECT_EQ(result, 0);
  TVGlobalEventHandler->OnIncrementalSearch(&tv, alpha, QStringLiteral("alphabet"), result);
  // Only five characters are compared, the length of "alpha", so the longer search text matches as
  // well.
  EXPECT_EQ(result, 0);
  TVGlobalEventHandler->OnIncrementalSearch(&tv, alpha, QStringLiteral("b"), result);
  EXPECT_NE(result, 0);
  PVirtualNode child = tv.AddChild(alpha);
  tv.IncrementalSearch = isVisibleOnly;
  TVGlobalEventHandler->OnIncrementalSearch(&tv, child, QStringLiteral("a"), result);
  EXPECT_EQ(result, -1);
}

TEST_F(TreeJobs, AlternatingRowColoursFollowTheDefaultText) {
  Tree t;
  TVirtualStringTree& tv = t.tv;
  // "1" in DefaultText switches the alternating colours on, and "0" further down switches them
  // off.
  tv.DefaultText = QStringLiteral("1");
  QColor color;
  TItemEraseAction action = TItemEraseAction::eaNone;
  TVGlobalEventHandler->OnBeforeItemErase(&tv, nullptr, tv.Child(nullptr, 1), QRect(), color, action);
  // action started as eaNone, so the handler must have set it.
  EXPECT_EQ(action, TItemEraseAction::eaColor);
  EXPECT_EQ(color, QColor(255, 255, 240));
  TVGlobalEventHandler->OnBeforeItemErase(&tv, nullptr, tv.Child(nullptr, 2), QRect(), color, action);
  // The colour goes by the node's position: 0 and 2 share this one, and 1 has the other.
  EXPECT_EQ(color, QColor(235, 252, 251));

  // Painted: beyond the last column only the row's background shows.
  for (int i = 0; i < 4; ++i) tv.Header()->Columns()->Items(i)->SetWidth(60);
  const QImage shot = tv.viewport()->grab().toImage();
  // The four columns end at 4 * 60 = 240 and the tree is 700 wide, so x = 650 hits neither a cell
  // nor its text.
  const int x = 650;
  const int y0 = tv.visualRect(tv.IndexOf(tv.Child(nullptr, 0))).center().y();
  const int y1 = tv.visualRect(tv.IndexOf(tv.Child(nullptr, 1))).center().y();
  EXPECT_EQ(QColor(shot.pixel(x, y0)), QColor(235, 252, 251));
  EXPECT_EQ(QColor(shot.pixel(x, y1)), QColor(255, 255, 240));

  tv.DefaultText = QStringLiteral("0");
  TVGlobalEventHandler->OnBeforeItemErase(&tv, nullptr, tv.Child(nullptr, 1), QRect(), color, action);
  EXPECT_EQ(action, TItemEraseAction::eaDefault);
  const QImage plain = tv.viewport()->grab().toImage();
  // The same pixel as before now shows the palette's plain background.
  EXPECT_EQ(QColor(plain.pixel(x, y1)), tv.palette().color(QPalette::Base));
}

TEST_F(TreeJobs, DoubleClickFitsTheColumnOrTheOneBeforeIt) {
  Tree t;
  TVirtualTreeColumns* c = t.tv.Header()->Columns();
  // The widest text of column 1 in pixels, in the tree's font; the fitted width has to be a little
  // more than this.
  const int widest = [&t] {
    int w = 0;
    for (PVirtualNode n = t.tv.GetFirst(); n; n = t.tv.GetNext(n))
      w = qMax(w, t.tv.fontMetrics().horizontalAdvance(t.tv.Text(n, 1)));
    return w;
  }();
  const auto dclick = [&t](int Column, int FromRight, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::mouseDClick(t.tv.header()->viewport(), Qt::LeftButton, Modifiers,
                       t.headerPoint(Column, FromRight));
  };
  // Four pixels from the right edge counts as the edge, so column 1 itself is fitted.
  dclick(1, 4);
  EXPECT_GT(c->Items(1)->Width(), widest);
  EXPECT_LT(c->Items(1)->Width(), widest + 30);
  EXPECT_EQ(c->Items(2)->Width(), 120);
  const int fitted = c->Items(1)->Width();
  // Back to a width that is not the fitted one, so that the next double click has something to
  // change.
  c->Items(1)->SetWidth(120);
  // In the middle of column 2: the column before it.
  dclick(2, 60);
  EXPECT_EQ(c->Items(1)->Width(), fitted);
  EXPECT_EQ(c->Items(2)->Width(), 120);
  dclick(0, 60, Qt::ControlModifier);
  // With Ctrl all columns are fitted, wherever the double click falls.
  for (int i = 0; i < 4; ++i) EXPECT_LT(c->Items(i)->Width(), 120) << i;
  // Without a text event nothing is fitted.
  t.tv.OnGetText = nullptr;
  c->Items(3)->SetWidth(200);
  dclick(3, 4);
  EXPECT_EQ(c->Items(3)->Width(), 200);
}

TEST_F(TreeJobs, RestoredLayoutWithTwoSubsetsIsResortedInTheSameOrder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // RegistryFolder is global. It points into the temporary folder during the test and is put back
  // at the end.
  const QString savedFolder = RegistryFolder;
  RegistryFolder = root.filePath(QStringLiteral("Registry"));
  const TSubSortColumns first{{1, Asc, 0, Desc}};
  // Column 1 ascending is the main sort, then column 2 descending, then column 0 ascending, which
  // makes the keys "-k2,2", "-k3,3r" and "-k1,1".
  const TSubSortColumns second{{2, Desc, 1, Asc}, {0, Asc, 1, Asc}};
  QStringList sorted;
  {
    Tree t;
    t.registry() = {first, second};
    TTvColumnsMenu::Execute(
        &t.tv, nullptr, nullptr, nullptr, nullptr, nullptr,
        [](QObject*, TVirtualStringTree*) { return true; }, 10, 5);
    // Sub-entry 1 is the second subset, which makes 1 the index saved with the layout.
    qobject_cast<TMenuItem*>(itemOfTag(TTvColumnsMenu::Instance()->PopupMenu(), 82)->Items().at(1))
        ->trigger();
    sorted = t.order();
    EXPECT_EQ(sorted, gnuSort({"-k2,2", "-k3,3r", "-k1,1"}));
    TFileRegistry(nullptr, true, false, QStringLiteral("Baum"), -1, false, true).SaveVirtualStringTree(&t.tv);
    // The registries go to disk and the list in memory is then emptied, so the load below does not
    // simply find the layout still in memory.
    ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
    *RegistriesList = TRegistriesList();
  }
  Tree fresh;
  TFileRegistry(nullptr, true, false, QStringLiteral("Baum"), -1, false, true)
      .LoadVirtualStringTree(&fresh.tv, {120, 120, 120, 120});
  ASSERT_EQ(fresh.registry(), (TSubSortColumnsRegistry{first, second}));
  EXPECT_EQ(fresh.tv.Header()->Columns()->LastSubSortColumnsIndex, 1);
  // Loading brings back the subsets and the index but does not sort; this also makes sure that the
  // comparison after ResortTree proves something.
  EXPECT_NE(fresh.order(), sorted);
  ResortTree(&fresh.tv);
  // Both trees started in file order, so rows that tie on the three keys fall the same way in
  // each.
  EXPECT_EQ(fresh.order(), sorted);
  EXPECT_EQ(fresh.subSort(), second);
  EXPECT_EQ(fresh.tv.Header()->SortColumn(), 1);
  *RegistriesList = TRegistriesList();
  RegistryFolder = savedFolder;

  // Without a last applied subset: the sort column and direction alone.
  fresh.tv.Header()->Columns()->LastSubSortColumnsIndex = -1;
  // The list is emptied too, so that only column 3 and its direction are left for ResortTree to
  // use.
  fresh.subSort().clear();
  fresh.tv.Header()->SetSortColumn(3);
  fresh.tv.Header()->SetSortDirection(Desc);
  ResortTree(&fresh.tv);
  EXPECT_EQ(fresh.order(), gnuSort({"-k4,4r"}));
  // A null tree has to be accepted without effect.
  ResortTree(nullptr);
}

TEST(TvJobsScreens, WritesATreeSortedByThreeColumns) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  Tree t(true);
  t.tv.DefaultText = QStringLiteral("1");
  t.click(0);
  t.click(1, Qt::ShiftModifier);
  t.click(1, Qt::ShiftModifier);
  t.click(2, Qt::ShiftModifier);
  t.tv.repaint();
  // The pictures go to the working directory and stay there. The test checks that they can be
  // written, not what they show.
  const QString file = QDir::current().filePath(QStringLiteral("tvjobs-sorted.png"));
  ASSERT_TRUE(t.tv.grab().save(file));
  t.openMenu(1);
  QMenu* menu = TTvColumnsMenu::Instance()->PopupMenu();
  itemOfTag(menu, 81)->trigger();
  // Opened again after storing, so the picture shows the menu with a subset to apply and delete.
  t.openMenu(1);
  ASSERT_TRUE(TTvColumnsMenu::Instance()->PopupMenu()->grab().save(
      QDir::current().filePath(QStringLiteral("tvjobs-menu.png"))));
}
