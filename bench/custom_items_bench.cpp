// Custom items users feel: a cubbyhole's preview of 250 payloads (texts and
// large pictures), built on the first show, and its recording poll's tick
// on an unchanged clipboard.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Item/CubbyholeItem.h"
#include "common/Clipboard/Cubby.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Pasteboard.h"

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-custom-items-bench");
  return made;
}

// Resident memory now, in bytes.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// A cubbyhole of 250 payloads stored: every other one a 3000 x 2000 picture,
// the others a paragraph of text.
std::shared_ptr<CubbyholeItem> filledCubbyhole() {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  auto picture = platform::Image::make({3000, 2000});
  picture->draw([](platform::GraphicsContext& context) {
    context.setColor(platform::Color{0.2, 0.4, 0.8, 1});
    context.fillRect(platform::Rect(0, 0, 3000, 1000));
  });
  auto png = picture->pngData();
  CubbyholeItem::Contents cubbies;
  for (int i = 0; i < 250; ++i) {
    if (i % 2) {
      cubbies.push_back(Cubby::initWithType("public.png", platform::PlistData(png->begin(), png->end())));
    } else {
      std::string text;
      for (int line = 0; line < 20; ++line)
        text += "Payload " + std::to_string(i) + ", line " + std::to_string(line) +
                ": the quick brown fox jumps over the lazy dog.\n";
      cubbies.push_back(
          Cubby::initWithType("public.utf8-plain-text", platform::PlistData(text.begin(), text.end())));
    }
  }
  item->addCubbiesToCubbyhole(cubbies);
  return item;
}

// The first show after a change: the pictures of all payloads, stacked.
void BM_CubbyholePreviewOf250(benchmark::State& state) {
  auto item = filledCubbyhole();
  item->loadContents();
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    item->releasePopUpView();
    const double before = residentBytes();
    state.ResumeTiming();
    auto view = item->generatePopUpView();
    benchmark::DoNotOptimize(view);
    state.PauseTiming();
    growth = std::max(growth, residentBytes() - before);
    state.ResumeTiming();
  }
  state.counters["kept_MB"] = growth / (1 << 20);
}
BENCHMARK(BM_CubbyholePreviewOf250)->Unit(benchmark::kMillisecond)->Iterations(3);

// A recording cubbyhole's poll while nobody copies.
void BM_CubbyholePollTickUnchanged(benchmark::State& state) {
  environment();
  auto item = CubbyholeItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  item->setEnableClipboardHistory(true, 50);
  for (auto _ : state) item->pollClipboard();
  state.counters["payloads"] = static_cast<double>(item->contentCount());
}
BENCHMARK(BM_CubbyholePollTickUnchanged)->Unit(benchmark::kNanosecond);

}  // namespace
