// Download bundle property lists and the downloads list from outside: the
// first byte chooses which one the rest is. A bundle's progress is unknown
// (-1) or a fraction from 0 to 1, its image is always made and its record
// made once; a downloads list of any content leaves the recent list at most
// 8 paths of the Downloads folder, each once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "FuzzApplication.h"
#include "Item/Files/FolderItem.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

namespace {

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::controllerOnSimulatedDesktop();
  // Icons of the last input's items are refined a moment later.
  platform::RunLoop::main().advanceBy(0.2);
  if (size == 0) return 0;
  const std::string downloads = platform::downloadsDirectory();
  std::error_code ec;
  std::filesystem::remove_all(downloads, ec);
  std::filesystem::create_directories(downloads + "/file.zip.download", ec);
  std::ofstream(downloads + "/file.zip.download/file.zip") << "partial";
  std::ofstream(downloads + "/done.pdf") << "done";
  std::ofstream(downloads + "/next.part") << "partial";
  auto item = FolderItem::itemWithFrame(platform::Rect{0, 0, 64, 64}, "Downloads", downloads);
  if (!item || !item->isDownloadsFolder()) std::abort();

  if (data[0] & 1) {
    write(downloads + "/file.zip.download/Info.plist", data + 1, size - 1);
    const std::string bundle = downloads + "/file.zip.download";
    const double progress = item->downloadProgressPercentForItemAtPath(bundle);
    if (!(progress == -1.0 || (progress >= 0 && progress <= 1))) std::abort();
    if (!item->downloadImageForItemAtPath(bundle)) std::abort();
    item->downloadProgressPercentForItemAtPath(bundle);
    if (item->downloads().size() != 1) std::abort();
  } else {
    (void)platform::ensureDirectory(platform::preferencesDirectory());
    write(FolderItem::savedDownloadedFileNamesPath(), data + 1, size - 1);
    item->loadRecentlyAccessedItems();
    item->addNewlyDownloadedItemsToRecentlyAccessedItems();
    if (const auto& recent = item->recentlyAccessedItems()) {
      if (recent->size() > FolderItem::kMaximumRecentlyAccessedItems) std::abort();
      std::set<std::string> distinct(recent->begin(), recent->end());
      if (distinct.size() != recent->size()) std::abort();
      for (const auto& path : *recent)
        if (path.rfind(downloads + "/", 0) != 0 || FolderItem::isFileBeingDownloaded(path))
          std::abort();
    }
  }
  return 0;
}
