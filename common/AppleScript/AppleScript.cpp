/*
 * Builds AppleScript source text line by line, runs or compiles it through the platform runner,
 * and turns a run's result into a flat dictionary. The runner is made from the source on the first
 * execute or compile and reused afterwards. executeWithError flattens the result first, then
 * copies the error entries over it. compile only logs and reports failure. escapedString prepares
 * outside text for use inside a quoted literal.
 */
#include "common/AppleScript/AppleScript.h"

#include "platform/Log.h"

namespace {

// Depth first: a descriptor's own text, then its items in order.
void flatten(const platform::AppleEventDescriptor& descriptor, platform::PlistDictionary& result) {
  // Each descriptor with text is keyed by the number of entries so far: a list with no text of its
  // own, holding "a" and "b", gives "0"="a" and "1"="b".
  if (auto text = descriptor.stringValue())
    result[platform::format("%ld", static_cast<long>(result.size()))] = platform::PlistValue(*text);
  // Apple event descriptor items are numbered from 1.
  for (long i = 1; i <= descriptor.numberOfItems(); ++i)
    flatten(descriptor.descriptorAtIndex(i), result);
}

}  // namespace

std::shared_ptr<AppleScript> AppleScript::appleScriptWithSource(const std::string& source) {
  return std::make_shared<AppleScript>(source);
}

AppleScript::AppleScript() : AppleScript(std::string()) {}

// The stored source always ends with a carriage return; an empty source becomes a single one.
AppleScript::AppleScript(const std::string& source) : source_(platform::format("%@\r", source)) {}

void AppleScript::appendLine(const std::string& line) {
  source_ += line;
  source_ += '\r';
}

platform::PlistDictionary AppleScript::execute() {
  return executeWithError(nullptr);
}

platform::PlistDictionary AppleScript::executeWithError(bool* error) {
  if (error) *error = false;
  // The runner is made once; lines appended after this point are not in what it runs.
  if (!script_) script_ = std::make_shared<platform::AppleScriptRunner>(source_);
  platform::AppleScriptResult run = script_->execute();
  platform::PlistDictionary result;
  if (run.result) flatten(*run.result, result);
  if (run.errorInfo) {
    // Numbered entries come first, so an error key never shifts the numbering.
    for (const auto& [key, value] : *run.errorInfo) result[key] = value;
    if (error) *error = true;
  }
  return result;
}

bool AppleScript::compile() {
  if (!script_) script_ = std::make_shared<platform::AppleScriptRunner>(source_);
  auto error = script_->compile();
  // "(null)" is logged when compile reported no error, so the log line appears either way.
  std::string description = "(null)";
  if (error) {
    description.clear();
    for (const auto& [key, value] : *error) {
      // Values that are neither text nor integer show as "...".
      std::string text = value.string()    ? *value.string()
                         : value.integer() ? std::to_string(*value.integer())
                                           : std::string("...");
      description += (description.empty() ? "" : ", ") + key + " = " + text;
    }
    description = "{" + description + "}";
  }
  platform::logFormat("AppleScript Error: %@", description);
  return error.has_value();
}

void AppleScript::logSource() const {
  // Length in UTF-16 units, as the system counts a string's characters.
  long length = 0;
  // A byte that is not a continuation byte starts a character and counts 1; a lead byte of 0xF0 or
  // above adds 1 more for the surrogate pair, so "é😀" counts 3.
  for (unsigned char c : source_) {
    if ((c & 0xC0) != 0x80) ++length;
    if (c >= 0xF0) ++length;
  }
  platform::logFormat("\rAppleScript Source:\r%@ (%ld)", source_, length);
}

std::string AppleScript::escapedString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}
