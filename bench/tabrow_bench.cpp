// Tab rows: a rebuild and layout of a long row, and moving the selection
// with the row scrolling it into view.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "ControllerBench.h"
#include "Item/Item.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

namespace {

// Both benchmarks share one environment, built on the first call; each benchmark calls this before
// it builds a row.
ControllerEnvironment& environment() {
  static ControllerEnvironment env("tabrow-bench");
  return env;
}

// Each host goes onto a static list that is never cleared, so every host made here stays alive for
// the rest of the process, whatever the row keeps of it.
std::shared_ptr<TabRow> makeRow(const std::shared_ptr<TabRowProvider>& provider) {
  auto host = std::make_shared<TabRowHost>();
  static std::vector<std::shared_ptr<TabRowHost>> hosts;
  hosts.push_back(host);
  auto row = TabRow::initWithHostView(host, platform::Rect(), provider);
  row->setFrame(platform::Rect(0, 0, 1400, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  return row;
}

void BM_RebuildAndLayOut300(benchmark::State& state) {
  environment();
  auto provider = std::make_shared<NumberedItemsProvider>(300);
  auto row = makeRow(provider);
  for (auto _ : state) {
    // Each iteration drops the items and builds all 300 again from the provider, so the timing
    // covers creation, arrangement and presentation together.
    row->releaseItems();
    row->haveProviderCreateItems();
    row->numberOfItems();
    row->getItems();
    row->arrangeItemsWithMaintainScrollOffset(true, false);
    row->presentItemsAnimated(false);
    // DoNotOptimize keeps the query from being dropped, so the loop must finish its layout work.
    benchmark::DoNotOptimize(row->indexOfRightMostVisibleItem());
  }
}
BENCHMARK(BM_RebuildAndLayOut300)->Unit(benchmark::kMicrosecond);

void BM_NextItemWithScrollIntoView(benchmark::State& state) {
  environment();
  auto provider = std::make_shared<NumberedItemsProvider>(300);
  auto row = makeRow(provider);
  // Items are built, laid out and presented once before timing, so the loop measures only the
  // change of selection and the scrolling it causes.
  row->haveProviderCreateItems();
  row->getItems();
  row->arrangeItemsWithMaintainScrollOffset(false, false);
  row->presentItemsAnimated(false);
  auto next = QuorvantAction::actionWithCode(kActionSelectNextItem);
  for (auto _ : state) {
    // The row is never reset, so each iteration moves on from where the previous one left the
    // selection.
    row->handleAction(next);
    benchmark::DoNotOptimize(row->selectedItem());
  }
}
BENCHMARK(BM_NextItemWithScrollIntoView)->Unit(benchmark::kMicrosecond);

}  // namespace
