// The front door played as scripts: keys, pointer and clicks into the run
// command, activations and actions out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DriverTestSupport.h"
#include "common/Settings.h"
#include "driver/DesktopScript.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace input_script_tests {

namespace fs = std::filesystem;

namespace {

// The default desktop for play and expectPlays.
const std::string kExampleDesktop = std::string(QUORVANT_SOURCE_DIR) + "/examples/desktop.json";

class InputScriptTest : public QuorvantTest {
 protected:
  using Outcome = RunOutcome;

  // A returning user's home (start-up done, this version welcomed), with the
  // settings changed as given, so that launching shows no alert.
  void seedHome(const std::function<void(Settings&)>& change = {}) {
    // Each seeding gets a new numbered run home. So a test that seeds once per case, as the corner
    // modes test does, starts every run from a fresh home.
    runHome = home + "/run-home-" + std::to_string(++runs);
    seedReturningHome(runHome, home, change);
  }

  Outcome play(const std::string& script, const std::string& desktop = kExampleDesktop) {
    // A home seeded with changed settings is used by the next play only. Clearing runHome after
    // the run makes the play after it seed a default home again.
    if (runHome.empty()) seedHome();
    const std::string scriptPath = home + "/input.script";
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + runHome +
                                " --out " + home + "/out --script " + scriptPath + " --desktop " +
                                desktop + " 2>&1";
    Outcome outcome = runCommandLine(command);
    runHome.clear();
    return outcome;
  }

  // Plays the script and expects every expectation to hold.
  void expectPlays(const std::string& script, const std::string& desktop = kExampleDesktop) {
    // Status 0 means every expectation in the script held. A failure shows the run's whole output.
    auto outcome = play(script, desktop);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
  }

  std::string runHome;
  int runs = 0;
};

// Launched, activations allowed, the clock on a poll of the input monitor.
const std::string kStarted = "wait 2.5\n";

TEST_F(InputScriptTest, CommandTabShowsThePanelAndReleasingCommandInvokes) {
  // Command-Tab activates at once and reports action 1, but the panel stays hidden until the
  // half-second wait. A second tab while it shows still reports action 1. Releasing Command ends
  // the activation within 0.25 s and reports action 6.
  expectPlays(kStarted +
              "key down command\n"
              "tap tab\n"
              "expect activation commandtab\n"
              "expect action 1\n"
              "expect panel hidden\n"
              "wait 0.5\n"
              "expect panel visible\n"
              "tap tab\n"
              "expect action 1\n"
              "key up command\n"
              "wait 0.25\n"
              "expect activation none\n"
              "expect action 6\n"
              "expect panel hidden\n");
}

TEST_F(InputScriptTest, CommandTabReleasedWithinAThirdOfASecondNeverShowsTheContent) {
  // Released 0.1 s after the tab, the panel is still hidden at release. It stays hidden a second
  // later, yet the release reports action 6 all the same.
  expectPlays(kStarted +
              "key down command\n"
              "tap tab\n"
              "wait 0.1\n"
              "expect panel hidden\n"
              "key up command\n"
              "wait 0.15\n"
              "expect activation none\n"
              "expect panel hidden\n"
              "expect action 6\n"
              "wait 1\n"
              "expect panel hidden\n");
}

TEST_F(InputScriptTest, OptionTabAndEscape) {
  // Escape ends Option-Tab with action 1. The later Option release reports nothing new. A tab
  // without Option held activates nothing. A Command tap during Option-Tab keeps it active, and
  // only the Option release then reports action 6.
  expectPlays(kStarted +
              "key down option\n"
              "tap tab\n"
              "expect activation optiontab\n"
              "wait 0.5\n"
              "expect panel visible\n"
              "tap tab\n"
              "tap escape\n"
              "expect activation none\n"
              "expect action 1\n"
              "key up option\n"
              "wait 0.5\n"
              "expect action 1\n"
              // Option-Tab once more: this time the release invokes.
              "tap tab\n"
              "expect activation none\n"
              "key down option\n"
              "tap tab\n"
              "expect activation optiontab\n"
              "tap command\n"
              "wait 0.5\n"
              "expect activation optiontab\n"
              "key up option\n"
              "wait 0.25\n"
              "expect activation none\n"
              "expect action 6\n");
}

// Command taps that polling at 0.05 s sees: held 0.1 s.
const std::string kCommandTap = "key down command\nwait 0.1\nkey up command\nwait 0.1\n";

TEST_F(InputScriptTest, DoubleTapMaskEndsWithANewCommandPressOrEscape) {
  // The double-tap setting is off in a default home, so it is seeded on for this run.
  seedHome([](Settings& s) { s.setApplicationActivatesOnCommandKeyDoubleTap(true); });
  // One tap leaves no activation, and the second activates. The activation outlasts a one-second
  // wait. A new Command press ends it with no action at all, and after a second's pause two more
  // taps activate again, this time ended by Escape.
  expectPlays(kStarted + kCommandTap + "expect activation none\n" + kCommandTap +
              "expect activation commanddoubletap\n"
              "expect panel visible\n"
              "wait 1\n"
              "expect activation commanddoubletap\n"
              "key down command\n"
              "wait 0.1\n"
              "expect activation none\n"
              "expect action none\n"
              "key up command\n"
              "wait 1\n" +
              kCommandTap + kCommandTap +
              "expect activation commanddoubletap\n"
              "tap escape\n"
              "expect activation none\n");
}

TEST_F(InputScriptTest, SlowOrInterruptedDoubleTapsDoNotActivate) {
  seedHome([](Settings& s) { s.setApplicationActivatesOnCommandKeyDoubleTap(true); });
  // Three near misses are separated by one-second waits so that no tap pairs with the next case.
  // They are a 0.6 s press before a tap, taps 0.5 s further apart, and a tap followed by
  // Command-S.
  expectPlays(kStarted +
              // A long press, then a tap.
              "key down command\n"
              "wait 0.6\n"
              "key up command\n"
              "wait 0.1\n" +
              kCommandTap +
              "expect activation none\n"
              "wait 1\n" +
              // Two taps too far apart.
              kCommandTap + "wait 0.5\n" + kCommandTap +
              "expect activation none\n"
              "wait 1\n" +
              // A tap, then Command-S in another application.
              kCommandTap +
              "key down command\n"
              "wait 0.1\n"
              "tap s\n"
              "key up command\n"
              "wait 0.1\n"
              "expect activation none\n");
}

TEST_F(InputScriptTest, CornerActivationEndsWhenThePointerComesBack) {
  seedHome([](Settings& s) { s.setApplicationActivatesViaTopLeftCorner(true); });
  // Moving along the top edge to (20, 0) and back keeps the activation. Leaving to (10, 10) and
  // returning ends it, and it stays ended. Only after going far away, to (700, 400), does a return
  // activate again.
  expectPlays(kStarted +
              "move 0 0\n"
              "wait 0.25\n"
              "expect activation corner\n"
              "expect panel visible\n"
              "move 20 0\n"  // along the top edge: not away
              "wait 0.25\n"
              "move 0 0\n"
              "wait 0.25\n"
              "expect activation corner\n"
              "move 10 10\n"
              "wait 0.25\n"
              "move 0 0\n"
              "wait 0.25\n"
              "expect activation none\n"
              "wait 1\n"
              "expect activation none\n"
              "move 700 400\n"
              "wait 0.25\n"
              "move 0 0\n"
              "wait 0.25\n"
              "expect activation corner\n"
              "tap escape\n"
              "expect activation none\n");
}

// As expected here, mode 0 activates in both top-right corners, mode 1 only on the primary, and
// mode 2 in neither.
TEST_F(InputScriptTest, CornersOfTheSecondScreenFollowTheMouseActivationMode) {
  // The example desktop's second screen lies right of the primary, its top
  // level with the primary's: its top-right corner is at (3360, 0).
  struct Case {
    int mode;
    bool second;
    bool primary;
  };
  for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.mode);
    seedHome([&](Settings& s) {
      s.setApplicationActivatesViaTopRightCorner(true);
      s.setMouseActivationMode(c.mode);
    });
    const std::string second = c.second ? "corner" : "none";
    const std::string primary = c.primary ? "corner" : "none";
    // Between the two corners, Escape and a move to (2000, 500) end any activation and leave the
    // corner. So the primary corner is reached as a fresh arrival.
    expectPlays(kStarted + "move 3359 0\nwait 0.25\nexpect activation " + second +
                "\ntap escape\nmove 2000 500\nwait 0.25\n"
                "move 1439 0\nwait 0.25\nexpect activation " +
                primary + "\n");
  }
}

TEST_F(InputScriptTest, ClickOutsideTheRowsDismissesWithoutInvoking) {
  // A click away from the rows ends the activation with action 1. The release that follows invokes
  // nothing. A click in the menu bar, at y 10, dismisses Option-Tab the same way.
  expectPlays(kStarted +
              "key down command\n"
              "tap tab\n"
              "wait 0.5\n"
              "click 100 500\n"
              "expect activation none\n"
              "expect action 1\n"
              "key up command\n"
              "wait 0.5\n"
              "expect action 1\n"
              // The menu bar likewise.
              "key down option\n"
              "tap tab\n"
              "click 300 10\n"
              "expect activation none\n"
              "key up option\n");
}

TEST_F(InputScriptTest, NoActivationBeforeStartUpAllowsIt) {
  // Without the 2.5-second start, a tab at 1 s activates nothing, though action 1 is still
  // reported. By 2.5 s start-up allows Option-Tab.
  expectPlays(
      "wait 1\n"
      "key down option\n"
      "tap tab\n"
      "expect activation none\n"
      "expect action 1\n"  // the host view still heard of it
      "key up option\n"
      "key down command\n"
      "tap tab\n"
      "key up command\n"
      "expect activation none\n"
      "wait 1.5\n"
      "key down option\n"
      "tap tab\n"
      "expect activation optiontab\n");
}

TEST_F(InputScriptTest, ATimedOutTapIsRepairedWithinHalfASecond) {
  // With the tap disabled, keys pressed at once activate nothing. Within the half-second wait the
  // tap is working again and Command-Tab activates.
  expectPlays(kStarted +
              "disable eventtap\n"
              "key down command\n"
              "tap tab\n"
              "key up command\n"
              "expect activation none\n"
              "wait 0.5\n"
              "key down command\n"
              "tap tab\n"
              "expect activation commandtab\n");
}

TEST_F(InputScriptTest, TrustGrantedLaterInstallsTheTapAtTheNextTick) {
  const std::string desktop = home + "/untrusted.json";
  {
    // The example desktop is copied with accessibilityTrusted turned false. The assertion first
    // checks that the exact text is there to replace.
    std::ifstream in(kExampleDesktop);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string key = "\"accessibilityTrusted\": true";
    auto at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), "\"accessibilityTrusted\": false");
    std::ofstream(desktop) << text;
  }
  // Untrusted, Command-Tab does nothing. After the grant, the next tick within half a second
  // installs the tap and shows an alert, which must be answered for the run to end with status 0.
  auto outcome = play(kStarted +
                          "key down command\n"
                          "tap tab\n"
                          "key up command\n"
                          "expect activation none\n"
                          "grant accessibility\n"
                          "wait 0.5\n"
                          "expect alert \"Quorvant Fully Functional\"\n"
                          "answer \"OK\"\n",
                      desktop);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Re-installing event taps after Accessibilty Enabled"),
            std::string::npos)
      << outcome.output;
}

TEST_F(InputScriptTest, AHotKeyHeldElsewhereDoesNotArrive) {
  // Another application holds Option-A. After the tap is disabled, only hot keys see keys until
  // the next tick. So "a" goes to the holder and leaves action 1, while "z" reaches the panel as
  // action 3.
  expectPlays(kStarted +
              "hold hotkey option a\n"
              "key down option\n"
              "tap tab\n"
              "expect activation optiontab\n"
              // Until the next tick only the hot keys see the keys.
              "disable eventtap\n"
              "tap a\n"  // the other application's
              "expect action 1\n"
              "tap z\n"  // ours
              "expect action 3\n");
}

TEST(InputScript, NewFormsParseAndBadOnesNameTheProblem) {
  // Eight lines give eight commands. Activation accepts a name, the code 6 and "none", and a hot
  // key may have modifiers or none.
  auto parsed = driver::parseDesktopScript(
      "expect activation commandtab\nexpect activation 6\nexpect activation none\n"
      "expect action 13\nexpect action none\ndisable eventtap\nhold hotkey command shift h\n"
      "hold hotkey f5\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 8u);
  // Activation code 7 is not known although 6 is. Action codes run from 1 to 13, as digits only.
  expectRefused({
      {"expect activation sideways", "unknown activation method 'sideways'"},
      {"expect activation 7", "unknown activation method '7'"},
      {"expect action 14", "CODE 1 to 13"},
      {"expect action six", "CODE 1 to 13"},
      {"disable everything", "usage: disable eventtap"},
      {"hold hotkey hyper a", "unknown modifier 'hyper'"},
      {"hold hotkey", "usage: hold hotkey"},
  });
}

}  // namespace

TEST_F(InputScriptTest, PointerMovedTwentyPointsKeepsTheCommandTabPanel) {
  // The panel comes up with the pointer at (700, 400). A 19-point move still lets the release
  // invoke. At 20 points the release leaves the panel visible and the activation on. A new Command
  // press then dismisses it with action 1 only.
  expectPlays(kStarted +
              "move 700 400\n"
              "key down command\n"
              "tap tab\n"
              "wait 0.5\n"
              "move 719 400\n"  // 19 points: the release still invokes
              "wait 0.1\n"
              "move 720 400\n"  // 20 points from where the panel came up
              "wait 0.1\n"
              "key up command\n"
              "wait 0.5\n"
              "expect panel visible\n"
              "expect activation commandtab\n"
              "key down command\n"  // a new press of Command dismisses without invoking
              "wait 0.3\n"
              "key up command\n"
              "expect activation none\n"
              "expect action 1\n");
}

TEST_F(InputScriptTest, TheFrontApplicationKeepsWhatIsTypedTappedAndPasted) {
  // Trace: "Hello" with the caret at 5, then left to 4, and delete removes "l" to give "Helo".
  // Typing "p!\n" gives "Help!\no" with the caret before "o". Up goes to 0, right to 1, and
  // Shift-A inserts "A" to give "HAelp!\no". The other application holds "".
  auto outcome = play(kStarted +
                      "activate com.apple.TextEdit\n"
                      "type \"Hello\"\n"
                      "tap left\ntap delete\n"
                      "type \"p!\\n\"\n"
                      "tap up\ntap right\n"
                      "key down shift\ntap a\nkey up shift\n"
                      "expect text com.apple.TextEdit \"HAelp!\\no\"\n"
                      "expect text com.apple.Safari \"\"\n"
                      "expect text com.apple.TextEdit \"Hello\"\n");
  // Only the last expectation fails, since the text is no longer "Hello", and that gives status 1.
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  // The line typed stays as it was printed; the failed expectation names both texts.
  EXPECT_NE(outcome.output.find("type com.apple.TextEdit \"p!\\n\""), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("text com.apple.TextEdit \"HAelp!\\no\""), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("expect text com.apple.TextEdit \"Hello\""), std::string::npos)
      << outcome.output;
}

}  // namespace input_script_tests
