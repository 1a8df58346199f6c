// The switcher's paths on a desktop of 50 applications with 300 windows:
// the window scan and its publication, the window-list check, the
// application manager's tick, the rebuilds of both rows, and the Command-Tab
// hot key up to the drawn panel; an application's configure menu; the
// Option-Tab hot key up to the drawn windows row, the rebuild of that row
// and the memory it keeps.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AppDelegate/AppDelegate.h"
#include "ApplicationManager/ApplicationManager.h"
#include "HostView/HostView.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Applications/WindowItem.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "support/ReturningUser.h"
#include "TabRow/TabRow.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimInput.h"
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
    delegate = launchForReturningUser();
  }
  ~Environment() {
    delegate->applicationWillTerminate();
    delegate.reset();
    quorvant.reset();
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
  std::shared_ptr<AppDelegate> delegate;
};

Environment& environment() {
  static Environment e;
  return e;
}

// Page faults of this process so far: first touches of fresh memory, which
// some machines make dear.
long pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// One scan of every application's windows that finds nothing new.
void BM_WindowScan(benchmark::State& state) {
  environment();
  auto manager = quorvant->windowManager();
  for (auto _ : state) {
    manager->updateWindows();
    platform::waitUntilIdle();
  }
  state.counters["windows"] = static_cast<double>(manager->windows().size());
}
BENCHMARK(BM_WindowScan)->Unit(benchmark::kMillisecond);

// The published list handed to its receivers on the main thread.
void BM_WindowPublish(benchmark::State& state) {
  environment();
  auto manager = quorvant->windowManager();
  for (auto _ : state) manager->notifyThatWindowsHaveChanged(manager->windows());
  state.counters["windows"] = static_cast<double>(manager->windows().size());
}
BENCHMARK(BM_WindowPublish)->Unit(benchmark::kMicrosecond);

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

// The same with a new snapshot of every window each time, as after the
// windows changed: nothing decorated before can be used again.
void BM_WindowsRowRebuildNewSnapshots(benchmark::State& state) {
  environment();
  auto provider = ApplicationWindowsProvider::make();
  auto windows = quorvant->windowManager()->windows();
  for (auto _ : state) {
    state.PauseTiming();
    provider->deleteItems();
    for (const auto& window : windows) (void)window->imageWithSize({128, 128}, 2, 2, nullptr);
    state.ResumeTiming();
    provider->updateWindows();
    provider->createItemsWithSize(platform::Size{128, 128});
  }
  state.counters["items"] = static_cast<double>(provider->items().size());
  platform::RunLoop::main().advanceBy(1.5);
  platform::waitUntilIdle();
}
BENCHMARK(BM_WindowsRowRebuildNewSnapshots)->Unit(benchmark::kMillisecond)->Iterations(5);

// An application's configure menu: its entries, the automation settings and
// a fresh snapshot of each of its six windows.
void BM_ApplicationConfigureMenu(benchmark::State& state) {
  environment();
  auto item = ApplicationItem::itemWithFrame(platform::Rect(0, 0, 128, 128), "com.example.app7",
                                             "App 7", "/Applications/App 7.app");
  std::size_t entries = 0;
  for (auto _ : state) entries = item->configureMenuItems().size();
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ApplicationConfigureMenu)->Unit(benchmark::kMillisecond);

// The Command-Tab hot key handled by the delegate, the panel shown (without
// the 0.3 s wait before its content fades in) and its window drawn.
void BM_CommandTabToDrawnPanel(benchmark::State& state) {
  auto& delegate = environment().delegate;
  auto& loop = platform::RunLoop::main();
  std::size_t items = 0;
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    delegate->processCommandTabWithHotKeyID(1000);
    loop.runDueItems();
    delegate->setContentViewAlphaValueToOne();
    auto image = delegate->window()->renderImage();
    benchmark::DoNotOptimize(image);
    state.PauseTiming();
    faults += pageFaults() - before;
    items = 0;
    for (const auto& row : delegate->hostView()->tabRows()) items += row->items().size();
    if (delegate->state() != 1 || !delegate->contentViewIsVisible() || !image)
      state.SkipWithError("the panel was not shown");
    delegate->dismissApplicationWithInvocation(false, false);
    image.reset();
    platform::waitUntilIdle();
    loop.runDueItems();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(delegate->hostView()->tabRows().size());
  state.counters["items"] = static_cast<double>(items);
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandTabToDrawnPanel)->Unit(benchmark::kMillisecond);

// The windows row as the top row and the Option-Tab default, made once; the
// other benchmarks keep the default rows when they run before it.
std::shared_ptr<TabRow> windowsRow() {
  static std::shared_ptr<TabRow> row = [] {
    auto host = environment().delegate->hostView();
    auto rows = host->tabRows();
    for (const auto& r : rows) r->setIsDefaultOptionTabRow(false);
    auto provider = host->createTabRowProviderOfClassName("ApplicationWindowsProvider");
    rows.front()->setProvider(provider);
    rows.front()->setIsDefaultOptionTabRow(true);
    // Option stays held: the panel polls the modifiers on the real clock,
    // and a show slowed down (by a profiler) must not end as if released.
    platform::sim::SimInput::shared().postKey(platform::kVK_Option, true);
    platform::RunLoop::main().advanceBy(0.1);
    platform::waitUntilIdle();
    return rows.front();
  }();
  return row;
}

// Every window gets a new snapshot, as after the windows changed: nothing
// decorated before can be used again.
void renewSnapshots() {
  for (const auto& window : quorvant->windowManager()->windows())
    (void)window->imageWithSize({128, 128}, 2, 2, nullptr);
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// The window items whose views show their decorated icons.
std::size_t decoratedItems(const TabRow& row) {
  std::size_t count = 0;
  for (const auto& item : row.items())
    if (auto window = std::dynamic_pointer_cast<WindowItem>(item);
        window && window->iconIsDecorated())
      ++count;
  return count;
}

// Option-Tab with the windows row's items made for the show, every window
// with a new snapshot: the hot key handled, the panel shown and drawn.
void showWindowsRow(AppDelegate& delegate) {
  delegate.processOptionTabWithHotKeyID(1000);
  platform::RunLoop::main().runDueItems();
  delegate.setContentViewAlphaValueToOne();
}

void dismissPanel(AppDelegate& delegate) {
  delegate.dismissApplicationWithInvocation(false, false);
  platform::waitUntilIdle();
  platform::RunLoop::main().runDueItems();
}

// The measured steps, apart so an instruction count can take them alone
// (valgrind --tool=callgrind --toggle-collect='*optionTabToDrawnWindowsRow*').
[[gnu::noinline]] std::shared_ptr<platform::Image> optionTabToDrawnWindowsRow(
    AppDelegate& delegate) {
  showWindowsRow(delegate);
  return delegate.window()->renderImage();
}

// The refresh asked, then, once it is due (the wait not measured), the row
// rebuilt and laid out.
[[gnu::noinline]] void rebuildWindowsRow(TabRow& row, benchmark::State& state) {
  row.itemsHaveChangedWithMaintainSelection(false, false);
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::duration<double>(TabRow::kRefreshDelay));
  state.ResumeTiming();
  platform::RunLoop::main().runDueItems();
}

void BM_OptionTabToDrawnWindowsRow(benchmark::State& state) {
  auto& delegate = *environment().delegate;
  auto row = windowsRow();
  std::size_t items = 0, decorated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    renewSnapshots();
    row->haveProviderDeleteItems();
    state.ResumeTiming();
    auto image = optionTabToDrawnWindowsRow(delegate);
    benchmark::DoNotOptimize(image);
    state.PauseTiming();
    items = row->items().size();
    decorated = decoratedItems(*row);
    if (delegate.state() != 1 || !image || items == 0) {
      state.SkipWithError("the windows row was not shown");
      break;
    }
    image.reset();
    dismissPanel(delegate);
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["decorated"] = static_cast<double>(decorated);
  // The icons' refresh a second later, off the measured shows.
  platform::RunLoop::main().advanceBy(1.5);
  platform::waitUntilIdle();
}
BENCHMARK(BM_OptionTabToDrawnWindowsRow)->Unit(benchmark::kMillisecond);

// The windows row rebuilt while it shows, as when a window opens or closes,
// every window with a new snapshot: the refresh the window list asks for,
// up to the row laid out again.
void BM_WindowsRowRebuildWhileShown(benchmark::State& state) {
  auto& delegate = *environment().delegate;
  auto row = windowsRow();
  auto& loop = platform::RunLoop::main();
  showWindowsRow(delegate);
  for (auto _ : state) {
    state.PauseTiming();
    renewSnapshots();
    state.ResumeTiming();
    rebuildWindowsRow(*row, state);
  }
  if (delegate.state() != 1) state.SkipWithError("the panel went away");
  state.counters["items"] = static_cast<double>(row->items().size());
  state.counters["decorated"] = static_cast<double>(decoratedItems(*row));
  dismissPanel(delegate);
  loop.advanceBy(1.5);
  platform::waitUntilIdle();
}
BENCHMARK(BM_WindowsRowRebuildWhileShown)->Unit(benchmark::kMillisecond);

// Ten shows of the windows row, each with new snapshots and new items, and
// the icons' refresh after each: the resident size afterwards.
void BM_TenWindowsRowShowsResidentSize(benchmark::State& state) {
  auto& delegate = *environment().delegate;
  auto row = windowsRow();
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      renewSnapshots();
      row->haveProviderDeleteItems();
      showWindowsRow(delegate);
      auto image = delegate.window()->renderImage();
      benchmark::DoNotOptimize(image);
      platform::RunLoop::main().advanceBy(1.5);
      platform::waitUntilIdle();
      platform::RunLoop::main().runDueItems();
      dismissPanel(delegate);
    }
  }
  state.counters["residentMB"] = residentMegabytes();
}
BENCHMARK(BM_TenWindowsRowShowsResidentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
