// A folder contents row over a large folder: listing and sorting it,
// rebuilding the row (count, items, layout, icons of the items in view),
// the memory that costs, and how soon a file created there shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ControllerBench.h"
#include "Item/Files/FileSystemItem.h"
#include "Providers/FolderContentsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "platform/FileManager.h"

namespace fs = std::filesystem;

namespace {

class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-folder-row-bench");
  return made;
}

// A folder of `count` files, made once per count, with creation dates out of
// listing order so the sort has work to do.
std::string bigFolder(int count) {
  static std::map<int, std::string> made;
  if (auto found = made.find(count); found != made.end()) return found->second;
  const std::string folder = (environment().home / ("Big " + std::to_string(count))).string();
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/file " + std::to_string(i) + ".txt";
    std::ofstream(path) << i;
    platform::setCreationDateOfItemAtPath(path, {1.0e9 + (i * 7919) % count});
  }
  made[count] = folder;
  return folder;
}

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1.0e6;
}

// The peak resident size since the last resetPeakResident(), from VmHWM.
double peakResidentMegabytes() {
  double kilobytes = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1) break;
    std::fclose(status);
  }
  return kilobytes * 1024 / 1.0e6;
}

// Starts the peak over at the current resident size (Linux 4.0 and later).
void resetPeakResident() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// A row of the folder sorted by creation date, newest first, on show.
struct ShownFolderRow {
  explicit ShownFolderRow(const std::string& folder) {
    provider = FolderContentsProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    provider->restoreState({{kFolderPathKey, folder},
                            {kSortByKey, FolderContentsProvider::kSortByCreationDate},
                            {kSortOrderKey, FolderContentsProvider::kSortDescending}});
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    platform::RunLoop::main().advanceBy(TabRow::kRefreshDelay);
  }
  ~ShownFolderRow() {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    row.reset();
    provider.reset();
  }
  // Items that fetched their icon.
  int imaged() const {
    int count = 0;
    for (const auto& item : row->items())
      if (auto file = std::dynamic_pointer_cast<FileSystemItem>(item))
        count += file->iconIsPending() ? 0 : 1;
    return count;
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<FolderContentsProvider> provider;
  std::shared_ptr<TabRow> row;
};

// Listing the folder and sorting it by creation date.
void BM_FolderRowListsAndSorts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = bigFolder(count);
  auto provider = FolderContentsProvider::make();
  provider->restoreState({{kFolderPathKey, folder},
                          {kSortByKey, FolderContentsProvider::kSortByCreationDate},
                          {kSortOrderKey, FolderContentsProvider::kSortDescending}});
  for (auto _ : state) {
    provider->createFilesAndFolders();
    if (provider->filesAndFolders().size() != static_cast<std::size_t>(count))
      state.SkipWithError("entries lost");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FolderRowListsAndSorts)
    ->ArgName("entries")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shown row rebuilt: the count (a fresh listing), every item, the
// layout and the icons of the items in view. "imaged" counts the items that
// fetched an icon; "rss_growth_MB" is what the shown row added to the
// resident size and "peak_rss_growth_MB" the most it added at any moment,
// from showing it through the rebuilds.
void BM_FolderRowRebuilds(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = bigFolder(count);
  const double before = residentMegabytes();
  resetPeakResident();
  ShownFolderRow shown(folder);
  for (auto _ : state) {
    shown.row->itemsHaveChangedWithMaintainSelection(false, false);
    platform::RunLoop::main().advanceBy(TabRow::kRefreshDelay);
    if (shown.row->items().size() != static_cast<std::size_t>(count) + 1)
      state.SkipWithError("items lost");
  }
  state.counters["imaged"] = shown.imaged();
  state.counters["rss_growth_MB"] = residentMegabytes() - before;
  state.counters["peak_rss_growth_MB"] = peakResidentMegabytes() - before;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FolderRowRebuilds)
    ->ArgName("entries")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A file created in the shown folder until it shows in the row, on the real
// clock: the monitor's latency, the provider's check and the row's rebuild.
// Last, since it leaves the real clock in place.
void BM_FileCreatedShowsInTheRow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = bigFolder(count);
  ShownFolderRow shown(folder);
  platform::setClock(std::make_shared<platform::RealClock>());
  auto& loop = platform::RunLoop::main();
  // What was due on the manual clock runs now.
  loop.runUntil(platform::clock().now() + 0.5, platform::kDefaultRunLoopMode);
  int made = 0;
  for (auto _ : state) {
    const std::string name = "new " + std::to_string(made++) + ".txt";
    std::ofstream(folder + "/" + name) << "new";
    const double limit = platform::clock().now() + 5;
    bool seen = false;
    while (!seen && platform::clock().now() < limit) {
      loop.runOnce(platform::kDefaultRunLoopMode, limit);
      for (const auto& item : shown.row->items())
        if (item->name() == name) seen = true;
    }
    if (!seen) {
      state.SkipWithError("the new file did not show within 5 s");
      break;
    }
    state.PauseTiming();
    fs::remove(folder + "/" + name);
    loop.runUntil(platform::clock().now() + 0.6, platform::kDefaultRunLoopMode);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileCreatedShowsInTheRow)
    ->ArgName("entries")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
