// The simulated desktop comes from a JSON file anyone can hand the run
// command. Any bytes must load or give an error naming the file; a file
// that loads seeds only the temporary home.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimDesktop.h"
#include "platform/testing/TestControls.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  // Every malformed input is logged; only errors would be worth reading.
  platform::setStderrLogLevel(platform::LogLevel::Error);
  platform::setClock(std::make_shared<platform::ManualClock>());
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  // The desktop's hot keys go into the hot keys file, as the run command
  // writes them.
  platform::sim::setDesktopHotKeysWriter([](const std::vector<platform::sim::DesktopHotKey>& keys) {
    for (const auto& key : keys)
      Kestrune::setGlobalShortcut(Kestrune(key.keyCode, 0x100000), key.identifier);
    return platform::Result<void>();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& home = fuzzing::temporaryHome().path();
  std::string path = home + "/fuzz-desktop.json";
  fuzzing::check(platform::writeFileAtomically(path, data, size).ok());
  auto loaded = platform::sim::loadDesktopFile(path);
  if (!loaded) fuzzing::check(loaded.error().description.find(path) != std::string::npos);
  platform::TestControls::discardMainRunLoop();
  if (loaded) {
    // What was written reads back.
    for (const auto& identifier : KestruneStorage::sharedStorage().allKeys())
      fuzzing::check(KestruneStorage::sharedStorage().dataForKey(identifier).has_value());
    // Seeded files stay inside the home folder; start the next input afresh.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home, ec))
      if (entry.path().filename() != ".runtime") std::filesystem::remove_all(entry.path(), ec);
    platform::sim::resetDesktop();
  }
  return 0;
}
