// A display configuration item's icon for three displays, each showing a 5K
// desktop picture (JPEG, as desktop pictures come): under 50 ms. The
// picture is composed when an item is restored without a kept picture, or
// captures; a display change only copies it and draws the check mark.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/PasteboardWriters.h"
#include "platform/sim/SimScreens.h"

namespace {

std::string writePicture(const std::string& path, platform::Color top, platform::Color bottom) {
  auto image = platform::Image::make(platform::Size{5120, 2880});
  image->draw([&](platform::GraphicsContext& gc) {
    gc.fillRectWithLinearGradient(platform::Rect(0, 0, 5120, 2880), top, bottom, 90);
  });
  auto jpeg = platform::jpegDataOfImage(*image);
  std::ofstream(path, std::ios::binary) << jpeg.value_or(std::string());
  return path;
}

struct ThreeDisplays {
  ThreeDisplays() : environment("quorvant-display-bench") {
    const std::string home = environment.home.string();
    using platform::Rect;
    using platform::sim::SimDisplay;
    platform::sim::SimScreens::shared().setDisplays(
        {SimDisplay{1, Rect(0, 0, 2560, 1440), {},
                    writePicture(home + "/one.jpg", {0.1, 0.3, 0.6, 1}, {0.8, 0.5, 0.3, 1}), true},
         SimDisplay{2, Rect(2560, 0, 2560, 1440), {},
                    writePicture(home + "/two.jpg", {0.2, 0.6, 0.3, 1}, {0.9, 0.9, 0.5, 1}), true},
         SimDisplay{3, Rect(-1920, 200, 1920, 1080), {},
                    writePicture(home + "/three.jpg", {0.5, 0.1, 0.4, 1}, {0.1, 0.1, 0.1, 1}),
                    true}});
    auto item = DisplayConfigurationItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
    item->captureCurrentConfigurationSelected(nullptr);
    state = item->state();
    state.erase(kIntermediateIconImageDataKey);
  }
  ControllerEnvironment environment;
  platform::PlistDictionary state;
};

ThreeDisplays& threeDisplays() {
  static ThreeDisplays displays;
  return displays;
}

void BM_DisplayIconOfThreeScreensWith5KPictures(benchmark::State& state) {
  auto& displays = threeDisplays();
  for (auto _ : state) {
    // Restored without a kept picture: composed, then the check mark drawn.
    auto item = DisplayConfigurationItem::itemWithFrame(platform::Rect(0, 0, 64, 64),
                                                        displays.state);
    if (!item || !item->intermediateIconImage()) state.SkipWithError("no icon");
    benchmark::DoNotOptimize(item);
  }
}
BENCHMARK(BM_DisplayIconOfThreeScreensWith5KPictures)->Unit(benchmark::kMillisecond);

// What every display change costs: the kept picture copied, the check mark drawn.
void BM_DisplayIconAfterADisplayChange(benchmark::State& state) {
  auto& displays = threeDisplays();
  auto item =
      DisplayConfigurationItem::itemWithFrame(platform::Rect(0, 0, 64, 64), displays.state);
  for (auto _ : state) {
    item->displayConfigurationChanged();
    benchmark::DoNotOptimize(item);
  }
}
BENCHMARK(BM_DisplayIconAfterADisplayChange)->Unit(benchmark::kMillisecond);

}  // namespace
