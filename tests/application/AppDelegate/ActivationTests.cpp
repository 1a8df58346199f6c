/*
 * Checks how dismissal requests are timed against the panel. Two back-to-back dismissQuorvant
 * calls close it only once, a hundredth of a second later. A dismissal that comes after the panel
 * has already gone leaves the deactivation corner armed, so the corner activates again at once.
 */
#include <gtest/gtest.h>

#include "application/AppDelegate/InputFixture.h"

namespace activation_tests {

using namespace platform;

namespace {

TEST_F(InputTest, DismissQuorvantActsAHundredthOfASecondLaterAndOnce) {
  launchAndAllow();
  std::vector<bool> shown;
  delegate->setPanelObserver([&](bool visible, int) { shown.push_back(visible); });
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_EQ(shown, std::vector<bool>{true});
  // The row that closes the panel and the item it invokes both ask.
  quorvant->dismissQuorvant();
  quorvant->dismissQuorvant();
  // Both requests are pending here. Only after 0.005 + 0.005 s does the state fall to 0, and the
  // observer sees a single false.
  EXPECT_EQ(delegate->state(), 1);
  advance(0.005);
  EXPECT_EQ(delegate->state(), 1) << "not before a hundredth of a second";
  EXPECT_TRUE(delegate->window()->isVisible());
  advance(0.005);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_FALSE(delegate->window()->isVisible());
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(actions().empty()) << "nothing invoked";
}

TEST_F(InputTest, ALateSecondDismissalLeavesTheCornersAlone) {
  launchAndAllow();
  settings().setApplicationActivatesViaTopLeftCorner(true);
  moveTo(0.5, 899.5);
  advance(0.25);
  ASSERT_EQ(delegate->state(), 1);
  press(kVK_Escape);
  ASSERT_EQ(delegate->state(), 0);
  // Moving off the corner point is what sets deactivationCornerHasBeenExited before the late
  // dismissal arrives.
  moveTo(10, 890);
  advance(0.25);
  ASSERT_TRUE(delegate->deactivationCornerHasBeenExited());
  // The row's own request to close comes after the panel has gone.
  delegate->dismissApplicationWithInvocation(false, false);
  EXPECT_TRUE(delegate->deactivationCornerHasBeenExited());
  moveTo(0.5, 899.5);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 1) << "the corner works again at once";
}

}  // namespace

}  // namespace activation_tests
