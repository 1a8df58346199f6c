// Scripts the program builds carry outside text (names, menu titles, typed
// text). Any bytes must compile or give a syntax error, and a script that
// compiles must run to its end or to an error with a number and a message:
// never a crash, a stack overflow or a shell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzHome.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimDesktop.h"
#include "platform/testing/TestControls.h"

namespace {

const char* const kDesktop = R"({"accessibilityTrusted": true, "applications": [
    {"bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true,
     "menus": [{"title": "Format", "items": [{"title": "Font", "items": ["Bold"]}, "-", "Plain"]}]},
    {"bundleIdentifier": "com.apple.Safari", "name": "Safari", "opens": ["http", "https"],
     "running": true, "windows": [{"title": "A", "frame": [0, 0, 400, 300],
     "tabs": ["https://a.example/", "http://a.example/q?\"x\"\\y/"]}]},
    {"bundleIdentifier": "com.google.Chrome", "name": "Google Chrome", "opens": ["http"]},
    {"bundleIdentifier": "org.mozilla.firefox", "name": "Firefox", "opens": ["http"]}],
    "front": "com.apple.TextEdit"})";

// Values are copied whole, so a script that nests a list in itself line
// after line grows without end; such scripts are only compiled.
bool mayRun(const std::string& source) {
  auto count = [&](char c) { return std::count(source.begin(), source.end(), c); };
  // An alert would wait for an answer no one gives.
  return count('{') + count('&') < 16 && source.find("alert") == std::string::npos &&
         source.find("ALERT") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  platform::sim::install();
  platform::setStderrLogLevel(platform::LogLevel::Error);
  platform::setClock(std::make_shared<platform::ManualClock>());
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  platform::AppleScriptRunner script(source);
  if (auto error = script.compile()) {
    fuzzing::check(platform::find(*error, platform::NSAppleScriptErrorNumber) != nullptr);
    return 0;
  }
  if (!mayRun(source)) return 0;
  fuzzing::check(platform::sim::loadDesktop(kDesktop).ok());
  auto result = script.execute();
  if (result.errorInfo) {
    auto* number = platform::find(*result.errorInfo, platform::NSAppleScriptErrorNumber);
    auto* brief = platform::find(*result.errorInfo, platform::NSAppleScriptErrorBriefMessage);
    fuzzing::check(number && number->integer() && *number->integer() != 0);
    fuzzing::check(brief && brief->string() && !brief->string()->empty());
    fuzzing::check(!result.result);
  }
  platform::TestControls::discardMainRunLoop();
  platform::sim::resetDesktop();
  return 0;
}
