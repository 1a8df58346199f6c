// `expect row N message`: a row made custom asks for items until it has some.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace custom_row_script_tests {

namespace {

// Fixture whose runs all start from the returning example desktop, each in a home picked out by
// the run's name.
class CustomRowScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& name, const std::string& script) {
    return playInOwnHome(home, name, std::string(QUORVANT_SOURCE_DIR) + "/examples/returning.json",
                         script);
  }
};

TEST_F(CustomRowScriptTest, AnEmptyCustomRowShowsItsMessage) {
  // Shared prefix: wait out start-up, hold Command and tap Tab to show the panel, check that row 5
  // has no message, then choose "Custom Items" on row 1, which leaves that row holding only its
  // "Add Item".
  const std::string shown =
      "wait 7\nkey down command\ntap tab\nwait 0.5\n"
      "expect row 5 \"Example Custom Items\"\n"
      "expect row 5 message none\n"
      "choose row 1 \"Custom Items\"\n"
      "wait 0.5\n"
      "expect row 1 \"Custom Items\"\n"
      "expect row 1 items 1\n"
      "expect row 1 item 1 \"Add Item\"\n";
  // With only the add item, row 1 must show its hint; Escape and releasing Command then close the
  // panel.
  auto outcome = play("message", shown +
                                     "expect row 1 message \"Use the + button to add items.\"\n"
                                     "tap escape\nkey up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // Expecting no message fails the run with status 1, and the report shows what row 1 really holds
  // after "found:".
  auto failed = play("nomessage", shown + "expect row 1 message none\n");
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("found:    row 1 message \"Use the + button to add items.\""),
            std::string::npos)
      << failed.output;
}

TEST(CustomRowScript, TheMessageFormsParse) {
  // A quoted "none" is message text rather than the keyword, and a plain title that happens to be
  // the word message is still accepted.
  for (const char* good : {"expect row 1 message none", "expect row 2 message \"Hello there\"",
                           "expect row 1 message \"none\"", "expect row 1 \"message\""})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  // Row numbers count from 1, and an unquoted message of more than one word is refused.
  for (const char* bad : {"expect row 0 message none", "expect row 1 message a b"})
    EXPECT_FALSE(driver::parseDesktopScript(bad, "s").ok()) << bad;
}

}  // namespace

}  // namespace custom_row_script_tests
