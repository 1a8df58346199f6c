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
  return !needle.empty() && haystack.find(needle) != std::string::npos;
}

platform::PlistDictionary colorState(const platform::Color& color) {
  return {{kRedColorComponentKey, platform::PlistValue(color.red)},
          {kGreenColorComponentKey, platform::PlistValue(color.green)},
          {kBlueColorComponentKey, platform::PlistValue(color.blue)},
          {kAlphaComponentKey, platform::PlistValue(color.alpha)}};
}

platform::Color colorFromState(const platform::PlistDictionary& state) {
  return platform::Color::withCalibratedRGBA(
      floatForKey(state, kRedColorComponentKey), floatForKey(state, kGreenColorComponentKey),
      floatForKey(state, kBlueColorComponentKey), floatForKey(state, kAlphaComponentKey));
}
