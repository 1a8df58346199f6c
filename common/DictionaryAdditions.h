#pragma once
// Typed accessors of property-list dictionaries. Every record of the system
// reads and writes its booleans, integers and reals through them. A missing
// key, or a value that is not a number, reads as NO, 0 or 0.0. Reals travel
// as 32-bit values.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/PropertyList.h"

bool boolForKey(const platform::PlistDictionary& dict, const std::string& key);
std::int64_t longForKey(const platform::PlistDictionary& dict, const std::string& key);
// The value narrowed to a 32-bit float, returned widened to double.
double floatForKey(const platform::PlistDictionary& dict, const std::string& key);
// The string under the key; nothing when it is missing or not a string.
std::optional<std::string> stringForKey(const platform::PlistDictionary& dict,
                                        const std::string& key);
inline bool isMissingOrEmpty(const std::optional<std::string>& text) {
  return !text || text->empty();
}

void setBool(platform::PlistDictionary& dict, bool value, const std::string& forKey);
void setLong(platform::PlistDictionary& dict, std::int64_t value, const std::string& forKey);
// Stores the value narrowed to a 32-bit float (as a real).
void setFloat(platform::PlistDictionary& dict, double value, const std::string& forKey);
