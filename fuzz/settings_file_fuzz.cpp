// The settings file is written by the application, the preference pane and
// anyone with a text editor. Whatever it holds, loading it gives settings
// whose reals are finite and whose clamped values lie in their bounds, and
// what a save writes loads back to the same settings. The preference pane's
// More sheet shows any such file with its sliders inside their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzHome.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sim/SimBackend.h"
#include "prefpane/QuorvantPrefrences.h"

namespace {

void checkSane(const Settings& s) {
  for (double real : {s.tabRowColorRed(), s.tabRowColorGreen(), s.tabRowColorBlue(),
                      s.tabRowColorAlpha(), s.backdropColorRed(), s.backdropColorGreen(),
                      s.backdropColorBlue(), s.backdropColorAlpha()})
    fuzzing::check(std::isfinite(real));
  fuzzing::check(s.tabRowColorAlpha() >= 0.25);
  for (auto height : {s.lowerTabRowItemHaloHeight(), s.upperTabRowItemHaloHeight()})
    fuzzing::check(height >= 30 && height <= 200);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  platform::sim::install();
  platform::setClock(std::make_shared<platform::ManualClock>());
  // Every malformed input is logged; only errors would be worth reading.
  platform::setStderrLogLevel(platform::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings settings;
  const std::string path = settings.pathToSettingsFile();
  std::error_code ec;
  // Start each input with no file and nothing kept aside from the last one.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
  fuzzing::check(
      platform::ensureDirectory(std::filesystem::path(path).parent_path().string()).ok());
  fuzzing::check(platform::writeFileAtomically(path, data, size).ok());

  settings.load();
  checkSane(settings);
  settings.save();

  Settings reread;
  reread.load();
  checkSane(reread);
  fuzzing::check(reread.twoPointOhSettingsHaveBeenSaved());
  // Reals are stored as 32-bit values.
  fuzzing::check(reread.tabRowColorAlpha() == static_cast<float>(settings.tabRowColorAlpha()));
  fuzzing::check(reread.backdropColorAlpha() == static_cast<float>(settings.backdropColorAlpha()));
  fuzzing::check(reread.upperTabRowItemHaloHeight() == settings.upperTabRowItemHaloHeight());
  fuzzing::check(reread.maxHostViewWidthPercent() == settings.maxHostViewWidthPercent());
  fuzzing::check(reread.applicationActivatesOnCommandTab() ==
                 settings.applicationActivatesOnCommandTab());

  // The file as it was, shown in the More sheet.
  fuzzing::check(platform::writeFileAtomically(path, data, size).ok());
  auto pane = std::make_shared<QuorvantPrefrences>();
  pane->loadMainView();
  pane->moreButtonPressed();
  auto sizes = pane->iconSizeRangeSlider();
  fuzzing::check(sizes && std::isfinite(sizes->lowerValue()) && std::isfinite(sizes->upperValue()));
  fuzzing::check(35 <= sizes->lowerValue() && sizes->lowerValue() <= sizes->upperValue() &&
                 sizes->upperValue() <= 195);
  return 0;
}
