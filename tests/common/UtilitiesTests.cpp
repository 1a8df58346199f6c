/*
 * Checks free helper functions by input and output: date comparison, substring search, centring
 * rects, taking the host from an address, colour state, appending to attributed strings, the
 * natural size of text views and drawing a hidden view to an image.
 */
#include <gtest/gtest.h>

#include "common/Utilities/Geometry.h"
#include "common/Utilities/Utilities.h"

namespace utilities_tests {

using namespace platform;

// Equal dates are neither earlier nor later but satisfy both "or equal" forms. containsString is
// case sensitive and false for an empty needle. The 200x100 rect keeps its size and is centred on
// (50, 25), the centre of the 100x50 rect, giving an origin of (-50, -25).
TEST(Utilities, DatesStringsAndCentredRects) {
  Date a{100}, b{100}, c{200};
  EXPECT_FALSE(isEarlierThan(a, b));
  EXPECT_FALSE(isLaterThan(a, b));
  EXPECT_TRUE(isEarlierThanOrEqualTo(a, b));
  EXPECT_TRUE(isLaterThanOrEqualTo(a, b));
  EXPECT_TRUE(isEarlierThan(a, c));
  EXPECT_FALSE(containsString("Finder", ""));
  EXPECT_FALSE(containsString("Finder", "finder"));
  EXPECT_TRUE(containsString("Finder", "ind"));
  EXPECT_EQ(Geometry::centeredRect(Rect(5, 5, 200, 100), Rect(0, 0, 100, 50)), Rect(-50, -25, 200, 100));
}

// The host leaves out user, password, port, path, query and fragment. IPv6 brackets are dropped,
// and an unclosed bracket, a missing scheme, a mailto address or an empty string give an empty
// host.
TEST(Utilities, TheHostOfAnAddressLeavesOutUserPortAndPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.velmora.com/Quorvant.html", "www.velmora.com"},
      {"http://user:pw@host.example:8080/a?b#c", "host.example"},
      {"http://[::1]:8080/", "::1"},
      {"http://[::1", ""},
      {"https://x.org?q=a/b", "x.org"},
      {"www.velmora.com/page", ""},
      {"mailto:someone@example.com", ""},
      {"", ""},
  };
  // The address is streamed after a failure so that the failing case can be seen.
  for (const auto& [address, host] : cases) EXPECT_EQ(hostOfAddress(address), host) << address;
}

// Components are stored as 32-bit reals: 0.5 comes back exactly, 0.7 comes back as float(0.7)
// widened, and an empty state gives all zeros.
TEST(Utilities, ColourStateRoundTripsThroughThirtyTwoBitReals) {
  auto state = colorState(Color{0.5, 0.5, 0.5, 1});
  EXPECT_EQ(*state.at(kRedColorComponentKey).real(), 0.5);
  Color back = colorFromState(colorState(Color{0.7, 0.2, 0.1, 0.9}));
  EXPECT_EQ(back.red, double(float(0.7)));
  EXPECT_EQ(colorFromState({}), (Color{0, 0, 0, 0}));
}

// The colour covers only "red " (indices 0 to 3), so index 5 in "plain" has none. Appending
// nullopt adds nothing, leaving 10 characters with the bold "!" at index 9. The default point size
// is 14.
TEST(Utilities, AppendedColourCoversOnlyTheAppendedText) {
  auto s = attributedString();
  appendString(s, std::string("red "), Color{1, 0, 0, 1});
  appendString(s, std::string("plain"));
  appendString(s, std::nullopt);
  appendBoldedString(s, std::string("!"));
  EXPECT_EQ(s.string(), "red plain!");
  EXPECT_EQ(s.foregroundColorAt(0), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(s.foregroundColorAt(5).has_value());
  EXPECT_TRUE(s.fontAt(9)->isBold());
  EXPECT_EQ(s.fontAt(0)->pointSize(), 14);
}

// An empty view has height 0. At 60 points wide the words wrap to at least two lines, while the
// natural width measures the text on one line and so exceeds 60.
TEST(Utilities, NaturalSizesOfTextViews) {
  TextView empty(Rect(0, 0, 200, 100));
  EXPECT_EQ(naturalHeight(empty), 0);
  TextView view(Rect(0, 0, 60, 100));
  auto s = attributedString();
  appendString(s, std::string("one two three four five six"));
  view.setTextStorage(s);
  double oneLine = s.sizeForWidth(0).height;
  EXPECT_GT(naturalHeight(view), 2 * oneLine - 1) << "wraps at the view's width";
  EXPECT_GT(naturalWidth(view), 60) << "measured unwrapped";
}

// The view is drawn into a 20x20 image even though it is hidden, is left hidden afterwards, and
// shows its blue fill at the centre.
TEST(Utilities, ImageRepresentationOfAHiddenViewLeavesItHidden) {
  class Filled : public View {
   public:
    using View::View;
    void drawRect(GraphicsContext& c, Rect) override {
      c.setColor(Color{0, 0, 1, 1});
      c.fillRect(bounds());
    }
  };
  auto view = std::make_shared<Filled>(Rect(10, 10, 20, 20));
  view->setHidden(true);
  auto image = imageRepresentation(*view);
  EXPECT_TRUE(view->isHidden());
  EXPECT_EQ(image->size(), (Size{20, 20}));
  EXPECT_GT(image->colorAt({10, 10}).blue, 0.9);
}

}  // namespace utilities_tests
