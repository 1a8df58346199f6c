// Interaction with the panel: a drag of 1,000 files from the file manager
// entering a panel of 8 rows of 60 items: its registration, every row and
// item set up for it, its pasteboard decoded for a drop, and its end. And a
// file item's configure menu with its Decorate submenu built and laid out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ControllerBench.h"
#include "Item/Files/FileItem.h"
#include "Item/Item.h"
#include "Quorvant/DragRegistry.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Clock.h"
#include "platform/FileURL.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "support/FakeDrag.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment env("interaction-bench");
  return env;
}

// The drag as the rows see it.

void BM_FileDragEnters8RowsOf60(benchmark::State& state) {
  environment();
  static std::vector<std::shared_ptr<TabRowHost>> hosts;
  std::vector<std::shared_ptr<TabRow>> rows;
  for (int r = 0; r < 8; ++r) {
    auto host = std::make_shared<TabRowHost>();
    hosts.push_back(host);
    auto row = TabRow::initWithHostView(host, platform::Rect(),
                                        std::make_shared<NumberedItemsProvider>(60));
    row->setFrame(platform::Rect(0, 0, 1400, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    rows.push_back(row);
  }
  DragRegistry registry([&] { return rows; }, [] { return platform::Rect(0, 0, 85, 85); });
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  for (int i = 0; i < 1000; ++i) {
    auto item = std::make_shared<platform::PasteboardItem>();
    item->setString(
        platform::fileURLWithPath("/Users/someone/Documents/File " + std::to_string(i) + ".txt"),
        "public.file-url");
    pasteboard->addItem(item);
  }
  for (auto _ : state) {
    auto drag = std::make_shared<FakeDrag>(pasteboard);
    // The row, an item view and the next row it crosses all register it.
    for (int view = 0; view < 3; ++view) registry.registerDragOperation(drag);
    auto dragItems = registry.getDragItemsOfDragOperation(*drag);
    benchmark::DoNotOptimize(dragItems.data());
    registry.deregisterDragOperation();
    state.PauseTiming();
    // The items' return to full opacity runs out before the next drag.
    platform::RunLoop::main().advanceBy(0.3);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileDragEnters8RowsOf60)->Unit(benchmark::kMillisecond);

// The menu as the row builds it before it shows: the entries, the Decorate
// submenu's badge and tint grids, the header labels, and the sizes the menus
// take on screen.
void BM_FileItemConfigureMenuWithDecorate(benchmark::State& state) {
  auto& env = environment();
  const std::string path = (env.home / "Report.txt").string();
  std::ofstream(path) << "x";
  auto item = FileItem::itemWithFrame(platform::Rect(0, 0, 85, 85), "Report.txt", path);
  for (auto _ : state) {
    auto menu = platform::Menu::make("QuorvantConfigurator");
    menu->setAutoenablesItems(false);
    for (const auto& entry : item->configureMenuItems()) menu->addItem(entry);
    item->menuTrackingWillBegin(menu);
    auto decorate = menu->itemWithTag(kDecorateMenuItemTag);
    benchmark::DoNotOptimize(menu->size());
    if (decorate && decorate->submenu()) benchmark::DoNotOptimize(decorate->submenu()->size());
    item->menuTrackingDidFinish(menu);
  }
}
BENCHMARK(BM_FileItemConfigureMenuWithDecorate)->Unit(benchmark::kMillisecond);

}  // namespace
