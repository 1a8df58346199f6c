/*
 * Reads and writes booleans, integers and reals in property-list dictionaries. Each getter first
 * finds a number under the key, where booleans, integers and reals all count, then converts it to
 * the asked kind, so an integer reads as a bool and a real as a long. Two conversions that C++
 * leaves undefined are handled first: a real beyond the 64-bit range is clamped, and a real beyond
 * the float range becomes infinite.
 */
#include "common/DictionaryAdditions.h"

#include <cmath>
#include <limits>

namespace {

// Null for a missing key or a value that is not a number; each getter turns null into its own
// zero.
const platform::PlistValue* numberForKey(const platform::PlistDictionary& dict,
                                         const std::string& key) {
  auto it = dict.find(key);
  if (it == dict.end() || !it->second.isNumber()) return nullptr;
  return &it->second;
}

// NaN reads as 0. The upper literal rounds to 2^63 as a double, so any value from there up, such
// as 1e19, gives the largest long. In-range values truncate toward zero, so 2.9 gives 2.
std::int64_t realToLong(double value) {
  if (std::isnan(value)) return 0;
  // Saturate: a conversion out of range would be undefined.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The nearest 32-bit value, widened back. Values past the float range become
// infinite explicitly: the plain conversion would be undefined.
double narrowedToFloat(double value) {
  // For example, 0.1 comes back as about 0.10000000149, and 1e39 comes back as positive infinity.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<double>(static_cast<float>(value));
}

}  // namespace

bool boolForKey(const platform::PlistDictionary& dict, const std::string& key) {
  const auto* value = numberForKey(dict, key);
  if (!value) return false;
  if (const bool* b = value->boolean()) return *b;
  if (const std::int64_t* i = value->integer()) return *i != 0;
  if (const double* r = value->real()) return *r != 0;
  return false;
}

std::optional<std::string> stringForKey(const platform::PlistDictionary& dict,
                                        const std::string& key) {
  const platform::PlistValue* value = platform::find(dict, key);
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

std::int64_t longForKey(const platform::PlistDictionary& dict, const std::string& key) {
  const auto* value = numberForKey(dict, key);
  if (!value) return 0;
  if (const bool* b = value->boolean()) return *b ? 1 : 0;
  if (const std::int64_t* i = value->integer()) return *i;
  if (const double* r = value->real()) return realToLong(*r);
  return 0;
}

double floatForKey(const platform::PlistDictionary& dict, const std::string& key) {
  const auto* value = numberForKey(dict, key);
  if (!value) return 0.0;
  if (const bool* b = value->boolean()) return *b ? 1.0 : 0.0;
  // Integers also pass through float, so 16777217 reads as 16777216.0.
  if (const std::int64_t* i = value->integer()) return static_cast<double>(static_cast<float>(*i));
  if (const double* r = value->real()) return narrowedToFloat(*r);
  return 0.0;
}

void setBool(platform::PlistDictionary& dict, bool value, const std::string& forKey) {
  dict[forKey] = platform::PlistValue(value);
}

void setLong(platform::PlistDictionary& dict, std::int64_t value, const std::string& forKey) {
  dict[forKey] = platform::PlistValue(static_cast<long long>(value));
}

void setFloat(platform::PlistDictionary& dict, double value, const std::string& forKey) {
  dict[forKey] = platform::PlistValue(narrowedToFloat(value));
}
