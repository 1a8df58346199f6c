// A named clipboard's stored entry from outside (any bytes, any property
// list: wrong kinds, counts unlike the list): the item loads it, draws its
// icon and pop-up, saves, and reloads. Nothing crashes, what it saved reads
// back as the same payloads, and an entry it could not read is kept aside
// rather than overwritten.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "FuzzApplication.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Services/ObjectStore.h"
#include "common/Clipboard/Cubby.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

std::vector<platform::PlistDictionary> states(const ClipboardItem& item) {
  std::vector<platform::PlistDictionary> out;
  for (const auto& cubby : *item.contents()) out.push_back(cubby->state());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(31);  // the last input's releases and fades
  auto path = quorvant->savedObjectPathWithKey("fuzz.clipboard");
  fuzzing::check(path.ok());
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(*path).parent_path(), ec))
    fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(*path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Counts unlike the list: the first bytes choose the one in the state.
  const std::int64_t count = size > 0 ? data[0] % 8 : 0;
  auto item = ClipboardItem::itemWithFrame(
      {0, 0, 64, 64}, {{ItemUniqueIDKey, platform::PlistValue("fuzz")},
                       {kClipboardItemContentCountKey, platform::PlistValue(count)},
                       {kClipboardItemNameKey, platform::PlistValue("F")}});
  fuzzing::check(item != nullptr);
  item->becameVisible();
  (void)item->generateIconImage();
  (void)item->generatePopUpView();
  item->loadContents();
  const auto loaded = states(*item);
  const bool readable = [&] {
    auto contents = platform::readFileContents(*path, kMaximumStoredObjectSize);
    return contents && platform::plistFromBytes(contents->data(), contents->size()).ok();
  }();
  if (!item->saveContents()) return 0;
  if (!readable) {
    // What could not be read is kept beside, byte for byte.
    std::ifstream kept(*path + ".damaged", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    fuzzing::check(bytes == std::string(reinterpret_cast<const char*>(data), size));
  }
  item->releaseContents();
  item->loadContents();
  fuzzing::check(states(*item) == loaded);
  if (!loaded.empty()) fuzzing::check(item->contentCount() == loaded.size());
  return 0;
}
