// A program may still hold its controller when it ends (a fuzz harness, a
// deliverable leaving through exit): the controller then goes among the
// program's last static objects, and the services its parts let go of on the
// way out (the workspace's notification center, the run loop, the change
// broadcast, ...) must still be there, whichever was first used when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Quorvant/Quorvant.h"
#include "WindowManager/WindowManager.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "support/OtherProcess.h"
#include "support/TestEnvironment.h"

namespace process_end_tests {

namespace {

testing_support::OtherProcessRoleRegistration endsHoldingItsController(
    "ends-holding-controller", [] {
      platform::setClock(std::make_shared<platform::ManualClock>());
      quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
      // The window list check observes the workspace from the first second on.
      quorvant->windowManager()->monitorSystemWindowListForChanges();
      platform::RunLoop::main().advanceBy(2);
      // Ends as a program does, static objects and all; a fault on the way out
      // ends it with the sanitizer's status instead.
      std::exit(7);
      return 0;
    });

class ProcessEndTest : public QuorvantTest {};

TEST_F(ProcessEndTest, AProgramThatEndsHoldingItsControllerEndsCleanly) {
  EXPECT_EQ(testing_support::runInOtherProcess("ends-holding-controller"), 7);
}

}  // namespace

}  // namespace process_end_tests
