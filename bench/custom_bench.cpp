// A custom row of the user's files: restoring 500 file items from the row's
// state and showing them (the items' icons refined 0.1 s later included), and
// a drop of 100 files with its one refresh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ControllerBench.h"
#include "Providers/CustomProvider.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "platform/FileURL.h"
#include "platform/RunLoop.h"
#include "support/FakeDrag.h"

namespace {

ControllerEnvironment& environment() {
  // One environment for the whole process; both benchmarks reach it through makeFiles.
  static ControllerEnvironment env("custom-bench");
  return env;
}

std::vector<std::string> makeFiles(const std::string& folder, int count) {
  auto& env = environment();
  std::vector<std::string> paths;
  // Files go under the environment's home, each named File <i>.txt and holding its number; an
  // existing file is overwritten, so repeated calls give the same paths.
  std::filesystem::create_directories(env.home / folder);
  for (int i = 0; i < count; ++i) {
    auto path = (env.home / folder / ("File " + std::to_string(i) + ".txt")).string();
    std::ofstream(path) << i;
    paths.push_back(path);
  }
  return paths;
}

struct ShownRow {
  // Copying is deleted because the destructor dismisses the row; a copy would dismiss the same row
  // twice.
  ShownRow(const ShownRow&) = delete;
  ShownRow& operator=(const ShownRow&) = delete;
  explicit ShownRow(const platform::PlistDictionary& state) {
    host = std::make_shared<TabRowHost>();
    provider = CustomProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(), provider);
    provider->restoreState(state);
    row->setFrame(platform::Rect(0, 0, 1400, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    // Advancing 0.2 s lets the icon refinement due 0.1 s after the show run inside the
    // constructor's time.
    platform::RunLoop::main().advanceBy(0.2);
  }
  ~ShownRow() {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    // A second of timers lets work left from the show finish before the next row is made.
    platform::RunLoop::main().advanceBy(1);
  }
  std::shared_ptr<TabRowHost> host;
  std::shared_ptr<CustomProvider> provider;
  std::shared_ptr<TabRow> row;
};

void BM_RestoreAndShow500Files(benchmark::State& state) {
  platform::PlistArray details;
  for (const auto& path : makeFiles("restore", 500))
    details.push_back(platform::PlistDictionary{
        {kItemClassNameKey, "FileItem"},
        {kItemStateKey, platform::PlistDictionary{{"Item Name", path}, {"Path", path}}}});
  const platform::PlistDictionary saved{{kItemDetailsKey, details}};
  for (auto _ : state) {
    // Only construction, that is restore, layout and show, is timed; the dismissal in the
    // destructor runs with timing paused.
    auto shown = std::make_unique<ShownRow>(saved);
    benchmark::DoNotOptimize(shown->row->items().size());
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreAndShow500Files)->Unit(benchmark::kMillisecond);

void BM_Drop100Files(benchmark::State& state) {
  std::vector<std::shared_ptr<DragItem>> dragged;
  for (const auto& path : makeFiles("drop", 100)) {
    auto item = std::make_shared<DragItem>();
    item->setDragTypes(kDragFlagFileURL);
    item->setCommonContents({{DragContentsFileURLKey, platform::fileURLWithPath(path)}});
    dragged.push_back(item);
  }
  // An empty state makes a row with no items to drop onto.
  ShownRow shown({});
  FakeDrag drag;
  for (auto _ : state) {
    shown.provider->receiveDragOperation(drag, dragged, 0);
    // The one refresh.
    platform::RunLoop::main().advanceBy(TabRow::kRefreshDelay);
    benchmark::DoNotOptimize(shown.row->items().size());
    state.PauseTiming();
    // Untimed: the row is emptied, told its items changed, and given 0.5 s, so every drop lands on
    // an empty row.
    shown.provider->restoreState({});
    shown.row->itemsHaveChangedWithMaintainSelection(false, false);
    platform::RunLoop::main().advanceBy(0.5);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Drop100Files)->Unit(benchmark::kMillisecond);

}  // namespace
