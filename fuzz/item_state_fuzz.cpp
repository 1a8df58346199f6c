// Saved states from outside: restore as every registered item class, save,
// restore again: the two saved states are equal but for an identifier a
// class may give afresh, and stay property lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "platform/Clock.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  // The last input's items refine their icons a moment later and are held
  // until then: let that run so nothing piles up from input to input.
  platform::RunLoop::main().advanceBy(0.2);
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  const platform::Rect frame{0, 0, 64, 64};
  for (const ItemClass* record : registeredItemClasses()) {
    auto item = record->initWithFrameSavedState(frame, *parsed->dictionary());
    if (!item || &item->classRecord() != record) std::abort();
    auto saved = item->state();
    auto again = record->initWithFrameSavedState(frame, saved);
    if (!again || again->uniqueID().empty()) std::abort();
    // Classes that restore under a fresh identifier keep everything else.
    auto restored = again->state();
    saved.erase(ItemUniqueIDKey);
    restored.erase(ItemUniqueIDKey);
    if (restored != saved) std::abort();
    if (!platform::plistToXML(platform::PlistValue(item->state()))) std::abort();
  }
  return 0;
}
