#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimBackend.h"

namespace {
// Every test program runs on the simulated desktop; it is installed once the
// program is under way, not while statics are still being made.
class SimulatedDesktop : public ::testing::Environment {
 public:
  void SetUp() override { platform::sim::install(); }
};
[[maybe_unused]] ::testing::Environment* const kSimulatedDesktop =
    ::testing::AddGlobalTestEnvironment(new SimulatedDesktop);
}  // namespace

void QuorvantTest::SetUp() {
  if (const char* h = std::getenv("HOME")) {
    hadHome_ = true;
    savedHome_ = h;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  home = made;
  setenv("HOME", home.c_str(), 1);
  setenv("QUORVANT_RUNTIME_DIR", (home + "/.runtime").c_str(), 1);
  manualClock = std::make_shared<platform::ManualClock>();
  platform::setClock(manualClock);
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  platform::RunLoop::main().discardAll();
  platform::UserDefaults::resetStandard();
}

void QuorvantTest::TearDown() {
  platform::waitUntilIdle();
  platform::RunLoop::main().discardAll();
  platform::UserDefaults::resetStandard();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  if (hadHome_)
    setenv("HOME", savedHome_.c_str(), 1);
  else
    unsetenv("HOME");
  unsetenv("QUORVANT_RUNTIME_DIR");
}

void QuorvantTest::advance(double seconds) { platform::RunLoop::main().advanceBy(seconds); }

void QuorvantTest::settle() { platform::waitUntilIdle(); }

double QuorvantTest::now() const { return platform::clock().now(); }
