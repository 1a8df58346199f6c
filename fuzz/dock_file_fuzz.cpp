// The Dock's preferences file from outside: its tiles are read, then a tile
// is added to a copy of it and removed again, and the manager adds and
// removes a real item on the file itself. What must hold: tiles come out in
// order without trailing "/", adding keeps every other key and appends
// exactly the new tile, removing takes out only the tiles of that path, and a
// file the manager cannot read is left byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DockManager/DockManager.h"
#include "FuzzApplication.h"
#include "Item/Files/FileItem.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

namespace {

const std::string kPath = "/tmp/dock fuzz/100% Café";

void checkCopy(const platform::PlistDictionary& domain, const std::string& key) {
  auto tiles = DockManager::tilesOfSection(domain, key);
  for (const auto& tile : tiles)
    fuzzing::check(!tile.filePath.empty() && (tile.filePath == "/" || tile.filePath.back() != '/'));
  auto added = DockManager::domainByAddingTile(domain, key, DockManager::tileForPath(kPath, "x"));
  const platform::PlistValue* under = platform::find(domain, key);
  fuzzing::check(added.has_value() == (!under || under->array()));
  if (!added) return;
  fuzzing::check(added->size() == domain.size() + (under ? 0 : 1));
  for (const auto& [k, v] : domain)
    if (k != key) fuzzing::check(platform::find(*added, k) && *platform::find(*added, k) == v);
  auto withTile = DockManager::tilesOfSection(*added, key);
  auto expected = tiles;
  expected.push_back(DockItem{"x", kPath});
  fuzzing::check(withTile == expected);
  auto removed = DockManager::domainByRemovingTilesOfPath(*added, key, kPath + "/");
  fuzzing::check(removed.has_value());
  std::erase_if(expected, [](const DockItem& t) { return t.filePath == kPath; });
  fuzzing::check(DockManager::tilesOfSection(*removed, key) == expected);
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  platform::RunLoop::main().advanceBy(0.2);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto value = platform::plistFromBytes(data, size); value.ok() && value->dictionary())
    for (const char* key : {"persistent-apps", "persistent-others"})
      checkCopy(*value->dictionary(), key);

  fuzzing::check(platform::ensureDirectory(platform::preferencesDirectory()).ok());
  auto dock = quorvant->dockManager();
  const std::string file = dock->dockFilePath();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(size));
  dock->updateDockItems();
  auto item = FileItem::itemWithFrame(platform::Rect{0, 0, 64, 64}, "x", kPath);
  const bool readable = platform::readPlistDictionaryFile(file).ok();
  dock->addItemToDock(*item);
  dock->removeItemFromDock(*item);
  dock->isItemInDock(*item);
  if (!readable) fuzzing::check(contentsOf(file) == bytes);
  return 0;
}
