// The run command on a home whose panel state file holds rows: the rows are
// restored, and the row forms of `expect` answer from them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace rows_script_tests {

namespace {

class RowsScriptTest : public QuorvantTest {
 protected:
  // Plays the script on the example desktop with kept rows; the exit status and output.
  std::pair<int, std::string> play(const std::string& script) {
    const std::string scriptPath = home + "/rows.script";
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                                "/run-home --out " + home + "/out --script " + scriptPath +
                                " --desktop " + QUORVANT_SOURCE_DIR + "/examples/rows.json 2>&1";
    auto outcome = runCommandLine(command);
    return {outcome.status, outcome.output};
  }
};

TEST_F(RowsScriptTest, TheSeededRowsAreShownAndFollowThePointer) {
  auto [status, output] = play(
      "wait 2.5\n"
      "expect rows 3\n"
      "expect file \"Library/Preferences/com.velmora.quorvant.state\"\n"
      "expect active row none\n"
      "key down command\n"
      "tap tab\n"
      "wait 0.5\n"
      "expect active row 1\n"
      "expect row 2 \"Recent Documents\"\n"
      "expect row 2 items 0\n"
      "expect selected \"Finder\"\n"
      "move 720 480\n"
      "wait 0.1\n"
      "expect active row 2\n"
      "tap escape\n"
      "key up command\n"
      "wait 0.5\n"
      "expect active row none\n");
  EXPECT_EQ(status, 0) << output;
}

TEST_F(RowsScriptTest, AFailedRowExpectationSaysWhatItFound) {
  auto [status, output] = play("wait 2.5\nexpect rows 4\n");
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("found:    rows 3"), std::string::npos) << output;
  auto outside = play("wait 2.5\nexpect file \"../../etc/passwd\"\n");
  EXPECT_EQ(outside.first, 1);
}

}  // namespace

}  // namespace rows_script_tests
