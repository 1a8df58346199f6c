/*
 * Exercises the platform drawing layer: Image creation, pixel reads, PNG encoding and decoding,
 * copying and scaling; GraphicsContext fills, arcs, transparency layers and image drawing in
 * flipped and unflipped contexts; font naming and measurement, text placement, wrapping, and the
 * font load scope hook. Helpers sample pixels at their centres and find ink on a white background.
 * The font scope test draws and measures the same mixed-script texts twice, once with a counting
 * scope set and once without, and compares PNG bytes and sizes; it then counts scope entries for
 * each way of laying out text on its own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/AttributedString.h"
#include "platform/Font.h"
#include "platform/FontDrawing.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "support/TestEnvironment.h"

namespace graphics_tests {

// Arc angles are given in radians.
static constexpr double kPi = std::numbers::pi;

using namespace platform;

namespace {

class GraphicsTest : public QuorvantTest {
 protected:
  // Samples the pixel's centre, so pixel (x, y) reads its own colour rather than a blend along an
  // edge.
  static Color at(const std::shared_ptr<Image>& image, int x, int y) {
    return image->colorAt({x + 0.5, y + 0.5});
  }
  // Fills the whole image in one colour through the default, flipped draw.
  static std::shared_ptr<Image> filled(Size size, Color color) {
    auto image = Image::make(size);
    image->draw([&](GraphicsContext& c) {
      c.setColor(color);
      c.fillRect(Rect(Point{}, size));
    });
    return image;
  }
  // Leftmost and rightmost columns holding any dark pixel (text ink on white).
  static std::pair<int, int> inkColumns(const std::shared_ptr<Image>& image) {
    // Scans column by column and stops each column at its first dark pixel; both stay -1 when the
    // image has no ink.
    int first = -1, last = -1;
    for (int x = 0; x < image->pixelsWide(); ++x) {
      for (int y = 0; y < image->pixelsHigh(); ++y) {
        if (at(image, x, y).red < 0.5) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return {first, last};
  }
};

// A width of 20.5 rounds up to 21 pixels. In the default flipped draw y = 0 is the top row, so the
// 4 by 3 rectangle covers columns 0 to 3 of rows 0 to 2, and reads outside the image return clear.
TEST_F(GraphicsTest, NewImageIsTransparentAndDrawingLandsTopLeftFirst) {
  auto image = Image::make({20.5, 10});
  EXPECT_EQ(image->pixelsWide(), 21);
  EXPECT_EQ(image->pixelsHigh(), 10);
  EXPECT_EQ(at(image, 5, 5), Color::clear());

  image->draw([](GraphicsContext& c) {
    c.setColor(Color{1, 0, 0, 1});
    c.fillRect(Rect(0, 0, 4, 3));
  });
  EXPECT_EQ(at(image, 0, 0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(image, 3, 2), (Color{1, 0, 0, 1}));
  EXPECT_EQ(at(image, 4, 2), Color::clear());
  EXPECT_EQ(at(image, 0, 9), Color::clear());
  EXPECT_EQ(image->colorAt({-1, 0}), Color::clear());
  EXPECT_EQ(image->colorAt({21, 0}), Color::clear());
}

// Passing false makes y run upward: a rectangle at y 0, 2 high, fills rows 8 and 9 of the 10-row
// image, leaving rows 7 and 0 empty.
TEST_F(GraphicsTest, UnflippedDrawingPutsTheOriginAtTheBottomLeft) {
  auto image = Image::make({20, 10});
  image->draw(
      [](GraphicsContext& c) {
        EXPECT_FALSE(c.isFlipped());
        c.setColor(Color::black());
        c.fillRect(Rect(0, 0, 5, 2));
      },
      false);
  EXPECT_EQ(at(image, 0, 9).alpha, 1);
  EXPECT_EQ(at(image, 0, 7).alpha, 0);
  EXPECT_EQ(at(image, 0, 0).alpha, 0);
}

TEST_F(GraphicsTest, PngRoundTripKeepsPixels) {
  auto image = Image::make({8, 6});
  image->draw([](GraphicsContext& c) {
    c.setColor(Color{1, 0, 0, 1});
    c.fillRect(Rect(0, 0, 4, 6));
    c.setColor(Color{0, 0, 1, 0.5});
    c.fillRect(Rect(4, 0, 4, 6));
  });
  const std::string path = home + "/round.png";
  ASSERT_TRUE(image->writePNG(path).ok());

  auto back = Image::readPNG(path);
  ASSERT_TRUE(back.ok()) << back.error().description;
  EXPECT_EQ((*back)->size(), (Size{8, 6}));
  EXPECT_EQ(at(*back, 1, 1), (Color{1, 0, 0, 1}));
  // Half-transparent blue is checked within 0.01 rather than exactly, since storing it in PNG may
  // round it.
  const Color half = at(*back, 6, 3);
  EXPECT_NEAR(half.blue, 1, 0.01);
  EXPECT_NEAR(half.alpha, 0.5, 0.01);

  auto data = image->pngData();
  ASSERT_TRUE(data.ok());
  auto fromData = Image::imageWithPNGData(*data);
  ASSERT_TRUE(fromData.ok());
  EXPECT_EQ(at(*fromData, 1, 1), (Color{1, 0, 0, 1}));
}

TEST_F(GraphicsTest, BadPngIsAnErrorNotACrash) {
  auto good = filled({30, 30}, Color{0, 1, 0, 1})->pngData();
  ASSERT_TRUE(good.ok());
  // Keeps only the first half of a valid PNG.
  const std::string truncated = good->substr(0, good->size() / 2);
  std::string corrupt = *good;
  // Flips bits in every seventh byte from offset 40 onward, leaving the start of the data as it
  // was.
  for (size_t i = 40; i < corrupt.size(); i += 7) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);

  for (const std::string& bytes :
       {std::string(), std::string("not a png at all"), truncated, corrupt}) {
    EXPECT_FALSE(Image::imageWithPNGData(bytes).ok());
  }
  const std::string path = home + "/bad.png";
  std::ofstream(path) << "GIF89a garbage";
  EXPECT_FALSE(Image::readPNG(path).ok());
  EXPECT_FALSE(Image::readPNG(home + "/missing.png").ok());
  // Writing into a folder that does not exist fails rather than creating it.
  EXPECT_FALSE(filled({2, 2}, Color::black())->writePNG(home + "/no/such/dir/x.png").ok());
}

TEST_F(GraphicsTest, CopyIsIndependentAndScalingKeepsColours) {
  auto image = filled({4, 4}, Color{0, 0, 1, 1});
  auto copy = image->copy();
  // Clearing the original leaves the copy blue, so the copy shares no pixels with it.
  image->draw([](GraphicsContext& c) { c.clearRect(Rect(0, 0, 4, 4)); });
  EXPECT_EQ(at(image, 1, 1), Color::clear());
  EXPECT_EQ(at(copy, 1, 1), (Color{0, 0, 1, 1}));

  // Scaling a solid image up keeps the same colour right into the corners, so edges are not
  // blended with transparent pixels.
  auto big = copy->scaledToSize({16, 8});
  EXPECT_EQ(big->size(), (Size{16, 8}));
  EXPECT_EQ(at(big, 0, 0), (Color{0, 0, 1, 1}));
  EXPECT_EQ(at(big, 15, 7), (Color{0, 0, 1, 1}));
}

TEST_F(GraphicsTest, ImagesAndTextStayUprightInBothOrientations) {
  // Red top half, blue bottom half.
  auto source = Image::make({10, 10});
  source->draw([](GraphicsContext& c) {
    c.setColor(Color{1, 0, 0, 1});
    c.fillRect(Rect(0, 0, 10, 5));
    c.setColor(Color{0, 0, 1, 1});
    c.fillRect(Rect(0, 5, 10, 5));
  });
  // Drawn at half opacity into a 20 by 20 target, red must stay near the top (row 2) and blue near
  // the bottom (row 17) either way, so images are never drawn upside down in an unflipped context.
  for (bool flipped : {true, false}) {
    auto target = Image::make({20, 20});
    target->draw([&](GraphicsContext& c) { c.drawImage(*source, Rect(0, 0, 20, 20), 0.5); },
                 flipped);
    EXPECT_NEAR(at(target, 10, 2).red, 1, 0.01) << flipped;
    EXPECT_NEAR(at(target, 10, 2).alpha, 0.5, 0.01) << flipped;
    EXPECT_NEAR(at(target, 10, 17).blue, 1, 0.01) << flipped;
  }

  // Text drawn at the top of its rectangle either way: ink only in the top part.
  for (bool flipped : {true, false}) {
    auto target = filled({100, 60}, Color::white());
    target->draw(
        [&](GraphicsContext& c) {
          // Both rectangles name the top half: in an unflipped context y = 30 to 60 is the top,
          // because y runs upward.
          c.drawText("Hg", flipped ? Rect(0, 0, 100, 30) : Rect(0, 30, 100, 30),
                     Font::systemFontOfSize(20), Color::black());
        },
        flipped);
    bool inkTop = false, inkBottom = false;
    for (int x = 0; x < 100; ++x) {
      for (int y = 0; y < 60; ++y) {
        if (at(target, x, y).red < 0.5) (y < 30 ? inkTop : inkBottom) = true;
      }
    }
    EXPECT_TRUE(inkTop) << flipped;
    EXPECT_FALSE(inkBottom) << flipped;
  }
}

TEST_F(GraphicsTest, FontsMapOntoLiberationAndMeasureStably) {
  // Each of these names maps onto the same family as the system font, not bold, and measures
  // exactly as the system font does.
  for (const char* name : {"HelveticaNeue-Light", "Helvetica", "Helvetica Neue", "Lucida Grande"}) {
    Font font(name, 14);
    EXPECT_EQ(font.familyName(), "Liberation Sans") << name;
    EXPECT_FALSE(font.isBold()) << name;
    EXPECT_EQ(font.sizeOfString("Quorvant"), Font::systemFontOfSize(14).sizeOfString("Quorvant"))
        << name;
  }
  EXPECT_TRUE(Font::boldSystemFontOfSize(14).isBold());
  EXPECT_GT(Font::boldSystemFontOfSize(14).sizeOfString("Quorvant").width,
            Font::systemFontOfSize(14).sizeOfString("Quorvant").width);

  // Bounds rather than an exact width, so small differences in font files do not break the check.
  const Size one = measureText("Safari", Font::systemFontOfSize(14));
  EXPECT_GT(one.width, 30);
  EXPECT_LT(one.width, 60);
  EXPECT_NEAR(one.height, 14 * 1.15, 1.5);  // ascent plus descent of Liberation Sans
  // Twice the size, twice the measure: no hinting.
  const Size two = measureText("Safari", Font::systemFontOfSize(28));
  EXPECT_NEAR(two.width, 2 * one.width, 0.05);
  EXPECT_EQ(measureText("", Font::systemFontOfSize(14)), (Size{0, 0}));
  // A carriage return starts a second line.
  const Size lines = measureText("Safari\rMail", Font::systemFontOfSize(14));
  EXPECT_NEAR(lines.height, 2 * one.height, 0.5);
  EXPECT_NEAR(lines.width, one.width, 0.01);
  // Invalid UTF-8 measures its valid start instead of failing.
  EXPECT_EQ(measureText("Safari\xff\xfe", Font::systemFontOfSize(14)), one);
}

// Expected left edges come from the measured width: right alignment starts at 200 minus width,
// centre at half that; 3 pixels of slack allow for side bearings.
TEST_F(GraphicsTest, TextInkMatchesMeasureAndAlignment) {
  const Font font = Font::systemFontOfSize(16);
  const std::string text = "Mimi";
  const double width = measureText(text, font).width;
  struct Case {
    int alignment;
    double expectedLeft;
  };
  for (Case c : {Case{kTextAlignmentLeft, 0}, Case{kTextAlignmentRight, 200 - width},
                 Case{kTextAlignmentCenter, (200 - width) / 2}}) {
    auto target = filled({200, 30}, Color::white());
    target->draw([&](GraphicsContext& g) {
      g.drawText(text, Rect(0, 0, 200, 30), font, Color::black(), c.alignment);
    });
    auto [first, last] = inkColumns(target);
    EXPECT_NEAR(first, c.expectedLeft, 3) << c.alignment;
    EXPECT_NEAR(last, c.expectedLeft + width, 3) << c.alignment;
  }
}

TEST_F(GraphicsTest, AWordBrokenAcrossLinesGainsNoHyphen) {
  // Names as item labels show them: one word wider than the label's box.
  const Font font = Font::systemFontOfSize(20);
  for (const std::string name :
       {"Downloads", "Documents", "www.velmora.com", "garage.example", "Desktop", "Applications"}) {
    int broken = 0;
    // Every width from 30 to 120 in steps of 1: the lines joined must give the name exactly, so
    // nothing is added or dropped at a break, and at least one width must break it.
    for (double width = 30; width <= 120; width += 1) {
      const auto lines = detail::wrappedLines(name, font, width);
      std::string shown;
      for (const auto& line : lines) {
        shown += line.text;
        // A hyphen drawn at the break would widen the line past its characters.
        EXPECT_NEAR(line.width, measureText(line.text, font).width, 0.01)
            << name << " at " << width << ": \"" << line.text << "\"";
      }
      EXPECT_EQ(shown, name) << width;
      if (lines.size() > 1) ++broken;
    }
    EXPECT_GT(broken, 0) << name << " never broke";
  }
}

// The restore bounds fuzz target counts allocations with a font load scope
// set: every layout is laid out once more inside it first, and that copy must
// leave what is measured and drawn as it was (the current point too, which
// drawing unknown glyphs' boxes clears).
int fontLoadScopeEntries = 0;
// Counts each entry, then runs the load exactly once, so work done inside the scope proceeds as it
// would without one.
void countingFontLoadScope(void (*load)(void* data), void* data) {
  ++fontLoadScopeEntries;
  load(data);
}

TEST_F(GraphicsTest, AFontLoadScopeSeesEveryLayoutAndChangesNothing) {
  // Han has no installed font (boxes), Arabic runs right to left, Thai and
  // Devanagari are shaped, and the symbols come from fallback fonts.
  const std::vector<std::string> texts = {"Hello 会議⎈ ملف तु", "東京会議資料⎈ ไฟล์ 🐱",
                                          "e\u0301a\u0308 Ünïcödé ⌘"};
  struct Result {
    std::string pictures;
    std::vector<double> sizes;
  };
  // Counts the layouts run makes: three per text and three for the attributed string per image,
  // then three per text in the measuring loop.
  int calls = 0;
  auto run = [&] {
    Result result;
    calls = 0;
    for (bool flipped : {true, false}) {
      auto image = Image::make({300, 200});
      image->draw(
          [&](GraphicsContext& g) {
            double y = 5;
            for (const auto& text : texts) {
              g.drawText(text, Rect(5, y, 290, 20), Font::systemFontOfSize(13), Color::black());
              g.drawText(text, Rect(5, y + 20, 290, 20), Font::boldSystemFontOfSize(11),
                         Color{0, 0, 1, 1}, kTextAlignmentCenter);
              g.save();
              g.setShadow(Color{0, 0, 0, 0.8}, {1, -1}, 3);
              g.drawWrappedText(text, Rect(5, y + 40, 120, 40), Font::systemFontOfSize(12),
                                Color{1, 0, 0, 1}, kTextAlignmentCenter);
              g.restore();
              calls += 3;
              y += 62;
            }
            AttributedString attributed;
            attributed.append("Plain ملف 会議 ", Font::systemFontOfSize(12));
            attributed.append("bold ไฟล์ ⎈", Font::boldSystemFontOfSize(14), Color{0, 0.5, 0, 1});
            attributed.drawInRect(g, Rect(150, 5, 140, 60));
            attributed.setShadow(TextShadow{Color{0, 0, 0, 0.5}, 2, {1, -1}});
            attributed.drawInRect(g, Rect(150, 100, 140, 60));
            result.sizes.push_back(attributed.sizeForWidth(100).height);
            calls += 3;
          },
          flipped);
      auto png = image->pngData();
      EXPECT_TRUE(png.ok());
      if (png.ok()) result.pictures += *png;
    }
    for (const auto& text : texts) {
      result.sizes.push_back(measureText(text, Font::systemFontOfSize(15)).width);
      const Font small = Font::systemFontOfSize(9);
      result.sizes.push_back(GraphicsContext::sizeOfWrappedText(text, small, 60).height);
      for (const auto& line : detail::wrappedLines(text, small, 60))
        result.sizes.push_back(line.width);
      calls += 3;
    }
    return result;
  };

  // With the scope first, so that the fonts are loaded inside it.
  fontLoadScopeEntries = 0;
  detail::setFontLoadScope(countingFontLoadScope);
  // Runs first with the scope set, so fonts are first loaded inside it.
  const Result scoped = run();
  detail::setFontLoadScope(nullptr);
  const int entries = fontLoadScopeEntries;
  const Result plain = run();

  // At least one entry for each layout counted in the scoped run.
  EXPECT_GE(entries, calls);
  EXPECT_EQ(fontLoadScopeEntries, entries) << "entered with no scope set";
  EXPECT_EQ(scoped.sizes, plain.sizes);
  // Images are compared as PNG bytes, so any pixel the scope changed shows up.
  EXPECT_TRUE(scoped.pictures == plain.pictures) << "the scope changed what was drawn";

  // Each way to lay out text enters the scope once per layout it makes and
  // once more per layout it draws: a way that skips it is seen on its own.
  const std::string text = texts.front();
  const Font font = Font::systemFontOfSize(12);
  AttributedString attributed;
  attributed.append(text, font);
  AttributedString shadowed = attributed;
  shadowed.setShadow(TextShadow{Color{0, 0, 0, 0.5}, 2, {1, -1}});
  const struct {
    const char* what;
    int entries;
    std::function<void(GraphicsContext&)> lay;
  } ways[] = {
      {"measureText", 1, [&](GraphicsContext&) { measureText(text, font); }},
      {"sizeOfWrappedText", 1,
       [&](GraphicsContext&) { GraphicsContext::sizeOfWrappedText(text, font, 60); }},
      {"wrappedLines", 1, [&](GraphicsContext&) { detail::wrappedLines(text, font, 60); }},
      {"AttributedString::sizeForWidth", 1,
       [&](GraphicsContext&) { attributed.sizeForWidth(100); }},
      {"drawText", 3,
       [&](GraphicsContext& g) { g.drawText(text, Rect(5, 5, 290, 20), font, Color::black()); }},
      {"drawWrappedText", 1,
       [&](GraphicsContext& g) {
         g.drawWrappedText(text, Rect(5, 5, 120, 40), font, Color::black(), kTextAlignmentLeft);
       }},
      {"AttributedString::drawInRect", 1,
       [&](GraphicsContext& g) { attributed.drawInRect(g, Rect(5, 5, 140, 60)); }},
      {"AttributedString::drawInRect with a shadow", 2,
       [&](GraphicsContext& g) { shadowed.drawInRect(g, Rect(5, 5, 140, 60)); }},
  };
  // The scope is set only around the draw, and the counter is reset for each way, so only that
  // way's layout entries are counted.
  for (const auto& way : ways) {
    auto image = Image::make({300, 100});
    fontLoadScopeEntries = 0;
    detail::setFontLoadScope(countingFontLoadScope);
    image->draw([&](GraphicsContext& g) { way.lay(g); });
    detail::setFontLoadScope(nullptr);
    EXPECT_EQ(fontLoadScopeEntries, way.entries) << way.what;
  }
}

TEST_F(GraphicsTest, PathsArcsAndTransparencyLayers) {
  auto image = Image::make({40, 40});
  image->draw([](GraphicsContext& c) {
    // A full circle as four quarter arcs in increasing angle.
    c.beginPath();
    c.moveTo({30, 20});
    c.arc({20, 20}, 10, 0, kPi / 2);
    c.arc({20, 20}, 10, kPi / 2, kPi);
    c.arc({20, 20}, 10, kPi, 3 * kPi / 2);
    c.arc({20, 20}, 10, 3 * kPi / 2, 0);  // wraps to 2 pi
    c.closePath();
    c.setColor(Color::black());
    c.fillPath();
  });
  EXPECT_EQ(at(image, 20, 20).alpha, 1);
  EXPECT_EQ(at(image, 11, 11).alpha, 0);  // outside the circle, inside its box
  EXPECT_EQ(at(image, 28, 28).alpha, 0);

  // A layer composites as one: overlapping halves at 0.5 do not add up.
  auto layered = Image::make({20, 10});
  layered->draw([](GraphicsContext& c) {
    // The two 15-wide rectangles overlap in columns 5 to 14. Column 10 lies in the overlap and
    // column 2 does not, yet both end at alpha 0.5, because the layer is composited once at the
    // end.
    c.beginTransparencyLayer();
    c.setColor(Color::black());
    c.fillRect(Rect(0, 0, 15, 10));
    c.fillRect(Rect(5, 0, 15, 10));
    c.endTransparencyLayer(0.5);
  });
  EXPECT_NEAR(at(layered, 2, 5).alpha, 0.5, 0.01);
  EXPECT_NEAR(at(layered, 10, 5).alpha, 0.5, 0.01);
}

}  // namespace

}  // namespace graphics_tests
