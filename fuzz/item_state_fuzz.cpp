// Saved states from outside: restore as every registered item class, save,
// restore again: the two saved states are equal but for an identifier a
// class may give afresh, and stay property lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Item.h"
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
    // A named clipboard's title is made from its record (checked below): a
    // record without a name shows none but saves the default one.
    if (std::dynamic_pointer_cast<ClipboardItem>(item)) {
      saved.erase(ItemNameKey);
      restored.erase(ItemNameKey);
    }
    if (restored != saved) std::abort();
    if (!platform::plistToXML(platform::PlistValue(item->state()))) std::abort();
    // A named clipboard's name comes from its count and action alone; it
    // reads no payloads to be restored.
    if (auto clipboard = std::dynamic_pointer_cast<ClipboardItem>(item)) {
      const std::string word = clipboard->contentCount() == 0 ? "Define"
                               : clipboard->configuration()->defaultActionWhenSelected() == 0
                                   ? "Copy"
                                   : "Paste";
      const std::string suffix = " (Click to " + word + ")";
      const std::string name = clipboard->name().value_or("");
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        std::abort();
      if (clipboard->contents()) std::abort();
    }
    // A cubbyhole shows one of its three pictures and reads no payloads.
    if (auto cubbyhole = std::dynamic_pointer_cast<CubbyholeItem>(item)) {
      if (cubbyhole->variant() < 1 || cubbyhole->variant() > 3) std::abort();
      if (cubbyhole->contents()) std::abort();
    }
  }
  return 0;
}
