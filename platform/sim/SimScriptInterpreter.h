#pragma once
// Runs parsed scripts on the simulated desktop.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/AppleScriptRunner.h"
#include "platform/sim/SimScriptParser.h"

namespace platform::sim::script {

struct RunError {
  long number = 0;
  std::string brief;
  std::string appName;
  std::size_t offset = 0, length = 0;
};

// The value of the script's last statement or `return`, if any.
std::variant<std::optional<AppleEventDescriptor>, RunError> interpret(
    const std::vector<Stmt>& statements);

}  // namespace platform::sim::script
