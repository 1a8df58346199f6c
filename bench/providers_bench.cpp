// Tags over a home of 5,000 files, 500 of them tagged: discovering the tags
// (what every tag menu and the tag selector do first), gathering a tagged
// row's query, and the live query's update after one change there, both
// as the folder monitor hands it over and after the platform's own write.
// Then the windows row's first and second show over 200 windows.
#include <benchmark/benchmark.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ControllerBench.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "TagManager/TagManager.h"
#include "WindowManager/WindowManager.h"
#include "platform/Dispatch.h"
#include "platform/FileTags.h"
#include "platform/TagQuery.h"
#include "platform/sim/SimWorkspace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5000;
constexpr int kTagged = 500;

ControllerEnvironment& environment() {
  static ControllerEnvironment made("quorvant-providers-bench");
  return made;
}

// 5,000 files in 50 folders; every tenth carries one or two of 20 tag names.
const std::string& taggedHome() {
  static const std::string home = [] {
    const std::string root = environment().home.string();
    for (int i = 0; i < kFiles; ++i) {
      const fs::path folder = fs::path(root) / "Documents" / ("Folder " + std::to_string(i % 50));
      if (i < 50) fs::create_directories(folder);
      const std::string path = (folder / ("file " + std::to_string(i) + ".txt")).string();
      std::ofstream(path) << i;
      if (i % (kFiles / kTagged) == 0) {
        std::vector<std::string> names{"Tag " + std::to_string((i / 10) % 20)};
        if (i % 3 == 0) names.push_back("Project, \"" + std::to_string(i % 7) + "\"");
        (void)platform::setFileTagNames(path, names);
      }
    }
    return root;
  }();
  return home;
}

void BM_TagDiscovery(benchmark::State& state) {
  (void)taggedHome();
  for (auto _ : state) {
    TagManager::sharedManager()->discoverTags();
    if (TagManager::sharedManager()->tags().size() != 8 + 20 + 7)
      state.SkipWithError("discovery found the wrong tags");
  }
}
BENCHMARK(BM_TagDiscovery)->Unit(benchmark::kMillisecond);

void BM_TaggedRowQuery(benchmark::State& state) {
  const std::string home = taggedHome();
  for (auto _ : state) {
    auto results = platform::runTagQuery(
        {platform::TagQueryTerm::tagsContain("Tag 0"), platform::TagQueryTerm::labelEquals(6)},
        home + "/Documents");
    if (results.size() != kTagged / 20) state.SkipWithError("the query found the wrong files");
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK(BM_TaggedRowQuery)->Unit(benchmark::kMillisecond);

// One file tagged by another program: the monitor's events handed over.
void BM_LiveQueryUpdateAfterOneChange(benchmark::State& state) {
  const std::string home = taggedHome();
  const std::string file = home + "/Documents/Folder 7/file 7.txt";
  removexattr(file.c_str(), "user.xdg.tags");  // as an earlier run may have left it
  platform::LiveTagQuery query({platform::TagQueryTerm::tagsContain("Tag 0")}, home);
  query.start();
  bool on = false;
  for (auto _ : state) {
    state.PauseTiming();
    on = !on;
    if (on)
      setxattr(file.c_str(), "user.xdg.tags", "Tag 0", 5, 0);
    else
      removexattr(file.c_str(), "user.xdg.tags");
    state.ResumeTiming();
    if (!query.update({file})) {
      state.SkipWithError("the change was not seen");
      break;
    }
  }
}
BENCHMARK(BM_LiveQueryUpdateAfterOneChange)->Unit(benchmark::kMillisecond);

// The platform's own write: the query's update runs within it.
void BM_LiveQueryUpdateAfterOwnWrite(benchmark::State& state) {
  const std::string home = taggedHome();
  const std::string file = home + "/Documents/Folder 7/file 7.txt";
  removexattr(file.c_str(), "user.xdg.tags");
  platform::LiveTagQuery query({platform::TagQueryTerm::tagsContain("Tag 0")}, home);
  int updates = 0;
  query.setUpdateHandler([&] { ++updates; });
  query.start();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    (void)platform::setFileTagNames(
        file, on ? std::vector<std::string>{"Tag 0"} : std::vector<std::string>{});
  }
  if (updates != static_cast<int>(state.iterations())) state.SkipWithError("updates were missed");
}
BENCHMARK(BM_LiveQueryUpdateAfterOwnWrite)->Unit(benchmark::kMillisecond);

// The windows row over 200 windows of 15 applications: the row made as at
// start (the window list published, its background work let finish) and
// shown for the first time; and shown again after a dismissal.
class RowHost : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
};

void twoHundredWindows() {
  static const bool made = [] {
    environment();
    auto& ws = platform::sim::SimWorkspace::shared();
    for (int a = 0, w = 0; a < 15; ++a) {
      platform::sim::InstalledApplication app;
      app.bundleIdentifier = "com.example.windows" + std::to_string(a);
      app.name = "Windows " + std::to_string(a);
      ws.addInstalledApplication(app);
      (void)ws.launch(app.bundleIdentifier);
      for (; w < (a + 1) * 200 / 15; ++w)
        (void)ws.addWindow(app.bundleIdentifier, "Window " + std::to_string(w),
                           platform::Rect(7.0 * (w % 40), 5.0 * (w % 40), 600, 400));
    }
    quorvant->windowManager()->updateWindows();
    platform::RunLoop::main().advanceBy(0.1);
    platform::waitUntilIdle();
    return true;
  }();
  (void)made;
}

std::shared_ptr<TabRow> windowsRow(const std::shared_ptr<TabRowHost>& host,
                                   const std::shared_ptr<ApplicationWindowsProvider>& provider) {
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 1440, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  // The list published again, as the window manager does after start.
  quorvant->windowManager()->notifyThatWindowsHaveChanged(quorvant->windowManager()->windows());
  platform::RunLoop::main().advanceBy(3.0);
  platform::waitUntilIdle();
  return row;
}

void BM_WindowsRowFirstShow(benchmark::State& state) {
  twoHundredWindows();
  auto host = std::make_shared<RowHost>();
  std::size_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto provider = ApplicationWindowsProvider::make();
    auto row = windowsRow(host, provider);
    state.ResumeTiming();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    state.PauseTiming();
    items = row->items().size();
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    provider->prepareForDeallocation();
    platform::RunLoop::main().advanceBy(3.0);
    platform::waitUntilIdle();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_WindowsRowFirstShow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WindowsRowSecondShow(benchmark::State& state) {
  twoHundredWindows();
  auto host = std::make_shared<RowHost>();
  auto provider = ApplicationWindowsProvider::make();
  auto row = windowsRow(host, provider);
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  for (auto _ : state) {
    row->hostViewWillBeDismissed();
    row->hostViewWasDismissed();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  state.counters["items"] = static_cast<double>(row->items().size());
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  provider->prepareForDeallocation();
  platform::RunLoop::main().advanceBy(3.0);
  platform::waitUntilIdle();
}
BENCHMARK(BM_WindowsRowSecondShow)->Unit(benchmark::kMillisecond);

}  // namespace
