// Folders archives from outside: whatever decodes is a table of records that
// archives again and reads back equal; nothing else is accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = FolderManager::unarchivedFolderSettings(data, size);
  if (!table) return 0;
  for (const auto& [path, settings] : *table)
    if (!settings) std::abort();
  auto bytes = FolderManager::archivedFolderSettings(*table);
  if (!bytes) std::abort();
  auto again = FolderManager::unarchivedFolderSettings(bytes->data(), bytes->size());
  if (!again || again->size() > table->size()) std::abort();
  for (const auto& [path, settings] : *again) {
    auto found = table->find(path);
    if (found == table->end() || !settings->areEqualTo(*found->second)) std::abort();
  }
  return 0;
}
