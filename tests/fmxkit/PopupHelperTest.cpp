// The context menus: the anchors they accept and where they open, the rows they build, the
// click report after the menus have closed, and the sub-menus that open where the mouse rests.
// Timers are fired by calling their handlers after their state was read, never by waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <memory>
#include <stdexcept>

#include "FmxImageList.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "GuiServices.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "PopupHelperUtils.h"
#include "ProtocolCapture.h"
#include "SpeicherManagerUtils.h"

// The HTML editor of the composer as its unit spells the class; the menu compares the name
// without regard to case.
class THTMLEditor final : public QTextEdit {
  Q_OBJECT
 public:
  explicit THTMLEditor(QWidget* Parent) : QTextEdit(Parent) {}
};

namespace {

// The expected positions derive from this width: a label is 220 - 18 = 202 wide, a dart starts at
// 220 - 30 = 190 and a separator line is 220 - 4 = 216 long.
constexpr float kWidth = 220;

// The colours passed in are opaque, so the premultiplied format stores them unchanged and a pixel
// read back can be compared exactly.
QImage solid(QRgb Color) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Color);
  return image;
}

// Fixture with one visible form, one top-level menu helper and a rectangle to open it at. Beeps,
// reported choices and sub-menu requests are recorded in fields, so a test can check both that
// something happened and how often.
class PopupHelperTest : public ::testing::Test {
 protected:
  // A failed assertion in here keeps the test body from running, but TearDown still runs and has
  // to cope with whatever was built so far.
  void SetUp() override {
    // The beep hook is shared by the whole process, so the old one is kept and put back in
    // TearDown. The replacement captures this fixture and must not outlive it.
    previousBeep = GuiServices->SystemBeep;
    GuiServices->SystemBeep = [this] { ++beeps; };
    form = std::make_unique<FmxForm>();
    form->resize(600, 400);
    form->move(100, 80);
    helper = std::make_unique<TPopupHelper>(form.get(), nullptr, form.get(), kWidth, nullptr,
                                            [this](TPopupHelper* Sender, TInfoItem* Item) {
                                              // The report is recorded before OnReport runs, so a
                                              // handler that throws or opens another menu still
                                              // leaves its entry in the list.
                                              reports.append({Sender, Item});
                                              if (OnReport) OnReport(Sender, Item);
                                            });
    // The height of 40 enters the placement table of the anchor test, where the rectangle's offset
    // is Y - 40.
    anchor = CreateRectangle(form.get(), form->BaseRectangle(), 0xFFE0E0E0, 20, 30, 300, 40, nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A move to where the pointer already is reports nothing: start away from every window.
    QCursor::setPos(QPoint(1, 1));
  }
  void TearDown() override {
    // The helper goes first because it was built with pointers to the form. Both resets also work
    // on an empty pointer, which the test that destroys the helper itself relies on.
    helper.reset();
    form.reset();
    GuiServices->SystemBeep = previousBeep;
    // The registry is global, so a menu left in it by a failed test would otherwise show up in the
    // next one.
    ActivePopupHelper.Clear();
  }
  // A menu of the rows "Öffnen", "Antworten" (sub-menu), "-", "Weiterleiten" (sub-menu),
  // "Löschen" (sub-menu), "Drucken".
  void BuildMenu() {
    // The order matters: the form is created first, the rows are added to it, and Show comes last.
    // The failed assertion at the end would leave only this method, not the calling test.
    helper->CreatePopupForm(dynamic_cast<QObject*>(anchor), 10, 5, nullptr);
    Add("Öffnen", "open", false);
    Add("Antworten", "reply", true);
    Add("-", "", false);
    Add("Weiterleiten", "forward", true);
    Add("Löschen", "delete", true);
    Add("Drucken", "print", false);
    helper->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(helper->PopupForm.data()));
  }
  // Adds an enabled row without a glyph to the menu In, or to the top menu when In is null. The
  // result is null when the menu has no open form, as after a refused anchor.
  TInfoItem* Add(const QString& Text, const QByteArray& ID, bool Sub, TPopupHelper* In = nullptr) {
    return (In ? In : helper.get())
        ->CreateMenuItem(Text, nullptr, ID, "menu", QString(), nullptr, Sub, false, nullptr, -1, true,
                         nullptr);
  }
  // The index counts separators too: in the menu of BuildMenu, 2 is the "-" row, 3 is
  // "Weiterleiten" and 5 is "Drucken".
  static TInfoItem* Row(TPopupHelper* Helper, int Index) {
    return Helper->ListPanel->InfoItems->GetItem(Index);
  }
  TInfoItem* Row(int Index) const { return Row(helper.get(), Index); }
  static FmxItemView* View(TPopupHelper* Helper) { return FmxItemView::Of(Helper->ListPanel->ScrollBox); }
  // A point 60 to the right and 10 below the row's corner, in the coordinates of the view that
  // receives the mouse events. It lies within the 26 units of a normal row and left of the dart at
  // 190.
  static QPoint At(TInfoItem* Item) {
    return (Item->Rectangle->ViewRect().topLeft() + QPointF(60, 10)).toPoint();
  }
  static void MoveTo(TPopupHelper* Helper, TInfoItem* Item) { QTest::mouseMove(View(Helper), At(Item)); }
  static void ClickOn(TPopupHelper* Helper, TInfoItem* Item) {
    QTest::mouseClick(View(Helper), Qt::LeftButton, Qt::NoModifier, At(Item));
  }
  // Opens the sub-menu of the row at Index as a rest of the mouse would, filled with two rows.
  TPopupHelper* OpenSub(int Index) {
    // Each call installs this handler anew, replacing one a test has set. The handler has to fill
    // the sub-menu and show it itself; the menu hands over an empty one.
    helper->OnEnterSubMenu = [this](TPopupHelper* Sender, TPopupHelper* Sub, TInfoItem* Parent) {
      entered.append({Sender, Parent});
      Add(Parent->Caption + QStringLiteral(" an alle"), "all", false, Sub);
      Add(Parent->Caption + QStringLiteral(" an mich"), "me", false, Sub);
      Sub->Show();
    };
    // The move makes the row the one the mouse rests on; calling the timer handler then stands for
    // the 200 ms having passed. The returned helper stays the property of the top menu.
    MoveTo(helper.get(), Row(Index));
    helper->TimerOnMouseEnterLeaveOnTimer();
    return helper->SubPopupHelper;
  }

  std::function<void()> previousBeep;
  int beeps = 0;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TPopupHelper> helper;
  FmxRectangle* anchor = nullptr;
  // Sender and chosen row of each report, in order. The pointers do not own anything, so a row may
  // be read only as long as its helper keeps it.
  QList<QPair<TPopupHelper*, TInfoItem*>> reports;
  // Sender and parent row of each sub-menu request handled by OpenSub; its size tells whether a
  // sub-menu was really requested again.
  QList<QPair<TPopupHelper*, TInfoItem*>> entered;
  // Optional extra step inside the click report, for checks that must hold at that very moment.
  // When empty, the report is just recorded.
  std::function<void(TPopupHelper*, TInfoItem*)> OnReport;
};

}  // namespace

TEST_F(PopupHelperTest, AnchorsAtTheAcceptedKindsWithTheirOffsetsAndBeepsAtOthers) {
  FmxControl* base = form->BaseRectangle();
  auto* edit = CreateEdit(form.get(), base, QString(), 20, 100, 120, 26, QString(), 14, 0xFF000000, {},
                          TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false,
                          false, false, false, 0);
  FmxImage* image = CreateImage(form.get(), base, QString(), 200, 100, 16, 16, 1);
  FmxScrollBox* box = CreateScrollBox(form.get(), base, 300, 100, 100, 80, nullptr);
  auto* tool = new QToolButton(form.get());
  tool->setGeometry(20, 200, 24, 22);
  auto* grid = new QTableWidget(3, 2, form.get());
  grid->setGeometry(100, 200, 150, 90);
  auto* html = new THTMLEditor(form.get());
  html->setGeometry(300, 200, 200, 120);
  FmxRectangle* htmlFrame = CreateRectangle(form.get(), base, 0xFFFFFFFF, 300, 200, 200, 150, nullptr);
  // The edit is used in two roles, as a QObject sender and as an alternate control, and the cast
  // reaches the second base of the same object.
  FmxControl* htmlEdit = dynamic_cast<FmxControl*>(edit);
  auto* label = CreateLabel(form.get(), base, QStringLiteral("Betreff"), 20, 340, 80, QString(), 14,
                            0xFF000000, {}, TTextAlign::Leading, false, 24, 0);
  auto* plain = new QLabel(QStringLiteral("Qt"), form.get());
  form->show();
  QApplication::processEvents();

  // One anchor and the place expected for it. dy is counted from the bottom edge of placedAt, so a
  // negative value lies above that edge.
  struct Case {
    const char* what;
    QObject* sender;
    FmxControl* alternate;
    QWidget* placedAt;  // the widget whose bottom-left the offset starts from; nullptr: beep
    float dy;
  };
  const float X = 10, Y = 5;
  // For the rectangle, dy = 5 - 40 = -35 from its bottom, which is 5 below its top. The edit and
  // scroll box follow the same rule with 26 and 80. The tool button opens 5 - 2 = 3 below its
  // bottom, while image and grid ignore Y. The HTML editor is placed by its alternate: with the
  // rectangle 5 - 150 + 110 = -35, with an edit 0.
  const Case cases[] = {
      {"rectangle", dynamic_cast<QObject*>(anchor), nullptr, anchor->Widget(), Y - 40},
      {"edit", edit, nullptr, edit, Y - 26},
      {"scroll box", box, nullptr, box, Y - 80},
      {"speed button", tool, nullptr, tool, Y - 2},
      {"image", dynamic_cast<QObject*>(image), nullptr, image->Widget(), 0},
      {"grid", grid, nullptr, grid, 0},
      {"HTML editor with a rectangle", html, htmlFrame, htmlFrame->Widget(), Y - 150 + 110},
      {"HTML editor with an edit", html, htmlEdit, edit, 0},
      {"HTML editor without alternate", html, nullptr, nullptr, 0},
      {"label", dynamic_cast<QObject*>(label), nullptr, nullptr, 0},
      {"Qt label", plain, nullptr, nullptr, 0},
      {"nothing", nullptr, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    // One helper serves all the cases, so the count starts again for each anchor.
    beeps = 0;
    helper->CreatePopupForm(c.sender, X, Y, c.alternate);
    TInfoItem* row = Add(QStringLiteral("Öffnen"), "open", false);
    helper->Show();
    // A refused anchor must leave nothing behind: the later calls to add a row and to show the
    // menu are harmless, add no second beep and bring up no form.
    if (!c.placedAt) {
      EXPECT_EQ(beeps, 1) << c.what;
      EXPECT_EQ(helper->PopupForm.data(), nullptr) << c.what;
      EXPECT_EQ(row, nullptr) << c.what;
      EXPECT_EQ(ActivePopupHelper.Get(), nullptr) << c.what;
      for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<FmxPopupForm*>(w) && w->isVisible()) << c.what;
      continue;
    }
    EXPECT_EQ(beeps, 0) << c.what;
    ASSERT_NE(helper->PopupForm.data(), nullptr) << c.what;
    // The horizontal 14 is X = 10 plus the 4 units a menu adds on its own; it applies to each
    // accepted kind, even where Y is ignored.
    const QPoint expected =
        c.placedAt->mapToGlobal(QPoint(0, c.placedAt->height())) + QPoint(14, qRound(c.dy));
    EXPECT_EQ(helper->PopupForm->pos(), expected) << c.what;
    EXPECT_EQ(ActivePopupHelper.Get(), helper.get()) << c.what;
    // Closing empties both the form pointer and the registry, so the next case starts without an
    // open menu.
    helper->ClosePopup();
    EXPECT_EQ(helper->PopupForm.data(), nullptr) << c.what;
    EXPECT_EQ(ActivePopupHelper.Get(), nullptr) << c.what;
  }
}

TEST_F(PopupHelperTest, BuildsRowsWithIndentGlyphsSubMenuDartAndSeparators) {
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  FmxImage* picture = CreateImage(form.get(), form->BaseRectangle(), QString(), 0, 0, 16, 16, 1);
  picture->SetBitmap(solid(0xFF00FF00));
  FmxImageList list;
  FmxSourceItem& source = list.AddSource(QStringLiteral("blau"));
  source.Bitmap = solid(0xFF0000FF);
  // Destination 0 is made from the source named "blau", taking its whole 16 x 16 area; the row
  // "Liste" refers to it by that index.
  list.AddDestination({{{QStringLiteral("blau"), QRectF(0, 0, 16, 16)}}});
  QObject tag;

  helper->CreatePopupForm(dynamic_cast<QObject*>(anchor), 10, 5, nullptr);
  // The five rows cover the sources of a glyph: a file, an image control, none for a separator, an
  // index into an image list, and the index -1, which gives no glyph even though a list is passed.
  TInfoItem* file = helper->CreateMenuItem(QStringLiteral("Datei"), &tag, "id1", "m1",
                                           GlyphFile(QStringLiteral("MiniDartRight.png")), nullptr, false,
                                           false, nullptr, -1, true, form.get());
  TInfoItem* image = helper->CreateMenuItem(QStringLiteral("Bild"), nullptr, "id2", "m1", QString(), picture,
                                            false, true, nullptr, -1, true, nullptr);
  TInfoItem* separator = Add(QStringLiteral("-"), "", false);
  TInfoItem* indexed = helper->CreateMenuItem(QStringLiteral("Liste"), nullptr, "id3", "m1", QString(),
                                              nullptr, true, false, &list, 0, false, nullptr);
  TInfoItem* bare = helper->CreateMenuItem(QStringLiteral("Ohne"), nullptr, "id4", "m1", QString(), nullptr,
                                           false, false, &list, -1, true, nullptr);
  helper->Show();

  EXPECT_EQ(file->Caption, QStringLiteral("Datei"));
  EXPECT_EQ(file->TagObject, &tag);
  EXPECT_EQ(file->TagObject2, form.get());
  EXPECT_EQ(file->TagString, QStringLiteral("id1"));
  EXPECT_EQ(file->TagString2, QStringLiteral("m1"));
  EXPECT_FALSE(indexed->Enabled());

  // Expected layout of one row. A glyph colour of 0 means that only the position is checked, as
  // for the glyph that comes from a file.
  struct Expect {
    TInfoItem* row;
    float height;
    float labelX;  // 0: no label
    float glyphX;  // -1: no glyph
    QRgb glyph;
    bool dart;
  };
  // The flag after the sub-menu flag is set only for "Bild"; it moves the label from 23 to 43 and
  // puts the glyph at 20. The glyph from the image list sits at 0, the one from the file at 2.
  const Expect rows[] = {
      {file, 26, 23, 2, 0, false},      {image, 26, 43, 20, 0xFF00FF00, false},
      {separator, 12, 0, -1, 0, false}, {indexed, 26, 23, 0, 0xFF0000FF, true},
      {bare, 26, 23, -1, 0, false},
  };
  // Running sum of the heights, so rows must follow without gaps: the tops are 0, 26, 52, 64 and
  // 90, and the last row ends at 116.
  float top = 0;
  for (const Expect& e : rows) {
    const int i = e.row->Index();
    EXPECT_EQ(e.row->Height, e.height) << i;
    EXPECT_EQ(e.row->Rectangle->Y(), top) << i;
    top += e.height;
    QList<FmxImage*> images;
    for (FmxItem* child : e.row->Rectangle->Items())
      if (auto* img = dynamic_cast<FmxImage*>(child)) images.append(img);
    if (e.labelX > 0) {
      ASSERT_NE(e.row->aLabel, nullptr) << i;
      EXPECT_EQ(e.row->aLabel->Position(), QPointF(e.labelX, 4)) << i;
      // The width stays 202 whether or not the row is indented.
      EXPECT_EQ(e.row->aLabel->Width(), kWidth - 18) << i;
      EXPECT_EQ(e.row->aLabel->Font().family(), QStringLiteral("Calibri")) << i;
      EXPECT_EQ(e.row->aLabel->FontColor(), 0xFF000000u) << i;
    }
    const int expectedImages = (e.glyphX >= 0 ? 1 : 0) + (e.dart ? 1 : 0);
    // This has to stop the test on a mismatch, because the checks below index into the list. The
    // glyph is expected first and the dart last among the row's children.
    ASSERT_EQ(images.size(), expectedImages) << i;
    // Images that took the mouse would keep moves and clicks from reaching the row beneath them.
    for (FmxImage* img : images) EXPECT_FALSE(img->HitTest()) << i;
    if (e.glyphX >= 0) {
      EXPECT_EQ(images[0]->BoundsRect(), QRectF(e.glyphX, 4, 16, 16)) << i;
      if (e.glyph) {
        EXPECT_EQ(images[0]->Bitmap().pixel(8, 8), e.glyph) << i;
      }
    }
    if (e.dart) {
      EXPECT_EQ(images.last()->BoundsRect(), QRectF(kWidth - 30, 4, 16, 16)) << i;
    }
    EXPECT_EQ(e.row->HasSubMenu, e.dart) << i;
  }
  ASSERT_NE(separator->TopLineLine, nullptr);
  // The 1 unit line starts at 6, half of the separator's height of 12.
  EXPECT_EQ(separator->TopLineLine->BoundsRect(), QRectF(0, 6, kWidth - 4, 1));
  EXPECT_EQ(separator->TopLineLine->Stroke().Color, 0xFFF0F0F0u);
  // Add asked for an enabled row, so the separator has been disabled by the menu itself.
  EXPECT_FALSE(separator->Enabled());
  // The form is as high as its rows and 9 more.
  EXPECT_EQ(helper->PopupForm->size(), QSize(int(kWidth), int(4 * 26 + 12 + 9)));
  EXPECT_TRUE(helper->PopupForm->isVisible());
}

TEST_F(PopupHelperTest, AChoiceIsReportedAfterTheMenuClosedAndAClickOnASubMenuRowKeepsItOpen) {
  BuildMenu();
  // A guarded pointer, because the form may be either hidden or already deleted once the menu has
  // closed; the checks accept both.
  QPointer<FmxPopupForm> menu = helper->PopupForm;

  ClickOn(helper.get(), Row(1));  // "Antworten" has a sub-menu
  EXPECT_FALSE(helper->TimerOnClick->isActive());
  EXPECT_FALSE(helper->IsClosing);
  EXPECT_TRUE(menu->isVisible());

  // These checks run inside the report, which proves the order: the handler finds no form and an
  // empty registry, so it is free to open something else.
  OnReport = [&](TPopupHelper*, TInfoItem*) {
    EXPECT_EQ(helper->PopupForm.data(), nullptr);
    EXPECT_TRUE(!menu || !menu->isVisible());
    EXPECT_EQ(ActivePopupHelper.Get(), nullptr);
  };
  // The click only marks the menu as closing and starts the 100 ms timer. Until that fires, the
  // menu stays visible and nothing is reported.
  ClickOn(helper.get(), Row(5));  // "Drucken"
  EXPECT_TRUE(helper->TimerOnClick->isActive());
  EXPECT_EQ(helper->TimerOnClick->interval(), 100);
  EXPECT_TRUE(helper->IsClosing);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(reports.isEmpty());
  helper->TimerOnClickOnTimer();
  EXPECT_FALSE(helper->TimerOnClick->isActive());
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].first, helper.get());
  // The row is read after its menu has closed, so it must outlive the form.
  EXPECT_EQ(reports[0].second->TagString, QStringLiteral("print"));
  EXPECT_FALSE(helper->IsClosing);
}

TEST_F(PopupHelperTest, TheMousePassingOverRowsOpensOneSubMenuWhereItRests) {
  BuildMenu();
  int opened = 0;
  helper->OnEnterSubMenu = [&](TPopupHelper* Sender, TPopupHelper* Sub, TInfoItem* Parent) {
    ++opened;
    EXPECT_EQ(Sender, helper.get());
    // The link to the parent menu has to be set before the handler is called, since a handler may
    // already need it.
    EXPECT_EQ(Sub->ParentPopupHelper, helper.get());
    EXPECT_EQ(Parent->TagString, QStringLiteral("delete"));
    Add(QStringLiteral("Endgültig"), "final", false, Sub);
    Sub->Show();
  };
  // Over "Antworten", "Weiterleiten" and on to "Löschen" within 200 ms each.
  for (int i : {1, 3, 4}) {
    MoveTo(helper.get(), Row(i));
    // Each move over a row leaves the timer running at 200 ms and opens nothing yet, so rows
    // merely passed on the way get no sub-menu.
    EXPECT_TRUE(helper->TimerOnMouseEnterLeave->isActive()) << i;
    EXPECT_EQ(helper->TimerOnMouseEnterLeave->interval(), 200) << i;
    EXPECT_EQ(helper->SubPopupHelper, nullptr) << i;
  }
  // A single firing acts on the row reached last, "Löschen", not on the two rows passed before it.
  helper->TimerOnMouseEnterLeaveOnTimer();
  EXPECT_FALSE(helper->TimerOnMouseEnterLeave->isActive());
  EXPECT_EQ(opened, 1);
  ASSERT_NE(helper->SubPopupHelper, nullptr);
  TPopupHelper* sub = helper->SubPopupHelper;
  ASSERT_NE(sub->PopupForm.data(), nullptr);
  EXPECT_EQ(helper->SubInfoItem, Row(4));
  EXPECT_EQ(sub->PopupWidth, kWidth);
  // Beside the row: at (190, 4) of it, plus the menu's 4 units.
  QWidget* view = View(helper.get());
  const QRectF r = Row(4)->Rectangle->ViewRect();
  // 194 is 190 + 4, so the sub-menu starts at the dart. Row 4 begins 26 + 26 + 12 + 26 = 90 below
  // row 0, and the sub-menu 4 below that.
  EXPECT_EQ(sub->PopupForm->pos(), view->mapToGlobal(QPoint(qRound(r.left()) + 194, qRound(r.top()) + 4)));
  // The registry holds the innermost open menu, so the sub-menu has taken the place of its parent.
  EXPECT_EQ(ActivePopupHelper.Get(), sub);

  // Resting on the same row again changes nothing.
  QPointer<FmxPopupForm> subForm = sub->PopupForm;
  // The same form must still be there: closing and reopening it would count a second request or
  // change the pointer.
  helper->TimerOnMouseEnterLeaveOnTimer();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(sub->PopupForm.data(), subForm.data());
}

TEST_F(PopupHelperTest, LeavingARowKeepsTheSubMenuAndRestingOnAPlainRowClosesIt) {
  BuildMenu();
  TPopupHelper* sub = OpenSub(1);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->PopupForm.data(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sub->PopupForm.data()));
  // The sub-menu holds the mouse (a pop-up grabs the pointer): the window system reports a
  // move over the menu beneath to the sub-menu's window, and that menu's rows get it.
  QWidget* subForm = sub->PopupForm;
  // The target lies outside the sub-menu: with the sub-menu at (194, 30) from the corner of row 0
  // and the target at (60, 10), this gives (-134, -20).
  const QPoint overPlain = subForm->mapFromGlobal(View(helper.get())->mapToGlobal(At(Row(0))));
  // The event goes to the window rather than to a widget, so it takes the route on which the
  // sub-menu passes it on to the menu beneath.
  QTest::mouseMove(subForm->windowHandle(), overPlain);
  EXPECT_TRUE(helper->TimerOnMouseEnterLeave->isActive());
  EXPECT_EQ(View(helper.get())->HoveredItem(), Row(0)->Rectangle.data());
  helper->TimerOnMouseEnterLeaveOnTimer();
  // Only the sub-menu closes. The plain row makes no request of its own, so the count of requests
  // stays at 1.
  EXPECT_EQ(sub->PopupForm.data(), nullptr);
  EXPECT_NE(helper->PopupForm.data(), nullptr);
  EXPECT_EQ(entered.size(), 1);
  // A leave alone does nothing.
  OpenSub(3);
  // sub came from the first OpenSub, so this also relies on the helper keeping one sub-menu object
  // and giving it a new form.
  ASSERT_NE(sub->PopupForm.data(), nullptr);
  EXPECT_EQ(entered.size(), 2);
  EXPECT_EQ(entered.last().second, Row(3));
  // Stopped so that no timer left from opening the sub-menu plays a part; the handler is then
  // called by hand after the mouse has left the row.
  helper->TimerOnMouseEnterLeave->SetEnabled(false);
  QTest::mouseMove(View(helper.get()), QPoint(2, int(View(helper.get())->height()) - 1));
  helper->TimerOnMouseEnterLeaveOnTimer();
  EXPECT_NE(sub->PopupForm.data(), nullptr);
}

TEST_F(PopupHelperTest, AChoiceInASubMenuClosesBothMenusFirstAndReportsTheSubMenu) {
  BuildMenu();
  TPopupHelper* sub = OpenSub(3);
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sub->PopupForm.data()));
  QPointer<FmxPopupForm> menu = helper->PopupForm;
  QPointer<FmxPopupForm> subMenu = sub->PopupForm;
  OnReport = [&](TPopupHelper*, TInfoItem*) {
    EXPECT_EQ(helper->PopupForm.data(), nullptr);
    EXPECT_EQ(sub->PopupForm.data(), nullptr);
    EXPECT_TRUE(!menu || !menu->isVisible());
    EXPECT_TRUE(!subMenu || !subMenu->isVisible());
  };
  // The click starts the timer of the sub-menu, not that of the top menu, so it is the sub-menu's
  // handler that has to be called below.
  ClickOn(sub, Row(sub, 1));
  EXPECT_TRUE(sub->TimerOnClick->isActive());
  EXPECT_TRUE(menu->isVisible());
  sub->TimerOnClickOnTimer();
  ASSERT_EQ(reports.size(), 1);
  // The report callback was given only to the top menu, yet the choice arrives through it with the
  // sub-menu as sender.
  EXPECT_EQ(reports[0].first, sub);
  EXPECT_EQ(reports[0].second->Caption, QStringLiteral("Weiterleiten an mich"));
  EXPECT_EQ(ActivePopupHelper.Get(), nullptr);
  EXPECT_FALSE(helper->PopupIsOpen());
}

TEST_F(PopupHelperTest, AFailingHandlerBecomesAProtocolEntry) {
  testsupport::ProtocolCapture capture;
  BuildMenu();
  // The exception must be caught inside the timer handler; if it got out, it would end this test
  // as a failure.
  OnReport = [](TPopupHelper*, TInfoItem*) { throw std::runtime_error("kaputt"); };
  ClickOn(helper.get(), Row(0));
  helper->TimerOnClickOnTimer();
  QApplication::processEvents();
  // The entry consists of the method's name, "... " and the text of the exception.
  EXPECT_TRUE(capture.has(ptException, QStringLiteral("TPopupHelper.TimerOnClickOnTimer... kaputt")));
  EXPECT_EQ(helper->PopupForm.data(), nullptr);
}

TEST_F(PopupHelperTest, TheRegistryClosesMenuAndSubMenuAndDestroyingClearsItsSlot) {
  BuildMenu();
  TPopupHelper* sub = OpenSub(1);
  ASSERT_NE(sub, nullptr);
  // The result tells whether there was something to close: true with both menus open, false on the
  // second call.
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_EQ(helper->PopupForm.data(), nullptr);
  EXPECT_EQ(sub->PopupForm.data(), nullptr);
  EXPECT_FALSE(UnvisibleFleyingControls());

  // The top menu closed by the platform (a click elsewhere) takes its sub-menu along.
  BuildMenu();
  sub = OpenSub(4);
  // The form is closed directly, without ClosePopup, so the helper has to notice the closing of
  // its form and clean up after it.
  helper->PopupForm->close();
  EXPECT_EQ(sub->PopupForm.data(), nullptr);
  EXPECT_EQ(ActivePopupHelper.Get(), nullptr);

  BuildMenu();
  QPointer<FmxPopupForm> menu = helper->PopupForm;
  EXPECT_EQ(ActivePopupHelper.Get(), helper.get());
  // Destroyed while its menu is open: the registry must let go of the helper, or it would keep a
  // pointer to a deleted object.
  helper.reset();
  EXPECT_EQ(ActivePopupHelper.Get(), nullptr);
  EXPECT_TRUE(!menu || !menu->isVisible());
  QApplication::processEvents();
}

TEST_F(PopupHelperTest, ANewMenuReplacesAnOpenOneAndKeepsTheChosenRowAliveForItsHandler) {
  BuildMenu();
  QPointer<FmxPopupForm> first = helper->PopupForm;
  // The handler opens the next menu from the chosen row: the row stays readable meanwhile.
  OnReport = [&](TPopupHelper*, TInfoItem* Item) {
    // The new menu is built while the report for the old one is still running. The caption of Item
    // is read only afterwards, so building new rows must not delete the chosen one.
    helper->CreatePopupForm(dynamic_cast<QObject*>(anchor), 0, 0, nullptr);
    Add(Item->Caption + QStringLiteral(" erneut"), "again", false);
    helper->Show();
  };
  ClickOn(helper.get(), Row(0));
  helper->TimerOnClickOnTimer();
  // The form opened by the handler must survive the rest of the timer handler, which therefore may
  // not close or clear anything after the report.
  ASSERT_NE(helper->PopupForm.data(), nullptr);
  EXPECT_NE(helper->PopupForm.data(), first.data());
  EXPECT_EQ(Row(0)->Caption, QStringLiteral("Öffnen erneut"));

  // Building a menu while one is open closes the open one first.
  QPointer<FmxPopupForm> second = helper->PopupForm;
  // There is no ClosePopup before this; the same helper drops its open form and ends up registered
  // with the new one.
  BuildMenu();
  EXPECT_TRUE(!second || !second->isVisible());
  EXPECT_EQ(ActivePopupHelper.Get(), helper.get());
  ASSERT_NE(helper->PopupForm.data(), nullptr);
  EXPECT_TRUE(helper->PopupForm->isVisible());
}

#include "PopupHelperTest.moc"
