// The host view: arranging many rows, and loading and saving a large panel
// state file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "maker-common/Threads.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

namespace {

class ItemsProvider : public TabRowProvider {
 public:
  std::uint64_t numberOfItems() const override { return count; }
  void createItemsWithSize(platform::Size size) override {
    for (std::uint64_t i = 0; i < count; ++i)
      addItem(Item::itemWithFrame(platform::Rect(0, 0, size.width, size.height), nullptr,
                                  "Item " + std::to_string(i)));
  }
  void restoreState(const platform::PlistDictionary& s) override { state_ = s; }
  platform::PlistDictionary state() const override { return state_; }
  std::uint64_t count = 50;
  platform::PlistDictionary state_;
};

struct Environment {
  Environment() {
    home = std::filesystem::temp_directory_path() / ("hostview-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Library/Preferences");
    ::setenv("HOME", home.c_str(), 1);
    platform::sim::install();
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    registerTabRowProviderClass(
        {"CustomProvider", [] { return std::make_shared<ItemsProvider>(); }});
  }
  ~Environment() {
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

Environment& environment() {
  static Environment env;
  return env;
}

void BM_Arrange8RowsOf50(benchmark::State& state) {
  environment();
  auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  (void)view->createTabRowsFromState(std::nullopt);
  for (int i = 0; i < 8; ++i)
    view->createTabRowAtIndex(i, view->createTabRowProviderOfClassName("CustomProvider"), false);
  for (const auto& row : view->tabRows()) {
    row->haveProviderCreateItems();
    row->getItems();
  }
  view->arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  for (auto _ : state) {
    view->arrangeTabRowsWithAnimate(false);
    benchmark::DoNotOptimize(view->haloSize());
  }
}
BENCHMARK(BM_Arrange8RowsOf50)->Unit(benchmark::kMicrosecond);

// 20 rows holding 500 item records between them.
platform::PlistDictionary largeState() {
  platform::PlistArray rows;
  for (int r = 0; r < 20; ++r) {
    platform::PlistArray items;
    for (int i = 0; i < 25; ++i)
      items.emplace_back(platform::PlistDictionary{
          {"ItemNameKey", "Item " + std::to_string(i)},
          {"ItemPathKey", "/Users/someone/Documents/Folder/File " + std::to_string(i) + ".txt"},
          {"ItemUniqueIdentifierKey", "8D6E2F1C-0000-4000-8000-" + std::to_string(100000 + r * 25 + i)}});
    rows.emplace_back(platform::PlistDictionary{
        {kTabRowProviderClassNameKey, "CustomProvider"},
        {kTabRowProviderIsCommandTabDefaultKey, r == 0},
        {kTabRowProviderIsOptionTabDefaultKey, r == 0},
        {kTabRowProviderStateKey, platform::PlistDictionary{{"Items", items}}}});
  }
  return {{kTabRowProviderStatesKey, rows}};
}

void BM_LoadStateFile20Rows500Items(benchmark::State& state) {
  environment();
  if (!platform::writePlistFile(HostView::savedStatePath(), largeState())) state.SkipWithError("write");
  for (auto _ : state) {
    auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
    view->createInitialTabRows();
    benchmark::DoNotOptimize(view->tabRows().size());
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadStateFile20Rows500Items)->Unit(benchmark::kMicrosecond);

void BM_SaveStateFile20Rows500Items(benchmark::State& state) {
  environment();
  if (!platform::writePlistFile(HostView::savedStatePath(), largeState())) state.SkipWithError("write");
  auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  view->createInitialTabRows();
  for (auto _ : state) view->saveState();
}
BENCHMARK(BM_SaveStateFile20Rows500Items)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
