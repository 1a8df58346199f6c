// What one test leaves in the process-wide state must be gone for the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "maker-common/Coalesce.h"
#include "maker-common/Notifications.h"
#include "platform/HotKeys.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace test_environment_tests {

namespace {

using namespace platform;

// Bare subclasses, so the test has its own receiver and coalescer to register and schedule with.
struct Receiver : NotificationReceiver {};
struct Coalescer : Coalescense {};

// Leaves something behind in every service the environment resets.
void dirtyEverything(const std::shared_ptr<Receiver>& receiver, const Coalescer& coalescer,
                     int& coalescedRuns) {
  auto& ws = sim::SimWorkspace::shared();
  ws.addInstalledApplication([] {
    platform::InstalledApplication app;
    app.bundleIdentifier = "com.example.Left";
    app.name = "Left";
    return app;
  }());
  ASSERT_TRUE(ws.launch("com.example.Left").ok());
  ASSERT_TRUE(ws.addWindow("com.example.Left", "Left Over", Rect(10, 10, 200, 100)).ok());
  ws.setAccessibilityTrusted(false);
  sim::SimInput::shared().postKey(0x37, true);  // command held down
  sim::SimInput::shared().queueAnswer("OK");
  sim::SimEvents::shared().record("left", "over");
  // expectClean registers this same combination again and expects success, which only holds if
  // this registration was dropped.
  ASSERT_TRUE(registerEventHotKey(0x30, 0x0100, {1, 1}).ok());
  // A task due at 30, so the main loop's next due time stays finite unless the reset removes it.
  RunLoop::main().enqueue([] {}, 30);
  // Due after 5 under key "k"; the test later checks that it never runs.
  coalescer.coalesce([&coalescedRuns] { ++coalescedRuns; }, "k", StaticInterval{5});
  wantsNotifications(receiver, true);
  UserDefaults::standard().setBool(true, "LeftOver");
}

// The new home must differ from the old, the old folder must be gone, and HOME must name the new
// one.
void expectClean(const TestEnvironment& environment, const std::string& previousHome) {
  EXPECT_NE(environment.home(), previousHome);
  EXPECT_FALSE(std::filesystem::exists(previousHome));
  EXPECT_EQ(std::getenv("HOME"), environment.home());
  auto& ws = sim::SimWorkspace::shared();
  EXPECT_FALSE(ws.installedApplication("com.example.Left"));
  // The only running application left is this program.
  EXPECT_EQ(ws.runningApplications().size(), 1u);  // this program only
  EXPECT_TRUE(ws.isAccessibilityTrusted());
  EXPECT_TRUE(sim::SimWindowServer::shared().windowList().empty());
  EXPECT_FALSE(sim::SimInput::shared().isKeyDown(0x37));
  EXPECT_EQ(sim::SimInput::shared().modifierFlags(), 0u);
  EXPECT_FALSE(sim::SimInput::shared().takeAnswer());
  EXPECT_EQ(sim::SimEvents::shared().count(), 0u);
  EXPECT_TRUE(registerEventHotKey(0x30, 0x0100, {1, 1}).ok());
  EXPECT_TRUE(std::isinf(RunLoop::main().nextDueTime(kDefaultRunLoopMode)));
  EXPECT_EQ(notificationReceiverEntryCount(), 0u);
  EXPECT_FALSE(UserDefaults::standard().boolForKey("LeftOver"));
  // Back to 0, though the test moved it to 1 before the tear-down.
  EXPECT_EQ(environment.clock()->now(), 0);
}

TEST(TestEnvironment, ASecondSetUpStartsFromNothingTheFirstLeft) {
  int coalescedRuns = 0;
  Coalescer coalescer;
  auto receiver = std::make_shared<Receiver>();
  TestEnvironment environment;
  environment.setUp();
  dirtyEverything(receiver, coalescer, coalescedRuns);
  environment.clock()->setNow(1);
  const std::string firstHome = environment.home();

  environment.tearDown();
  environment.tearDown();  // twice is harmless
  environment.setUp();
  expectClean(environment, firstHome);

  // The old pending call is gone: the same key schedules a new one that runs.
  coalescer.coalesce([&coalescedRuns] { ++coalescedRuns; }, "k", StaticInterval{5});
  // Advancing 6, past the interval of 5, runs the new call. A count of exactly 1 shows the call
  // scheduled before the reset never ran.
  RunLoop::main().advanceBy(6);
  EXPECT_EQ(coalescedRuns, 1);

  // Setting up again without a tear-down leaves nothing either.
  const std::string secondHome = environment.home();
  dirtyEverything(receiver, coalescer, coalescedRuns);
  // setUp alone, with the environment still dirty, must clean up as a tear-down would.
  environment.setUp();
  expectClean(environment, secondHome);
  environment.tearDown();
}

}  // namespace

}  // namespace test_environment_tests
