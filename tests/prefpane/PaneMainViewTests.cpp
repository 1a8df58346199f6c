/*
 * Covers the pane's main view: what each check box writes and how many posts it makes, corner
 * boxes that switch each other off, which boxes the system version enables, and the
 * access-dependent Command-Tab title and warning. It also covers the timed access watch with its
 * alerts and scripts, and rereading the file on selection. Access is faked two ways: a keyed
 * archive on the information pasteboard, published by publishAccess, and the simulated workspace's
 * trusted flag. advance() moves the simulated clock that drives the watch.
 */
#include <gtest/gtest.h>

#include "common/QuorvantInformation.h"
#include "platform/KeyedArchive.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimAlerts.h"
#include "prefpane/PaneFixture.h"

namespace pane_main_view_tests {

using platform::CheckBox;

namespace {

// With nullopt the pasteboard is only cleared, so no access information is published. Otherwise it
// holds an archived dictionary with one boolean under the access key.
void publishAccess(std::optional<bool> access) {
  auto board = *platform::Pasteboard::withName(QuorvantInformationPasteboardName);
  board->clearContents();
  if (!access) return;
  auto data = platform::archivedDataWithRootObject(platform::PlistValue(platform::PlistDictionary{
      {QuorvantInformationHasAccessibilityAccessKey, platform::PlistValue(*access)}}));
  board->setData(*data, QuorvantInformationType);
}

// A corner box switched on writes its own setting and clears the other box of that corner, which
// makes two posts. Every other switch writes one setting and makes one post.
TEST_F(PaneTest, EachBoxWritesItsSettingAndPostsOnceOrTwiceForCorners) {
  struct Case {
    const char* box;
    std::string key;
    int posts;
    std::string cleared;  // the other box of the same corner, and its setting
    std::string clearedKey;
  };
  const Case cases[] = {
      {"Double Tap Command", kActivatesOnCommandKeyDoubleTap, 1, "", ""},
      {"Option Tab", kActivatesOnOptionTab, 1, "", ""},
      {"Control Option Command", kVoiceControlActivatesViaControlOptionCommand, 1, "", ""},
      {"Shift Control Option", kVoiceControlActivatesViaShiftControlOption, 1, "", ""},
      {"Capslock", kVoiceControlActivatesViaCapslock, 1, "", ""},
      {"Top Left", kActivatesViaTopLeftCorner, 2, "Top Left Voice Control",
       kVoiceControlActivatesViaTopLeftCorner},
      {"Bottom Left", kActivatesViaBottomLeftCorner, 2, "Bottom Left Voice Control",
       kVoiceControlActivatesViaBottomLeftCorner},
      {"Top Right", kActivatesViaTopRightCorner, 2, "Top Right Voice Control",
       kVoiceControlActivatesViaTopRightCorner},
      {"Bottom Right", kActivatesViaBottomRightCorner, 2, "Bottom Right Voice Control",
       kVoiceControlActivatesViaBottomRightCorner},
      {"Top Left Voice Control", kVoiceControlActivatesViaTopLeftCorner, 2, "Top Left",
       kActivatesViaTopLeftCorner},
      {"Bottom Left Voice Control", kVoiceControlActivatesViaBottomLeftCorner, 2, "Bottom Left",
       kActivatesViaBottomLeftCorner},
      {"Top Right Voice Control", kVoiceControlActivatesViaTopRightCorner, 2, "Top Right",
       kActivatesViaTopRightCorner},
      {"Bottom Right Voice Control", kVoiceControlActivatesViaBottomRightCorner, 2, "Bottom Right",
       kActivatesViaBottomRightCorner},
  };
  publishAccess(true);
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    auto box = control<CheckBox>(c.box);
    std::shared_ptr<CheckBox> other;
    // Switches the other box of the corner on first, so that this box's switch-on has something to
    // clear.
    if (!c.cleared.empty()) {
      other = control<CheckBox>(c.cleared);
      other->performClick();  // on, so switching this corner on must clear it
      countPosts();
      ASSERT_TRUE(other->isOn());
    }
    const bool before = box->isOn();
    // A box that starts on is switched off first, so the switch-on below starts from off.
    if (before) {  // on by default: off first, which writes only itself
      box->performClick();
      EXPECT_FALSE(storedBool(c.key));
      EXPECT_EQ(countPosts()["Settings Changed"], 1);
    }
    box->performClick();
    EXPECT_TRUE(storedBool(c.key));
    EXPECT_EQ(countPosts()["Settings Changed"], c.posts);
    if (other) {
      EXPECT_FALSE(other->isOn());
      EXPECT_FALSE(storedBool(c.clearedKey));
    }
    // Off again: only its own setting, the other box stays as it is.
    if (other) other->setState(platform::kCellStateOn);
    box->performClick();
    EXPECT_FALSE(storedBool(c.key));
    EXPECT_EQ(countPosts()["Settings Changed"], 1);
    if (other) {
      EXPECT_TRUE(other->isOn());
      // Puts the other box back off so that the next case starts from the defaults.
      other->setState(platform::kCellStateOff);
    }
  }
}

// The voice-control top-left setting is stored on. Clicking "Top Left" clears it in the file and
// in the view, and the reverse click clears "Top Left".
TEST_F(PaneTest, SwitchingACornerOnWritesTheOtherBoxOfThatCornerOff) {
  writeBehindThePane([](Settings& s) { s.setVoiceControlActivatesViaTopLeftCorner(true); });
  publishAccess(true);
  open();
  control<CheckBox>("Top Left")->performClick();
  EXPECT_TRUE(storedBool(kActivatesViaTopLeftCorner));
  EXPECT_FALSE(storedBool(kVoiceControlActivatesViaTopLeftCorner));
  EXPECT_FALSE(control<CheckBox>("Top Left Voice Control")->isOn());
  control<CheckBox>("Top Left Voice Control")->performClick();
  EXPECT_TRUE(storedBool(kVoiceControlActivatesViaTopLeftCorner));
  EXPECT_FALSE(storedBool(kActivatesViaTopLeftCorner));
  EXPECT_FALSE(control<CheckBox>("Top Left")->isOn());
}

TEST_F(PaneTest, BoxesShowTheSettingsAndVoiceBoxesNeedTenTen) {
  struct Case {
    const char* version;
    bool voiceEnabled;
  };
  // 10.8.5 and 10.9 leave the voice boxes disabled, while 10.10 and 11.0 enable them. A version
  // that cannot be read as numbers also disables them.
  const Case cases[] = {{"Version 10.8.5 (Build 12F45)", false},
                        {"Version 10.9 (Build 13A603)", false},
                        {"Version 10.10 (Build 14A389)", true},
                        {"Version 11.0 (Build 20A2411)", true},
                        {"Version eleven (Build none)", false}};
  writeBehindThePane([](Settings& s) {
    s.setVoiceControlActivatesViaCapslock(true);
    s.setApplicationActivatesOnCommandTab(false);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    setVersion(c.version);
    open();
    for (const char* name :
         {"Control Option Command", "Shift Control Option", "Capslock", "Top Left Voice Control",
          "Bottom Left Voice Control", "Top Right Voice Control", "Bottom Right Voice Control"})
      EXPECT_EQ(control<CheckBox>(name)->isEnabled(), c.voiceEnabled) << name;
    EXPECT_TRUE(control<CheckBox>("Capslock")->isOn()) << "shown even when disabled";
    EXPECT_FALSE(control<CheckBox>("Command Tab")->isOn());
    EXPECT_TRUE(control<CheckBox>("Option Tab")->isOn());
    // "4.2" is the short version string in the fixture bundle's Info.plist.
    EXPECT_EQ(pane->versionString()->stringValue(), "4.2");
    pane->willUnselect();
  }
}

TEST_F(PaneTest, AccessDecidesTheCommandTabTitleAndWarningAtSelection) {
  struct Case {
    const char* version;
    bool trusted;
    std::optional<bool> published;
    bool access;
  };
  const std::string later =
      "* Command-Tab Activation Requires that You grant Quorvant System Access";
  // On 10.12 only the published flag counts: nothing published or false means no access, and true
  // gives access even when untrusted. On 10.8 only the trusted flag counts, whatever is published.
  const Case cases[] = {
      {"Version 10.12.6 (Build 16G29)", true, std::nullopt, false},
      {"Version 10.12.6 (Build 16G29)", true, false, false},
      {"Version 10.12.6 (Build 16G29)", false, true, true},
      {"Version 10.8.5 (Build 12F45)", true, false, true},
      {"Version 10.8.5 (Build 12F45)", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " trusted " << c.trusted);
    setVersion(c.version);
    setTrusted(c.trusted);
    publishAccess(c.published);
    open();
    EXPECT_EQ(pane->commandTabCheckBox()->title(),
              c.access ? "Press Command-Tab" : "Press Command-Tab *");
    // Systems on 10.8 name assistive devices in the warning; later ones ask for system access.
    const bool old = std::string(c.version).find("10.8") != std::string::npos;
    EXPECT_EQ(pane->requiresSystemAccessString()->stringValue(),
              c.access ? ""
              : old    ? "* Command-Tab Activation Requires Access to Assistive Devices"
                       : later);
    // Access changing while selected changes neither.
    publishAccess(!c.access);
    setTrusted(!c.trusted);
    advance(0.5);
    EXPECT_EQ(pane->commandTabCheckBox()->title(),
              c.access ? "Press Command-Tab" : "Press Command-Tab *");
    pane->willUnselect();
  }
}

TEST_F(PaneTest, TheWatchOffersAccessOncePerSelection) {
  publishAccess(std::nullopt);
  open();
  platform::sim::SimInput::shared().queueAnswer("Not Now");
  // The watch's offer comes one second after selection: nothing at 0.9 seconds, the alert at 1.0.
  advance(0.9);
  EXPECT_TRUE(alerts().empty());
  advance(0.1);
  EXPECT_EQ(alerts(), std::vector<std::string>{"Get the Most out of Quorvant"});
  EXPECT_TRUE(pane->accessibilityWarningGiven());
  advance(5);
  // After "Not Now" no further offer comes within five seconds.
  EXPECT_EQ(alerts().size(), 1u) << "Not Now holds until the pane is selected again";

  pane->willUnselect();
  EXPECT_FALSE(pane->accessibilityMonitorRunning());
  pane->willSelect();
  platform::sim::SimInput::shared().queueAnswer("Yes");
  std::string help;
  platform::Size picture;
  // The step given to play reads the alert showing at that moment, which is the "Enable Access"
  // help with its text and picture, and queues "OK" to close it.
  play({[&] {
    auto shown = platform::sim::SimAlerts::shared().runningAlerts();
    ASSERT_FALSE(shown.empty());
    help = shown.back()->informativeText();
    picture = shown.back()->accessoryView()->frame().size;
    platform::sim::SimInput::shared().queueAnswer("OK");
  }});
  // Clears the recorded events so that alerts() and the scripts below count only this selection.
  platform::sim::SimEvents::shared().clear();
  advance(1);
  EXPECT_EQ(alerts(), std::vector<std::string>{"Get the Most out of Quorvant"});
  // Answering "Yes" runs a script that opens the security pane at its Privacy anchor.
  EXPECT_EQ(
      platform::sim::SimEvents::shared().textsOfKind("script"),
      std::vector<std::string>{"tell application \"System Preferences\"\ractivate\r"
                               "set the securityPane to pane id \"com.apple.preference.security\"\r"
                               "tell securityPane to reveal anchor \"Privacy\"\rend tell"});
  // "Enable Access" follows one second after the first alert: not at 0.99 seconds, shown at 1.0.
  advance(0.99);
  EXPECT_EQ(alerts().size(), 1u);
  advance(0.01);
  EXPECT_EQ(alerts(), (std::vector<std::string>{"Get the Most out of Quorvant", "Enable Access"}));
  EXPECT_EQ(
      help,
      "Please grant acccess to \"Quorvant.app\" in the Security & Privacy settings (which has been "
      "opened for you in the window beneath this window).\r\r1.  Click the \"Privacy\" Tab.\r2.  "
      "Click "
      "\"Accessibility\".\r3.  If it is locked, click the lock in the lower left, then enter your "
      "credentials.\r4.  Check the box next to \"Quorvant.app\"\r\rExample:");
  EXPECT_EQ(picture, (platform::Size{0, 0}))
      << "the test bundle has no pictures: an empty image view";
}

// With access published, no alert comes. After unselecting, the access lost meanwhile raises
// nothing, because the watch has stopped.
TEST_F(PaneTest, TheWatchStaysQuietWithAccessAndStopsWhenUnselected) {
  publishAccess(true);
  open();
  advance(3);
  EXPECT_TRUE(alerts().empty());
  publishAccess(false);
  pane->willUnselect();
  advance(3);
  EXPECT_TRUE(alerts().empty()) << "no tick after unselecting";
}

// Only switching Command-Tab on without access raises the "Command-Tab Activation" alert. It is
// separate from the watch, so accessibilityWarningGiven stays false.
TEST_F(PaneTest, CommandTabAsksForAccessOnlyWhenSwitchedOnWithoutIt) {
  publishAccess(false);
  writeBehindThePane([](Settings& s) { s.setApplicationActivatesOnCommandTab(false); });
  open();
  auto box = pane->commandTabCheckBox();
  platform::sim::SimInput::shared().queueAnswer("Not Now");
  box->performClick();
  EXPECT_EQ(alerts(), std::vector<std::string>{"Command-Tab Activation"});
  EXPECT_TRUE(storedBool(kActivatesOnCommandTab)) << "the setting is written before the alert";
  EXPECT_EQ(countPosts()["Settings Changed"], 1);
  EXPECT_FALSE(pane->accessibilityWarningGiven());
  box->performClick();
  // alerts() keeps every alert so far, so a size still at one means no new alert.
  EXPECT_EQ(alerts().size(), 1u) << "switching off asks nothing";
  publishAccess(true);
  box->performClick();
  EXPECT_EQ(alerts().size(), 1u) << "with access nothing is asked";
}

// On 10.8 without trust, "Yes" opens the universal access pane rather than the security pane, and
// both alerts show within two seconds.
TEST_F(PaneTest, OnMountainLionTheUniversalAccessPaneAndItsHelpAreUsed) {
  setVersion("Version 10.8.5 (Build 12F45)");
  setTrusted(false);
  open();
  platform::sim::SimInput::shared().queueAnswer("Yes");
  platform::sim::SimInput::shared().queueAnswer("OK");
  advance(2);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("script"),
            std::vector<std::string>{
                "tell application \"System Preferences\"\ractivate\r"
                "set the current pane to pane id \"com.apple.preference.universalaccess\"\r"
                "end tell"});
  EXPECT_EQ(alerts(), (std::vector<std::string>{"Get the Most out of Quorvant", "Enable Access"}));
}

// A toggle reloads the file before saving, so keys the application wrote after the pane opened
// survive the write.
TEST_F(PaneTest, AToggleKeepsWhatTheApplicationWroteMeanwhile) {
  publishAccess(true);
  open();
  writeBehindThePane([](Settings& s) {
    s.setApplicationHasPerformedOneTimeStartUp(true);
    s.setActiveApplicationsProviderHidesAllBackgroundApplications(true);
  });
  control<CheckBox>("Double Tap Command")->performClick();
  EXPECT_TRUE(storedBool(kActivatesOnCommandKeyDoubleTap));
  Settings check;
  check.load();
  EXPECT_TRUE(check.applicationHasPerformedOneTimeStartUp());
  EXPECT_TRUE(check.activeApplicationsProviderHidesAllBackgroundApplications());
}

// The view rereads the file only on selection; a change made meanwhile shows only after
// unselecting and selecting again.
TEST_F(PaneTest, SelectingAgainShowsWhatTheApplicationChanged) {
  publishAccess(true);
  open();
  writeBehindThePane([](Settings& s) { s.setApplicationActivatesViaBottomRightCorner(true); });
  EXPECT_FALSE(control<CheckBox>("Bottom Right")->isOn());
  pane->willUnselect();
  pane->willSelect();
  EXPECT_TRUE(control<CheckBox>("Bottom Right")->isOn());
}

}  // namespace

}  // namespace pane_main_view_tests
