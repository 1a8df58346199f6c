#pragma once
// AppleScript: script text compiled once and run by the desktop's script
// runner, synchronously on the calling thread. A run answers a result
// descriptor (text, number, list, record, nested) or the runner's error
// information; nothing is thrown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PropertyList.h"

namespace platform {

// Keys of the error information.
inline const std::string NSAppleScriptErrorMessage = "NSAppleScriptErrorMessage";
inline const std::string NSAppleScriptErrorBriefMessage = "NSAppleScriptErrorBriefMessage";
inline const std::string NSAppleScriptErrorNumber = "NSAppleScriptErrorNumber";
inline const std::string NSAppleScriptErrorAppName = "NSAppleScriptErrorAppName";
// A dictionary with "location" and "length": the part of the source at fault.
inline const std::string NSAppleScriptErrorRange = "NSAppleScriptErrorRange";

// Error numbers.
inline constexpr long kAppleScriptSyntaxError = -2741;
inline constexpr long kAppleScriptNotUnderstoodError = -1708;
inline constexpr long kAppleScriptCannotGetError = -1728;
inline constexpr long kAppleScriptCannotCoerceError = -1700;
inline constexpr long kAppleScriptAccessNotAllowedError = -1719;
inline constexpr long kAppleScriptVariableNotDefinedError = -2753;
inline constexpr long kAppleScriptUserCanceledError = -128;
inline constexpr long kAppleScriptApplicationFailedError = -10810;

// A value a script answers.
class AppleEventDescriptor {
 public:
  enum class Kind { Null, Text, Integer, Real, Boolean, List, Record, Reference };

  AppleEventDescriptor() = default;
  static AppleEventDescriptor text(std::string text);
  static AppleEventDescriptor integer(std::int64_t value);
  static AppleEventDescriptor real(double value);
  static AppleEventDescriptor boolean(bool value);
  static AppleEventDescriptor list(std::vector<AppleEventDescriptor> items);
  // Fields in order: (label, value).
  static AppleEventDescriptor record(
      std::vector<std::pair<std::string, AppleEventDescriptor>> fields);
  // An object of an application (a pane, a window); it has no text form.
  static AppleEventDescriptor reference(std::string description);

  Kind kind() const { return kind_; }
  // The text form: texts, numbers and booleans have one; lists, records,
  // references and the null descriptor have none.
  std::optional<std::string> stringValue() const;
  // Numbers: integers, and reals (an integer reads as a real too).
  std::optional<std::int64_t> integerValue() const;
  std::optional<double> doubleValue() const;
  // Lists count their items and records their fields; every other kind 0.
  long numberOfItems() const;
  // 1-based; a null descriptor outside 1...numberOfItems.
  const AppleEventDescriptor& descriptorAtIndex(long index) const;
  // A record's field label at a 1-based index; empty for others.
  std::string keywordAtIndex(long index) const;
  // A reference's description ("pane id \"x\"").
  const std::string& referenceDescription() const { return text_; }

  bool operator==(const AppleEventDescriptor&) const = default;

 private:
  Kind kind_ = Kind::Null;
  std::string text_;
  std::int64_t integer_ = 0;
  double real_ = 0;
  bool boolean_ = false;
  std::vector<AppleEventDescriptor> items_;
  std::vector<std::string> keys_;
};

struct AppleScriptResult {
  // None when the script gave no value, and when it failed.
  std::optional<AppleEventDescriptor> result;
  // Present when compiling or running failed: the keys above.
  std::optional<PlistDictionary> errorInfo;
};

class CompiledAppleScript;

class AppleScriptRunner {
 public:
  explicit AppleScriptRunner(std::string source);
  ~AppleScriptRunner();
  AppleScriptRunner(const AppleScriptRunner&) = delete;
  AppleScriptRunner& operator=(const AppleScriptRunner&) = delete;

  const std::string& source() const { return source_; }
  bool isCompiled() const { return compiled_ != nullptr; }

  // Compiles the source once; the error information when it does not compile.
  std::optional<PlistDictionary> compile();
  // Compiles when needed, then runs. Every run is seen by the desktop.
  AppleScriptResult execute();

 private:
  std::string source_;
  std::shared_ptr<const CompiledAppleScript> compiled_;
};

}  // namespace platform
