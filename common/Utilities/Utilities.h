#pragma once
// Small additions to dates, strings and colours used across the deliverables.
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Color.h"
#include "platform/PropertyList.h"

// Dates
bool isEarlierThan(const platform::Date& date, const platform::Date& other);
bool isEarlierThanOrEqualTo(const platform::Date& date, const platform::Date& other);
bool isLaterThan(const platform::Date& date, const platform::Date& other);
bool isLaterThanOrEqualTo(const platform::Date& date, const platform::Date& other);

// Strings: case-sensitive; an empty needle is never contained.
bool containsString(const std::string& haystack, const std::string& needle);
// The host of an absolute address ("https://user@host:8080/x" gives "host"),
// empty when it has none.
std::string hostOfAddress(const std::string& address);

// Colours in saved states: four reals under these keys.
inline const std::string kRedColorComponentKey = "RedColorComponent";
inline const std::string kGreenColorComponentKey = "GreenColorComponent";
inline const std::string kBlueColorComponentKey = "BlueColorComponent";
inline const std::string kAlphaComponentKey = "AlphaComponent";

platform::PlistDictionary colorState(const platform::Color& color);
// Each value read as a 32-bit real; a missing one reads as 0.
platform::Color colorFromState(const platform::PlistDictionary& state);

// Attributed strings of pop-up texts: the system font at 14 pt.
#include "platform/AttributedString.h"
#include "platform/Image.h"
#include "platform/TextView.h"

platform::AttributedString attributedString();
// Absent text is ignored.
void appendString(platform::AttributedString& string, const std::optional<std::string>& text);
void appendString(platform::AttributedString& string, const std::optional<std::string>& text,
                  const platform::Color& withColor);
void appendBoldedString(platform::AttributedString& string, const std::optional<std::string>& text);
// A shadow over the whole string: blur 1, offset (0, -1).
void addShadowWithColor(platform::AttributedString& string, const platform::Color& color);

// The height and width a text view's text needs.
double naturalHeight(const platform::TextView& view);
double naturalWidth(const platform::TextView& view);

// An image of the view's bounds holding its rendering; the view's hidden
// state is given back afterwards.
std::shared_ptr<platform::Image> imageRepresentation(platform::View& view);
