// `display ID ...` and `expect display`: the user rearranges the displays,
// each change prints its line, refused changes end the run, and a screen's
// desktop picture is its background in snapshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "support/TestEnvironment.h"

namespace display_script_tests {

namespace {

// Two screens and a custom row "Displays" for the item.
const char* const kDesktop = R"({"accessibilityTrusted": true, "screens": [
    {"frame": [0, 0, 1440, 900], "modes": [[1440, 900], [1280, 800]]},
    {"frame": [1440, 0, 1920, 1080], "id": 7, "modes": [[1920, 1080], [1280, 720]],
     "desktopPicture": "Pictures/red.png"}],
  "applications": [{"bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true}],
  "front": "com.apple.TextEdit",
  "home": {"files": [{"path": "Library/Preferences/com.velmora.quorvant.state", "contents":
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>kTabRowProviderStatesKey</key><array><dict><key>TabRowProviderClassNameKey</key><string>ActiveApplicationsProvider</string><key>kTabRowProviderIsCommandTabDefaultKey</key><true/><key>kTabRowProviderIsOptionTabDefaultKey</key><true/></dict><dict><key>TabRowProviderClassNameKey</key><string>CustomProvider</string><key>TabRowProviderStateKey</key><dict><key>CustomProviderNameKey</key><string>Displays</string><key>ShowAddButton</key><true/><key>ItemDetailsKey</key><array/></dict></dict></array></dict></plist>"}]}})";

class DisplayScriptTest : public QuorvantTest {
 protected:
  // Builds a home for this name holding a 40 by 30 red PNG at the path that kDesktop gives as
  // display 7's picture, seeds the returning home into it, and runs with stderr merged into the
  // output.
  RunOutcome play(const std::string& name, const std::string& script) {
    const std::string runHome = home + "/" + name + "-home";
    std::filesystem::create_directories(runHome + "/Pictures");
    auto red = platform::Image::make(platform::Size{40, 30});
    red->draw([](platform::GraphicsContext& gc) {
      gc.setColor(platform::Color{1, 0, 0, 1});
      gc.fillRect(platform::Rect(0, 0, 40, 30));
    });
    // A failed write is only reported, and the run still goes ahead.
    EXPECT_TRUE(red->writePNG(runHome + "/Pictures/red.png"));
    seedReturningHome(runHome, home);
    // Desktop and script files are named after the run, so the runs in one test keep separate
    // files.
    std::ofstream(home + "/" + name + ".json") << kDesktop;
    std::ofstream(home + "/" + name + ".script") << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome +
                          " --desktop " + home + "/" + name + ".json --script " + home + "/" +
                          name + ".script --out " + home + "/out 2>&1");
  }
};

TEST_F(DisplayScriptTest, TheUserRearrangesTheDisplays) {
  // Display 7 changes from 1920x1080 to 1280x720 and moves left of the primary to (-1280, 100),
  // and the primary shrinks to 1280x800; after a disconnect and a connect, display 7 comes back
  // with that same frame.
  auto outcome = play("rearrange",
                      "wait 1\n"
                      "expect display 1 frame 0 0 1440 900\n"
                      "expect display 7 frame 1440 0 1920 1080\n"
                      "snapshot before.png\n"
                      "display 7 mode 1280 720\n"
                      "display 7 origin -1280 100\n"
                      "display 1 mode 1280 800\n"
                      "expect display 7 frame -1280 100 1280 720\n"
                      "expect display 1 frame 0 0 1280 800\n"
                      "display 7 disconnect\n"
                      "expect display 7 absent\n"
                      "display 7 connect\n"
                      "expect display 7 frame -1280 100 1280 720\n");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  // Each change prints the display's id, size and origin; the first line shows the new mode while
  // display 7 still sat at 1440, 0.
  for (const char* line :
       {"display 7 1280x720 at 1440 0", "display 7 1280x720 at -1280 100",
        "display 1 1280x800 at 0 0"})
    EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;

  // The second screen shows its picture, the primary its own background.
  auto picture = platform::Image::readPNG(home + "/out/before.png");
  ASSERT_TRUE(picture);
  // The snapshot was taken before any change, so x 2400 falls in display 7's span from 1440 to
  // 3360 and x 700 falls on the primary, both within each screen's height.
  const auto onSecond = (*picture)->colorAt({2400, 700});
  EXPECT_GT(onSecond.red, 0.95);
  EXPECT_LT(onSecond.green, 0.05);
  // The primary has no picture, so its background is not that red.
  EXPECT_LT((*picture)->colorAt({700, 700}).red, 0.9);
}

TEST_F(DisplayScriptTest, ARefusedChangeEndsTheRunAndChangesNothing) {
  // The refused changes are a mode the screen does not list, an origin overlapping the primary,
  // moving the primary off (0, 0), disconnecting the primary, and an unknown id.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"display 7 mode 1024 768", "display 7 has no mode 1024 x 768"},
      {"display 7 origin 100 0", "would overlap"},
      {"display 1 origin 0 -900", "no display would be at (0, 0)"},
      {"display 1 disconnect", "the primary display stays connected"},
      {"display 9 connect", "no display 9"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case runs in its own home, so no refused change carries over into the next.
    auto outcome = play("refused" + std::to_string(n++),
                        std::string(c.line) + "\nexpect display 7 frame 1440 0 1920 1080\n");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    // Change lines for display 7 start with its id followed by a width of 1280 or 1920, so finding
    // none shows display 7 was left alone.
    EXPECT_EQ(outcome.output.find("display 7 1"), std::string::npos) << outcome.output;
  }
  // A wrong expectation fails and reports the frame display 7 really has.
  auto wrong = play("wrong", "expect display 7 absent\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("display 7 frame 1440 0 1920 1080"), std::string::npos)
      << wrong.output;
}

// The item from the custom row: captured, then it puts a changed display
// back; once so, it only says that it is.
TEST_F(DisplayScriptTest, AnItemCapturesAndRestoresTheArrangement) {
  // Row 2 is the Displays custom row from kDesktop, and its first item becomes Display
  // Configuration and captures the arrangement; after the displays change, the first click puts
  // display 7 back, and the second click shows the Configuration Set alert.
  auto outcome = play("item",
                      "wait 7\n"
                      "key down command\ntap tab\nwait 0.5\n"
                      "expect row 2 \"Displays\"\n"
                      "click row 2 item 1\n"
                      "choose menu \"Display Configuration\"\n"
                      "wait 0.3\n"
                      "expect row 2 item 1 \"Display Configuration\"\n"
                      "click row 2 item 1 right\n"
                      "expect menu entries \"Capture Current Display Configuration\" \"-\" "
                      "\"Change Name...\" \"Open System Displays...\" \"-\" \"Set Hot Key...\" "
                      "\"Remove from Tab Row....\" \"-\"\n"
                      "choose menu \"Capture Current Display Configuration\"\n"
                      "wait 0.3\n"
                      "expect notice \"Current Configuration Captured\"\n"
                      "key up command\ntap escape\nwait 3\n"
                      "display 7 mode 1280 720\n"
                      "display 7 origin -1280 0\n"
                      "key down command\ntap tab\nwait 0.5\n"
                      "move row 1 item 1\nwait 0.1\nmove row 2 item 1\nwait 0.3\n"
                      "key up command\nwait 0.6\nclick row 2 item 1\nwait 1\n"
                      "expect panel hidden\n"
                      "expect display 7 frame 1440 0 1920 1080\n"
                      "answer \"OK\"\n"
                      "key down command\ntap tab\nwait 0.5\n"
                      "move row 1 item 1\nwait 0.1\nmove row 2 item 1\nwait 0.3\n"
                      "key up command\nwait 0.6\nclick row 2 item 1\nwait 1\n"
                      "expect alert \"Configuration Set\"\n");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  // The restore printed its own change line for display 7.
  EXPECT_NE(outcome.output.find("display 7 1920x1080 at 1440 0"), std::string::npos)
      << outcome.output;
}

TEST(DisplayScript, TheFormsParse) {
  // Display ids may reach 4294967295, and origins may be negative.
  for (const char* good :
       {"display 1 mode 1280 800", "display 4294967295 origin -1280 -100", "display 2 disconnect",
        "display 2 connect", "expect display 1 frame 0 0 1440 900", "expect display 3 absent"})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  // Refused forms: id 0, fractional or non-numeric ids and origins, zero sizes, missing numbers,
  // unknown verbs and trailing words.
  for (const char* bad :
       {"display 0 connect", "display 1.5 connect", "display x mode 1 1", "display 1 mode 0 800",
        "display 1 mode 1280", "display 1 origin 1.5 0", "display 1 unplug", "display 1 connect now",
        "expect display 1 frame 0 0 0 900", "expect display 1 frame 0 0 1440",
        "expect display 1 present", "expect display 1 absent now"})
    EXPECT_FALSE(driver::parseDesktopScript(bad, "s").ok()) << bad;
}

}  // namespace

}  // namespace display_script_tests
