// Building the custom row's add menu, as the add button does each time it
// is pressed: the entries with their images, put into a menu.
#include <benchmark/benchmark.h>

#include <memory>

#include "ControllerBench.h"
#include "Providers/CustomProvider.h"
#include "platform/Menu.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment env("addmenu-bench");
  return env;
}

void BM_AddMenuBuilt(benchmark::State& state) {
  environment();
  auto provider = CustomProvider::make();
  for (auto _ : state) {
    auto menu = platform::Menu::make("Quorvant");
    for (const auto& item : provider->addMenuItemsForSource(state.range(0))) menu->addItem(item);
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_AddMenuBuilt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
