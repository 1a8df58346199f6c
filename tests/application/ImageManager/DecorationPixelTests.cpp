// Decorated icons and shadows against pictures drawn by the straightforward
// full-surface drawing they replace: faster paths must look the same.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ImageManager/ImageManager.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "support/SimDesktopTest.h"

namespace decoration_pixel_tests {

using platform::Color;
using platform::GraphicsContext;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

const std::filesystem::path kReferences =
    std::filesystem::path(QUORVANT_SOURCE_DIR) / "tests/application/ImageManager/references";

// A window-like picture with hard edges, a gradient and text, so scaling and
// compositing differences show.
std::shared_ptr<Image> snapshot() {
  auto image = Image::make({128, 128});
  image->draw([](GraphicsContext& context) {
    context.setColor(Color{0.93, 0.93, 0.95, 1});
    context.fillRect(Rect{10, 24, 108, 80});
    context.setColor(Color{0.2, 0.45, 0.85, 1});
    context.fillRect(Rect{10, 24, 108, 12});
    for (int i = 0; i < 8; ++i) {
      context.setColor(Color{0.1 * i, 0.5, 1 - 0.1 * i, 1});
      context.fillRect(Rect{14.0 + 12 * i, 44, 10, 10});
    }
    context.drawText("Hello", Rect{16, 64, 90, 20}, platform::Font::systemFontOfSize(13),
                     Color::black());
  });
  return image;
}

std::shared_ptr<Image> badgeIcon() {
  auto image = Image::make({156, 156});
  image->draw([](GraphicsContext& context) {
    context.setColor(Color{0.85, 0.3, 0.2, 1});
    context.addRoundedRect(Rect{8, 8, 140, 140}, 30);
    context.fillPath();
    context.drawText("Ap", Rect{20, 40, 116, 80}, platform::Font::boldSystemFontOfSize(64),
                     Color::white(), platform::kTextAlignmentCenter);
  });
  return image;
}

// Text in the fonts the pictures use. The references were drawn where this
// probe was: a machine whose fonts or rasterizer draw glyphs differently
// cannot compare pictures with text, whatever the decorations do.
std::shared_ptr<Image> textProbe() {
  auto image = Image::make({160, 64});
  image->draw([](GraphicsContext& context) {
    context.drawText("Hello Window 3", Rect{4, 4, 152, 18}, platform::Font::systemFontOfSize(13),
                     Color::black());
    context.drawText("Ap", Rect{4, 20, 152, 44}, platform::Font::boldSystemFontOfSize(32),
                     Color::black());
  });
  return image;
}

struct Difference {
  int largest = 0;
  double mean = 0;
  std::string where;
};

// Premultiplied channel differences, in levels of 255.
Difference compare(const Image& actual, const Image& expected) {
  Difference d;
  if (actual.pixelsWide() != expected.pixelsWide() ||
      actual.pixelsHigh() != expected.pixelsHigh()) {
    d.largest = 256;
    d.where = "size";
    return d;
  }
  cairo_surface_flush(actual.surface());
  cairo_surface_flush(expected.surface());
  const auto* a = cairo_image_surface_get_data(actual.surface());
  const auto* e = cairo_image_surface_get_data(expected.surface());
  const int stride = cairo_image_surface_get_stride(actual.surface());
  const int estride = cairo_image_surface_get_stride(expected.surface());
  long total = 0;
  for (int y = 0; y < actual.pixelsHigh(); ++y) {
    for (int x = 0; x < actual.pixelsWide() * 4; ++x) {
      const int diff = std::abs(int(a[y * stride + x]) - int(e[y * estride + x]));
      total += diff;
      if (diff > d.largest) {
        d.largest = diff;
        d.where = std::to_string(x / 4) + "," + std::to_string(y);
      }
    }
  }
  d.mean = double(total) / (actual.pixelsWide() * actual.pixelsHigh() * 4.0);
  return d;
}

class DecorationPixelTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    manager = ImageManager::imageManager();
  }
  void TearDown() override {
    manager.reset();
    SimDesktopTest::TearDown();
  }

  // Within a few levels anywhere and less than one on average: what the eye
  // cannot tell apart.
  void expectLooksLike(const Image& actual, const std::string& name) {
    auto expected = Image::readPNG((kReferences / (name + ".png")).string());
    ASSERT_TRUE(expected) << name;
    const Difference d = compare(actual, **expected);
    EXPECT_LE(d.largest, 6) << name << " differs most at " << d.where;
    EXPECT_LT(d.mean, 0.5) << name;
  }

  // Skips a comparison of pictures with text where text is drawn otherwise.
  static bool textDrawsAsForTheReferences() {
    static const bool same = [] {
      auto expected = Image::readPNG((kReferences / "text-probe.png").string());
      if (!expected) return false;
      const Difference d = compare(*textProbe(), **expected);
      return d.largest <= 6 && d.mean < 0.5;
    }();
    return same;
  }

  std::shared_ptr<ImageManager> manager;
};

#define REQUIRE_REFERENCE_TEXT()      \
  if (!textDrawsAsForTheReferences()) \
  GTEST_SKIP() << "text is drawn otherwise here than where the reference pictures were made"

TEST_F(DecorationPixelTest, WindowItemIconsWithBadgeAndLabel) {
  REQUIRE_REFERENCE_TEXT();
  auto picture = snapshot();
  auto badge = badgeIcon();
  // The window item's two steps: the owner's badge on a larger canvas, then
  // the item's label on the shown size.
  auto badged = manager->decoratedImageOfImage(picture, {156, 156}, std::nullopt, badge,
                                               std::nullopt, 0, std::nullopt);
  expectLooksLike(*badged, "window-badged");
  for (int style : {1, 2, 3, 4}) {
    auto labelled = manager->decoratedImageOfImage(badged, {128, 128}, std::nullopt, nullptr,
                                                   std::string("Window 3"), style, std::nullopt);
    expectLooksLike(*labelled, "window-label-" + std::to_string(style));
  }
}

TEST_F(DecorationPixelTest, WrappedLabelsTintAndStatus) {
  REQUIRE_REFERENCE_TEXT();
  auto picture = snapshot();
  auto wrapped = manager->decoratedImageOfImage(
      picture, {128, 128}, Color{0.5, 0.5, 1.0, 0.5}, nullptr,
      std::string("A rather long window title that wraps"), 4, std::string("12"));
  expectLooksLike(*wrapped, "wrapped-tinted-status");
}

TEST_F(DecorationPixelTest, ShadowsNearAndAwayFromTheEdges) {
  // A blurred shadow cut off by the image's edges, and a card's shadow.
  auto edge = Image::make({96, 64});
  edge->draw([](GraphicsContext& context) {
    context.setShadow(Color{0, 0, 0.5, 0.8}, Size{6, -3}, 10);
    context.setColor(Color{1, 0.8, 0, 1});
    context.fillRect(Rect{-10, 30, 50, 40});
    context.fillRect(Rect{70, 10, 12, 12});
  });
  expectLooksLike(*edge, "edge-shadow");
  REQUIRE_REFERENCE_TEXT();
  auto card = ImageManager::iconizeImage(snapshot());
  expectLooksLike(*card, "card-shadow");
}

}  // namespace

}  // namespace decoration_pixel_tests
