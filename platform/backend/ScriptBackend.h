#pragma once
// The desktop's script runner behind AppleScriptRunner.
#include <memory>
#include <string>
#include <variant>

#include "platform/AppleScriptRunner.h"

namespace platform {

class ScriptBackend {
 public:
  virtual ~ScriptBackend() = default;
  // The compiled script, or the error information of a syntax error.
  virtual std::variant<std::shared_ptr<const CompiledAppleScript>, PlistDictionary> compile(
      const std::string& source) = 0;
  // Every run, compiled or not, is reported first.
  virtual void recordRun(const std::string& source) = 0;
  virtual AppleScriptResult run(const CompiledAppleScript& script) = 0;
};

}  // namespace platform
