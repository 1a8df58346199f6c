// A custom row's state from outside: any dictionary restores; its saved state
// restored again saves the same (entries of kinds this build lacks included)
// and stays a property list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "Item/Item.h"
#include "Providers/CustomProvider.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

// Items of a class that restores with a fresh identifier would differ by it
// alone: identifiers are left out of the comparison.
platform::PlistDictionary withoutIdentifiers(platform::PlistDictionary state) {
  auto found = state.find(kItemDetailsKey);
  if (found == state.end() || !found->second.array()) return state;
  for (auto& entry : *found->second.array()) {
    auto* fields = entry.dictionary();
    const auto* className = fields ? platform::find(*fields, kItemClassNameKey) : nullptr;
    if (!className || !className->string() || !itemClassNamed(*className->string())) continue;
    auto itemState = fields->find(kItemStateKey);
    if (itemState != fields->end() && itemState->second.dictionary())
      itemState->second.dictionary()->erase(ItemUniqueIDKey);
  }
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  // The last input's items refine their icons a moment later.
  platform::RunLoop::main().advanceBy(0.2);
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  auto provider = CustomProvider::make();
  provider->restoreState(*parsed->dictionary());
  const auto saved = provider->state();
  if (!platform::plistToXML(platform::PlistValue(saved))) std::abort();
  auto again = CustomProvider::make();
  again->restoreState(saved);
  if (withoutIdentifiers(again->state()) != withoutIdentifiers(saved)) std::abort();
  if (again->customItems().size() != provider->customItems().size() ||
      again->numberOfKeptEntries() != provider->numberOfKeptEntries())
    std::abort();
  return 0;
}
