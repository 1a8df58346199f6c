// The capture companion's reading of the "ScreenShotCommand" pasteboard: any
// text is either one of the four capture commands or refused, never a crash.
// A command it accepts names an absolute path, and the screen shot item's own
// escaping of that path gives back the very same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHome.h"
#include "Item/Custom/ScreenShotItem.h"
#include "platform/ScreenCapture.h"
#include "platform/sim/SimScreenCapture.h"

namespace {

std::int32_t methodOf(platform::CaptureMode mode) {
  switch (mode) {
    case platform::CaptureMode::Screen:
      return kScreenShotMethodScreen;
    case platform::CaptureMode::Selection:
      return kScreenShotMethodSelection;
    case platform::CaptureMode::Window:
      return kScreenShotMethodFrontWindow;
    case platform::CaptureMode::InteractiveWindow:
      return kScreenShotMethodSelectedWindow;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto request = platform::sim::parseScreenShotCommand(text);
  if (!request) return 0;
  fuzzing::check(!request->path.empty() && request->path.front() == '/');
  auto again = ScreenShotItem::commandText(
      methodOf(request->mode), request->path,
      platform::extensionOfCaptureFormat(request->format),
      static_cast<std::uint32_t>(request->windowNumber));
  fuzzing::check(again && *again == text);
  return 0;
}
