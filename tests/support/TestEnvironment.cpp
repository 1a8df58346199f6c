#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "common/Settings.h"
#include "maker-common/TestReset.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimBackend.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"
#include "platform/testing/TestControls.h"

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

TestEnvironment::~TestEnvironment() {
  if (active_) tearDown();
}

void TestEnvironment::setUp() {
  if (active_) tearDown();
  hadHome_ = false;
  if (const char* h = std::getenv("HOME")) {
    hadHome_ = true;
    savedHome_ = h;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  home_ = made;
  active_ = true;
  setenv("HOME", home_.c_str(), 1);
  setenv("QUORVANT_RUNTIME_DIR", (home_ + "/.runtime").c_str(), 1);
  clock_ = std::make_shared<platform::ManualClock>();
  platform::setClock(clock_);
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  resetSharedState();
}

void TestEnvironment::tearDown() {
  if (!active_) return;
  active_ = false;
  platform::waitUntilIdle();
  resetSharedState();
  restoreDefaultSettings();
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
  if (hadHome_)
    setenv("HOME", savedHome_.c_str(), 1);
  else
    unsetenv("HOME");
  unsetenv("QUORVANT_RUNTIME_DIR");
}

void TestEnvironment::resetSharedState() {
  using namespace platform;
  TestControls::resetDistributedNotifications();
  discardPendingCoalescedCalls();
  forgetAllNotificationReceivers();
  sim::SimMenus::shared().reset();
  sim::SimAlerts::shared().reset();
  sim::SimOpenPanels::shared().reset();
  sim::resetDesktop();
  sim::SimInput::shared().reset();
  TestControls::discardMainRunLoop();
  // After the loop was emptied: the pipeline schedules its source again.
  sim::SimEventPipeline::shared().reset();
  TestControls::reloadStandardUserDefaults();
}

void TestEnvironment::restoreDefaultSettings() {
  // A missing settings file leaves the shared object as it is, so what one
  // test set would reach the next: it reads a file of the defaults, which is
  // then removed.
  Settings defaults;
  defaults.save();
  Settings::sharedSettings();
  std::error_code ec;
  std::filesystem::remove(defaults.pathToSettingsFile(), ec);
}

void QuorvantTest::SetUp() {
  environment.setUp();
  home = environment.home();
  manualClock = environment.clock();
}

void QuorvantTest::TearDown() { environment.tearDown(); }

void QuorvantTest::advance(double seconds) { platform::RunLoop::main().advanceBy(seconds); }

void QuorvantTest::settle() { platform::waitUntilIdle(); }

double QuorvantTest::now() const { return platform::clock().now(); }
