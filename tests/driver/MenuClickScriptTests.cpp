// `expect clicked`: the menu entries of other applications that scripts
// chose, each path checked once.
#include <gtest/gtest.h>

#include <sstream>

#include "DriverTestSupport.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/AppleScriptRunner.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "support/SimDesktopTest.h"

namespace menu_click_script_tests {

using namespace platform;

namespace {

// Fixture on a simulated desktop with one running, frontmost TextEdit whose menu path is Format,
// Font, then Bold "B". The last title carries quotes, so every check below also exercises
// escaping.
class MenuClickScriptTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // An ASSERT here ends the test at once if the desktop description does not load, so no check
    // runs against an empty desktop.
    ASSERT_TRUE(sim::loadDesktop(R"({"accessibilityTrusted": true, "applications": [
        {"bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true,
         "menus": [{"title": "Format", "items": [{"title": "Font", "items": ["Bold \"B\""]}]}]}],
        "front": "com.apple.TextEdit"})"));
  }
  void TearDown() override {
    sim::resetDesktop();
    SimDesktopTest::TearDown();
  }
  // Parses one script line and runs the shared "clicked" expectation against the player. The
  // result's held, found and expected fields are what the checks read.
  driver::ExpectOutcome expect(const std::string& text) {
    auto c = scriptLine(text);
    return driver::CommandTable::shared().expectation("clicked")->run(player, c);
  }

  std::ostringstream out, err;
  driver::Driver player{nullptr, {}, out, err};
};

TEST_F(MenuClickScriptTest, EachClickIsSeenOnceInFullAndPrintedAsAPath) {
  AppleScriptRunner script(
      "tell application \"System Events\" to click (menu item \"Bold \\\"B\\\"\" of menu \"Font\" "
      "of menu item \"Font\" of menu \"Format\" of menu bar item \"Format\" of menu bar 1 of "
      "process \"TextEdit\")");
  // The click goes through the simulated desktop, which records it as a "menu" event stamped at
  // time zero.
  auto result = script.execute();
  ASSERT_FALSE(result.errorInfo);
  auto menus = sim::SimEvents::shared().ofKind("menu");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(sim::SimEvents::formatLine(menus.front()),
            "[   0.000] menu com.apple.TextEdit \"Format\" \"Font\" \"Bold \\\"B\\\"\"");

  // A part of the path is not the path.
  EXPECT_FALSE(expect("expect clicked com.apple.TextEdit \"Format\" \"Font\"").held);
  // A second click gives two matching events. The full-path check then passes, yet the repeat
  // below fails, so a pass moves the look past both of them.
  script.execute();
  auto held = expect("expect clicked com.apple.TextEdit \"Format\" \"Font\" \"Bold \\\"B\\\"\"");
  EXPECT_TRUE(held.held) << held.found;
  // Seen once: the next look starts after it.
  auto again = expect("expect clicked com.apple.TextEdit \"Format\" \"Font\" \"Bold \\\"B\\\"\"");
  EXPECT_FALSE(again.held);
  EXPECT_EQ(again.expected, "menu com.apple.TextEdit \"Format\" \"Font\" \"Bold \\\"B\\\"\"");

  // A bundle identifier with a single title is refused when parsed, just like an empty line: two
  // titles is the least a path takes here.
  expectRefused({{"expect clicked com.apple.TextEdit \"Format\"", "usage: expect clicked"},
                 {"expect clicked", "usage: expect clicked"}});
}

}  // namespace

}  // namespace menu_click_script_tests
