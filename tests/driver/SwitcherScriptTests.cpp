#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace {

class SwitcherScriptTest : public QuorvantTest {
 protected:
  // Plays an example script on an example desktop; the exit status and what it printed.
  std::pair<int, std::string> play(const std::string& desktop, const std::string& script,
                                   const std::string& name) {
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home + "/" + name +
                                "-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                                "/examples/" + desktop + " --script " + QUORVANT_SOURCE_DIR +
                                "/examples/" + script + " 2>&1";
    auto outcome = runCommandLine(command);
    return {outcome.status, outcome.output};
  }
};

// The examples are what a new user plays first: every one ends with every
// expectation held.
TEST_F(SwitcherScriptTest, EveryExampleScriptPlaysThrough) {
  const struct {
    const char* desktop;
    const char* script;
  } examples[] = {{"desktop.json", "demo.script"},
                  {"rows.json", "rows.script"},
                  {"returning.json", "corner.script"}};
  for (const auto& e : examples) {
    auto [status, output] = play(e.desktop, e.script, e.script);
    EXPECT_EQ(status, 0) << e.script << ":\n" << output;
  }
}

// Command-Tab end to end: the running applications row, Tab, release, a quit
// while shown, and other applications' windows.
TEST_F(SwitcherScriptTest, CommandTabAndTheWindowsPlayThrough) {
  const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                              "/run-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                              "/examples/returning.json --script " + QUORVANT_SOURCE_DIR +
                              "/examples/switcher.script 2>&1";
  auto [status, output] = runCommandLine(command);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("activate com.apple.finder"), std::string::npos) << output;
}

}  // namespace
