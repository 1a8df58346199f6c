// A meta folder's menu with 1,000 path elements (a name and a 16-point icon
// each, nothing else read): under 10 ms. The folder submenu of an element
// folder of 10,000 entries, built when the user rests on it: under 100 ms.
// Entry icons are made as rows are drawn: the ...Shown variants add what the
// first screen of the menu costs, its layout and a screenful of icons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Item/Custom/MetaFolderItem.h"
#include "platform/Menu.h"

namespace fs = std::filesystem;

namespace {

// Rows a tall screen shows at once.
constexpr long kScreenfulOfRows = 45;

// What popping the menu up adds: its size for placing it, the first rows' icons.
void show(const std::shared_ptr<platform::Menu>& menu) {
  benchmark::DoNotOptimize(menu->size());
  for (long i = 0; i < kScreenfulOfRows && i < menu->numberOfItems(); ++i)
    benchmark::DoNotOptimize(menu->itemAtIndex(i)->image());
}

void BM_MetaFolderMenuOfAThousandElements(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-metafolder-menu-bench");
  const std::string folder = (environment.home / "Elements").string();
  fs::create_directories(folder);
  const int count = static_cast<int>(state.range(0));
  platform::PlistArray elements;
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/file " + std::to_string(i) + (i % 2 ? ".txt" : ".pdf");
    std::ofstream(path) << i;
    elements.emplace_back(platform::PlistDictionary{{MetaFolderElementTypeKey, 0},
                                                    {MetaFolderElementInfoKey, path}});
  }
  auto item = MetaFolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64),
                                            {{kMetaFolderElementsKey, elements}});
  const bool shown = state.range(1) != 0;
  for (auto _ : state) {
    auto menu = item->menuForInvocation();
    if (menu->numberOfItems() < count) state.SkipWithError("elements missing");
    if (shown) show(menu);
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_MetaFolderMenuOfAThousandElements)
    ->ArgNames({"elements", "shown"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_MetaFolderFolderSubmenuOfTenThousandEntries(benchmark::State& state) {
  static ControllerEnvironment environment("quorvant-metafolder-folder-bench");
  const std::string folder = (environment.home / "Big").string();
  fs::create_directories(folder);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
    std::ofstream(folder + "/file " + std::to_string(i) + ".txt") << i;
  auto item = MetaFolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  item->addFileSystemItem(folder);
  auto top = item->menuForInvocation();
  auto info = std::any_cast<std::shared_ptr<MenuInfo>>(top->itemAtIndex(0)->representedObject());
  const bool shown = state.range(1) != 0;
  for (auto _ : state) {
    auto submenu = item->menuForElement(info->element, info);
    if (!submenu || submenu->numberOfItems() < count) state.SkipWithError("entries missing");
    if (shown) show(submenu);
    benchmark::DoNotOptimize(submenu);
  }
}
BENCHMARK(BM_MetaFolderFolderSubmenuOfTenThousandEntries)
    ->ArgNames({"entries", "shown"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
