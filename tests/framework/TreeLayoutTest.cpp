// Tree layouts in the settings files: the keys of a saved tree, a layout restored into a
// freshly built tree, defaults, the font and user-column variants.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "ApplicationFontsUtils.h"
#include "ApplicationUtils.h"
#include "CustomUserFieldsClas.h"
#include "IniFile.h"
#include "RegistryUtils.h"
#include "ShellUtils.h"
#include "TVJobs.h"
#include "VirtualStringTree.h"

namespace {

// Fixture that saves tree layouts through one file registry and loads them into other trees. A
// test builds a tree with tree(), saves it with store(), then usually calls newRun() before
// loading, so that the result comes from the disk and not from what is still held in memory. The
// folder belongs to the fixture object and goes with it, so a test starts without stored settings.
class TreeLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, so no test writes its settings to
    // a folder that could not be created.
    ASSERT_TRUE(root.isValid());
    RegistryFolder = root.filePath(QStringLiteral("Registry"));
  }

  // Each call opens the name "Baum" anew. Used as a temporary, the object lives for a single save
  // or load; tests that read keys after saving keep it in a variable.
  std::unique_ptr<TFileRegistry> store() {
    return std::make_unique<TFileRegistry>(nullptr, true, false, QStringLiteral("Baum"), -1, false, true);
  }
  // A later run: the settings files are read from disk again.
  static void newRun() {
    // The save has to come before the list is replaced, because the next line drops the registries
    // that still hold the values. The assertion leaves only this function, so after a failure the
    // test carries on and its later expectations fail too.
    ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
    *RegistriesList = TRegistriesList();
  }
  // The object name becomes the prefix of the keys, so a tree finds its layout again only under
  // the same name. The five root nodes give rows 0 to 4 for the tests that set a focused node.
  static std::unique_ptr<TVirtualStringTree> tree(const QString& Name, const QStringList& Captions) {
    auto tv = std::make_unique<TVirtualStringTree>();
    tv->setObjectName(Name);
    for (const QString& caption : Captions) tv->Header()->Columns()->Add()->SetText(caption);
    for (int i = 0; i < 5; ++i) tv->AddChild(nullptr);
    return tv;
  }
  // Indexed by column, with the place from the left as the value: {1, 3, 2, 0} means that column 0
  // stands second and column 3 first.
  static QList<int> positions(const TVirtualStringTree& Tv) {
    QList<int> out;
    for (int i = 0; i < Tv.Header()->Columns()->Count(); ++i)
      out << Tv.Header()->Columns()->Items(i)->Position();
    return out;
  }
  // Asks the column objects and not the header view, since Qt reports a size of 0 for a hidden
  // section.
  static QList<int> widths(const TVirtualStringTree& Tv) {
    QList<int> out;
    for (int i = 0; i < Tv.Header()->Columns()->Count(); ++i)
      out << Tv.Header()->Columns()->Items(i)->Width();
    return out;
  }

  QTemporaryDir root;
};

// Two entries against the single one in kSender, so a mixed-up order of subsets shows when the
// registry is compared as a whole.
const TSubSortColumns kDateThenSubject{{3, SortDirectionDescending, 1, SortDirectionAscending},
                                       {0, SortDirectionAscending, 1, SortDirectionAscending}};
// One entry is enough for the key test to list a complete subset: the subset count, the item count
// and four values.
const TSubSortColumns kSender{{2, SortDirectionAscending, 0, SortDirectionDescending}};

}  // namespace

TEST_F(TreeLayout, SavedLayoutComesBackInAFreshTree) {
  const QStringList captions{"Betreff", "Datum", "Von", "Größe"};
  {
    auto tv = tree(QStringLiteral("Tv"), captions);
    TVirtualTreeColumns* c = tv->Header()->Columns();
    // Four different widths, none of them the 50 passed as default on loading, so a swapped column
    // or an unread key is noticed.
    const int w[] = {210, 95, 140, 60};
    for (int i = 0; i < 4; ++i) c->Items(i)->SetWidth(w[i]);
    c->Items(3)->SetPosition(0);  // Größe, Betreff, Datum, Von
    c->Items(1)->SetPosition(3);  // Größe, Betreff, Von, Datum
    c->Items(2)->SetVisible(false);
    tv->Header()->SetSortColumn(1);
    tv->Header()->SetSortDirection(SortDirectionDescending);
    c->SubSortColumnsRegistry = {kDateThenSubject, kSender};
    // Has to follow SetSortColumn, which sets this index back to -1 when the sort column changes.
    c->LastSubSortColumnsIndex = 1;
    tv->DefaultText = QStringLiteral("1");
    tv->DirectInput = true;
    tv->SetDefaultNodeHeight(30);
    tv->SetIndent(12);
    tv->PaintOptions &= ~TVTPaintOptions(toShowBackground);
    // Marks the first visible column from the left, so the moves and the hiding come first. At
    // this point that is column 3.
    SetFixedColumn(true, tv.get());
    tv->ShowIcons = false;
    tv->BackgroundFilename = QStringLiteral("/bilder/hintergrund.png");
    // Column 2 is hidden by now; the focused column is still expected back as 2.
    tv->SetFocusedColumn(2);
    tv->SetFocusedNode(tv->Child(nullptr, 3));
    // The order from the left is 3, 0, 2, 1. Read by column, that gives column 0 at place 1,
    // column 1 at 3, column 2 at 2 and column 3 at 0.
    ASSERT_EQ(positions(*tv), (QList<int>{1, 3, 2, 0}));
    store()->SaveVirtualStringTree(tv.get());
  }
  newRun();

  auto fresh = tree(QStringLiteral("Tv"), captions);
  // An entry that is there before loading shows whether the loader appends or replaces.
  fresh->Header()->Columns()->SubSortColumnsRegistry = {kSender};
  // The loader gives 0 for both when nothing is stored, so a remaining -5 would mean that it did
  // not write them.
  int lastColumn = -5, lastRow = -5;
  store()->LoadVirtualStringTree(fresh.get(), {50, 50, 50, 50}, lastColumn, lastRow);
  const TVirtualTreeColumns* c = fresh->Header()->Columns();
  EXPECT_EQ(widths(*fresh), (QList<int>{210, 95, 140, 60}));
  EXPECT_EQ(positions(*fresh), (QList<int>{1, 3, 2, 0}));
  // The column objects and the Qt header view each hold a layout. The checks on header() make sure
  // that the restored values reached the view as well.
  EXPECT_EQ(fresh->header()->sectionSize(0), 210);
  EXPECT_EQ(fresh->header()->visualIndex(3), 0);
  EXPECT_TRUE(c->Items(0)->Visible());
  EXPECT_FALSE(c->Items(2)->Visible());
  EXPECT_TRUE(fresh->header()->isSectionHidden(2));
  EXPECT_EQ(fresh->Header()->SortColumn(), 1);
  EXPECT_EQ(fresh->Header()->SortDirection(), SortDirectionDescending);
  EXPECT_TRUE(fresh->header()->isSortIndicatorShown());
  EXPECT_EQ(fresh->header()->sortIndicatorSection(), 1);
  // Read after the sort column, which would have reset it.
  EXPECT_EQ(c->LastSubSortColumnsIndex, 1);
  // The stored subsets join what the tree already holds.
  EXPECT_EQ(c->SubSortColumnsRegistry, (TSubSortColumnsRegistry{kSender, kDateThenSubject, kSender}));
  EXPECT_EQ(fresh->DefaultText, QStringLiteral("1"));
  EXPECT_TRUE(fresh->DirectInput);
  // The saved layout has no key for this. It goes with DirectInput: true gives isNone here, false
  // gives isAll in the test of the defaults.
  EXPECT_EQ(fresh->IncrementalSearch, isNone);
  EXPECT_EQ(fresh->DefaultNodeHeight(), 30);
  EXPECT_EQ(fresh->Indent(), 12);
  EXPECT_EQ(fresh->indentation(), 12);
  EXPECT_FALSE(fresh->PaintOptions.testFlag(toShowBackground));
  EXPECT_TRUE(fresh->FixedColumn);
  // The first visible column from the left is Größe.
  EXPECT_TRUE(c->Items(3)->Options().testFlag(coFixed));
  EXPECT_FALSE(c->Items(0)->Options().testFlag(coFixed));
  EXPECT_FALSE(fresh->ShowIcons);
  EXPECT_EQ(fresh->BackgroundFilename, QStringLiteral("/bilder/hintergrund.png"));
  EXPECT_EQ(lastColumn, 2);
  EXPECT_EQ(lastRow, 3);
  // The last three options have no key in the saved layout and are not set by this test; they are
  // what a tree is expected to have after loading.
  EXPECT_FALSE(fresh->AutoOptions.testFlag(toAutoSort));
  EXPECT_TRUE(fresh->PaintOptions.testFlag(toUseExplorerTheme));
  EXPECT_TRUE(fresh->Header()->Options().testFlag(hoDblClickResize));
}

// Works on the tree alone, without the fixture and without settings files. The steps build on each
// other: order, visibility and sort column carry over from one block to the next.
TEST(VirtualStringTree, ColumnsHeaderAndSubSortRules) {
  TVirtualStringTree tv;
  TVirtualTreeColumns* c = tv.Header()->Columns();
  for (int i = 0; i < 3; ++i) c->Add()->SetWidth(40 + i);
  EXPECT_EQ(tv.header()->count(), 3);

  // A hidden column keeps its width; a resize in the header view reaches the column.
  c->Items(1)->SetVisible(false);
  EXPECT_EQ(c->Items(1)->Width(), 41);
  c->Items(1)->SetVisible(true);
  EXPECT_EQ(tv.header()->sectionSize(1), 41);
  tv.header()->resizeSection(2, 99);
  EXPECT_EQ(c->Items(2)->Width(), 99);

  // The first visible column counts from the left.
  c->Items(2)->SetPosition(0);
  c->Items(2)->SetVisible(false);
  EXPECT_EQ(c->GetFirstVisibleColumn(), 0);
  c->Items(2)->SetVisible(true);
  EXPECT_EQ(c->GetFirstVisibleColumn(), 2);
  SetFixedColumn(true, &tv);
  EXPECT_TRUE(c->Items(2)->Options().testFlag(coFixed));
  EXPECT_FALSE(c->Items(0)->Options().testFlag(coFixed));
  // A second fixed column, set by hand, shows that switching off clears the flag on each column
  // and not just on the first visible one.
  c->Items(0)->SetOptions(c->Items(0)->Options() | coFixed);
  SetFixedColumn(false, &tv);
  EXPECT_FALSE(tv.FixedColumn);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(c->Items(i)->Options().testFlag(coFixed)) << i;
  // A null tree is accepted. There is nothing to compare; the call only has to return.
  SetFixedColumn(true, nullptr);

  // Another sort column forgets the last applied subset, the same one does not.
  tv.Header()->SetSortColumn(1);
  c->LastSubSortColumnsIndex = 0;
  tv.Header()->SetSortColumn(1);
  EXPECT_EQ(c->LastSubSortColumnsIndex, 0);
  tv.Header()->SetSortColumn(2);
  EXPECT_EQ(c->LastSubSortColumnsIndex, -1);
  // SubSortColumns is the set in use, apart from the stored subsets in SubSortColumnsRegistry.
  // ClearSortColumns empties it together with the sort column.
  c->SubSortColumns = kSender;
  tv.Header()->ClearSortColumns();
  EXPECT_EQ(tv.Header()->SortColumn(), -1);
  EXPECT_TRUE(c->SubSortColumns.isEmpty());
  EXPECT_FALSE(tv.header()->isSortIndicatorShown());

  // Nodes: their row among their siblings, the focus and the text of the owner's event.
  PVirtualNode first = tv.AddChild(nullptr);
  PVirtualNode second = tv.AddChild(nullptr);
  PVirtualNode child = tv.AddChild(second);
  // Index counts among siblings, not over the whole tree: the child is 0 below its parent, while
  // the parent is 1 at the root.
  EXPECT_EQ(child->Index, 0);
  EXPECT_EQ(second->Index, 1);
  EXPECT_EQ(tv.model()->rowCount(tv.IndexOf(second)), 1);
  tv.DefaultText = QStringLiteral("leer");
  // Without an OnGetText handler a cell shows DefaultText; once the handler is set below, its text
  // is shown instead.
  EXPECT_EQ(tv.model()->data(tv.IndexOf(first, 1)).toString(), QStringLiteral("leer"));
  tv.OnGetText = [](TVirtualStringTree*, PVirtualNode Node, int Column, QString& Text) {
    Text = QStringLiteral("%1/%2").arg(Node->Index).arg(Column);
  };
  EXPECT_EQ(tv.model()->data(tv.IndexOf(child, 2)).toString(), QStringLiteral("0/2"));
  // The focus is set through the Qt view here and read through the tree's own methods, so both
  // have to agree.
  tv.setCurrentIndex(tv.IndexOf(child, 1));
  EXPECT_EQ(tv.FocusedNode(), child);
  EXPECT_EQ(tv.FocusedColumn(), 1);
  tv.Clear();
  EXPECT_EQ(tv.FocusedNode(), nullptr);
  EXPECT_EQ(tv.RootNodeCount(), 0);
}

TEST_F(TreeLayout, KeysOfASavedTreeAsTheSettingsFileHoldsThem) {
  // Written by hand from the table of tree-layout keys, in the saver's order.
  const QStringList expected{
      "Tv.DefaultText",
      "Tv.DirectInput",
      "Tv.Header.Columns[0].Width",
      "Tv.Header.Columns[0].Position",
      "Tv.Header.Columns[0].Visible",
      "Tv.Header.Columns[1].Width",
      "Tv.Header.Columns[1].Position",
      "Tv.Header.Columns[1].Visible",
      "TvLastColumn",
      "TvLastRow",
      "Tv.Header.Columns.LastSubSortColumnsIndex",
      "Tv.Header.SortColumn",
      "Tv.Header.SortDirection",
      "Tv.DefaultNodeHeight",
      "Tv.Indent",
      "Tv.Font.Name",
      "Tv.Header.Font.Name",
      "Tv.ShowBackground",
      "Tv.SortSubsetCount",
      "Tv.SortSubsetItemsCount[0]",
      "Tv.SortSubsetItemsCount[0][0].ColumnIndex",
      "Tv.SortSubsetItemsCount[0][0].SortDirection",
      "Tv.SortSubsetItemsCount[0][0].MainColumn",
      "Tv.SortSubsetItemsCount[0][0].MainColumnSortDirection",
      "Tv.FixedColumn",
      "Tv.BackgroundFilename",
      "Tv.ShowIcons",
  };
  auto tv = tree(QStringLiteral("Tv"), {"A", "B"});
  tv->Header()->Columns()->SubSortColumnsRegistry = {kSender};
  tv->Header()->Columns()->Items(1)->SetWidth(77);
  // Needed for TvLastRow, which is written only when a node has the focus. TvLastColumn is written
  // without a column having been focused.
  tv->SetFocusedNode(tv->Child(nullptr, 1));
  auto s = store();
  s->SaveVirtualStringTree(tv.get());
  EXPECT_EQ(s->IniFile()->keys(QStringLiteral("Default")), expected);
  // Reads values as text. The fallback "?" is not a value the tree writes here, so a missing key
  // cannot pass for a stored one.
  const auto value = [&](const char* key) {
    return s->ReadString(QString::fromLatin1(key), QStringLiteral("?"));
  };
  EXPECT_EQ(value("Tv.Header.Columns[1].Width"), QStringLiteral("77"));
  EXPECT_EQ(value("Tv.Header.Columns[1].Visible"), QStringLiteral("1"));
  EXPECT_EQ(value("TvLastRow"), QStringLiteral("1"));
  EXPECT_EQ(value("Tv.SortSubsetItemsCount[0][0].MainColumnSortDirection"), QStringLiteral("1"));
  // No sort column is stored as -1 and not left out.
  EXPECT_EQ(value("Tv.Header.SortColumn"), QStringLiteral("-1"));

  // Without a focused node there is no row key; a tree without a name starts its keys with
  // the point, and its last column has no prefix at all.
  auto unnamed = tree(QString(), {"A"});
  // A name of its own keeps the keys of the first tree out of the list checked below.
  auto other = std::make_unique<TFileRegistry>(nullptr, true, false, QStringLiteral("Ohne"), -1, false, true);
  other->SaveVirtualStringTree(unnamed.get());
  const QStringList keys = other->IniFile()->keys(QStringLiteral("Default"));
  EXPECT_TRUE(keys.contains(QStringLiteral(".Header.SortColumn")));
  EXPECT_TRUE(keys.contains(QStringLiteral(".Header.Columns[0].Width")));
  EXPECT_TRUE(keys.contains(QStringLiteral("LastColumn")));
  EXPECT_FALSE(keys.contains(QStringLiteral("LastRow")));
}

TEST_F(TreeLayout, NothingStoredGivesTheDefaults) {
  auto tv = tree(QStringLiteral("Tv"), {"A", "B", "C"});
  // The values set here differ from the defaults, so the load has to overwrite them. Only the
  // width of 33 may stay, as the default list ends before the third column.
  tv->Header()->Columns()->Items(2)->SetWidth(33);
  tv->DefaultText = QStringLiteral("x");
  tv->ShowIcons = false;
  int lastColumn = -5, lastRow = -5;
  // Two defaults for three columns: the third keeps its own settings.
  store()->LoadVirtualStringTree(tv.get(), {120, 80}, lastColumn, lastRow);
  EXPECT_EQ(widths(*tv), (QList<int>{120, 80, 33}));
  EXPECT_EQ(positions(*tv), (QList<int>{0, 1, 2}));
  EXPECT_EQ(tv->DefaultText, QStringLiteral("0"));
  EXPECT_FALSE(tv->DirectInput);
  EXPECT_EQ(tv->IncrementalSearch, isAll);
  EXPECT_EQ(tv->Header()->SortColumn(), -1);
  EXPECT_EQ(tv->Header()->Columns()->LastSubSortColumnsIndex, -1);
  EXPECT_EQ(tv->Header()->SortDirection(), SortDirectionAscending);
  EXPECT_EQ(tv->DefaultNodeHeight(), 23);
  EXPECT_EQ(tv->Indent(), 18);
  EXPECT_TRUE(tv->PaintOptions.testFlag(toShowBackground));
  // Here the registry starts empty and nothing is stored, so nothing is appended.
  EXPECT_TRUE(tv->Header()->Columns()->SubSortColumnsRegistry.isEmpty());
  EXPECT_FALSE(tv->FixedColumn);
  EXPECT_TRUE(tv->ShowIcons);
  EXPECT_EQ(lastColumn, 0);
  EXPECT_EQ(lastRow, 0);
  // More defaults than columns: only the columns there are.
  auto small = tree(QStringLiteral("Klein"), {"A"});
  store()->LoadVirtualStringTree(small.get(), {120, 80, 60});
  EXPECT_EQ(widths(*small), QList<int>{120});
  // Nothing without a tree.
  store()->LoadVirtualStringTree(nullptr, {1});
  // As with the load before it, the call only has to return.
  store()->SaveVirtualStringTreeEx(nullptr);
}

TEST_F(TreeLayout, DamagedCountsStayBoundedByTheFile) {
  // No registry has been saved yet, so the user's folder is made by hand. Path and file name must
  // match what store() opens, or the load would find nothing and give plain defaults.
  ASSERT_TRUE(QDir().mkpath(RegistryFolder + u'/' + GetUsername()));
  QFile file(RegistryFolder + u'/' + GetUsername() + QStringLiteral("/Baum.Ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "[Default]\nTv.SortSubsetCount=2000000000\nTv.SortSubsetItemsCount[0]=2000000000\n"
      "Tv.SortSubsetItemsCount[0][0].ColumnIndex=2\nTv.Header.Columns[0].Position=99\n");
  file.close();
  auto tv = tree(QStringLiteral("Tv"), {"A", "B"});
  // The file claims two billion subsets with two billion items each. A loader that ran through
  // such counts would far exceed the five seconds.
  QElapsedTimer t;
  t.start();
  store()->LoadVirtualStringTree(tv.get(), {50, 50});
  EXPECT_LT(t.elapsed(), 5000);
  const TSubSortColumnsRegistry& registry = tv->Header()->Columns()->SubSortColumnsRegistry;
  // Stops the test on an empty registry, since the first entry is read by index below.
  ASSERT_FALSE(registry.isEmpty());
  EXPECT_LE(registry.size(), 5);
  EXPECT_EQ(registry[0][0].ColumnIndex, 2);
  // A position beyond the columns puts the column last.
  EXPECT_EQ(positions(*tv), (QList<int>{1, 0}));
}

TEST_F(TreeLayout, FontsComeFromTheFileOrTheApplicationFonts) {
  auto tv = tree(QStringLiteral("Tv"), {"A"});
  // With nothing stored, the row font and the header font come from two separate application
  // fonts.
  const TFontItem* row = ApplicationFonts->TvRowFont();
  const TFontItem* head = ApplicationFonts->TvHeaderFont();
  store()->LoadVirtualStringTreeFonts(tv.get());
  EXPECT_EQ(tv->font().family(), QString::fromUtf8(row->FontName()));
  EXPECT_EQ(tv->font().pointSize(), row->Size());
  // A weight of 50 is still normal; only above it does the row font turn bold.
  EXPECT_EQ(tv->font().bold(), row->Weight() > 50);
  EXPECT_EQ(tv->FontColor(), row->ForeColor());
  EXPECT_EQ(tv->Header()->Font().family(), QString::fromUtf8(head->FontName()));
  EXPECT_EQ(tv->Header()->Height(), 23);
  EXPECT_EQ(tv->header()->height(), 23);
  EXPECT_EQ(tv->DefaultNodeHeight(), 23);

  QFont font(QStringLiteral("Carlito"));
  font.setPointSize(14);
  font.setBold(true);
  font.setItalic(true);
  tv->setFont(font);
  // VCL colours hold red in the lowest byte, so 0x0000FF is red and not blue. The palette check
  // after loading confirms it.
  tv->SetFontColor(0x0000FF);
  QFont header(QStringLiteral("DejaVu Sans"));
  // The header font is sized in pixels and the row font in points, so that both kinds of size go
  // through the file.
  header.setPixelSize(15);
  header.setUnderline(true);
  tv->Header()->SetFont(header);
  tv->Header()->SetHeight(26);
  tv->SetDefaultNodeHeight(21);
  auto s = store();
  s->SaveVirtualStringTreeFonts(tv.get());
  // Saving only the fonts writes nine keys, the row and header heights among them. The header font
  // has no colour key.
  EXPECT_EQ(s->IniFile()->keys(QStringLiteral("Default")),
            (QStringList{"Tv.DefaultNodeHeight", "Tv.Header.Height", "Tv.Font.Name", "Tv.Font.Size",
                         "Tv.Font.Style", "Tv.Font.Color", "Tv.Header.Font.Name", "Tv.Header.Font.Size",
                         "Tv.Header.Font.Style"}));
  // The style is a sum of bits: bold and italic together give 3, underline alone gives 4.
  EXPECT_EQ(s->ReadInteger(QStringLiteral("Tv.Font.Style"), -1), 3);
  EXPECT_EQ(s->ReadInteger(QStringLiteral("Tv.Header.Font.Style"), -1), 4);
  // The minus sign marks a size in pixels: 15 pixels are stored as -15 and come back through
  // pixelSize().
  EXPECT_EQ(s->ReadInteger(QStringLiteral("Tv.Header.Font.Size"), 0), -15);
  newRun();

  auto fresh = tree(QStringLiteral("Tv"), {"A"});
  // Only the font save ran before, and the Ex variant still picks up its values, so it reads the
  // fonts along with the layout.
  store()->LoadVirtualStringTreeEx(fresh.get(), {50});
  EXPECT_EQ(fresh->font().family(), QStringLiteral("Carlito"));
  EXPECT_EQ(fresh->font().pointSize(), 14);
  EXPECT_TRUE(fresh->font().bold() && fresh->font().italic());
  EXPECT_FALSE(fresh->font().underline());
  EXPECT_EQ(fresh->FontColor(), 0x0000FF);
  EXPECT_EQ(fresh->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(fresh->Header()->Font().pixelSize(), 15);
  EXPECT_TRUE(fresh->Header()->Font().underline());
  EXPECT_EQ(fresh->Header()->Height(), 26);
  EXPECT_EQ(fresh->DefaultNodeHeight(), 21);
}

TEST_F(TreeLayout, UserColumnsFollowTheirFieldsAndKeepTheirLayout) {
  TCustomUserColumnFields fields;
  const auto add = [&](const char* name, const char* guid, bool shown, TAlignment align, bool disabled,
                       bool noSort) {
    TCustomUserColumnField* f = fields.Add();
    f->SetName(QString::fromUtf8(name));
    f->SetGUID(QString::fromLatin1(guid));
    f->SetShowInList(shown);
    f->SetAlignment(align);
    f->SetDisabled(disabled);
    f->SetNoSort(noSort);
    // The field's width serves as the default for its column while no layout is stored for it.
    f->SetColumnWidht(70);
    return f;
  };
  add("Projekt", "{0A}", true, taLeftJustify, false, false);
  // The one field that is both disabled and not sortable; its column is expected to lose coEnabled
  // and coShowDropMark.
  add("Betrag", "{0B}", true, taRightJustify, true, true);
  add("Intern", "{0C}", false, taCenter, false, false);
  {
    auto tv = tree(QStringLiteral("Tv"), {"Betreff", "Datum"});
    // Adds one column per field behind the two existing ones, in field order: "{0A}" is column 2,
    // "{0B}" column 3 and "{0C}" column 4.
    store()->LoadVirtualStringTreeWithUserColumnFields(tv.get(), {200, 90}, &fields);
    const TVirtualTreeColumns* c = tv->Header()->Columns();
    ASSERT_EQ(c->Count(), 5);
    EXPECT_EQ(c->Items(3)->Text(), QStringLiteral("Betrag"));
    EXPECT_EQ(widths(*tv), (QList<int>{200, 90, 70, 70, 70}));
    // A field that is not shown still gets a column, only hidden, so the indexes of the columns
    // keep matching the fields.
    EXPECT_FALSE(c->Items(4)->Visible());
    EXPECT_EQ(c->Items(3)->Alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(c->Items(4)->Alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_FALSE(c->Items(3)->Options().testFlag(coEnabled));
    EXPECT_FALSE(c->Items(3)->Options().testFlag(coShowDropMark));
    EXPECT_TRUE(c->Items(2)->Options().testFlag(coEnabled));
    EXPECT_TRUE(c->Items(2)->Options().testFlag(coShowDropMark));

    c->Items(3)->SetWidth(111);
    c->Items(3)->SetPosition(0);
    // Changed on the column that is not shown: the 99 must not be saved, and the fresh tree gets
    // the field's 70 again.
    c->Items(4)->SetWidth(99);
    auto s = store();
    s->SaveVirtualStringTreeWithUserColumnFields(tv.get(), 1, &fields);
    const QStringList keys = s->IniFile()->keys(QStringLiteral("Default"));
    // The keys carry the field's GUID and not the column index, so a stored layout belongs to the
    // field wherever its column stands.
    EXPECT_TRUE(keys.contains(QStringLiteral("Tv.UserField{0B}.Width")));
    EXPECT_TRUE(keys.contains(QStringLiteral("Tv.UserField{0A}.Position")));
    // A field not shown in the list keeps no layout of its own.
    EXPECT_FALSE(keys.contains(QStringLiteral("Tv.UserField{0C}.Width")));
    EXPECT_EQ(s->ReadInteger(QStringLiteral("Tv.UserField{0B}.Width"), 0), 111);
    EXPECT_EQ(s->ReadInteger(QStringLiteral("Tv.UserField{0B}.Position"), -1), 0);
  }
  newRun();

  auto fresh = tree(QStringLiteral("Tv"), {"Betreff", "Datum"});
  store()->LoadVirtualStringTreeWithUserColumnFields(fresh.get(), {200, 90}, &fields);
  const TVirtualTreeColumns* c = fresh->Header()->Columns();
  ASSERT_EQ(c->Count(), 5);
  EXPECT_EQ(c->Items(3)->Width(), 111);
  // The stored place 0 puts the user column in front of the tree's own columns.
  EXPECT_EQ(c->Items(3)->Position(), 0);
  EXPECT_EQ(c->Items(4)->Width(), 70);
}

// For a look by eye: a mail list whose layout was saved and restored into a fresh tree
// (Von hidden, Größe moved to the front, sorted by Datum descending, rows 26 high).
TEST(TreeScreens, WritesARestoredTree) {
  // This test does not use the fixture, so it sets up its own folder for the settings.
  QTemporaryDir root;
  RegistryFolder = root.filePath(QStringLiteral("Registry"));
  const QStringList captions{"Betreff", "Datum", "Von", "Größe"};
  const QStringList rows[] = {
      {"Angebot Dachdecker", "12.03.2026", "Bauer GmbH", "14 KB"},
      {"Re: Sommerfest", "11.03.2026", "Anna Keller", "3 KB"},
      {"Rechnung März", "09.03.2026", "Stadtwerke", "88 KB"},
      {"Fotos vom Wochenende", "07.03.2026", "Jonas", "2,1 MB"},
  };
  // The handler keeps a reference to rows, which therefore has to outlive the trees. It indexes
  // rows by node, so four root nodes are the limit; the fixture's tree() with its five would read
  // past the end.
  const auto build = [&] {
    auto tv = std::make_unique<TVirtualStringTree>();
    tv->setObjectName(QStringLiteral("Tv"));
    for (const QString& caption : captions) tv->Header()->Columns()->Add()->SetText(caption);
    tv->OnGetText = [&rows](TVirtualStringTree*, PVirtualNode Node, int Column, QString& Text) {
      Text = rows[Node->Index][Column];
    };
    for (int i = 0; i < 4; ++i) tv->AddChild(nullptr);
    return tv;
  };
  {
    auto tv = build();
    TVirtualTreeColumns* c = tv->Header()->Columns();
    c->Items(0)->SetWidth(220);
    c->Items(1)->SetWidth(100);
    c->Items(3)->SetWidth(70);
    c->Items(3)->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c->Items(3)->SetPosition(0);
    c->Items(2)->SetVisible(false);
    tv->Header()->SetSortColumn(1);
    tv->Header()->SetSortDirection(SortDirectionDescending);
    tv->SetDefaultNodeHeight(26);
    // The registry is a temporary that ends with this statement. No new run follows, so this test
    // does not force the load to read from the disk.
    TFileRegistry(nullptr, true, false, QStringLiteral("Baum"), -1, false, true)
        .SaveVirtualStringTreeEx(tv.get());
  }
  auto tv = build();
  // The nodes are dropped before the load and added again after it, so the ones in the picture are
  // created with the restored height of 26.
  tv->Clear();
  TFileRegistry(nullptr, true, false, QStringLiteral("Baum"), -1, false, true)
      .LoadVirtualStringTreeEx(tv.get(), {50, 50, 50, 50});
  for (int i = 0; i < 4; ++i) tv->AddChild(nullptr);
  tv->resize(460, 180);
  tv->show();
  // The picture is taken only after the window has been exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.get()));
  const QString file = QDir::current().absoluteFilePath(QStringLiteral("tree-layout.png"));
  // Removes the picture of an earlier run, so the size check below cannot be met by an old file.
  QFile::remove(file);
  ASSERT_TRUE(tv->grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  std::printf("Tree written to %s\n", qPrintable(file));
}
