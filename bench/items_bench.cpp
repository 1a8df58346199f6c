// Items: saved-state round trips by class name, registry lookups and the
// file system item factory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Item/Files/FileItem.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"

namespace {

// Gives the process a home named after its pid holding 300 small text files, with the controller
// created once for all benchmarks.
struct Environment {
  Environment() {
    home = std::filesystem::temp_directory_path() / ("items-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    platform::sim::install();
    platform::setClock(std::make_shared<platform::ManualClock>());
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    for (int i = 0; i < 300; ++i) {
      auto path = home / ("file" + std::to_string(i) + ".txt");
      std::ofstream(path) << i;
      paths.push_back(path.string());
    }
  }
  ~Environment() {
    // The controller goes before its files are removed.
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
  std::vector<std::string> paths;
};

Environment& environment() {
  static Environment env;
  return env;
}

const platform::Rect kFrame{0, 0, 64, 64};

// New file items refine their icons a moment later and are held until then:
// let that happen, untimed, so each run starts with only its own items alive.
void settle(benchmark::State& state) {
  state.PauseTiming();
  platform::RunLoop::main().advanceBy(0.2);
  state.ResumeTiming();
}

void BM_SavedStateRoundTrip1000(benchmark::State& state) {
  auto& env = environment();
  std::vector<std::pair<std::string, platform::PlistDictionary>> rows;
  {
    std::vector<std::shared_ptr<Item>> items;
    for (int i = 0; i < 1000; ++i) {
      // With i % 300, the 1,000 items share 300 files; item 305, for example, uses file5.txt.
      auto item = FileItem::itemWithFrame(kFrame, "f", env.paths[i % env.paths.size()]);
      // Keeps only the class name and saved state of each item. The items themselves are dropped
      // at the end of each pass.
      rows.emplace_back(item->classRecord().name, item->state());
    }
  }
  // Lets the refinements of the items created above run before timing begins.
  platform::RunLoop::main().advanceBy(0.2);
  for (auto _ : state) {
    std::vector<std::shared_ptr<Item>> restored;
    restored.reserve(rows.size());
    for (const auto& [name, saved] : rows) {
      // Each state is restored through the class record found by its saved name, so the registry
      // lookup is part of the round trip.
      const ItemClass* record = itemClassNamed(name);
      restored.push_back(record->initWithFrameSavedState(kFrame, saved));
    }
    for (const auto& item : restored) benchmark::DoNotOptimize(item->state());
    restored.clear();
    settle(state);
  }
}
BENCHMARK(BM_SavedStateRoundTrip1000)->Unit(benchmark::kMillisecond);

void BM_LookupByIDAmong1000(benchmark::State& state) {
  auto& env = environment();
  std::vector<std::shared_ptr<Item>> items;
  for (int i = 0; i < 1000; ++i)
    items.push_back(FileItem::itemWithFrame(kFrame, "f", env.paths[i % env.paths.size()]));
  // The ID of the last of the 1,000 items created.
  const std::string last = items.back()->uniqueID();
  platform::RunLoop::main().advanceBy(0.2);
  // The items vector keeps all 1,000 alive, so the lookup searches among them.
  for (auto _ : state) benchmark::DoNotOptimize(quorvant->registeredItemWithUniqueID(last));
}
BENCHMARK(BM_LookupByIDAmong1000)->Unit(benchmark::kMicrosecond);

void BM_Factory300FileItems(benchmark::State& state) {
  auto& env = environment();
  for (auto _ : state) {
    std::vector<std::shared_ptr<Item>> items;
    for (const auto& path : env.paths)
      items.push_back(quorvant->createFileSystemItemWithFrame(kFrame, std::nullopt, path));
    benchmark::DoNotOptimize(items);
    items.clear();
    settle(state);
  }
}
BENCHMARK(BM_Factory300FileItems)->Unit(benchmark::kMillisecond);

}  // namespace
