// Another program's drag pasteboard: the input is split into pasteboard items
// of types and data, then classified and decoded as a drop would be. The mask
// has only known bits, every URL decoded is an absolute URL, every payload
// is an image or a text as its key says with the bytes of its flavour, and
// every item made from a saved state has an identifier that can key files.
#include <any>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzApplication.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Dragging.h"
#include "platform/FileURL.h"
#include "platform/RunLoop.h"

namespace {

// Types the input picks from by a byte; other bytes name a type of their own.
const std::string kTypes[] = {"public.file-url",     "public.url",         "public.utf8-plain-text",
                              "public.tiff",         "NSStringPboardType", "NSFilenamesPboardType",
                              DragTypeSeparatorItem, DragTypeWebSiteItem,  DragTypeCubbyholeItem};

constexpr std::int32_t kKnownBits = 0x7FFD;

// Input: records of [item break?][type byte][length byte][data]; a type byte
// past the table takes the next length's bytes as the type's name.
std::shared_ptr<platform::DraggingPasteboard> pasteboardFrom(const std::uint8_t* data,
                                                             std::size_t size) {
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  auto item = std::make_shared<platform::PasteboardItem>();
  std::size_t i = 0;
  auto take = [&](std::size_t n) {
    n = std::min(n, size - i);
    std::string bytes(reinterpret_cast<const char*>(data + i), n);
    i += n;
    return bytes;
  };
  while (i + 3 <= size) {
    const std::uint8_t flags = data[i++];
    const std::uint8_t typeByte = data[i++];
    const std::size_t length = data[i++];
    if (flags & 1) {
      pasteboard->addItem(item);
      item = std::make_shared<platform::PasteboardItem>();
    }
    std::string type = typeByte < std::size(kTypes) ? kTypes[typeByte] : take(typeByte & 0x3F);
    const std::string bytes = take(length);
    item->setData(platform::PlistData(bytes.begin(), bytes.end()), type);
  }
  pasteboard->addItem(item);
  return pasteboard;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.2);
  auto pasteboard = pasteboardFrom(data, size);
  if ((Quorvant::determineDragTypes(pasteboard->types()) & ~kKnownBits) != 0) std::abort();
  for (const auto& item : pasteboard->pasteboardItems()) {
    if ((Quorvant::determineDragTypes(item->types()) & ~kKnownBits) != 0) std::abort();
    for (const auto& [key, value] : quorvant->dragContentsOfPasteboardItem(*item)) {
      if (key == DragContentsFileURLKey || key == DragContentsWebURLKey) {
        const auto* url = std::any_cast<std::string>(&value);
        if (!url || !platform::isAbsoluteURLString(*url)) std::abort();
      } else if (key == DragContentsImageCubbyKey || key == DragContentsTextCubbyKey) {
        // Payloads keep a flavour's bytes as they came, of the kind the key names.
        const auto* cubby = std::any_cast<std::shared_ptr<Cubby>>(&value);
        if (!cubby || !*cubby || !(*cubby)->type()) std::abort();
        if ((key == DragContentsImageCubbyKey ? !(*cubby)->isImage() : !(*cubby)->isText()))
          std::abort();
        if (item->dataForType(*(*cubby)->type()) != (*cubby)->data()) std::abort();
      } else {
        const auto* made = std::any_cast<std::shared_ptr<Item>>(&value);
        if (!made || !*made || !isUsableUniqueID((*made)->uniqueID())) std::abort();
      }
    }
  }
  return 0;
}
