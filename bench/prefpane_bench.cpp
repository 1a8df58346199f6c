// The preference pane's control step: what one step of a drag costs (the
// file read again, the setting set, the file saved, the notification posted),
// which must stay well under a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/QuorvantInformation.h"
#include "platform/CheckBox.h"
#include "platform/KeyedArchive.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimBackend.h"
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

}  // namespace
