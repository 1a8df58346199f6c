/*
 * Descriptors are tagged values: a kind plus the one field it uses, with text_ serving texts and
 * reference descriptions, and items_ holding list items or record values alongside keys_ for
 * record labels. Readers check the kind and answer none, empty or zero for the others. The runner
 * compiles its source once through the backend's script service, keeps the compiled script, and
 * execute reports each run to the backend before compiling and running it.
 */
#include "platform/AppleScriptRunner.h"

#include <cmath>
#include <cstdio>

#include "platform/backend/Backend.h"

namespace platform {

// ---- Descriptors ------------------------------------------------------------

AppleEventDescriptor AppleEventDescriptor::text(std::string text) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Text;
  d.text_ = std::move(text);
  return d;
}

AppleEventDescriptor AppleEventDescriptor::integer(std::int64_t value) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Integer;
  d.integer_ = value;
  return d;
}

AppleEventDescriptor AppleEventDescriptor::real(double value) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Real;
  d.real_ = value;
  return d;
}

AppleEventDescriptor AppleEventDescriptor::boolean(bool value) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Boolean;
  d.boolean_ = value;
  return d;
}

AppleEventDescriptor AppleEventDescriptor::list(std::vector<AppleEventDescriptor> items) {
  AppleEventDescriptor d;
  d.kind_ = Kind::List;
  d.items_ = std::move(items);
  return d;
}

AppleEventDescriptor AppleEventDescriptor::record(
    std::vector<std::pair<std::string, AppleEventDescriptor>> fields) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Record;
  // keys_ and items_ grow together, so index i of each belongs to one field; duplicate labels are
  // kept.
  for (auto& [key, value] : fields) {
    d.keys_.push_back(std::move(key));
    d.items_.push_back(std::move(value));
  }
  return d;
}

AppleEventDescriptor AppleEventDescriptor::reference(std::string description) {
  AppleEventDescriptor d;
  d.kind_ = Kind::Reference;
  d.text_ = std::move(description);
  return d;
}

std::optional<std::string> AppleEventDescriptor::stringValue() const {
  switch (kind_) {
    case Kind::Text:
      return text_;
    case Kind::Integer:
      return std::to_string(integer_);
    case Kind::Boolean:
      return std::string(boolean_ ? "true" : "false");
    case Kind::Real: {
      // Infinities and NaN have no text form here.
      if (!std::isfinite(real_)) return std::nullopt;
      char buffer[40];
      // %.15g drops a trailing zero fraction: 2.0 prints "2" and gets ".0" appended, 0.1 stays
      // "0.1", and 1e20 prints "1e+20", which already has an "e".
      std::snprintf(buffer, sizeof buffer, "%.15g", real_);
      std::string out = buffer;
      // The language writes whole reals with a fraction: 2.0, not 2.
      if (out.find_first_of(".e") == std::string::npos) out += ".0";
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> AppleEventDescriptor::integerValue() const {
  if (kind_ == Kind::Integer) return integer_;
  return std::nullopt;
}

std::optional<double> AppleEventDescriptor::doubleValue() const {
  // Integers beyond 2^53 lose precision in this conversion.
  if (kind_ == Kind::Integer) return static_cast<double>(integer_);
  if (kind_ == Kind::Real) return real_;
  return std::nullopt;
}

long AppleEventDescriptor::numberOfItems() const {
  return kind_ == Kind::List || kind_ == Kind::Record ? static_cast<long>(items_.size()) : 0;
}

const AppleEventDescriptor& AppleEventDescriptor::descriptorAtIndex(long index) const {
  // A static null descriptor lets out-of-range reads return a reference that stays valid.
  static const AppleEventDescriptor none;
  // numberOfItems is 0 for non-containers, so every index on them yields the null descriptor.
  if (index < 1 || index > numberOfItems()) return none;
  return items_[static_cast<std::size_t>(index - 1)];
}

std::string AppleEventDescriptor::keywordAtIndex(long index) const {
  if (kind_ != Kind::Record || index < 1 || index > numberOfItems()) return {};
  return keys_[static_cast<std::size_t>(index - 1)];
}

// ---- Runner -----------------------------------------------------------------

AppleScriptRunner::AppleScriptRunner(std::string source) : source_(std::move(source)) {}

AppleScriptRunner::~AppleScriptRunner() = default;

std::optional<PlistDictionary> AppleScriptRunner::compile() {
  // Once compiled, compile answers no error without compiling again.
  if (compiled_) return std::nullopt;
  auto compiled = backend::scripts().compile(source_);
  // The backend answers either error information or a compiled script.
  if (auto* error = std::get_if<PlistDictionary>(&compiled)) return *error;
  compiled_ = std::get<std::shared_ptr<const CompiledAppleScript>>(compiled);
  return std::nullopt;
}

AppleScriptResult AppleScriptRunner::execute() {
  // The run is reported before compiling, so a source that fails to compile is reported too.
  backend::scripts().recordRun(source_);
  if (auto error = compile()) return AppleScriptResult{std::nullopt, std::move(*error)};
  return backend::scripts().run(*compiled_);
}

}  // namespace platform
