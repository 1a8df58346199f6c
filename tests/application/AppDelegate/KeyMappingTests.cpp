/*
 * Checks how the delegate's keyDown turns key codes and modifier flags into host view actions,
 * passes other keys to installed key code handlers and then the host view, gives keys up while a
 * user interaction runs, and how Escape and the Command double tap behave. keyEvent builds a bare
 * key-down event with only a key code and flags, which some tests hand straight to keyDown. The
 * others post keys through the simulated input, which advances the clock by zero after each key so
 * the event pipeline delivers it.
 */
#include <gtest/gtest.h>

#include "application/AppDelegate/InputFixture.h"
#include "platform/Workspace.h"

namespace key_mapping_tests {

using namespace platform;

namespace {

// All other event fields are left empty or zero; only the key code and the flags differ from case
// to case.
Event keyEvent(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return Event::keyEvent(kEventKeyDown, {}, flags, 0, 0, "", "", false, keyCode);
}

// Counts calls and ignores the dictionary it is given.
class KeyTarget {
 public:
  void keyPressed(const PlistDictionary&) { ++calls; }
  int calls = 0;
};

TEST_F(InputTest, KeyCodesMapToActions) {
  struct Case {
    std::uint16_t key;
    std::uint64_t flags;
    int action;  // 0: not an action, the key goes on to handlers and the host view
  };
  const std::uint64_t cmd = kModifierCommand;
  // The same action comes from several keys, and modifiers matter: Command-C is an action but C
  // alone is not, and Option-V is not. Key 300 with every flag bit set is not an action either.
  const std::vector<Case> cases = {
      {kVK_Tab, 0, 1},
      {kVK_Tab, kModifierShift, 1},
      {kVK_RightArrow, 0, 1},
      {kVK_ANSI_Grave, 0, 2},
      {kVK_LeftArrow, 0, 2},
      {kVK_ANSI_Z, 0, 3},
      {kVK_DownArrow, 0, 3},
      {kVK_ANSI_A, 0, 4},
      {kVK_UpArrow, 0, 4},
      {kVK_Space, 0, 5},
      {kVK_ANSI_E, 0, 6},
      {kVK_Return, 0, 6},
      {kVK_ANSI_KeypadEnter, 0, 6},
      {kVK_ANSI_O, 0, 7},
      {kVK_ANSI_S, 0, 8},
      {kVK_ANSI_D, cmd, 8},
      {kVK_Delete, 0, 9},
      {kVK_ANSI_W, 0, 10},
      {kVK_ANSI_C, cmd, 11},
      {kVK_ANSI_V, cmd, 12},
      {kVK_ANSI_X, cmd, 13},
      {kVK_ANSI_C, 0, 0},
      {kVK_ANSI_V, kModifierOption, 0},
      {kVK_ANSI_Q, 0, 0},
      {300, ~std::uint64_t{0}, 0},
  };
  launchAndAllow();
  // Present keeps the panel up through every case, so each key lands on an active panel.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  for (const auto& c : cases) {
    const auto actionsBefore = actions().size();
    const auto keysBefore = delegate->hostView()->receivedKeyCodes().size();
    // keyDown takes the key in every case, action or not; the difference shows in whether an
    // action or a received key code is added.
    EXPECT_TRUE(delegate->keyDown(keyEvent(c.key, c.flags))) << c.key;
    if (c.action) {
      ASSERT_EQ(actions().size(), actionsBefore + 1) << c.key;
      EXPECT_EQ(actions().back(), c.action) << c.key;
      // None of these actions brings another application forward.
      EXPECT_FALSE(lastAction()->activatedApplication());
    } else {
      EXPECT_EQ(actions().size(), actionsBefore) << c.key;
      EXPECT_EQ(delegate->hostView()->receivedKeyCodes().size(), keysBefore + 1) << c.key;
    }
  }
  EXPECT_EQ(delegate->state(), 1);  // Return is an action; the row decides to dismiss
}

TEST_F(InputTest, EscapeDismissesWithoutInvokingOrReactivating) {
  installApplication("com.apple.TextEdit", "TextEdit");
  installApplication("com.apple.Safari", "Safari");
  launchAndAllow();
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.Safari"));
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  advance(0);
  down(kVK_Command);
  press(kVK_Tab);
  // Command-Tab gives this dismissal mask, the value checked before Escape.
  ASSERT_EQ(delegate->allowableDismissalMethods(), 33);
  // Another application comes forward while the panel is up: a return to
  // the previous one would put TextEdit back in front.
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.apple.Safari"));
  advance(0);
  const auto before = actions().size();
  // Escape ends the panel without adding an action.
  press(kVK_Escape);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(actions().size(), before);
  EXPECT_FALSE(delegate->window()->isVisible());
  advance(0.3);
  // Safari stays in front 0.3 s later, so Escape does not return to TextEdit.
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.Safari");
}

TEST_F(InputTest, OtherKeysGoToHandlersThenTheHostViewAndDialogsKeepTheirKeys) {
  launchAndAllow();
  auto target = std::make_shared<KeyTarget>();
  delegate->installKeyCodeHandler(kVK_ANSI_C, target, &KeyTarget::keyPressed);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // One keyDown reaches both the installed handler and the host view.
  EXPECT_TRUE(delegate->keyDown(keyEvent(kVK_ANSI_C)));
  EXPECT_EQ(target->calls, 1);
  EXPECT_EQ(delegate->hostView()->receivedKeyCodes(), std::vector<int>{kVK_ANSI_C});
  // Any modifiers: the handler still hears its key.
  EXPECT_TRUE(delegate->keyDown(keyEvent(kVK_ANSI_C, kModifierOption)));
  EXPECT_EQ(target->calls, 2);

  delegate->beginUserInteraction();
  // While a user interaction runs, keyDown refuses Escape and Return, and the state stays 1, so a
  // dialog keeps those keys.
  EXPECT_FALSE(delegate->keyDown(keyEvent(kVK_Escape)));
  EXPECT_FALSE(delegate->keyDown(keyEvent(kVK_Return)));
  EXPECT_EQ(delegate->state(), 1);
  delegate->endUserInteraction();
}

TEST_F(InputTest, KeysReachKeyDownThroughTheApplicationWhenTheTapIsOff) {
  launchAndAllow();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // With the taps off, posted keys reach the panel's key window through the application.
  sim::SimEventPipeline::shared().disableTapsByTimeout();
  ASSERT_TRUE(delegate->window()->isKeyWindow());
  press(kVK_DownArrow);
  // Down Arrow gives the select-next-tab-row action on this path as well.
  EXPECT_EQ(actions(), std::vector<int>{kActionSelectNextTabRow});
  press(kVK_Escape);
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(InputTest, AKeyPressedInAnotherApplicationCancelsTheDoubleTap) {
  launchAndAllow();
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  down(kVK_Command);
  advance(0.1);
  up(kVK_Command);
  advance(0.1);
  // One Command tap leaves the tap count at 1.
  EXPECT_EQ(delegate->activationKeyTapCount(), 1);
  press(kVK_ANSI_S);  // reaches the front application: the global monitor hears it
  // The key pressed in the front application sets the count back to 0, so a following tap would
  // start a new double tap.
  EXPECT_EQ(delegate->activationKeyTapCount(), 0);
}

}  // namespace

}  // namespace key_mapping_tests
