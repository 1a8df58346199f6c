#pragma once
// Small additions to dates, strings and colours used across the deliverables.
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

// Colours in saved states: four reals under these keys.
inline const std::string kRedColorComponentKey = "RedColorComponent";
inline const std::string kGreenColorComponentKey = "GreenColorComponent";
inline const std::string kBlueColorComponentKey = "BlueColorComponent";
inline const std::string kAlphaComponentKey = "AlphaComponent";

platform::PlistDictionary colorState(const platform::Color& color);
// Each value read as a 32-bit real; a missing one reads as 0.
platform::Color colorFromState(const platform::PlistDictionary& state);
