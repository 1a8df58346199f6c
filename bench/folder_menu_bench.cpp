// A folder item's configure menu built for a large Downloads folder with
// every section shown: downloads in progress, recent and moved items and the
// contents. Must stay under 60 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "FolderManager/FolderManager.h"
#include "Item/FolderItem.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

void BM_FolderItemMenuOfTenThousandEntries(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-folder-menu-bench");
  const std::string folder = platform::downloadsDirectory();
  const std::string elsewhere = (environment.home / "Moved").string();
  const int count = static_cast<int>(state.range(0));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_directories(elsewhere);
  for (int i = 0; i < count; ++i)
    std::ofstream(folder + "/file " + std::to_string(i) + ".txt") << i;
  for (int i = 0; i < 3; ++i) {
    fs::create_directories(folder + "/big " + std::to_string(i) + ".zip.download");
    std::ofstream(folder + "/part " + std::to_string(i) + ".crdownload") << i;
  }
  platform::PlistArray moved;
  for (int i = 0; i < 6; ++i) {
    const std::string path = elsewhere + "/moved " + std::to_string(i);
    std::ofstream(path) << i;
    moved.emplace_back(path);
  }
  auto item = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), "Downloads", folder);
  (void)quorvant->saveArray(moved, FolderManager::keyForMovedItemsForFolderAtPath(folder));
  auto record = FolderManager::makeDefaultSettings(true);
  record->setIncludeRecentContentsInConfigurationMenu(true);
  record->setIncludeRecentlyMovedContentsInConfigurationMenu(true);
  record->setIncludeAllContentsInConfigurationMenu(true);
  quorvant->manager<FolderManager>()->setSettings(record, *item);
  for (int i = 0; i < 8; ++i)
    item->addToRecentlyAccessedItems(folder + "/file " + std::to_string(i) + ".txt");
  // The downloads list as the last showing left it: nothing counts as new.
  item->saveDownloadedFileNames();
  for (auto _ : state) {
    auto entries = item->configureMenuItems();
    if (!item->moreMenuItem()) state.SkipWithError("no More entry");
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_FolderItemMenuOfTenThousandEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
