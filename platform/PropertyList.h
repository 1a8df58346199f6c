#pragma once
// One property-list value type: dictionary with string keys, array, string,
// 64-bit integer, real, boolean, data, date and UID (for keyed archives).
// Read from XML or binary files and written as XML through libplist.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Clock.h"
#include "platform/Error.h"

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistData = std::vector<std::uint8_t>;
struct PlistUID {
  std::uint64_t value = 0;
  bool operator==(const PlistUID&) const = default;
};

class PlistValue {
 public:
  enum class Type { Null, Boolean, Integer, Real, String, Data, Date, UID, Array, Dictionary };

  PlistValue() = default;
  PlistValue(bool b) : v_(b) {}
  PlistValue(int i) : v_(std::int64_t{i}) {}
  PlistValue(long i) : v_(std::int64_t{i}) {}
  PlistValue(long long i) : v_(std::int64_t(i)) {}
  PlistValue(unsigned i) : v_(std::int64_t{i}) {}
  PlistValue(double d) : v_(d) {}
  PlistValue(const char* s) : v_(std::string(s)) {}
  PlistValue(std::string s) : v_(std::move(s)) {}
  PlistValue(PlistData d) : v_(std::move(d)) {}
  PlistValue(Date d) : v_(d) {}
  PlistValue(PlistUID u) : v_(u) {}
  PlistValue(PlistArray a) : v_(std::move(a)) {}
  PlistValue(PlistDictionary d) : v_(std::move(d)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBoolean() const { return type() == Type::Boolean; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  // Booleans, integers and reals are numbers.
  bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isUID() const { return type() == Type::UID; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Typed reads; null when the value is of another kind.
  const bool* boolean() const { return std::get_if<bool>(&v_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const double* real() const { return std::get_if<double>(&v_); }
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const PlistData* data() const { return std::get_if<PlistData>(&v_); }
  const Date* date() const { return std::get_if<Date>(&v_); }
  const PlistUID* uid() const { return std::get_if<PlistUID>(&v_); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
  const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&v_); }
  PlistData* data() { return std::get_if<PlistData>(&v_); }
  PlistArray* array() { return std::get_if<PlistArray>(&v_); }
  PlistDictionary* dictionary() { return std::get_if<PlistDictionary>(&v_); }

  // Numbers read as other number kinds (a boolean is 0 or 1, a real is
  // truncated toward zero for integers); nullopt for non-numbers.
  std::optional<std::int64_t> asInteger() const;
  std::optional<double> asReal() const;
  std::optional<bool> asBool() const;

  // Same kind and same value: an integer 1, a real 1.0 and true all differ.
  bool operator==(const PlistValue& other) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, PlistData, Date, PlistUID,
               PlistArray, PlistDictionary>
      v_;
};

// Error codes in kPlatformErrorDomain; file-system failures carry errno.
// Malformed, truncated or too deeply nested input:
inline constexpr long kPlistReadCorruptError = 3840;
// readPlistDictionaryFile: the root is not a dictionary.
inline constexpr long kPlistWrongRootError = 3841;
// A value the format cannot hold:
inline constexpr long kPlistWriteInvalidError = 3851;
// Containers nested deeper than this are refused when reading and writing.
inline constexpr int kPlistMaxDepth = 512;

// Looks a key up; null when absent.
const PlistValue* find(const PlistDictionary& dict, const std::string& key);
// The string under a key; null when absent or not a string.
const std::string* findString(const PlistDictionary& dict, const std::string& key);

// Parses XML or binary property-list bytes. Nesting deeper than
// kPlistMaxDepth, and binary files whose shared objects would expand far
// beyond their size, are errors. Text that is not valid UTF-8 (or holds NUL)
// reads with U+FFFD in its place, so whatever reads can be written again.
Result<PlistValue> plistFromBytes(const void* bytes, std::size_t length);
// The same from bytes the caller gives up: no copy of a large file is made.
Result<PlistValue> plistFromBytes(std::string&& bytes);
// Reads a property-list file of either form. Settings and state files are
// small: a file above kMaximumSettingsFileSize fails with EFBIG, one that is
// not a regular file with EINVAL (see readFileContents).
Result<PlistValue> readPlistFile(const std::string& path);
// Reads a file whose root must be a dictionary.
Result<PlistDictionary> readPlistDictionaryFile(const std::string& path);
// True for a file that was read but holds no usable property list (corrupt,
// or the wrong root), as opposed to one that could not be read at all.
bool isMalformedFileError(const Error& error);
// XML text of a value. Null values, text with NUL or invalid UTF-8 and dates
// outside libplist's 32-bit range (1933 to 2069) are errors.
Result<std::string> plistToXML(const PlistValue& value);
// Binary form (for archives other programs read that way, and for tests).
Result<PlistData> plistToBinary(const PlistValue& value);
// Writes the value as an XML property list, atomically (EFBIG past readPlistFile's limit).
Result<void> writePlistFile(const std::string& path, const PlistValue& value);

}  // namespace platform
