// The preference pane's control step: what one step of a drag costs (the
// file read again, the setting set, the file saved, the notification posted),
// which must stay well under a 60 Hz frame. The application's side of the
// pane: a later preview up to the panel drawn with the last change, and the
// reload and apply that follow a burst of changes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "support/ReturningUser.h"
#include "TabRow/TabRow.h"
#include "common/QuorvantInformation.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/CheckBox.h"
#include "platform/Dispatch.h"
#include "platform/KeyedArchive.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimWorkspace.h"
#include "prefpane/QuorvantPrefrences.h"

namespace {

struct TemporaryHome {
  TemporaryHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvant-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path = pattern;
      setenv("HOME", path.c_str(), 1);
      setenv("QUORVANT_RUNTIME_DIR", (path + "/.runtime").c_str(), 1);
    }
    platform::sim::install();
    platform::RunLoop::main().adoptCurrentThreadAsMain();
  }
  ~TemporaryHome() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

TemporaryHome& temporaryHome() {
  static TemporaryHome home;
  return home;
}

std::shared_ptr<QuorvantPrefrences> loadedPane() {
  temporaryHome();
  Settings().save();
  // The application has access: switching Command-Tab on asks nothing.
  auto board = platform::Pasteboard::withName(QuorvantInformationPasteboardName);
  auto data = platform::archivedDataWithRootObject(platform::PlistValue(platform::PlistDictionary{
      {QuorvantInformationHasAccessibilityAccessKey, platform::PlistValue(true)}}));
  if (board && data) {
    (*board)->clearContents();
    (*board)->setData(*data, QuorvantInformationType);
  }
  auto pane = std::make_shared<QuorvantPrefrences>();
  pane->loadMainView();
  return pane;
}

// One box toggled: re-read, set, save, post.
void BM_PaneControlStep(benchmark::State& state) {
  auto pane = loadedPane();
  auto box = pane->commandTabCheckBox();
  for (auto _ : state) box->performClick();
}
BENCHMARK(BM_PaneControlStep)->Unit(benchmark::kMillisecond);

// One pointer step of a size-knob drag in the More sheet.
void BM_PaneRangeSliderStep(benchmark::State& state) {
  auto pane = loadedPane();
  pane->moreButtonPressed();
  auto slider = pane->iconSizeRangeSlider();
  const auto from = slider->grabPointOfKnob(1);
  slider->trackMouseDown(from);
  double x = from.x;
  double direction = 1;
  for (auto _ : state) {
    if (slider->upperValue() >= 190) direction = -1;
    if (slider->upperValue() <= 100) direction = 1;
    x += direction;
    slider->trackMouseDragged({x, from.y});
  }
  slider->trackMouseUp({x, from.y});
}
BENCHMARK(BM_PaneRangeSliderStep)->Unit(benchmark::kMillisecond);

// The application on a believable desktop (a dozen running applications
// with windows), launched as for a returning user, its first preview (the
// hint and its pause) behind it.
struct RunningApplication {
  RunningApplication() {
    temporaryHome();
    auto& ws = platform::sim::SimWorkspace::shared();
    for (int a = 0; a < 12; ++a) {
      platform::sim::InstalledApplication app;
      app.bundleIdentifier = "com.example.app" + std::to_string(a);
      app.name = "App " + std::to_string(a);
      ws.addInstalledApplication(app);
      (void)ws.launch(app.bundleIdentifier);
      for (int w = 0; w < 2; ++w)
        (void)ws.addWindow(app.bundleIdentifier, "Window " + std::to_string(w),
                           platform::Rect(40.0 * w, 40.0 * w, 600, 400));
    }
    delegate = launchForReturningUser();
    delegate->previewQuorvantSettings();
    delegate->dismissApplicationWithInvocation(false, false);
    settle();
  }
  ~RunningApplication() {
    delegate->applicationWillTerminate();
    delegate.reset();
    quorvant.reset();
  }
  // Runs what is due (the rows' refreshes among it) until nothing waits.
  void settle() {
    auto& loop = platform::RunLoop::main();
    platform::waitUntilIdle();
    for (int turn = 0; turn < 1000 && !rowsSettled(); ++turn)
      loop.runUntil(platform::clock().now() + 0.001, platform::kDefaultRunLoopMode);
    loop.runDueItems();
  }
  bool rowsSettled() const {
    for (const auto& row : delegate->hostView()->tabRows())
      if (row->respondingToChangedItems()) return false;
    return true;
  }
  // The pane's change: a new tab row colour and panel width, saved and told.
  void paneChanges(int step) {
    Settings pane;
    pane.load();
    pane.setTabRowColorWithRed(step % 2 ? 1.0 : 0.0, 0.25, 0.5);
    pane.setMaxHostViewWidthPercent(step % 2 ? 50 : 80);
    pane.save();
    delegate->settingsChangedInPreferencePane();
  }
  bool showsChange(int step) const {
    // A hilited row shows half the colour.
    if (delegate->state() != 1) return false;
    for (const auto& row : delegate->hostView()->tabRows()) {
      auto colour = row->backgroundColor();
      if (!colour || (colour->red > 0.4) != (step % 2 == 1)) return false;
    }
    return rowsSettled();
  }
  std::shared_ptr<AppDelegate> delegate;
};

RunningApplication& runningApplication() {
  static RunningApplication application;
  return application;
}

// A preview pressed right after a change (the reload still waiting for the
// burst to end): the press up to the panel drawn with that change.
void BM_LaterPreviewDrawn(benchmark::State& state) {
  auto& app = runningApplication();
  int step = 0;
  std::chrono::duration<double> drawing{0};
  for (auto _ : state) {
    state.PauseTiming();
    app.paneChanges(++step);
    state.ResumeTiming();
    app.delegate->previewQuorvantSettings();
    app.settle();
    const auto drawStart = std::chrono::steady_clock::now();
    auto image = app.delegate->window()->renderImage();
    benchmark::DoNotOptimize(image);
    state.PauseTiming();
    drawing += std::chrono::steady_clock::now() - drawStart;
    if (!image || !app.showsChange(step)) state.SkipWithError("the panel lacks the change");
    app.delegate->dismissApplicationWithInvocation(false, false);
    app.settle();
    state.ResumeTiming();
  }
  // Of the whole, the panel's drawing alone.
  state.counters["draw_ms"] =
      benchmark::Counter(drawing.count() * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaterPreviewDrawn)->Unit(benchmark::kMillisecond);

// The coalesced "Settings Update": the file read and every setting applied,
// the panel hidden. The rows' refreshes, which wait 25 ms to gather further
// changes, run at once here: their work counts, their wait does not.
void BM_ReloadAndApply(benchmark::State& state) {
  auto& app = runningApplication();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    app.paneChanges(++step);
    state.ResumeTiming();
    app.delegate->applyPendingSettingsUpdate();
    app.delegate->hostView()->runScheduledRefreshes();
    state.PauseTiming();
    app.settle();
    state.ResumeTiming();
    state.PauseTiming();
    if (quorvant->settings()->maxHostViewWidthPercent() != (step % 2 ? 50 : 80))
      state.SkipWithError("the change was not applied");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReloadAndApply)->Unit(benchmark::kMillisecond);

}  // namespace
