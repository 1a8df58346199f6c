// A meta folder's state from outside (the panel state file, another
// program's drag): any dictionary restores; saving writes the elements only,
// and what it writes restores to the same; an embedded element whose class
// this build lacks is written back exactly as it was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "Item/Custom/MetaFolderItem.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

const platform::PlistArray* elementsOf(const platform::PlistDictionary& state) {
  const auto* value = platform::find(state, kMetaFolderElementsKey);
  return value ? value->array() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.2);
  auto parsed = platform::plistFromBytes(data, size);
  if (!parsed || !parsed->dictionary()) return 0;
  const auto& input = *parsed->dictionary();
  const platform::Rect frame{0, 0, 64, 64};
  auto item = MetaFolderItem::itemWithFrame(frame, input);
  if (!item) std::abort();
  const auto saved = item->state();
  if (platform::find(saved, kMetaFolderItemPathsKey)) std::abort();
  const auto* written = elementsOf(saved);
  if (!written || written->size() != item->elements().size()) std::abort();
  if (!platform::plistToXML(platform::PlistValue(saved))) std::abort();

  auto again = MetaFolderItem::itemWithFrame(frame, saved);
  if (!again || *elementsOf(again->state()) != *written) std::abort();

  // Without an older path list, every element dictionary read is one element.
  const auto* paths = platform::find(input, kMetaFolderItemPathsKey);
  const auto* read = elementsOf(input);
  if ((paths && paths->array()) || !read) return 0;
  std::size_t index = 0;
  for (const auto& entry : *read) {
    const auto* element = entry.dictionary();
    if (!element) continue;
    if (index >= written->size()) std::abort();
    const auto& out = *(*written)[index++].dictionary();
    const auto* type = platform::find(*element, MetaFolderElementTypeKey);
    const auto* info = platform::find(*element, MetaFolderElementInfoKey);
    if (!type || !type->integer() || *type->integer() < 1 || *type->integer() > 3) continue;
    if (MetaFolderElement::itemClassOfType(static_cast<std::int32_t>(*type->integer()))) continue;
    // Kept unread: the same kind and the same item state, byte for byte.
    const auto* kept = platform::find(out, MetaFolderElementInfoKey);
    if (info && info->dictionary()) {
      if (!kept || *kept != *info) std::abort();
    } else if (kept) {
      std::abort();
    }
  }
  if (index != written->size()) std::abort();
  return 0;
}
