/*
 * Tests LabelView by reading its measurements and by rendering it over a 0.3 grey fill, then
 * scanning pixel brightness. White text shows as pixels above 0.6 and the black shadow as pixels
 * darker than the grey, which is how alignment, vertical placement and the shadow offset are
 * found. One check shows that setHorizontalAlignment alone leaves the text attributes unchanged
 * until another setter rebuilds them.
 */
#include <gtest/gtest.h>

#include "Views/LabelView.h"
#include "platform/Image.h"
#include "support/TestEnvironment.h"

namespace label_view_tests {

using namespace platform;

namespace {

class LabelViewTest : public QuorvantTest {
 protected:
  // The label over a dark grey row, rows of the picture from the top.
  static std::shared_ptr<Image> render(const std::shared_ptr<View>& view) {
    // The picture is the size of the view's frame, and the translate moves the frame's origin to
    // the picture's corner so the view draws fully inside it.
    auto image = Image::make(view->frame().size);
    image->draw([&](GraphicsContext& c) {
      c.setColor(Color{0.3, 0.3, 0.3, 1});
      c.fillRect(Rect(Point{}, view->frame().size));
      c.translate(-view->frame().minX(), -view->frame().minY());
      view->renderTree(c);
    });
    return image;
  }
  static double grey(const std::shared_ptr<Image>& image, int x, int y) {
    // Samples the pixel centre and uses the red channel as brightness, which is enough for the
    // greys, white and black drawn here.
    return image->colorAt({x + 0.5, y + 0.5}).red;
  }
  static std::shared_ptr<LabelView> label(const std::string& text) {
    auto view = std::make_shared<LabelView>(Rect(0, 0, 200, 30));
    // Turns off the label's own black background so the grey fill shows and the text can be found
    // by brightness.
    view->setRenderBackground(false);
    view->setText(text);
    return view;
  }
};

TEST_F(LabelViewTest, Defaults) {
  auto view = std::make_shared<LabelView>(Rect(0, 0, 200, 30));
  EXPECT_TRUE(view->isFlipped());
  EXPECT_TRUE(view->renderBackground());
  EXPECT_EQ(view->backgroundColor(), Color::black());
  EXPECT_EQ(view->textColor(), Color::white());
  EXPECT_EQ(view->shadowColor(), Color::black());
  EXPECT_FALSE(view->shadowed());
  EXPECT_EQ(view->horizontalAlignment(), 2u);
  EXPECT_EQ(view->font(), Font::systemFontOfSize(14));
  EXPECT_EQ(view->textAttributes().alignment, kTextAlignmentCenter);
  EXPECT_EQ(view->textAttributes().foregroundColor, Color::white());
  EXPECT_EQ(view->shadowAttributes().foregroundColor, Color::black());
  EXPECT_EQ(view->textWidth(), 0);
  EXPECT_EQ(view->textHeight(), 0);
}

TEST_F(LabelViewTest, TextSizeFollowsTextAndFontAtOnce) {
  auto view = label("Mail");
  const double mail = view->textWidth();
  EXPECT_EQ(mail, measureText("Mail", Font::systemFontOfSize(14)).width);
  EXPECT_GT(view->textHeight(), 14);
  view->setText("System Preferences");
  // Longer text is over three times as wide as 'Mail', and doubling the font from 14 to 28 doubles
  // the width to within 0.05.
  EXPECT_GT(view->textWidth(), 3 * mail);
  view->setFont(Font::systemFontOfSize(28));
  EXPECT_NEAR(view->textWidth(),
              2 * measureText("System Preferences", Font::systemFontOfSize(14)).width, 0.05);
  // An empty string measures 0 wide, as in a new label.
  view->setText("");
  EXPECT_EQ(view->textWidth(), 0);
}

TEST_F(LabelViewTest, AlignmentWaitsForTheNextAttributeRebuild) {
  auto view = label("Finder");
  view->setHorizontalAlignment(kTextAlignmentLeft);
  // The alignment change is not in the attributes yet; the setShadowColor call next rebuilds both
  // text and shadow attributes with left alignment.
  EXPECT_EQ(view->textAttributes().alignment, kTextAlignmentCenter);
  view->setShadowColor(Color{0, 0, 1, 1});
  EXPECT_EQ(view->textAttributes().alignment, kTextAlignmentLeft);
  EXPECT_EQ(view->shadowAttributes().alignment, kTextAlignmentLeft);
  EXPECT_EQ(view->shadowAttributes().foregroundColor, (Color{0, 0, 1, 1}));

  // Scans columns left to right and returns the first one holding a pixel brighter than 0.6, or -1
  // if there is none.
  auto leftmostInk = [](const std::shared_ptr<Image>& image) {
    for (int x = 0; x < image->pixelsWide(); ++x) {
      for (int y = 0; y < image->pixelsHigh(); ++y) {
        if (grey(image, x, y) > 0.6) return x;
      }
    }
    return -1;
  };
  EXPECT_LT(leftmostInk(render(view)), 3);
  view->setHorizontalAlignment(kTextAlignmentRight);
  // setTextColor triggers the rebuild here, so right-aligned ink should start near 200 -
  // textWidth.
  view->setTextColor(Color::white());
  EXPECT_NEAR(leftmostInk(render(view)), 200 - view->textWidth(), 3);
  view->setHorizontalAlignment(kTextAlignmentCenter);
  // Setting the same font also rebuilds the attributes, moving the ink to about (200 - textWidth)
  // / 2.
  view->setFont(view->font());
  EXPECT_NEAR(leftmostInk(render(view)), (200 - view->textWidth()) / 2, 3);
}

TEST_F(LabelViewTest, TextSitsInTheVerticalMiddle) {
  auto view = label("Hx");
  auto image = render(view);
  int top = -1, bottom = -1;
  // top ends as the first row holding bright ink and bottom as the last.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (grey(image, x, y) > 0.6) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  // Text box of height h at (30 - (1 + h)) / 2; the capitals' ink is inside it.
  const double boxTop = (30 - (1 + view->textHeight())) / 2;
  EXPECT_GE(top, boxTop);
  EXPECT_LE(bottom, boxTop + view->textHeight());
  // The ink's midpoint lies within 3 of row 15, the middle of the 30-point height.
  EXPECT_NEAR((top + bottom) / 2.0, 15, 3);
}

TEST_F(LabelViewTest, ShadowIsABlackCopyOffsetRightAndDown) {
  auto plain = label("Quorvant");
  auto shadowed = label("Quorvant");
  shadowed->setShadowed(true);
  auto without = render(plain);
  auto with = render(shadowed);
  int darkened = 0, offsetFromText = 0;
  for (int y = 1; y < 30; ++y) {
    for (int x = 1; x < 200; ++x) {
      // A pixel counts as darkened when the shadowed render is more than 0.1 darker than the plain
      // render at the same place.
      if (grey(with, x, y) < grey(without, x, y) - 0.1) {
        ++darkened;
        // Every darker pixel lies one point right and down from white text.
        if (grey(without, x - 1, y - 1) > 0.35) ++offsetFromText;
      }
    }
  }
  // More than 20 darkened pixels, and the counts match, so none lies outside the one-point offset.
  EXPECT_GT(darkened, 20);
  EXPECT_EQ(offsetFromText, darkened);
  // Somewhere the shadow shows pure black where the row was grey.
  bool black = false;
  for (int y = 0; y < 30 && !black; ++y) {
    for (int x = 0; x < 200 && !black; ++x) black = grey(with, x, y) < 0.02;
  }
  EXPECT_TRUE(black);
}

}  // namespace

}  // namespace label_view_tests
