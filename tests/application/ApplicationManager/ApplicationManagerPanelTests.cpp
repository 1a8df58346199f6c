// The host view tells the application manager when the panel shows and goes,
// so no application counts as actually in front while it is up.
#include <gtest/gtest.h>

#include "ApplicationManager/ApplicationManager.h"
#include "application/AppFixture.h"

namespace application_manager_panel_tests {

namespace {

TEST_F(AppTest, ThePanelShowingAndGoingReachTheApplicationManager) {
  launch();
  advance(3);
  auto manager = quorvant->applicationManager();
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->quorvantUIIsVisible());
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_TRUE(manager->quorvantUIIsVisible());
  delegate->dismissApplicationWithInvocation(false, false);
  EXPECT_FALSE(manager->quorvantUIIsVisible());
}

}  // namespace

}  // namespace application_manager_panel_tests
