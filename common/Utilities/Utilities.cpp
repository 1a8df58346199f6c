/*
 * Gathers small helpers: named date comparisons, a substring test, and host extraction from an
 * address. It also turns a colour into a property-list dictionary and back under four shared keys.
 * Further helpers append 14-point system-font text to attributed strings, measure a text view's
 * text and draw a view into an image. colorFromState reads back exactly the keys that colorState
 * writes.
 */
#include "common/Utilities/Utilities.h"

#include "common/DictionaryAdditions.h"

bool isEarlierThan(const platform::Date& date, const platform::Date& other) { return date < other; }
bool isEarlierThanOrEqualTo(const platform::Date& date, const platform::Date& other) {
  return date <= other;
}
bool isLaterThan(const platform::Date& date, const platform::Date& other) { return date > other; }
bool isLaterThanOrEqualTo(const platform::Date& date, const platform::Date& other) {
  return date >= other;
}

bool containsString(const std::string& haystack, const std::string& needle) {
  // An empty needle returns false, although std::string::find would report a match at position 0.
  return !needle.empty() && haystack.find(needle) != std::string::npos;
}

std::string hostOfAddress(const std::string& address) {
  const auto scheme = address.find("://");
  // Text without "://", such as "host/x", has no host.
  if (scheme == std::string::npos) return {};
  std::string authority = address.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string::npos)
    authority = authority.substr(at + 1);
  // A bracketed literal keeps its inner colons: "[::1]:80" gives "::1". A missing ']' gives an
  // empty host.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

platform::PlistDictionary colorState(const platform::Color& color) {
  return {{kRedColorComponentKey, platform::PlistValue(color.red)},
          {kGreenColorComponentKey, platform::PlistValue(color.green)},
          {kBlueColorComponentKey, platform::PlistValue(color.blue)},
          {kAlphaComponentKey, platform::PlistValue(color.alpha)}};
}

platform::Color colorFromState(const platform::PlistDictionary& state) {
  // A key missing from the state reads as 0, so an empty dictionary gives a transparent black.
  return platform::Color::withCalibratedRGBA(
      floatForKey(state, kRedColorComponentKey), floatForKey(state, kGreenColorComponentKey),
      floatForKey(state, kBlueColorComponentKey), floatForKey(state, kAlphaComponentKey));
}

platform::AttributedString attributedString() { return {}; }

void appendString(platform::AttributedString& string, const std::optional<std::string>& text) {
  if (text) string.append(*text, platform::Font::systemFontOfSize(14));
}

void appendString(platform::AttributedString& string, const std::optional<std::string>& text,
                  const platform::Color& withColor) {
  if (text) string.append(*text, platform::Font::systemFontOfSize(14), withColor);
}

void appendBoldedString(platform::AttributedString& string, const std::optional<std::string>& text) {
  if (text) string.append(*text, platform::Font::boldSystemFontOfSize(14));
}

void addShadowWithColor(platform::AttributedString& string, const platform::Color& color) {
  string.setShadow(platform::TextShadow{color, 1.0, platform::Size{0, -1}});
}

double naturalHeight(const platform::TextView& view) {
  // Empty text reports 0 without asking the view to lay anything out.
  if (view.textStorage().length() == 0) return 0;
  return view.layoutHeight();
}

double naturalWidth(const platform::TextView& view) {
  if (view.textStorage().length() == 0) return 0;
  return view.layoutWidth(2000);
}

std::shared_ptr<platform::Image> imageRepresentation(platform::View& view) {
  // A hidden view would not render, so it is shown for the drawing and its earlier state is
  // restored at the end.
  bool wasHidden = view.isHidden();
  view.setHidden(false);
  platform::Rect b = view.bounds();
  auto image = platform::Image::make(b.size);
  // The image is drawn with the view's own flipped setting, so the rendering is not upside down.
  image->draw([&](platform::GraphicsContext& context) {
    context.save();
    // renderTree draws in the superview's space; move the frame's origin to 0.
    context.translate(-view.frame().minX(), -view.frame().minY());
    view.renderTree(context);
    context.restore();
  }, view.isFlipped());
  view.setHidden(wasHidden);
  return image;
}
