// Desktop scripts are text a user writes. Any bytes must parse or give an
// error naming the file and a line; every command that parses is well formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHome.h"
#include "driver/DesktopScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = driver::parseDesktopScript(text, "fuzz.script");
  if (!parsed) {
    fuzzing::check(parsed.error().description.rfind("fuzz.script:", 0) == 0);
    return 0;
  }
  int lastLine = 0;
  for (const auto& command : *parsed) {
    fuzzing::check(!command.words.empty());
    fuzzing::check(command.line > lastLine);
    lastLine = command.line;
    fuzzing::check(driver::validateScriptCommand(command).empty());
    // A line that parsed splits again the same way.
    auto again = driver::splitScriptLine(command.text);
    fuzzing::check(again.ok() && *again == command.words);
    (void)driver::activationMethodForName(command.words.back());
    (void)driver::hotKeyModifierForName(command.words.back());
  }
  return 0;
}
