// The run command with the Dock and recent documents rows: the example
// desktop's badged Dock, files opened elsewhere, tiles the user adds and
// removes, and the commands that do it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace providers_script_tests {

namespace {

// Each test here writes a script file into its own home and runs the real executable on it, so
// what the tests check is the exit status and the text printed.
class ProvidersScriptTest : public QuorvantTest {
 protected:
  // Runs the executable on the providers example desktop with stderr folded into stdout, so both
  // error messages and line markers can be searched in one string. The pair returned is the exit
  // status and that combined text.
  std::pair<int, std::string> play(const std::string& script) {
    const std::string scriptPath = home + "/providers.script";
    // The temporary stream is flushed and closed at the end of this statement, so the script file
    // is complete before the command starts.
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                                "/run-home --out " + home + "/out --script " + scriptPath +
                                " --desktop " + QUORVANT_SOURCE_DIR +
                                "/examples/providers.json 2>&1";
    auto outcome = runCommandLine(command);
    return {outcome.status, outcome.output};
  }
};

TEST_F(ProvidersScriptTest, TheCommandsChangeTheDesktopAndBadMovesAreErrors) {
  auto [status, output] = play(
      "wait 1\n"
      "dock add \"Documents/Plan.txt\"\n"
      "expect dock \"~/Documents/Plan.txt\"\n"
      "dock remove com.apple.Safari\n"
      "expect dock \"~/Applications/Safari.app\" absent\n"
      "expect file \".local/share/recently-used.xbel\"\n"
      "open file \"Documents/Plan.txt\"\n"
      "badge com.apple.Music \"\"\n"
      "badge com.apple.Safari \"1\"\n");
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(":9:"), std::string::npos) << output;
  EXPECT_NE(output.find("the Dock has no tile for \"com.apple.Safari\""), std::string::npos)
      << output;
  // A file that is not there under the home folder is an error too, with the same status.
  auto [missing, said] = play("open file \"Documents/None.txt\"\n");
  EXPECT_EQ(missing, 1);
  EXPECT_NE(said.find("no file \"Documents/None.txt\""), std::string::npos) << said;
}

TEST_F(ProvidersScriptTest, MalformedLinesAreRefused) {
  expectRefused({{"dock add", "usage: dock"},
                 {"dock move com.apple.Safari", "usage: dock"},
                 {"badge com.apple.Safari", "usage: badge"},
                 {"open file", "usage: open"},
                 {"open file \"/etc/passwd\"", "relative to the home folder"}});
}

}  // namespace

}  // namespace providers_script_tests
