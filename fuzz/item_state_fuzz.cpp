// Saved states from outside: restore by each class name, save, restore again:
// the two saved states are equal and stay property lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Item/Item.h"
#include "FuzzHome.h"
#include "Quorvant/Quorvant.h"
#include "platform/sim/SimBackend.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    fuzzing::temporaryHome();
    platform::sim::install();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    return true;
  }();
  (void)ready;
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  const platform::Rect frame{0, 0, 64, 64};
  for (const char* name : {"FileItem", "FolderItem", "VolumeItem", "ApplicationItem", "ServerItem"}) {
    const ItemClass* record = itemClassNamed(name);
    auto item = record->initWithFrameSavedState(frame, *parsed->dictionary());
    if (!item) std::abort();
    auto saved = item->state();
    auto again = record->initWithFrameSavedState(frame, saved);
    if (!again || again->state() != saved) std::abort();
    if (!platform::plistToXML(platform::PlistValue(saved))) std::abort();
  }
  return 0;
}
