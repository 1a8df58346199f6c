/*
 * Renders page shapes and centred text into offscreen images and checks them by sampling pixel
 * alpha, using a fixture helper that reads one pixel's alpha. Each test draws through Image::draw.
 * It then compares the alpha at chosen points, or the bounding box of the inked pixels, against
 * the expected geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Drawing.h"
#include "platform/Image.h"
#include "support/TestEnvironment.h"

namespace drawing_tests {

using namespace platform;

namespace {

class DrawingTest : public QuorvantTest {
 protected:
  static double alphaAt(const std::shared_ptr<Image>& image, double x, double y) {
    return image->colorAt({x, y}).alpha;
  }
};

TEST_F(DrawingTest, PageOutlineCutsTheTopRightCornerAndTheFoldFillsItsInside) {
  const Rect page(10, 10, 80, 100);
  const double fold = 20;
  auto outline = Image::make({100, 120});
  outline->draw([&](GraphicsContext& gc) {
    gc.setColor(Color::black());
    addPageOutline(gc, page, fold);
    gc.fillPath();
  });
  auto corner = Image::make({100, 120});
  corner->draw([&](GraphicsContext& gc) {
    gc.setColor(Color::black());
    addPageFold(gc, page, fold);
    gc.fillPath();
  });
  struct Case {
    Point p;
    double outline, corner;
  };
  // The page spans x 10 to 90 and y 10 to 110. Both corner probes, (86,14) and (74,26), lie in the
  // 20-unit square at its top right. The expectations put the first outside both shapes and the
  // second inside both.
  for (const Case& c : {
           Case{{20, 100}, 1, 0},  // bottom left of the page
           Case{{20, 14}, 1, 0},   // top left
           Case{{86, 14}, 0, 0},   // the corner folded away
           Case{{74, 26}, 1, 1},   // under the fold
           Case{{86, 100}, 1, 0},  // bottom right
       })
    for (const auto& [image, expected] : {std::pair{outline, c.outline}, {corner, c.corner}})
      EXPECT_NEAR(alphaAt(image, c.p.x, c.p.y), expected, 0.01) << c.p.x << "," << c.p.y;
}

TEST_F(DrawingTest, CentredTextSitsInTheMiddleOfItsBox) {
  const Rect box(20, 10, 160, 80);
  auto image = Image::make({200, 100});
  image->draw([&](GraphicsContext& gc) {
    drawCentredText(gc, "HHHH", box, Font::boldSystemFontOfSize(20), Color::black());
  });
  double minX = 1e9, maxX = -1, minY = 1e9, maxY = -1;
  // Samples each pixel at its centre and keeps the box of those more than half opaque. With no ink
  // the minimum stays at 1e9, which the ASSERT_LT below catches. The box used here has its middle
  // at x 100, y 50.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (alphaAt(image, x + 0.5, y + 0.5) > 0.5) {
        minX = std::min<double>(minX, x);
        maxX = std::max<double>(maxX, x);
        minY = std::min<double>(minY, y);
        maxY = std::max<double>(maxY, y);
      }
  ASSERT_LT(minX, maxX);
  EXPECT_NEAR((minX + maxX) / 2, box.midX(), 2);
  // Capitals sit above the line's middle by about half the descent.
  EXPECT_NEAR((minY + maxY) / 2, box.midY(), 4);
}

}  // namespace

}  // namespace drawing_tests
