// The switcher's paths on a desktop of 50 applications with 300 windows:
// the window scan and its publication, the window-list check, the
// application manager's tick, and the rebuilds of both rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ApplicationManager/ApplicationManager.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "Quorvant/Quorvant.h"
#include "WindowManager/WindowManager.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimWorkspace.h"

namespace {

constexpr int kApplications = 50;
constexpr int kWindowsPerApplication = 6;

struct Environment {
  Environment() {
    home =
        std::filesystem::temp_directory_path() / ("switcher-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Library/Preferences");
    ::setenv("HOME", home.c_str(), 1);
    platform::sim::install();
    auto& ws = platform::sim::SimWorkspace::shared();
    for (int a = 0; a < kApplications; ++a) {
      platform::sim::InstalledApplication app;
      app.bundleIdentifier = "com.example.app" + std::to_string(a);
      app.name = "App " + std::to_string(a);
      ws.addInstalledApplication(app);
      (void)ws.launch(app.bundleIdentifier);
      for (int w = 0; w < kWindowsPerApplication; ++w)
        (void)ws.addWindow(app.bundleIdentifier, "Window " + std::to_string(w),
                           platform::Rect(20.0 * w, 20.0 * w, 400, 300));
    }
    quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
    platform::waitUntilIdle();
  }
  ~Environment() {
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

Environment& environment() {
  static Environment e;
  return e;
}

// One scan that finds a change and publishes it.
void BM_WindowScanAndPublish(benchmark::State& state) {
  environment();
  auto manager = quorvant->windowManager();
  int flip = 0;
  for (auto _ : state) {
    manager->setWindowsSortType(flip ^= 1);  // forces a change, so the list is published
    platform::waitUntilIdle();
  }
  state.counters["windows"] = static_cast<double>(manager->windows().size());
}
BENCHMARK(BM_WindowScanAndPublish)->Unit(benchmark::kMillisecond);

void BM_WindowListCheck(benchmark::State& state) {
  environment();
  auto manager = quorvant->windowManager();
  for (auto _ : state) {
    manager->monitorSystemWindowListForChanges();
    platform::waitUntilIdle();
  }
}
BENCHMARK(BM_WindowListCheck)->Unit(benchmark::kMicrosecond);

void BM_ApplicationManagerTick(benchmark::State& state) {
  environment();
  auto manager = quorvant->applicationManager();
  for (auto _ : state) manager->idle();
}
BENCHMARK(BM_ApplicationManagerTick)->Unit(benchmark::kMicrosecond);

void BM_RunningApplicationsRowRebuild(benchmark::State& state) {
  environment();
  auto provider = ActiveApplicationsProvider::make();
  for (auto _ : state) {
    provider->deleteItems();
    provider->updateProcesses();
    provider->createItemsWithSize(platform::Size{128, 128});
  }
  state.counters["items"] = static_cast<double>(provider->items().size());
}
BENCHMARK(BM_RunningApplicationsRowRebuild)->Unit(benchmark::kMillisecond);

void BM_WindowsRowRebuild(benchmark::State& state) {
  environment();
  auto provider = ApplicationWindowsProvider::make();
  for (auto _ : state) {
    provider->deleteItems();
    provider->updateWindows();
    provider->createItemsWithSize(platform::Size{128, 128});
  }
  state.counters["items"] = static_cast<double>(provider->items().size());
  platform::RunLoop::main().advanceBy(1.5);
  platform::waitUntilIdle();
}
BENCHMARK(BM_WindowsRowRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
