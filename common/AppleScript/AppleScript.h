#pragma once
// An AppleScript program put together line by line (each line ends with a
// carriage return) and run through the platform's script runner. A run
// answers a flat dictionary: the text values of the result under "0", "1",
// ... in depth-first order, plus the runner's error entries when it failed.
//
// Outside text (file, item and application names, typed text) placed inside
// a quoted string literal goes through escapedString first, so it can never
// end the literal.
#include <memory>
#include <string>
#include <string_view>

#include "platform/AppleScriptRunner.h"
#include "platform/Format.h"
#include "platform/PropertyList.h"

class AppleScript {
 public:
  static std::shared_ptr<AppleScript> appleScriptWithSource(const std::string& source);

  // The empty text: the source is a single carriage return.
  AppleScript();
  explicit AppleScript(const std::string& source);

  // Formats the line ("%@" for texts, "%ld" for integers) and appends it
  // with a carriage return.
  template <class... Args>
  void addLine(std::string_view format, Args&&... args) {
    appendLine(platform::format(format, std::forward<Args>(args)...));
  }

  const std::string& source() const { return source_; }

  // The result dictionary; `error` (may be null) is set to false first and
  // to true when the run reported an error.
  platform::PlistDictionary execute();
  platform::PlistDictionary executeWithError(bool* error);

  // Makes the script object when there is none and compiles it; logs the
  // compiler's error (also when there was none). True when it failed.
  bool compile();
  void logSource() const;

  // The script object, made from the source on the first compile or run and
  // then kept: lines added later do not reach it.
  std::shared_ptr<platform::AppleScriptRunner> script() const { return script_; }
  void setScript(std::shared_ptr<platform::AppleScriptRunner> script) {
    script_ = std::move(script);
  }

  // The body of a string literal holding `text`: each backslash and each
  // double quote gets a preceding backslash.
  static std::string escapedString(const std::string& text);

 private:
  void appendLine(const std::string& line);

  std::string source_;
  std::shared_ptr<platform::AppleScriptRunner> script_;
};
