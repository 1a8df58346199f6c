// A drag over a row of 300 items: one tick of the row's placeholder monitor
// with the pointer resting over an item, and one with the pointer crossing
// from strip to strip, so that the placeholder moves and the row is laid out
// again each tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ControllerBench.h"
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/RunLoop.h"
#include "support/FakeDrag.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment env("rowdrop-bench");
  return env;
}

class AddingProvider : public NumberedItemsProvider {
 public:
  using NumberedItemsProvider::NumberedItemsProvider;
  bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t) override { return true; }
  bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) override { return true; }
};

struct DragOverRow {
  DragOverRow() {
    environment();
    host = std::make_shared<TabRowHost>();
    row = TabRow::initWithHostView(host, platform::Rect(), std::make_shared<AddingProvider>(300));
    row->setFrame(platform::Rect(0, 0, 1400, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
    auto item = std::make_shared<platform::PasteboardItem>();
    item->setString("file:///tmp/a.txt", "public.file-url");
    pasteboard->addItem(item);
    drag = std::make_shared<FakeDrag>(pasteboard);
    quorvant->dragRegistry().registerDragOperation(drag);
    row->setupForDragOperation(*drag, quorvant->getCurrentDragTypes());
  }
  ~DragOverRow() {
    row->tearDownAfterDragOperation(*drag);
    quorvant->dragRegistry().deregisterDragOperation();
    platform::RunLoop::main().advanceBy(1);
  }
  // Item k's strip is 17 + 85k < x < 27 + 85k.
  void pointAt(double x) { drag->setDraggingLocation(row->convertPointToWindow({x, 60})); }

  std::shared_ptr<TabRowHost> host;
  std::shared_ptr<TabRow> row;
  std::shared_ptr<FakeDrag> drag;
};

// Each iteration is one 0.1 s tick of the monitor, and whatever else falls
// due then (the layout's animations and selection lock).
void BM_MonitorTickResting300(benchmark::State& state) {
  DragOverRow over;
  over.pointAt(20 + 85 * 4);
  platform::RunLoop::main().advanceBy(0.1);
  over.pointAt(60 + 85 * 6);
  for (auto _ : state) {
    platform::RunLoop::main().advanceBy(0.1);
    benchmark::DoNotOptimize(over.row->dragAndDropPlaceholderIndex());
  }
}
BENCHMARK(BM_MonitorTickResting300)->Unit(benchmark::kMicrosecond);

void BM_MonitorTickMovingPlaceholder300(benchmark::State& state) {
  DragOverRow over;
  int k = 0;
  for (auto _ : state) {
    over.pointAt(20 + 85 * (2 + (k++ % 12)));
    platform::RunLoop::main().advanceBy(0.1);
    benchmark::DoNotOptimize(over.row->dragAndDropPlaceholderIndex());
  }
}
BENCHMARK(BM_MonitorTickMovingPlaceholder300)->Unit(benchmark::kMicrosecond);

}  // namespace
