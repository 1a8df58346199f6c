#include <gtest/gtest.h>

#include <fstream>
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
  } examples[] = {{"desktop.json", "demo.script"},      {"rows.json", "rows.script"},
                  {"rows.json", "rowmanage.script"},    {"returning.json", "corner.script"},
                  {"returning.json", "hotkeys.script"}, {"returning.json", "interaction.script"},
                  {"rows.json", "custom.script"},       {"files.json", "files.script"},
                  {"returning.json", "voice.script"},   {"folders.json", "folders.script"},
                  {"providers.json", "providers.script"}};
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

// A row given other contents with `choose row` comes back with them when the
// program starts again on the same home.
TEST_F(SwitcherScriptTest, AChosenRowSurvivesARestart) {
  auto run = [&](const std::string& name, const std::string& script) {
    const std::string path = home + "/" + name;
    std::ofstream(path) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/kept-home --desktop " + QUORVANT_SOURCE_DIR +
                          "/examples/returning.json --script " + path + " 2>&1");
  };
  // After the hint notice has gone: it covers the top row's title.
  auto first = run("first.script",
                   "wait 7\n"
                   "key down command\n"
                   "tap tab\n"
                   "wait 0.5\n"
                   "choose row 1 \"Application Windows\"\n"
                   "wait 1.1\n"
                   "expect row 1 \"All Application Windows\"\n"
                   "tap escape\n"
                   "key up command\n");
  ASSERT_EQ(first.status, 0) << first.output;
  auto second = run("second.script",
                    "wait 2.5\n"
                    "expect row 1 \"All Application Windows\"\n"
                    "key down command\n"
                    "tap tab\n"
                    "wait 0.5\n"
                    "expect row 1 item 1 \"Start\"\n"
                    "expect popup \"Notes.txt\"\n"
                    "tap escape\n"
                    "key up command\n");
  EXPECT_EQ(second.status, 0) << second.output;
}

}  // namespace
