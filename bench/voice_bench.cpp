// Voice control: what listening costs when it begins, gathering every row's
// phrases and building the recognizer's command list. Target: 10 rows of 400
// items under 10 ms.
#include <benchmark/benchmark.h>

#include "ControllerBench.h"
#include "HostView/HostView.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "VoiceControlManager/VoiceControlManager.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment env("voice_bench");
  return env;
}

// Items named as documents often are, some with a parenthetical, the same
// names in every row.
class DocumentItemsProvider : public TabRowProvider {
 public:
  std::uint64_t numberOfItems() const override { return kItems; }
  void createItemsWithSize(platform::Size size) override {
    for (int i = 0; i < kItems; ++i) {
      std::string name = "Report " + std::to_string(i);
      if (i % 4 == 0) name += " (copy " + std::to_string(i % 3) + ")";
      addItem(Item::itemWithFrame(platform::Rect(0, 0, size.width, size.height), nullptr, name));
    }
  }
  static constexpr int kItems = 400;
};

std::shared_ptr<HostView> viewWith10RowsOf400() {
  auto view = std::make_shared<HostView>(platform::Rect(0, 0, 1400, 860));
  for (int i = 0; i < 10; ++i)
    view->createTabRowAtIndex(i, std::make_shared<DocumentItemsProvider>(), false);
  for (const auto& row : view->tabRows()) {
    row->haveProviderCreateItems();
    row->numberOfItems();
    row->getItems();
  }
  return view;
}

void BM_GatherAndBuildCommands10RowsOf400(benchmark::State& state) {
  environment();
  auto view = viewWith10RowsOf400();
  std::size_t commands = 0;
  for (auto _ : state) {
    auto details = view->getSpeechRecognitionDetailsWithEnvironment({});
    auto list = VoiceControlManager::commandsForSpeechRecognitionDetails(details);
    commands = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["commands"] = static_cast<double>(commands);
  if (commands < 2 * DocumentItemsProvider::kItems) state.SkipWithError("rows without phrases");
}
BENCHMARK(BM_GatherAndBuildCommands10RowsOf400)->Unit(benchmark::kMillisecond);

}  // namespace
