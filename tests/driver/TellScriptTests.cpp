// Another program's script commands through the socket: the replies a
// script sees, and `quorvant --tell`'s exit code when nothing listens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace {

class TellScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/tell.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/returning.json 2>&1");
  }
};

TEST_F(TellScriptTest, RepliesCarryTheErrorNumbers) {
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply -50\n"
      "tell quorvant invokeItemNamed \"Safari\"\n"
      "expect reply -1708\n"
      "tell quorvant invokeItemsNamed \"Safari\"\n"
      "expect reply ok\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed error -50 \"Parameter Error:"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("reply invokeItemsNamed ok"), std::string::npos) << run.output;
}

TEST_F(TellScriptTest, AWrongReplyFailsTheScript) {
  auto run = play(
      "wait 2.5\n"
      "tell quorvant invokeItemsNamed\n"
      "expect reply ok\n");
  EXPECT_EQ(run.status, 1) << run.output;
}

TEST_F(TellScriptTest, TellExitsWithTwoWhenNothingListens) {
  const std::string runtime = home + "/runtime";
  std::filesystem::create_directories(runtime);
  auto run = runCommandLine("QUORVANT_RUNTIME_DIR=" + runtime + " " +
                            std::string(QUORVANT_EXECUTABLE) + " --tell activate 2>&1");
  EXPECT_EQ(run.status, 2) << run.output;
}

}  // namespace
