/*
 * Tests RoundedRectangleView by rendering it into a transparent picture of its own size and
 * reading colour and alpha at pixel centres. Default colours and radius, inset, border placement
 * and the order of fill and border are checked this way. Redisplay is checked through needsDisplay
 * after each setter. The path from generatePathInContext is walked with cairo to find the order in
 * which its corner arcs are drawn.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "Views/RoundedRectangleView.h"
#include "platform/Image.h"
#include "support/TestEnvironment.h"

namespace rounded_rectangle_view_tests {

using namespace platform;

namespace {

class RoundedRectangleViewTest : public QuorvantTest {
 protected:
  // Renders the view alone into a picture of its size (rows from the top).
  static std::shared_ptr<Image> render(const std::shared_ptr<View>& view) {
    // Nothing is drawn before the view, so every pixel outside the shape keeps alpha 0.
    auto image = Image::make(view->frame().size);
    image->draw([&](GraphicsContext& c) {
      c.translate(-view->frame().minX(), -view->frame().minY());
      view->renderTree(c);
    });
    return image;
  }
  static Color at(const std::shared_ptr<Image>& image, int x, int y) {
    return image->colorAt({x + 0.5, y + 0.5});
  }
};

TEST_F(RoundedRectangleViewTest, NewViewDrawsABlackBoxWithRadiusTenCorners) {
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 100, 60));
  EXPECT_TRUE(view->isFlipped());
  EXPECT_EQ(view->cornerRadius(), 10);
  EXPECT_EQ(view->inset(), (Size{0, 0}));
  EXPECT_TRUE(view->renderBackground());
  EXPECT_FALSE(view->renderBorder());
  EXPECT_EQ(view->borderWidth(), 0);
  EXPECT_EQ(view->backgroundColor(), Color::black());
  EXPECT_FALSE(view->borderColor().has_value());

  auto image = render(view);
  EXPECT_EQ(at(image, 50, 30), Color::black());
  EXPECT_EQ(at(image, 10, 0), Color::black());  // straight edge starts where the arc ends
  EXPECT_EQ(at(image, 0, 30), Color::black());
  // The corner pixels and their diagonal neighbours fall outside the radius-10 arcs; pixel (1, 1)
  // has its centre about 12 from (10, 10).
  for (auto [x, y] :
       {std::pair{0, 0}, {99, 0}, {0, 59}, {99, 59}, {1, 1}, {98, 58}, {98, 1}, {1, 58}}) {
    EXPECT_EQ(at(image, x, y).alpha, 0) << x << "," << y;
  }
  // Just inside the arc of radius 10 around (10, 10).
  EXPECT_EQ(at(image, 4, 4).alpha, 1);
  EXPECT_EQ(at(image, 95, 55).alpha, 1);
}

TEST_F(RoundedRectangleViewTest, InsetShrinksTheBox) {
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 100, 60));
  // Inset {5, 8} moves the left and right edges in by 5 and the top and bottom by 8: x 4 and y 7
  // stay empty while x 5 and y 8 are filled, and x 95 (100 - 5) is empty again.
  view->setInset({5, 8});
  view->setCornerRadius(0);
  auto image = render(view);
  EXPECT_EQ(at(image, 4, 30).alpha, 0);
  EXPECT_EQ(at(image, 5, 30).alpha, 1);
  EXPECT_EQ(at(image, 50, 7).alpha, 0);
  EXPECT_EQ(at(image, 50, 8).alpha, 1);
  EXPECT_EQ(at(image, 95, 30).alpha, 0);
  EXPECT_EQ(at(image, 5, 8).alpha, 1);  // radius 0: square corners
}

TEST_F(RoundedRectangleViewTest, BorderOfWidthThreeIsStrokedOnePointInside) {
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 100, 60));
  view->setRenderBackground(false);
  view->setRenderBorder(true);
  view->setBorderWidth(3);
  view->setBorderColor(Color{1, 0, 0, 1});
  auto image = render(view);
  // Path at x = 1, 3 points wide: covers -0.5 .. 2.5.
  EXPECT_EQ(at(image, 0, 30), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(image, 1, 30), (Color{1, 0, 0, 1}));
  // Pixel 2 spans 2 to 3 and the stroke stops at 2.5, so it is half covered.
  EXPECT_NEAR(at(image, 2, 30).alpha, 0.5, 0.02);
  EXPECT_EQ(at(image, 3, 30).alpha, 0);
  EXPECT_EQ(at(image, 50, 30).alpha, 0);  // no fill
  // On the right the path sits at x 99 and covers 97.5 to 100.5, so pixel 99 is fully red; the
  // bottom edge at row 59 is the same.
  EXPECT_EQ(at(image, 99, 30), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(image, 50, 59), (Color{1, 0, 0, 1}));

  // A width below 2 grows the rectangle: width 1 puts the path at -1, out of sight.
  view->setBorderWidth(1);
  image = render(view);
  EXPECT_EQ(at(image, 0, 30).alpha, 0);

  // Fill and border together: the border is drawn over the fill.
  view->setBorderWidth(3);
  view->setRenderBackground(true);
  view->setBackgroundColor(Color{0, 0, 1, 1});
  image = render(view);
  EXPECT_EQ(at(image, 1, 30), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(image, 50, 30), (Color{0, 0, 1, 1}));
}

// The geometry and colour setters leave needsDisplay false; only setRenderBorder and
// setRenderBackground set it.
TEST_F(RoundedRectangleViewTest, OnlyTheRenderFlagsAskForRedisplay) {
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 10, 10));
  // Rendering clears needsDisplay, as the assert that follows requires.
  render(view);
  ASSERT_FALSE(view->needsDisplay());
  view->setCornerRadius(3);
  view->setInset({1, 1});
  view->setBorderWidth(2);
  view->setBackgroundColor(Color::white());
  view->setBorderColor(Color::white());
  EXPECT_FALSE(view->needsDisplay());
  view->setRenderBorder(true);
  EXPECT_TRUE(view->needsDisplay());
  // Rendered again, so the last check sees only what setRenderBackground did.
  render(view);
  view->setRenderBackground(false);
  EXPECT_TRUE(view->needsDisplay());
}

TEST_F(RoundedRectangleViewTest, NoColourDrawsNothing) {
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 40, 40));
  // The border colour is none by default, so with the background colour also cleared neither the
  // fill nor the width-3 border paints anything.
  view->setBackgroundColor(std::nullopt);
  view->setRenderBorder(true);
  view->setBorderWidth(3);
  auto image = render(view);
  for (auto [x, y] : {std::pair{20, 20}, {1, 20}}) EXPECT_EQ(at(image, x, y).alpha, 0);
}

TEST_F(RoundedRectangleViewTest, PathRunsClockwiseOnScreenFromTheTopEdge) {
  // In the flipped view the arcs go top right, bottom right, bottom left, top left.
  auto view = std::make_shared<RoundedRectangleView>(Rect(0, 0, 100, 60));
  auto image = Image::make({100, 60});
  std::vector<Point> corners;
  image->draw([&](GraphicsContext& c) {
    // Builds the radius-10 path over the whole frame in the picture's context without filling or
    // stroking it.
    view->generatePathInContext(c, Rect(0, 0, 100, 60), 10);
    // Walk the path and note where each arc ends.
    cairo_path_t* path = cairo_copy_path(c.cairo());
    // Each cairo path record is a header followed by its points, and header.length counts both, so
    // stepping by it reaches the next record; a curve's end point is its third point, at i + 3.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      if (path->data[i].header.type == CAIRO_PATH_CURVE_TO) {
        corners.push_back({path->data[i + 3].point.x, path->data[i + 3].point.y});
      }
    }
    cairo_path_destroy(path);
  });
  ASSERT_GE(corners.size(), 4u);
  auto near = [](Point a, Point b) {
    return std::abs(a.x - b.x) < 0.01 && std::abs(a.y - b.y) < 0.01;
  };
  std::vector<Point> arcEnds;
  // Curve ends are matched to the expected arc ends within 0.01, in the order they appear in the
  // path; ends that match none are dropped.
  for (Point p : corners) {
    for (Point end : {Point{100, 10}, Point{90, 60}, Point{0, 50}, Point{10, 0}}) {
      if (near(p, end)) arcEnds.push_back(end);
    }
  }
  EXPECT_EQ(arcEnds, (std::vector<Point>{{100, 10}, {90, 60}, {0, 50}, {10, 0}}));
}

}  // namespace

}  // namespace rounded_rectangle_view_tests
