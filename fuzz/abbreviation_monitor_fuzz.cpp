// Key sequences through an auto-type item's abbreviation monitor. The
// input: one byte giving the abbreviation's length, its bytes, then keys of
// four bytes each (key code, two bytes; event type, down when even; flags,
// one byte whose bits stand for Shift, Control, Option, Command and Caps
// Lock). The monitor never swallows a key and starts a run exactly when a
// plain model of it says so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzApplication.h"
#include "Item/Custom/AutoTypeItem.h"
#include "platform/Event.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimEvents.h"

namespace {

constexpr std::uint64_t kFlagBits[] = {0x20000, 0x40000, 0x80000, 0x100000, 0x10000};

// The recorded word, as a string that grows and shrinks.
struct Model {
  std::string word;
  int runs = 0;
  void key(const std::string& abbreviation, std::uint16_t code, bool down, std::uint64_t flags) {
    if (!down || code == 53 || (flags & 0x140000) || abbreviation.empty()) return;
    if (AutoTypeItem::keyCodeIndicatesWordCompletion(code)) {
      if (word == abbreviation) ++runs;
      word.clear();
    } else if (code == 51 || code == 123) {
      if (!word.empty()) word.pop_back();
    } else if (code == 125 || code == 126) {
      word.clear();
    } else if (word.size() < 29) {
      word += AutoTypeItem::characterForKeyCode(code);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  if (size == 0) return 0;
  const std::size_t length = data[0] % 40;
  if (1 + length > size) return 0;
  const std::string abbreviation(reinterpret_cast<const char*>(data + 1), length);
  auto item = AutoTypeItem::itemWithFrame(
      {0, 0, 32, 32},
      platform::PlistDictionary{{AutoTypeItemInvocationAbbreviationKey, abbreviation},
                                {AutoTypeItemInvocationAbbreviationActiveKey, true}});
  if (!item) std::abort();
  auto& events = platform::sim::SimEvents::shared();
  events.clear();

  Model model;
  const platform::Event event;
  for (std::size_t i = 1 + length; i + 4 <= size; i += 4) {
    const auto code = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
    const bool down = data[i + 2] % 2 == 0;
    std::uint64_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
      if (data[i + 3] & (1 << bit)) flags |= kFlagBits[bit];
    const auto type = down ? platform::kEventKeyDown : platform::kEventKeyUp;
    if (item->monitorKeyEvent(event, type, code, flags)) std::abort();
    model.key(abbreviation, code, down, flags);
  }
  // Each run is one script, a quarter second after its word ended.
  platform::RunLoop::main().advanceBy(AutoTypeItem::kAbbreviationRunDelay);
  if (static_cast<int>(events.ofKind("script").size()) != model.runs) std::abort();
  return 0;
}
