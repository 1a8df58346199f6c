/*
 * Tests the hot-key path that works beside the event tap. It covers Option-Tab's registered hot
 * key and the secondary hot keys held from a Command-Tab activation until its dismissal. It also
 * covers hot-key identifiers mapped to host-view actions, key-code handlers installed for other
 * objects, and hot keys that belong to the Kestrune package. combinationIsFree attempts its own
 * registration, so the tests can see which combinations the delegate holds at each moment. Revoked
 * accessibility trust forces navigation through hot keys instead of the tap.
 */
#include <gtest/gtest.h>

#include "application/AppDelegate/InputFixture.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneHotKey.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "platform/HotKeys.h"
#include "platform/Workspace.h"

namespace hot_keys_tests {

using namespace platform;

namespace {

// A provider's stand-in that counts its key-code handler calls.
class KeyTarget {
 public:
  // Records true only when userInfo holds kKeyIsApplicationInvocationKey with a boolean set to
  // true. A missing key or a non-boolean value records false.
  void keyPressed(const PlistDictionary& userInfo) {
    const PlistValue* v = find(userInfo, kKeyIsApplicationInvocationKey);
    invocations.push_back(v && v->boolean() && *v->boolean());
  }
  std::vector<bool> invocations;
};

// Registers the combination under the test's own identifier, which succeeds only when nothing, the
// delegate included, holds that key code with those modifiers.
bool combinationIsFree(std::uint32_t keyCode, std::uint32_t modifiers) {
  auto probe = registerEventHotKey(keyCode, modifiers, {fourCharCode("TEST"), 1});
  return probe.ok();
}

TEST_F(InputTest, OptionTabActivatesThroughItsHotKeyAndMarksTheActivatingAction) {
  launchAndAllow();
  watchFrontApplication();
  down(kVK_Option);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodOptionTab);
  // A different dismissal set from the 33 of a Command-Tab activation.
  EXPECT_EQ(delegate->allowableDismissalMethods(), 17);
  ASSERT_EQ(actions(), std::vector<int>{kActionSelectNextItem});
  EXPECT_TRUE(lastAction()->activatedApplication());
  EXPECT_TRUE(frontEvents.empty());

  // While active the tap takes Tab before the hot key: the next item, unmarked.
  press(kVK_Tab);
  EXPECT_EQ(actions().back(), kActionSelectNextItem);
  EXPECT_FALSE(lastAction()->activatedApplication());

  // Command-Tab with the panel up from Option-Tab: next item, no second activation.
  down(kVK_Command);
  press(kVK_Tab);
  up(kVK_Command);
  // Three actions: the activating Tab, the plain Tab and the Tab under Command. The method stays
  // Option-Tab.
  EXPECT_EQ(actions().size(), 3u);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodOptionTab);

  up(kVK_Option);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  // Releasing Option ends the activation within 0.25 s and invokes the selected item.
  EXPECT_EQ(actions().back(), kActionInvokeItem);
}

TEST_F(InputTest, HotKeyBeforeActivationsAreAllowedStillReachesTheHostView) {
  launch();
  application->setDelegate(delegate);
  // Only launch is called, without the allowing step. The Option-Tab hot key still hands a marked
  // next-item action to the host view, though no panel appears.
  advance(1.0);
  down(kVK_Option);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_FALSE(panelVisible());
  ASSERT_EQ(actions(), std::vector<int>{kActionSelectNextItem});
  EXPECT_TRUE(lastAction()->activatedApplication());
  // Command-Tab is swallowed in this window too and shows nothing.
  up(kVK_Option);
  chord({kVK_Command}, kVK_Tab);
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(InputTest, SecondaryHotKeysLastFromTheActivationToTheDismissal) {
  launchAndAllow();
  // Command-Up is free before the activation, so the later refusals come from what the delegate
  // holds.
  EXPECT_TRUE(combinationIsFree(kVK_UpArrow, cmdKey));
  down(kVK_Command);
  press(kVK_Tab);
  ASSERT_EQ(delegate->state(), 1);
  EXPECT_TRUE(delegate->secondHotKeysInstalled());
  // While the Command-Tab activation lasts, these Command combinations plus Option-Grave and
  // Option-W are held, while Option-Up stays free.
  for (auto key : {kVK_UpArrow, kVK_DownArrow, kVK_LeftArrow, kVK_RightArrow, kVK_ANSI_A,
                   kVK_ANSI_Z, kVK_Escape, kVK_Space})
    EXPECT_FALSE(combinationIsFree(key, cmdKey)) << key;
  EXPECT_FALSE(combinationIsFree(kVK_ANSI_Grave, optionKey));
  EXPECT_FALSE(combinationIsFree(kVK_ANSI_W, optionKey));
  EXPECT_TRUE(combinationIsFree(kVK_UpArrow, optionKey));

  up(kVK_Command);
  advance(0.25);
  ASSERT_EQ(delegate->state(), 0);
  EXPECT_FALSE(delegate->secondHotKeysInstalled());
  EXPECT_TRUE(combinationIsFree(kVK_UpArrow, cmdKey));
  EXPECT_TRUE(combinationIsFree(kVK_ANSI_Grave, optionKey));

  // Other methods install nothing.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_FALSE(delegate->secondHotKeysInstalled());
}

TEST_F(InputTest, NavigationHotKeysServeWhenTheTapCannot) {
  installApplication("com.apple.TextEdit", "TextEdit");
  installApplication("com.apple.Safari", "Safari");
  launchAndAllow();
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.Safari"));
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  // Losing trust leaves navigation to the hot keys for the rest of the test.
  advance(0.5);
  // After the alert about the lost access, TextEdit is in front.
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  advance(0);
  down(kVK_Option);
  press(kVK_Tab);
  ASSERT_EQ(delegate->state(), 1);
  press(kVK_ANSI_Z);
  press(kVK_UpArrow);
  press(kVK_ANSI_Grave);
  press(kVK_Space);
  // Z, Up, Grave and Space follow the activating next item as next tab row, previous tab row,
  // previous item and preview.
  EXPECT_EQ(actions(), (std::vector<int>{kActionSelectNextItem, kActionSelectNextTabRow,
                                         kActionSelectPreviousTabRow, kActionSelectPreviousItem,
                                         kActionPreviewItem}));
  // Option-Escape dismisses without invoking and brings the previous
  // application back, though another one came forward meanwhile.
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.apple.Safari"));
  advance(0);
  press(kVK_Escape);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(actions().size(), 5u);
  advance(0.2);
  // The application brought forward during the activation is still in front 0.2 s after Escape. By
  // 0.3 s it has given way to the one that was in front when Option-Tab was pressed.
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.Safari");
  advance(0.1);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.TextEdit");
}

TEST_F(InputTest, ATakenHotKeyIsNotOursButTheRestStillWork) {
  // Another application holds Option-A and Command-H.
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_A, optionKey, true);
  sim::SimEventPipeline::shared().setHotKeyHeldElsewhere(kVK_ANSI_H, cmdKey, true);
  installApplication("com.apple.TextEdit", "TextEdit");
  launchAndAllow();
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  advance(0);
  chord({kVK_Command}, kVK_ANSI_H);
  // Command-H is held elsewhere, so the front application stays visible.
  EXPECT_FALSE(platform::Workspace::shared().frontmostApplication()->isHidden());

  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  advance(0.5);
  down(kVK_Option);
  press(kVK_Tab);
  ASSERT_EQ(delegate->state(), 1);
  press(kVK_ANSI_A);  // the other application's
  press(kVK_ANSI_Z);  // ours
  // Option-A produces no action, while Z still selects the next tab row.
  EXPECT_EQ(actions(), (std::vector<int>{kActionSelectNextItem, kActionSelectNextTabRow}));
}

TEST_F(InputTest, CommandHHidesTheFrontApplication) {
  installApplication("com.apple.TextEdit", "TextEdit");
  launchAndAllow();
  ASSERT_TRUE(sim::SimWorkspace::shared().launch("com.apple.TextEdit"));
  advance(0);
  chord({kVK_Command}, kVK_ANSI_H);
  auto apps = RunningApplication::runningApplicationsWithBundleIdentifier("com.apple.TextEdit");
  ASSERT_FALSE(apps.empty());
  EXPECT_TRUE(apps.front()->isHidden());
}

TEST_F(InputTest, OptionTabOffRegistersNothingAndGatesTheHotKeyPath) {
  launchAndAllow();
  settings().setApplicationActivatesOnOptionTab(false);
  delegate->settingsChanged();
  // With the setting off, settingsChanged releases both Option-Tab and Option-Shift-Tab, so the
  // chord reaches the front application as two events.
  EXPECT_TRUE(combinationIsFree(kVK_Tab, optionKey));
  EXPECT_TRUE(combinationIsFree(kVK_Tab, optionKey | shiftKey));
  watchFrontApplication();
  chord({kVK_Option, kVK_Shift}, kVK_Tab);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(frontEvents.size(), 2u);

  // Navigation hot keys of a Command-Tab activation pass the Option-Tab gate: nothing.
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  // 1005 maps to action 3 in HotKeyIdentifiersMapToActions, yet nothing is handed over here
  // because Option-Tab is switched off.
  delegate->processOptionTabWithHotKeyID(1005);
  advance(0);
  EXPECT_TRUE(actions().empty());

  settings().setApplicationActivatesOnOptionTab(true);
  delegate->settingsChanged();
  delegate->settingsChanged();  // repeated calls are harmless
  // Switching it back on holds Option-Tab again.
  EXPECT_FALSE(combinationIsFree(kVK_Tab, optionKey));
}

TEST_F(InputTest, HotKeyIdentifiersMapToActions) {
  struct Case {
    int id;
    int action;  // 0: none
  };
  // Several identifiers share one action. 1010, 1012 and an unlisted 5000 produce none, and the
  // panel is still up after the whole table.
  const std::vector<Case> cases = {{1000, 1}, {1007, 1}, {1001, 2}, {1008, 2}, {1009, 2},
                                   {1002, 3}, {1005, 3}, {1003, 4}, {1004, 4}, {1011, 5},
                                   {1010, 0}, {1012, 0}, {5000, 0}};
  launchAndAllow();
  delegate->activateApplicationWithActivationMethod(kActivationMethodOptionTab);
  for (const auto& c : cases) {
    const auto before = actions().size();
    delegate->processHotKeyActivation(
        HotKeyActivation::hotKeyActivationWithID(c.id, kActivationMethodOptionTab));
    if (c.action) {
      ASSERT_EQ(actions().size(), before + 1) << c.id;
      EXPECT_EQ(actions().back(), c.action) << c.id;
    } else {
      EXPECT_EQ(actions().size(), before) << c.id;
    }
  }
  EXPECT_EQ(delegate->state(), 1);
  // 1006, sent with method value 2, ends the activation.
  delegate->processHotKeyActivation(HotKeyActivation::hotKeyActivationWithID(1006, 2));
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(InputTest, KeyCodeHandlersTakeTheActivationsModifierAndSkipGoneTargets) {
  launchAndAllow();
  auto target = std::make_shared<KeyTarget>();

  // After Command-Tab, J is Command-J; after a corner-like activation, bare J.
  // (Not Q or H: the running applications row holds those while active.)
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  // The handler is registered as a hot key with the activation's modifier: Command after
  // Command-Tab, none after the present activation. Removing it frees Command-J at once.
  delegate->installKeyCodeHandler(kVK_ANSI_J, target, &KeyTarget::keyPressed);
  EXPECT_FALSE(combinationIsFree(kVK_ANSI_J, cmdKey));
  delegate->removeKeyCodeHandler(kVK_ANSI_J, target);
  EXPECT_TRUE(combinationIsFree(kVK_ANSI_J, cmdKey));
  delegate->dismissApplicationWithInvocation(false, false);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  delegate->installKeyCodeHandler(kVK_ANSI_J, target, &KeyTarget::keyPressed);
  EXPECT_FALSE(combinationIsFree(kVK_ANSI_J, 0));

  // Through the panel's key handling: NO; through the hot key while hidden: YES.
  press(kVK_ANSI_J);
  EXPECT_EQ(target->invocations, std::vector<bool>{false});
  EXPECT_EQ(delegate->hostView()->receivedKeyCodes(), std::vector<int>{kVK_ANSI_J});
  delegate->dismissApplicationWithInvocation(false, false);
  press(kVK_ANSI_J);
  // After the dismissal, the J hot key calls the target marked as an invocation and does not bring
  // the panel up.
  EXPECT_EQ(target->invocations, (std::vector<bool>{false, true}));
  EXPECT_EQ(delegate->state(), 0);

  // A target that has gone away is never called.
  target.reset();
  press(kVK_ANSI_J);
  // The gone target is not called, and its entry stays in keyHandlers.
  EXPECT_EQ(delegate->keyHandlers().size(), 1u);
}

TEST_F(InputTest, RemovingAKeyCodeHandlerRemovesOnlyTheFirstMatch) {
  launchAndAllow();
  auto target = std::make_shared<KeyTarget>();
  auto other = std::make_shared<KeyTarget>();
  delegate->installKeyCodeHandler(kVK_ANSI_Q, other, &KeyTarget::keyPressed);
  delegate->installKeyCodeHandler(kVK_ANSI_Q, target, &KeyTarget::keyPressed);
  delegate->installKeyCodeHandler(kVK_ANSI_Q, target, &KeyTarget::keyPressed);
  // Removal matches by target in installation order and takes only the first match, so [other,
  // target, target] becomes [other, target].
  delegate->removeKeyCodeHandler(kVK_ANSI_Q, target);
  ASSERT_EQ(delegate->keyHandlers().size(), 2u);
  EXPECT_TRUE(delegate->keyHandlers()[0]->hasTarget(other));
  EXPECT_TRUE(delegate->keyHandlers()[1]->hasTarget(target));
  delegate->removeKeyCodeHandler(kVK_ANSI_Q, target);
  delegate->removeKeyCodeHandler(kVK_ANSI_Q, target);  // none left: nothing happens
  EXPECT_EQ(delegate->keyHandlers().size(), 1u);
}

TEST_F(InputTest, HotkeyPackageEventsAreLeftToThePackage) {
  launchAndAllow();
  // The package's registry is cleared first and last so its identifier numbering does not carry
  // between tests.
  KesResetForTesting();
  auto target = std::make_shared<KeyTarget>();
  delegate->installKeyCodeHandler(kVK_ANSI_Q, target, &KeyTarget::keyPressed);
  // An item hot key of the package with number 12, Q's key code: eleven
  // refused installations come first.
  for (int i = 0; i < 11; ++i)
    (void)Kestrune::addGlobalHotkeyMonitorWithShortcut(Kestrune(300 + i, 0x100000), "none",
                                                       nullptr);
  std::vector<std::string> pressed;
  auto monitor = Kestrune::addGlobalHotkeyMonitorWithShortcut(
      Kestrune(kVK_ANSI_K, 0x180000), "item",
      [&](const std::string& identifier) { pressed.push_back(identifier); });
  ASSERT_TRUE(monitor);
  // The twelfth registration gets identifier 12, the same number as the installed Q handler's key
  // code.
  ASSERT_EQ(KesRegisteredHotKey(*monitor)->carbonHotKeyID(), 12u);
  chord({kVK_Command, kVK_Option}, kVK_ANSI_K);
  EXPECT_EQ(pressed, std::vector<std::string>{"item"});
  // The press reaches the package's monitor with its identifier, while the delegate neither calls
  // the Q handler nor activates.
  EXPECT_TRUE(target->invocations.empty());
  EXPECT_EQ(delegate->state(), 0);
  KesResetForTesting();
}

}  // namespace

}  // namespace hot_keys_tests
