// `choose row` as a click on the shown row's title and a pick from its
// menu, and `expect row N tip`.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace row_title_script_tests {

namespace {

// Fixture whose runs all start from the returning user's example desktop, so no first launch's
// alert stands between a script and the panel.
class RowTitleScriptTest : public QuorvantTest {
 protected:
  // Plays the script in a home of its own named by `name`, so the runs of one test share no state;
  // the outcome holds the exit status and the output.
  RunOutcome play(const std::string& name, const std::string& script) {
    return playInOwnHome(home, name, std::string(QUORVANT_SOURCE_DIR) + "/examples/returning.json",
                         script);
  }
  // After the hint notice has gone: it covers the top row's title.
  static constexpr const char* kShowPanel = "wait 7\nkey down command\ntap tab\nwait 0.5\n";
};

TEST_F(RowTitleScriptTest, ChoosingNeedsTheShownPanelAndAnOfferedName) {
  // With no panel shown, the run ends with 1 and names the hidden panel as the reason.
  auto hidden = play("hidden", "wait 2.5\nchoose row 1 \"Application Windows\"\n");
  EXPECT_EQ(hidden.status, 1) << hidden.output;
  EXPECT_NE(hidden.output.find("the panel is not shown"), std::string::npos) << hidden.output;

  // The error lists every offered title in the order of the menu, so adding, renaming or
  // reordering a row kind changes this expected text.
  auto missing = play("missing", std::string(kShowPanel) + "choose row 1 \"Nothing Here\"\n");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(
      missing.output.find("error choose row: \"Nothing Here\" is not offered (offered: "
                          "\"Active Applications\", \"Recent Applications\", \"Recent "
                          "Documents\", \"Recent Folders\", \"Dock Items\", \"Calendar Items\", "
                          "\"Folder Contents\", \"Clipboard History\", \"Tagged Items\", "
                          "\"Sidebar Items\", \"Application Windows\", \"Custom Items\")"),
      std::string::npos)
      << missing.output;

  // The name is offered but row 9 is past the rows the panel shows, so the row number is checked
  // on its own.
  auto absent = play("absent", std::string(kShowPanel) + "choose row 9 \"Active Applications\"\n");
  EXPECT_EQ(absent.status, 1) << absent.output;
  EXPECT_NE(absent.output.find("there is no row 9"), std::string::npos) << absent.output;
}

// The tip comes half a second after the choice, goes by itself after 20 s
// unacknowledged, and so comes again at the next choice.
TEST_F(RowTitleScriptTest, TheTipShowsAfterAChoiceAndGoesAfterTwentySeconds) {
  // The script checks the tip's whole life: none at the moment of the choice, shown 0.5 s later,
  // gone after 20 s. Moving the pointer away and back onto the title before the second choice
  // brings it back again.
  auto outcome = play("tip", std::string(kShowPanel) +
                                 "choose row 1 \"Application Windows\"\n"
                                 "expect row 1 tip none\n"
                                 "wait 0.5\n"
                                 "expect row 1 tip\n"
                                 "expect row 1 \"All Application Windows\"\n"
                                 "wait 20\n"
                                 "expect row 1 tip none\n"
                                 "move 720 800\nwait 0.1\nmove row 1 title\nwait 0.1\n"
                                 "choose row 1 \"Active Applications\"\n"
                                 "wait 0.5\n"
                                 "expect row 1 tip\n"
                                 "tap escape\nkey up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // With no choice played the tip never comes, and the failure reports what it found in the same
  // form as the expectation, `row 1 tip none`.
  auto failed = play("tipfails", std::string(kShowPanel) + "expect row 1 tip\n");
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("found:    row 1 tip none"), std::string::npos) << failed.output;
}

// Parsing only, with no run: `tip` and `tip none` are the tip forms, while a quoted "tip" expects
// a row title.
TEST(RowTitleScript, TheTipFormsParseAndAQuotedTipIsATitle) {
  for (const char* good : {"expect row 1 tip", "expect row 2 tip none", "expect row 1 \"tip\""})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  // Row 0 is refused because rows count from 1, and any word after `tip` other than `none` is
  // refused.
  for (const char* bad : {"expect row 0 tip", "expect row 1 tip some"})
    EXPECT_FALSE(driver::parseDesktopScript(bad, "s").ok()) << bad;
}

}  // namespace

}  // namespace row_title_script_tests
