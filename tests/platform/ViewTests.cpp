/*
 * Checks the view tree without a window, rendering into a 100 x 100 image through renderTree with
 * y pointing up. It covers coordinate conversion between flipped and unflipped views, clipping to
 * the parent, hiding, group alpha, bounds-origin scrolling, hit testing, subview ownership and the
 * needs-display flag. FillView fills its whole bounds and counts draws. CornerView paints only a
 * 10 x 10 square at its own origin, so where that square lands shows which way its y runs. The
 * fixture resets the simulated screens and window server so each test starts empty.
 */
#include <gtest/gtest.h>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace view_tests {

using namespace platform;

namespace {

class FillView : public View {
 public:
  FillView(Rect frame, Color color, bool flipped = false)
      : View(frame), color_(color), flipped_(flipped) {}
  bool isFlipped() const override { return flipped_; }
  void drawRect(GraphicsContext& c, Rect) override {
    c.setColor(color_);
    c.fillRect(bounds());
    // Counting draws lets a test prove that a hidden tree is skipped rather than drawn invisibly.
    ++draws;
  }
  int draws = 0;

 private:
  Color color_;
  bool flipped_;
};

// Fills a 10 x 10 square at (0, 0) of its own coordinates.
class CornerView : public View {
 public:
  CornerView(Rect frame, bool flipped) : View(frame), flipped_(flipped) {}
  bool isFlipped() const override { return flipped_; }
  void drawRect(GraphicsContext& c, Rect) override {
    c.setColor(Color{1, 0, 0, 1});
    c.fillRect(Rect(0, 0, 10, 10));
  }

 private:
  bool flipped_;
};

class ViewTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::SimScreens::shared().reset();
    sim::SimWindowServer::shared().reset();
  }
  // Renders `root` as a window content view would be: y up, 100 x 100.
  static std::shared_ptr<Image> render(const std::shared_ptr<View>& root) {
    auto image = Image::make({100, 100});
    image->draw([&](GraphicsContext& c) { root->renderTree(c); }, false);
    return image;
  }
  static Color at(const std::shared_ptr<Image>& image, int x, int y) {
    // Adding 0.5 samples the pixel's centre, so x and y select one pixel rather than a boundary
    // between two.
    return image->colorAt({x + 0.5, y + 0.5});
  }
};

TEST_F(ViewTest, FlippedViewsDrawFromTheTopAndConvertPoints) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto plain = std::make_shared<CornerView>(Rect(0, 0, 50, 50), false);
  auto flipped = std::make_shared<CornerView>(Rect(50, 0, 50, 50), true);
  root->addSubview(plain);
  root->addSubview(flipped);
  auto image = render(root);
  // Picture rows run from the top: the unflipped view's origin is at its
  // bottom left (row 99), the flipped view's at its top left (row 50).
  EXPECT_EQ(at(image, 5, 95).alpha, 1);
  // The plain square covers window y 0 to 10, which is rows 90 to 99; row 55 is window y 45 and
  // empty. The flipped square covers rows 50 to 59.
  EXPECT_EQ(at(image, 5, 55).alpha, 0);
  EXPECT_EQ(at(image, 55, 55).alpha, 1);
  EXPECT_EQ(at(image, 55, 95).alpha, 0);

  // The flipped view's origin is its top left, window (50, 0 + 50). Its point (10, 40) then maps
  // to y 50 - 40 = 10.
  EXPECT_EQ(flipped->convertPointToWindow({0, 0}), (Point{50, 50}));
  EXPECT_EQ(flipped->convertPointToWindow({10, 40}), (Point{60, 10}));
  EXPECT_EQ(flipped->convertPointFromWindow({60, 10}), (Point{10, 40}));
  EXPECT_EQ(plain->convertPointToWindow({10, 40}), (Point{10, 40}));
  // plain is unflipped with its frame at the window origin, so its coordinates equal window
  // coordinates.
  EXPECT_EQ(flipped->convertPointToView({0, 0}, plain.get()), (Point{50, 50}));
  EXPECT_EQ(plain->convertPoint({0, 0}, flipped.get()), (Point{50, 50}));
  // The rect spans flipped y 0 to 10, which is window y 40 to 50, so the converted origin is (50,
  // 40).
  EXPECT_EQ(flipped->convertRectToWindow(Rect(0, 0, 10, 10)), Rect(50, 40, 10, 10));

  // A flipped child inside a flipped parent keeps y down all the way.
  auto inner = std::make_shared<CornerView>(Rect(5, 5, 20, 20), true);
  flipped->addSubview(inner);
  // inner's frame origin (5, 5) in its flipped parent is parent top left plus 5 down, window (55,
  // 45), and inner's own origin is also its top left.
  EXPECT_EQ(inner->convertPointToWindow({0, 0}), (Point{55, 45}));
  image = render(root);
  EXPECT_EQ(at(image, 62, 62).alpha, 1);  // only inner covers window (62, 38)
}

TEST_F(ViewTest, HiddenAlphaAndClippingShapeTheRendering) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto parent = std::make_shared<FillView>(Rect(0, 0, 40, 40), Color{0, 0, 1, 1});
  // Reaches beyond its parent's frame: the overflow is clipped.
  auto child = std::make_shared<FillView>(Rect(20, 20, 60, 60), Color{0, 1, 0, 1});
  root->addSubview(parent);
  parent->addSubview(child);

  auto image = render(root);
  // Pixel (30, 70) is window y 29.5, inside both the parent (0 to 40) and the child, so the
  // child's green shows.
  EXPECT_EQ(at(image, 30, 70), (Color{0, 1, 0, 1}));  // child inside parent
  // Window (50, 49.5) lies in the child's frame (20 to 80) but past the parent's 40, so clipping
  // removes it.
  EXPECT_EQ(at(image, 50, 50).alpha, 0);              // child outside parent: clipped

  child->setHidden(true);
  EXPECT_TRUE(child->isHiddenOrHasHiddenAncestor());
  image = render(root);
  // With the child hidden, the parent's blue shows through at the same pixel.
  EXPECT_EQ(at(image, 30, 70), (Color{0, 0, 1, 1}));

  // Alpha applies to the view and its subviews as one layer.
  child->setHidden(false);
  parent->setAlphaValue(0.5);
  image = render(root);
  EXPECT_NEAR(at(image, 30, 70).alpha, 0.5, 0.01);
  // Green stays at 1 because parent and child are composed first and then faded together; fading
  // each view alone would let half the blue through.
  EXPECT_NEAR(at(image, 30, 70).green, 1, 0.01);
  // (5, 95) is window (5, 4), covered only by the parent, and it is faded the same way.
  EXPECT_NEAR(at(image, 5, 95).alpha, 0.5, 0.01);

  parent->setHidden(true);
  EXPECT_TRUE(child->isHiddenOrHasHiddenAncestor());
  const int before = child->draws;
  image = render(root);
  EXPECT_EQ(at(image, 30, 70).alpha, 0);
  EXPECT_EQ(child->draws, before);  // hidden trees are not drawn at all

  parent->setHidden(false);
  parent->setAlphaValue(0);
  image = render(root);
  EXPECT_EQ(at(image, 30, 70).alpha, 0);
}

TEST_F(ViewTest, BoundsOriginScrollsTheContent) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto scroller = std::make_shared<View>(Rect(0, 0, 50, 50));
  auto content = std::make_shared<CornerView>(Rect(0, 0, 100, 100), false);
  root->addSubview(scroller);
  scroller->addSubview(content);
  // A bounds origin of x 5 shifts the content left by 5. The square at content x 0 to 10 shows at
  // window x -5 to 5, so pixel 2 is filled and pixel 6 is empty.
  scroller->setBoundsOrigin({5, 0});
  auto image = render(root);
  EXPECT_EQ(at(image, 2, 95).alpha, 1);
  EXPECT_EQ(at(image, 6, 95).alpha, 0);
  EXPECT_EQ(content->convertPointToWindow({5, 0}), (Point{0, 0}));
}

TEST_F(ViewTest, HitTestFindsTheDeepestVisibleView) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto panel = std::make_shared<View>(Rect(10, 10, 80, 80));
  auto flipped = std::make_shared<CornerView>(Rect(0, 0, 80, 40), true);
  auto button = std::make_shared<View>(Rect(0, 0, 20, 10));  // top left of the flipped view
  root->addSubview(panel);
  panel->addSubview(flipped);
  flipped->addSubview(button);

  // Window (15, 45) is panel (5, 35). In the 40-high flipped view that is y 40 - 35 = 5, inside
  // the 20 x 10 button.
  EXPECT_EQ(root->hitTest({15, 45}), button);  // window (15, 45): flipped (5, 5)
  // Panel (5, 5) is flipped (5, 35), below the button's 10 rows.
  EXPECT_EQ(root->hitTest({15, 15}), flipped);
  // Panel (40, 60) lies above the flipped view's 40 height, so only the panel contains it.
  EXPECT_EQ(root->hitTest({50, 70}), panel);
  EXPECT_EQ(root->hitTest({5, 5}), root);
  EXPECT_EQ(root->hitTest({100, 50}), nullptr);  // the far edge is outside
  button->setHidden(true);
  EXPECT_EQ(root->hitTest({15, 45}), flipped);
}

TEST_F(ViewTest, TreeOwnershipAndWindow) {
  auto a = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto b = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto child = std::make_shared<View>(Rect(0, 0, 5, 5));
  a->addSubview(child);
  // A view has one superview, so adding child to b takes it out of a.
  b->addSubview(child);  // moves
  EXPECT_TRUE(a->subviews().empty());
  ASSERT_EQ(b->subviews().size(), 1u);
  EXPECT_EQ(child->superview(), b);

  // No cycles.
  child->addSubview(b);
  EXPECT_TRUE(child->subviews().empty());
  b->addSubview(b);
  EXPECT_EQ(b->subviews().size(), 1u);

  child->removeFromSuperview();
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(child->superview(), nullptr);

  // The superview is a weak back reference.
  b->addSubview(child);
  // Dropping the last strong reference destroys b, because child holds its superview only weakly.
  b.reset();
  EXPECT_EQ(child->superview(), nullptr);

  auto window = Window::make(Rect(0, 0, 200, 100));
  auto grandchild = std::make_shared<View>(Rect(0, 0, 1, 1));
  child->addSubview(grandchild);
  window->contentView()->addSubview(child);
  // window() follows the superview chain, so detaching child below also detaches grandchild.
  EXPECT_EQ(grandchild->window(), window);
  child->removeFromSuperview();
  EXPECT_EQ(grandchild->window(), nullptr);
}

TEST_F(ViewTest, NeedsDisplayIsSetByChangesAndClearedByDrawing) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  // A new view needs display before its first render.
  EXPECT_TRUE(root->needsDisplay());
  render(root);
  EXPECT_FALSE(root->needsDisplay());
  root->setNeedsDisplay();
  EXPECT_TRUE(root->needsDisplay());
  render(root);
  // Changing the frame marks the view for redrawing again.
  root->setFrame(Rect(0, 0, 50, 50));
  EXPECT_TRUE(root->needsDisplay());
}

}  // namespace

}  // namespace view_tests
