// Display configuration states from outside (a property list dictionary, an
// item's saved state) restored on a simulated desktop of two displays: the
// icon is a 128-point picture, a matching state passes the apply check, an
// applied state leaves the displays in an arrangement the system accepts
// (one at the origin, none overlapping), and the state saves and restores
// to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "platform/Display.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"

namespace {

using platform::Rect;
using platform::Size;

void arrangeDisplays() {
  platform::sim::SimScreens::shared().setDisplays(
      {platform::sim::SimDisplay{1,
                                 Rect(0, 0, 1440, 900),
                                 {{Size{1440, 900}, true}, {Size{1280, 800}, true}},
                                 {},
                                 true},
       platform::sim::SimDisplay{
           2, Rect(1440, 0, 1920, 1080), {{Size{1920, 1080}, true}, {Size{1280, 720}, false}},
           {}, true}});
}

bool acceptedArrangement() {
  auto list = platform::getActiveDisplayList(20);
  if (!list) return false;
  bool origin = false;
  std::vector<Rect> bounds;
  for (auto id : *list) {
    const Rect r = platform::displayBounds(id);
    if (r.origin == platform::Point{0, 0}) origin = true;
    for (const auto& other : bounds)
      if (other.intersects(r)) return false;
    bounds.push_back(r);
  }
  return origin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(1.0);
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  arrangeDisplays();
  auto& input = platform::sim::SimInput::shared();
  input.reset();

  const platform::Rect frame{0, 0, 64, 64};
  auto item = DisplayConfigurationItem::itemWithFrame(frame, *parsed->dictionary());
  if (!item) std::abort();
  auto icon = item->generateFinalIconImage();
  if (!icon || icon->size() != Size{128, 128}) std::abort();
  const bool matches = item->matchesCurrentDisplayConfiguration();
  const auto code = item->canSetSystemToCurrentConfiguration();
  if (code < 0 || code > 4 || (matches && code != 0)) std::abort();

  auto saved = item->state();
  auto again = DisplayConfigurationItem::itemWithFrame(frame, saved);
  if (!again) std::abort();
  auto restored = again->state();
  saved.erase(ItemUniqueIDKey);
  restored.erase(ItemUniqueIDKey);
  if (restored != saved) std::abort();

  // Every message is answered.
  for (int i = 0; i < 3; ++i) input.queueAnswer("OK");
  item->invoke();
  if (!acceptedArrangement()) std::abort();
  input.reset();
  platform::RunLoop::main().advanceBy(1.0);
  return 0;
}
