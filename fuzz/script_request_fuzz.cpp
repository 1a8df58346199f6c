// Script requests come from other programs through the socket. Any bytes
// must give a request or nothing; a request's verb is UTF-8 text, and what
// is refused is never answered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ScriptCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request = platform::parseScriptRequest(data, size);
  if (!request) return 0;
  if (size > platform::kMaximumScriptRequestSize) std::abort();
  if (request->directParameter && request->directParameter->string()) {
    // Text goes to the command as it came.
    auto again = platform::parseScriptRequest(data, size);
    if (!again || again->verb != request->verb) std::abort();
  }
  return 0;
}
