// Layout of the FMX stand-ins: alignment in FMX's order, margins, anchors and float bounds.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "FmxEdits.h"
#include "FmxShapes.h"
#include "GuiTestSupport.h"

namespace {

// Checks how a parent rectangle places its child controls, by comparing the float rectangles they
// end up with against worked-out ones. A test holds the parent widget in a unique_ptr, adds
// children through FmxRectangle::Create, then changes the parent and reads the children back, as
// floats through BoundsRect and as whole pixels through the Qt geometry. Later tests cover the
// resize and free events, and the visibility of controls created in or moved into a form that is
// already on screen.
struct Expected {
  const char* Name;
  QRectF At300x200;
  QRectF At500x400;
};

TEST(FmxLayout, AlignedChildrenFollowTheParentInFmxOrder) {
  auto* parentRect = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(parentRect);
  parentRect->SetSize(300, 200);
  // Margins run left, top, right, bottom. The extent that the alignment governs is a throwaway:
  // top is made 10 wide and ends up 294 wide, while its height of 20 stays.
  auto make = [&](TAlignLayout Align, float W, float H, TBounds Margins) {
    FmxRectangle* child = FmxRectangle::Create(parentRect);
    child->SetSize(W, H);
    child->SetMargins(Margins);
    child->SetAlign(Align);
    return child;
  };
  // Created in an order that FMX's alignment order must override.
  FmxRectangle* client = make(TAlignLayout::Client, 10, 10, {1, 1, 1, 1});
  FmxRectangle* right = make(TAlignLayout::Right, 50, 10, {0, 0, 10, 0});
  FmxRectangle* top = make(TAlignLayout::Top, 10, 20, {2, 3, 4, 5});
  FmxRectangle* left = make(TAlignLayout::Left, 40, 10, {5, 0, 0, 0});
  FmxRectangle* bottom = make(TAlignLayout::Bottom, 10, 30, {1, 1, 1, 1});
  // Top spans 300 - 2 - 4 = 294 and uses up 3 + 20 + 5 = 28 of the height; Bottom uses 30 + 2 =
  // 32, so 140 remain. Left then takes 5 + 40 and Right 50 + 10, which leaves Client 45..240, less
  // its margin of 1 on each side: x 46, width 193.
  const std::pair<FmxRectangle*, Expected> table[] = {
      {top, {"Top", {2, 3, 294, 20}, {2, 3, 494, 20}}},
      {bottom, {"Bottom", {1, 169, 298, 30}, {1, 369, 498, 30}}},
      {left, {"Left", {5, 28, 40, 140}, {5, 28, 40, 340}}},
      {right, {"Right", {240, 28, 50, 140}, {440, 28, 50, 340}}},
      {client, {"Client", {46, 29, 193, 138}, {46, 29, 393, 338}}},
  };
  for (const auto& [control, expected] : table) {
    EXPECT_EQ(control->BoundsRect(), expected.At300x200) << expected.Name;
    EXPECT_EQ(control->Widget()->geometry(), expected.At300x200.toRect()) << expected.Name;
  }
  parentRect->SetSize(500, 400);
  for (const auto& [control, expected] : table)
    EXPECT_EQ(control->BoundsRect(), expected.At500x400) << expected.Name;
  // A resize by Qt (a window or a scroll area sizing the widget) lays out just the same.
  parentRect->show();
  parentRect->resize(300, 200);
  for (const auto& [control, expected] : table)
    EXPECT_EQ(control->BoundsRect(), expected.At300x200) << expected.Name;
  // Width has to follow a size set by Qt, not just one passed to SetSize.
  EXPECT_FLOAT_EQ(parentRect->Width(), 300);

  // A hidden child takes no space; padding narrows the room of the aligned children.
  top->SetVisible(false);
  // With Top's 28 given back, Left starts at 0 and reaches down to Bottom's 32: 200 - 32 = 168.
  EXPECT_EQ(left->BoundsRect(), QRectF(5, 0, 40, 168));
  parentRect->SetPadding(10, 0, 0, 0);
  // The padding of 10 adds to Left's own margin of 5.
  EXPECT_EQ(left->BoundsRect(), QRectF(15, 0, 40, 168));
}

TEST(FmxLayout, AnchoredChildrenKeepTheirDistancesToTheEdges) {
  auto* parentRect = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(parentRect);
  parentRect->SetSize(300, 200);
  FmxRectangle* stretched = FmxRectangle::Create(parentRect);
  stretched->SetBounds(10, 20, 100, 50);
  // The distances to keep are 300 - 110 = 190 on the right and 200 - 70 = 130 at the bottom, so a
  // 500 x 400 parent gives 500 - 10 - 190 = 300 by 400 - 20 - 130 = 250.
  stretched->SetAnchors(TAnchors(akLeft) | akTop | akRight | akBottom);
  FmxRectangle* corner = FmxRectangle::Create(parentRect);
  corner->SetBounds(250, 150, 40, 30);
  // Without the left and top anchors the control moves and keeps its size, 10 from the right edge
  // and 20 from the bottom.
  corner->SetAnchors(TAnchors(akRight) | akBottom);
  FmxRectangle* fixed = FmxRectangle::Create(parentRect);
  fixed->SetBounds(7, 8, 9, 10);

  parentRect->SetSize(500, 400);
  EXPECT_EQ(stretched->BoundsRect(), QRectF(10, 20, 300, 250));
  EXPECT_EQ(corner->BoundsRect(), QRectF(450, 350, 40, 30));
  EXPECT_EQ(fixed->BoundsRect(), QRectF(7, 8, 9, 10));
  parentRect->SetSize(200, 100);
  // The width comes to 200 - 10 - 190 = 0, the height to 100 - 20 - 130 = -50, which has to be
  // held at 0.
  EXPECT_EQ(stretched->BoundsRect(), QRectF(10, 20, 0, 0));
  EXPECT_EQ(corner->BoundsRect(), QRectF(150, 50, 40, 30));
}

TEST(FmxLayout, FractionalNeighboursShareAnEdgeAndReadBackTheirFloats) {
  auto* parentRect = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(parentRect);
  parentRect->SetSize(100, 20);
  FmxRectangle* first = FmxRectangle::Create(parentRect);
  first->SetWidth(10.4f);
  first->SetAlign(TAlignLayout::Left);
  FmxRectangle* second = FmxRectangle::Create(parentRect);
  second->SetWidth(10.4f);
  second->SetAlign(TAlignLayout::Left);
  // QRect::right() is left + width - 1, so the added 1 gives the first pixel past the control. A
  // gap or overlap from rounding would break the equality.
  EXPECT_EQ(first->Widget()->geometry().right() + 1, second->Widget()->geometry().left());
  EXPECT_FLOAT_EQ(second->X(), 10.4f);
  EXPECT_FLOAT_EQ(second->Width(), 10.4f);

  // Free-standing neighbours at fractional positions meet as well.
  FmxRectangle* a = FmxRectangle::Create(parentRect);
  a->SetBounds(30.6f, 0.5f, 10.4f, 5.25f);
  FmxRectangle* b = FmxRectangle::Create(parentRect);
  // 30.6 + 10.4 = 41.0, so b begins exactly where a ends.
  b->SetBounds(41.0f, 0.5f, 10.4f, 5.25f);
  EXPECT_EQ(a->Widget()->geometry().right() + 1, b->Widget()->geometry().left());
  EXPECT_FLOAT_EQ(a->X(), 30.6f);
  EXPECT_FLOAT_EQ(a->Y(), 0.5f);
  EXPECT_FLOAT_EQ(a->Width(), 10.4f);
  EXPECT_FLOAT_EQ(a->Height(), 5.25f);
  EXPECT_EQ(a->AbsoluteRect().topLeft(), QPointF(30.6f, 0.5f));
}

TEST(FmxLayout, EventsAndTheEndOfAControl) {
  auto* parentRect = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(parentRect);
  FmxRectangle* child = FmxRectangle::Create(parentRect);
  int resizes = 0;
  FmxControl* freed = nullptr;
  child->OnResize = [&](FmxControl*) { ++resizes; };
  child->OnFree = [&](FmxControl* Sender) { freed = Sender; };
  child->SetSize(20, 30);
  child->SetPosition(QPointF(5, 5));
  // SetSize counts once; the move by SetPosition must add nothing.
  EXPECT_EQ(resizes, 1);
  // Converted to the base pointer while the child still exists; after the delete, just pointer
  // values are compared.
  FmxControl* expected = child;
  delete child->Widget();
  EXPECT_EQ(freed, expected);
  EXPECT_TRUE(parentRect->Controls().isEmpty());
}

}  // namespace

namespace {

TEST(FmxLayout, AControlCreatedOrMovedIntoAShownFormIsVisibleUnlessItWasHidden) {
  auto* form = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(form);
  form->SetSize(300, 200);
  FmxRectangle* top = FmxRectangle::Create(form);
  top->SetHeight(40);
  top->SetAlign(TAlignLayout::Top);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

  // Created at run time: shown at once and laid out below the top bar.
  FmxRectangle* added = FmxRectangle::Create(form);
  added->SetAlign(TAlignLayout::Client);
  EXPECT_TRUE(added->Visible());
  EXPECT_TRUE(added->Widget()->isVisible());
  EXPECT_EQ(added->BoundsRect(), QRectF(0, 40, 300, 160));
  // Qt keeps a new child of an already visible parent hidden until it is shown, so the control has
  // to see to that itself.
  auto* edit = new FmxEdit(added->Widget());
  EXPECT_TRUE(edit->isVisible());

  // Moved into the shown form from a hidden parent, and one that was hidden on purpose.
  FmxRectangleWidget elsewhere;
  FmxRectangle* moved = FmxRectangle::Create(&elsewhere);
  FmxRectangle* hidden = FmxRectangle::Create(&elsewhere);
  hidden->SetVisible(false);
  // QWidget::setParent hides the widget, so the control must be shown again after the move unless
  // SetVisible(false) was called on it.
  moved->Widget()->setParent(top->Widget());
  hidden->Widget()->setParent(top->Widget());
  EXPECT_TRUE(moved->Widget()->isVisible());
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(top->Controls().size(), 2);
}

}  // namespace
