// A folder item's configure menu built for a large Downloads folder with
// every section shown: downloads in progress, recent and moved items and the
// contents, with the tag list as a running program keeps it. Must stay under
// 60 ms.
// Resting on "...More..." of an open configure menu of a folder of 10,000
// entries: the rest of the folder appended to the menu on screen and the
// More entry taken away. Must stay under 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "FolderManager/FolderManager.h"
#include "Item/Files/FolderItem.h"
#include "TagManager/TagManager.h"
#include "platform/Dispatch.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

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
  // The program runs on between two menus: the list of tagged entries the
  // first one started is gathered by the next.
  (void)item->configureMenuItems();
  platform::waitUntilIdle();
  if (!TagManager::sharedManager()->taggedEntriesAreGathered())
    state.SkipWithError("the tagged entries were not gathered");
  for (auto _ : state) {
    auto entries = item->configureMenuItems();
    if (!item->moreMenuItem()) state.SkipWithError("no More entry");
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_FolderItemMenuOfTenThousandEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FolderMoreEntryOfTenThousandEntriesInAnOpenMenu(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-folder-more-bench");
  const std::string folder = (environment.home / "Big").string();
  const int count = static_cast<int>(state.range(0));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i)
    std::ofstream(folder + "/file " + std::to_string(i) + ".txt") << i;
  auto item = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), "Big", folder);
  auto record = FolderManager::makeDefaultSettings(true);
  record->setIncludeRecentContentsInConfigurationMenu(false);
  record->setIncludeRecentlyMovedContentsInConfigurationMenu(false);
  record->setIncludeAllContentsInConfigurationMenu(true);
  quorvant->manager<FolderManager>()->setSettings(record, *item);
  auto& loop = platform::RunLoop::main();
  for (auto _ : state) {
    auto menu = platform::Menu::make("QuorvantConfigurator");
    menu->setAutoenablesItems(false);
    for (const auto& entry : item->configureMenuItems()) menu->addItem(entry);
    auto more = item->moreMenuItem();
    if (!more) {
      state.SkipWithError("no More entry");
      break;
    }
    double seconds = 0;
    bool rested = false;
    // Once the menu shows: the rest of the folder comes in, as the pop-up
    // service does it, and the menu closes.
    loop.setIdleHandler([&](double) {
      if (rested) return false;
      rested = true;
      const auto start = std::chrono::steady_clock::now();
      item->moreMenuItemInvoked(more);
      menu->removeItem(more);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      menu->cancelTracking();
      return true;
    });
    (void)menu->popUpMenuPositioningItem(nullptr, platform::Point{100, 100}, nullptr);
    loop.setIdleHandler(nullptr);
    item->menuTrackingDidFinish(menu);
    if (menu->numberOfItems() < count) state.SkipWithError("the rest was not appended");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_FolderMoreEntryOfTenThousandEntriesInAnOpenMenu)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
