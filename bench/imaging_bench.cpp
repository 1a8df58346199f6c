// The icon paths users feel: cache hits, application icons, the preview
// queue's main-thread slices, a large JPEG preview, decorated icons.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ImageManager/ImageManager.h"
#include "maker-common/Threads.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/ImageReader.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimWorkspace.h"

namespace {

// A temporary home on the simulated desktop for the whole program, removed
// at exit; the pictures are made in it.
struct Environment {
  // Unlike the other environments, a failed mkdtemp aborts, because every picture is written into
  // this folder.
  Environment() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "quorvant-imaging-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    home = tmpl;
    ::setenv("HOME", home.c_str(), 1);
    platform::setClock(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    platform::sim::install();
  }
  ~Environment() {
    // Waits for outstanding work before removing the folder it may still be reading.
    platform::waitUntilIdle();
    std::filesystem::remove_all(home);
  }
  std::string home;
};

// Every benchmark calls this, even when it ignores the result, so the environment is built before
// any manager is used.
std::string scratch() {
  static Environment env;
  return env.home;
}

void BM_CacheHit(benchmark::State& state) {
  auto manager = ImageManager::imageManager();
  const std::string path = scratch() + "/plain.zzz";
  // This benchmark makes a one-byte file, and its first lookup, outside the loop, fills the cache,
  // so the loop times only hits.
  std::ofstream(path) << "x";
  manager->iconForFile(path);
  for (auto _ : state) benchmark::DoNotOptimize(manager->iconForFile(path));
}
BENCHMARK(BM_CacheHit);

void BM_ApplicationIconMiss(benchmark::State& state) {
  scratch();
  // The simulated workspace is told that Mail is installed, so the lookup goes down the
  // application icon path.
  platform::sim::SimWorkspace::shared().addInstalledApplication({"com.example.mail", "Mail"});
  auto manager = ImageManager::imageManager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager->iconForFile("/Applications/Mail.app"));
    state.PauseTiming();
    // Freeing the icon untimed makes every iteration a miss.
    manager->freeIconForFile("/Applications/Mail.app");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApplicationIconMiss);

// The longest main-thread slice while 1,000 queued previews are made.
void BM_QueueMainThreadSlice(benchmark::State& state) {
  const std::string path = scratch() + "/small.png";
  platform::Image::make({32, 32})->writePNG(path);
  auto clock = std::make_shared<platform::ManualClock>();
  // Installs a new manual clock in place of the environment's, so each tick below is driven from
  // here.
  platform::setClock(clock);
  for (auto _ : state) {
    auto manager = ImageManager::imageManager();
    for (int i = 0; i < 1000; ++i) manager->iconForFile(path, [](const auto&, const auto&) {});
    double longest = 0;
    // Gives 1,010 ticks of 0.1 simulated seconds, about 101 seconds in all, while the 1,000
    // requests are drained. The wall time of each tick is measured and the largest is kept.
    for (int tick = 0; tick < 1010; ++tick) {
      const auto start = std::chrono::steady_clock::now();
      platform::RunLoop::main().advanceBy(0.1);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    }
    // Lets the remaining background work finish before the result is recorded.
    platform::waitUntilIdle();
    state.counters["longest_slice_ms"] = longest;
  }
}
// Runs one iteration only, since each iteration queues and drains 1,000 previews.
BENCHMARK(BM_QueueMainThreadSlice)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LargeJPEGPreview(benchmark::State& state) {
  const std::string path = scratch() + "/large.jpg";
  // Makes a 4000 by 3000 picture and saves it as a JPEG once. The loop times reading it at 64 by
  // 64 and making its preview.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
  gdk_pixbuf_fill(pixbuf, 0x808080ff);
  gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, nullptr);
  g_object_unref(pixbuf);
  for (auto _ : state) {
    auto image = platform::readImageFile(path, platform::Size{64, 64});
    benchmark::DoNotOptimize(ImageManager::previewOfImage(*image));
  }
}
BENCHMARK(BM_LargeJPEGPreview)->Unit(benchmark::kMillisecond);

void BM_DecoratedStyle4(benchmark::State& state) {
  scratch();
  auto manager = ImageManager::imageManager();
  auto badge = platform::Image::make({32, 32});
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The fresh icon, made untimed, and the label cycling through ten values give each call new
    // inputs.
    auto icon = platform::Image::make({128, 128});
    state.ResumeTiming();
    benchmark::DoNotOptimize(manager->decoratedImageOfImage(
        icon, {128, 128}, platform::Color{1, 0, 0, 0.5}, badge, std::string("Label"), 4,
        std::string(std::to_string(++n % 10))));
  }
}
BENCHMARK(BM_DecoratedStyle4)->Unit(benchmark::kMicrosecond);

void BM_DecoratedRemembered(benchmark::State& state) {
  scratch();
  auto manager = ImageManager::imageManager();
  auto badge = platform::Image::make({32, 32});
  // The same icon and arguments are passed on every iteration, unlike BM_DecoratedStyle4.
  auto icon = platform::Image::make({128, 128});
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager->decoratedImageOfImage(
        icon, {128, 128}, platform::Color{1, 0, 0, 0.5}, badge, std::string("Label"), 4,
        std::string("3")));
  }
}
BENCHMARK(BM_DecoratedRemembered);

}  // namespace
