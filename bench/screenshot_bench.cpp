// Screen shots: a 2880 x 1800 PNG delivered to the clipboard, the Desktop and
// a folder on the main thread: under 150 ms. The configure menu over a folder
// of 500 shots shown: under 5 ms, each thumbnail then costing the main thread
// under 0.5 ms as it is added (decoding and scaling stay in the background).
// The hourly clean-up of 10,000 entries: under 100 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Item/Custom/ScreenShotItem.h"
#include "maker-common/Threads.h"
#include "platform/Image.h"
#include "platform/Dispatch.h"
#include "platform/Menu.h"
#include "platform/ScreenCapture.h"
#include "platform/sim/SimScreenCapture.h"

namespace fs = std::filesystem;

namespace {

ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-screenshot-bench");
  return made;
}

std::shared_ptr<ScreenShotItem> itemFor(std::int32_t destinations, const std::string& folder) {
  auto item = ScreenShotItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  auto configuration = item->configuration()->copy();
  configuration->setDestinations(destinations);
  configuration->setOutputFormat(kScreenShotOutputFormatPNG);
  configuration->setFolderPath(folder);
  item->setConfiguration(configuration, false);
  return item;
}

void BM_DeliverLargePNGToClipboardDesktopAndFolder(benchmark::State& state) {
  auto& env = environment();
  const std::string folder = (env.home / "Shots").string();
  fs::create_directories(env.home / "Desktop");
  fs::create_directories(folder);
  auto picture = platform::Image::make(platform::Size{2880, 1800});
  picture->draw([](platform::GraphicsContext&) {});
  auto bytes = platform::encodeImage(*picture, platform::CaptureFormat::PNG);
  auto item = itemFor(kScreenShotDestinationClipboard | kScreenShotDestinationDesktop |
                          kScreenShotDestinationFolder,
                      folder);
  ScreenShotItem::ensureScreenShotsFolderExists();
  const std::string work = ScreenShotItem::screenShotsFolderPath() + "/ScreenShot1.png";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(env.home / "Desktop");
    fs::create_directories(env.home / "Desktop");
    fs::remove_all(folder);
    std::ofstream(work, std::ios::binary) << *bytes;
    item->invokeWithMethod(kScreenShotMethodScreen + 100);  // no command: a watch only
    state.ResumeTiming();
    item->watchForScreenShot(work);
  }
}
BENCHMARK(BM_DeliverLargePNGToClipboardDesktopAndFolder)->Unit(benchmark::kMillisecond);

void BM_MenuOverFiveHundredShots(benchmark::State& state) {
  auto& env = environment();
  const std::string folder = (env.home / "Many Shots").string();
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
    auto picture = platform::Image::make(platform::Size{640, 400});
    auto bytes = platform::encodeImage(*picture, platform::CaptureFormat::PNG);
    for (int i = 0; i < 500; ++i)
      std::ofstream(folder + "/ScreenShot" + std::to_string(i + 1) + ".png", std::ios::binary)
          << *bytes;
  }
  auto item = itemFor(kScreenShotDestinationFolder, folder);
  for (auto _ : state) {
    auto entries = item->configureMenuItems();
    auto menu = platform::Menu::make("");
    menu->addItems(entries);
    benchmark::DoNotOptimize(menu->size());
    item->menuTrackingDidFinish(menu);
  }
}
BENCHMARK(BM_MenuOverFiveHundredShots)->Unit(benchmark::kMillisecond);

// One thumbnail's share of the main thread when each arrives alone (the most
// a thumbnail costs it): the finished picture taken, its entry and its
// shot's menu made and added. The picture is made by the background, so
// here before the timing; the submenu starts over at 500 entries.
void BM_ThumbnailAddedOnTheMainThread(benchmark::State& state) {
  auto& env = environment();
  auto item = itemFor(kScreenShotDestinationFolder, (env.home / "Many Shots").string());
  const std::string path = (env.home / "Many Shots" / "ScreenShot1.png").string();
  const auto picture = platform::Image::make(platform::Size{256, 180});
  auto menu = platform::Menu::make("Screen Shots");
  for (auto _ : state) {
    if (menu->numberOfItems() >= 500) {
      state.PauseTiming();
      menu = platform::Menu::make("Screen Shots");
      state.ResumeTiming();
    }
    item->addScreenShotThumbnails(menu, {{path, picture}});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThumbnailAddedOnTheMainThread)->Unit(benchmark::kMicrosecond);

// The menu over 500 shots shown and every thumbnail made and added. CPU time
// is the main thread's alone (it waits while the background decodes and
// scales); "main_ms_per_thumbnail" is its share per thumbnail.
void BM_FiveHundredThumbnailsMadeAndAdded(benchmark::State& state) {
  auto& env = environment();
  auto item = itemFor(kScreenShotDestinationFolder, (env.home / "Many Shots").string());
  double mainSeconds = 0;
  std::int64_t added = 0;
  for (auto _ : state) {
    timespec before{}, after{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    auto entries = item->configureMenuItems();
    auto menu = platform::Menu::make("");
    menu->addItems(entries);
    platform::waitUntilIdle();
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    mainSeconds += double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
    added += item->screenShotsMenuItem()->submenu()->numberOfItems();
    item->menuTrackingDidFinish(menu);
  }
  state.counters["main_ms_per_thumbnail"] = added ? mainSeconds * 1000 / double(added) : 0;
}
BENCHMARK(BM_FiveHundredThumbnailsMadeAndAdded)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CleanUpOfTenThousandEntries(benchmark::State& state) {
  environment();
  const std::string work = ScreenShotItem::screenShotsFolderPath();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    ScreenShotItem::ensureScreenShotsFolderExists();
    for (int i = 0; i < 10000; ++i)
      std::ofstream(work + "/ScreenShot" + std::to_string(i + 1) + ".png") << "x";
    state.ResumeTiming();
    ScreenShotItem::collectGarbage();
  }
}
BENCHMARK(BM_CleanUpOfTenThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
