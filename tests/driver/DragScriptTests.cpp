// The drag and drop lines of the desktop script.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace drag_script_tests {

namespace {

TEST(DragScript, FormsParseAndBadOnesNameTheProblem) {
  // Five lines, one command each: two plain drags, one of them with modifiers, and drops of files,
  // text and an address.
  auto parsed = driver::parseDesktopScript(
      "drag 1 2 3 4\ndrag 1 2 3 4 with option shift\n"
      "drop files \"/a b\" \"/c\" at 10 20\ndrop text \"hi there\" at 0 0\n"
      "drop url \"https://example.com/\" at 5 5\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 5u);
  // A non-number, nan or inf coordinate each give the numbers message, drop needs at before its
  // point, and drop text takes only one value.
  expectRefused({
      {"drag 1 2 3", "usage: drag X1 Y1 X2 Y2"},
      {"drag 1 2 3 x", "(numbers)"},
      {"drag 1 2 3 4 with", "usage: drag"},
      {"drag 1 2 3 4 using option", "usage: drag"},
      {"drag 1 2 3 4 with hyper", "unknown modifier 'hyper'"},
      {"drag 1 2 3 nan", "(numbers)"},
      {"drop files \"/a\" 10 20", "usage: drop"},
      {"drop folders \"/a\" at 10 20", "usage: drop"},
      {"drop files at 10 20", "usage: drop"},
      {"drop files \"/a\" at 10 inf", "(numbers)"},
      {"drop text \"a\" \"b\" at 1 2", "one text or address"},
  });
}

TEST(DragScript, ARestingDragsFormsParseAndBadOnesNameTheProblem) {
  // Resting-drag forms start a drag of files, text or an address, then move, release or cancel it;
  // a quoted "dimmed" is an item title rather than the state.
  auto parsed = driver::parseDesktopScript(
      "drag files \"~/a b\" \"/c\" to 10 20\ndrag text \"hi\" to 0 0\n"
      "drag url \"https://example.com/\" to 5 5\ndrag move 1 2\ndrag release\ndrag cancel\n"
      "expect row 1 item 2 dimmed\nexpect row 1 item 2 undimmed\nexpect row 1 item 2 \"dimmed\"\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  // Nine lines give nine commands.
  EXPECT_EQ(parsed->size(), 9u);
  expectRefused({
      {"drag files \"/a\" at 10 20", "usage: drag files"},
      {"drag files to 10 20", "usage: drag files"},
      {"drag text \"a\" \"b\" to 1 2", "one text or address"},
      {"drag move 1", "usage: drag files"},
      {"drag move 1 x", "(numbers)"},
      {"drag release now", "usage: drag files"},
      {"expect row 1 item 2 faded dimmed", "usage: expect row"},
  });
  // Only the last word before a # comment counts, so a quote inside the comment does not make the
  // word quoted.
  EXPECT_TRUE(driver::lastScriptWordIsQuoted("expect row 1 item 1 \"dimmed\" # note"));
  EXPECT_FALSE(driver::lastScriptWordIsQuoted("expect row 1 item 1 dimmed # \"x\""));
}

// Needs nothing but the fixture's home.
class DragRunTest : public QuorvantTest {};

TEST_F(DragRunTest, AFileDragRestsOverTheRowsUntilReleased) {
  // The drag rests over row 1 item 2 and clears the selection, and drag release ends it, so the
  // drag cancel after it finds no drag and ends the run.
  const std::string scriptPath = home + "/drag.script";
  // The start-up notice, drawn over the first row, is gone after 7 s.
  std::ofstream(scriptPath)
      << "wait 7\n"
         "key down command\n"
         "tap tab\n"
         "wait 0.5\n"
         "expect selected \"Finder\"\n"
         "drag files \"~/Documents/Notes.txt\" \"~/none.txt\" to row 1 item 2\n"
         "expect selected none\n"
         "expect row 1 item 1 undimmed\n"
         "drag move 5 5\n"
         "drag release\n"
         "drag cancel\n";
  const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                              "/run-home --script " + scriptPath + " --desktop " +
                              QUORVANT_SOURCE_DIR + "/examples/returning.json 2>&1";
  auto outcome = runCommandLine(command);
  // Status 1 comes from that last line failing, not from the missing file.
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  // The home's file was found through "~/"; the missing one was left out.
  EXPECT_NE(outcome.output.find("none.txt: no such file"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("drag.script:11: no drag from another program"), std::string::npos)
      << outcome.output;
}

}  // namespace

}  // namespace drag_script_tests
