// The tree view stand-in: columns, nodes with their records and levels, selection and expansion
// by code (silent) and by the user (with events), the mouse press with the node under it, and
// the look the views give it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "FmxTreeView.h"

namespace {

// Exercises the tree view through its own interface and through simulated mouse and keyboard
// input. The fixture builds one column and a small tree, attaches handlers that append the
// reported nodes to vectors, and shows the widget; the tests then change the tree and look at
// which vectors grew. That separates silent changes made by code from user actions that raise
// events. The remaining tests map points to nodes and back, and compare grabbed pixels with the
// colours that were set.
constexpr TAlphaColor kFill = 0xFF282828;
constexpr TAlphaColor kSelected = 0xFF574C54;

// Adds nothing to TObject; the tests care about its address alone, as the value a node's
// DataObject hands back.
struct Record : TObject {};

class FmxTreeViewTest : public ::testing::Test {
 protected:
  // The nodes are added before the handlers are attached, so building the tree cannot fill the
  // vectors. If the window is never exposed, the ASSERT fails the set-up and the test body does
  // not run.
  void SetUp() override {
    tree = std::make_unique<FmxTreeView>();
    tree->resize(240, 400);
    tree->AddColumn(QStringLiteral("Konten"));
    account = tree->AddNode(QStringLiteral("anna@example.test"), &record);
    inbox = tree->AddNode(QStringLiteral("Posteingang"), &record, account);
    folder = tree->AddNode(QStringLiteral("Rechnungen"), &record, inbox);
    other = tree->AddNode(QStringLiteral("Lokal"), nullptr);
    tree->OnAfterSelectNode = [this](TSender Sender, FmxTreeViewNode* Node) {
      EXPECT_EQ(Sender.Object(), static_cast<TObject*>(tree.get()));
      selected.push_back(Node);
    };
    tree->OnAfterExpandNode = [this](TSender, FmxTreeViewNode* Node) { expanded.push_back(Node); };
    tree->OnAfterCollapseNode = [this](TSender, FmxTreeViewNode* Node) { collapsed.push_back(Node); };
    tree->OnNodeClick = [this](TSender, FmxTreeViewNode* Node) { clicked.push_back(Node); };
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
  }
  // The point is in viewport coordinates, as the simulated clicks need, and the node must be on
  // show: one below a collapsed parent has no row to click.
  QPoint PointOf(FmxTreeViewNode* Node) const { return tree->visualItemRect(Node).center(); }

  std::unique_ptr<FmxTreeView> tree;
  Record record;
  FmxTreeViewNode* account = nullptr;
  FmxTreeViewNode* inbox = nullptr;
  FmxTreeViewNode* folder = nullptr;
  FmxTreeViewNode* other = nullptr;
  std::vector<FmxTreeViewNode*> selected, expanded, collapsed, clicked;
};

TEST_F(FmxTreeViewTest, NodesCarryTheirRecordsAndLevels) {
  EXPECT_EQ(tree->ColumnCount(), 1);
  EXPECT_EQ(tree->ColumnHeader(0), QStringLiteral("Konten"));
  EXPECT_EQ(tree->ColumnHeader(1), QString());
  // Counts the top level alone, account and other; inbox and folder belong to their parents.
  EXPECT_EQ(tree->NodeCount(), 2);
  EXPECT_EQ(tree->Node(0), account);
  EXPECT_EQ(account->Node(0), inbox);
  EXPECT_EQ(inbox->NodeCount(), 1);
  EXPECT_EQ(folder->ParentNode(), inbox);
  EXPECT_EQ(account->ParentNode(), nullptr);
  EXPECT_EQ(account->Level(), 0);
  EXPECT_EQ(folder->Level(), 2);
  EXPECT_EQ(folder->DataObject, &record);
  EXPECT_EQ(other->DataObject, nullptr);
  EXPECT_EQ(tree->FindNodeByText(QStringLiteral("Rechnungen")), folder);
  // The search is case-sensitive.
  EXPECT_EQ(tree->FindNodeByText(QStringLiteral("rechnungen")), nullptr);

  tree->BeginUpdate();
  tree->BeginUpdate();
  tree->ClearNodeList();
  tree->ClearColumns();
  // Updates nest: after two BeginUpdate calls the first EndUpdate still leaves the tree updating.
  // The fixture's node pointers are not used once the list is cleared.
  tree->EndUpdate();
  EXPECT_TRUE(tree->IsUpdating());
  tree->EndUpdate();
  EXPECT_FALSE(tree->IsUpdating());
  // One EndUpdate more than there were BeginUpdate calls; the tree must still answer the queries
  // below.
  tree->EndUpdate();
  EXPECT_EQ(tree->NodeCount(), 0);
  EXPECT_EQ(tree->ColumnCount(), 0);
  EXPECT_TRUE(selected.empty() && collapsed.empty());
}

TEST_F(FmxTreeViewTest, ChangesByCodeAreSilentAndTheUsersRaiseTheEvents) {
  account->SetExpanded(true);
  tree->SelectNode(inbox);
  EXPECT_EQ(tree->SelectedNode(), inbox);
  EXPECT_EQ(tree->FocusedNode(), inbox);
  EXPECT_TRUE(account->Expanded());
  EXPECT_TRUE(selected.empty() && expanded.empty());

  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, PointOf(other));
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], other);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], other);

  // Puts the keyboard focus on inbox, which has a child, so Right expands it and Left collapses it
  // again. Being silent, this leaves selected at the one entry from the click.
  tree->SelectNode(inbox);
  QTest::keyClick(tree.get(), Qt::Key_Right);
  ASSERT_EQ(expanded.size(), 1u);
  EXPECT_EQ(expanded[0], inbox);
  QTest::keyClick(tree.get(), Qt::Key_Left);
  ASSERT_EQ(collapsed.size(), 1u);
  EXPECT_EQ(collapsed[0], inbox);
  EXPECT_EQ(selected.size(), 1u);

  // Inside an update the widget's own expansion raises nothing either.
  tree->BeginUpdate();
  // This is the Qt item's own setExpanded, not the silent SetExpanded used above. The counts of 1
  // below still come from the two key presses.
  inbox->setExpanded(true);
  inbox->setExpanded(false);
  tree->EndUpdate();
  EXPECT_EQ(expanded.size(), 1u);
  EXPECT_EQ(collapsed.size(), 1u);
  tree->SelectNode(nullptr);
  EXPECT_EQ(tree->SelectedNode(), nullptr);
}

TEST_F(FmxTreeViewTest, AMousePressGivesTheTreesCoordinatesAndXYToNodeFindsTheNode) {
  std::vector<FmxTreeViewNode*> pressed;
  // Starts as the left button, so the check for mbRight passes just when the handler has stored
  // the pressed one.
  TMouseButton button = TMouseButton::mbLeft;
  tree->OnMouseDown = [&](TSender, TMouseButton Button, TShiftState, float X, float Y) {
    button = Button;
    // The lookup uses the handler's own coordinates, so it finds the wrong row if they leave out
    // the header's height.
    pressed.push_back(tree->XYToNode(X, Y));
  };
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, PointOf(other));
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, PointOf(other));
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(button, TMouseButton::mbRight);
  EXPECT_EQ(pressed[0], other);
  // Below the header: the header's height lies between the tree's top and the first row.
  const QRectF rect = tree->NodeRect(account);
  EXPECT_GE(rect.top(), tree->header()->height());
  EXPECT_EQ(tree->XYToNode(float(rect.center().x()), float(rect.center().y())), account);
  // The tree is 400 high and shows two collapsed top-level rows, so this point near the bottom
  // lies below both.
  EXPECT_EQ(tree->XYToNode(10, 390), nullptr);
  EXPECT_TRUE(tree->NodeRect(nullptr).isNull());
}

TEST_F(FmxTreeViewTest, TheLookFollowsFillFontsAndSelectionColour) {
  QFont font(QStringLiteral("Calibri"));
  font.setPixelSize(16);
  tree->SetFillColor(kFill);
  tree->SetSelectedFillColor(kSelected);
  tree->SetNodeFont(font, 0xFFA4A4A4);
  QFont headerFont = font;
  headerFont.setPixelSize(14);
  tree->SetColumnHeaderFont(headerFont, 0xFF808080);
  tree->SetStrokeNone();
  tree->SetVerticalScrollBarVisible(false);
  EXPECT_FALSE(tree->VerticalScrollBarVisible());
  EXPECT_EQ(tree->NodeFont().pixelSize(), 16);
  EXPECT_EQ(tree->header()->font().pixelSize(), 14);
  EXPECT_EQ(tree->NodeFontColor(), 0xFFA4A4A4u);
  EXPECT_EQ(tree->ColumnHeaderFontColor(), 0xFF808080u);
  tree->SelectNode(other);
  QApplication::processEvents();
  const QImage shot = tree->grab().toImage();
  // Empty rows below the nodes, the header's background and the selected row's far end.
  EXPECT_EQ(shot.pixel(200, 380), kFill);
  EXPECT_EQ(shot.pixel(230, 3), kFill);
  const QRect row = tree->NodeRect(other).toRect();
  // The style shades its selection a little.
  const QColor got = QColor::fromRgb(shot.pixel(row.right() - 3, row.center().y()));
  const QColor want = QColor::fromRgba(kSelected);
  // The three channel differences are summed: against 87, 76, 84 a pixel of 89, 78, 86 gives 2 + 2
  // + 2 = 6 and just passes.
  EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                std::abs(got.blue() - want.blue()),
            6)
      << qPrintable(got.name());
  tree->SetVerticalScrollBarVisible(true);
  EXPECT_TRUE(tree->VerticalScrollBarVisible());
}

}  // namespace
