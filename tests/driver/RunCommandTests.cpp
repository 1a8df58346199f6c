/*
 * Plays scripts end to end with the built executable, on the example desktop unless a test names
 * another. Each run uses a home folder inside the test's own folder and writes its output folder
 * there too. Exit codes are checked: 0 when every expectation held, 1 for a failed expectation, 2
 * for bad input. The script parser is also tested directly, for quoting, comments, line numbers
 * and the wording of its refusals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace run_command_tests {

namespace fs = std::filesystem;

class RunCommandTest : public QuorvantTest {
 protected:
  using Outcome = RunOutcome;
  // Rewrites test.script on every call. The run home persists between calls in one test, so files
  // a test places there before playing are what the run starts from.
  Outcome play(const std::string& script, const std::string& desktop = "") {
    std::string scriptPath = home + "/test.script";
    std::ofstream(scriptPath) << script;
    std::string command =
        std::string(QUORVANT_EXECUTABLE) + " --home " + home + "/run-home --out " + home +
        "/out --script " + scriptPath + " --desktop " +
        (desktop.empty() ? std::string(QUORVANT_SOURCE_DIR) + "/examples/desktop.json" : desktop) +
        " 2>&1";
    Outcome outcome = runCommandLine(command);
    return outcome;
  }
};

TEST_F(RunCommandTest, PlaysAScriptAndChecksItsExpectations) {
  // The run home is fresh, so the first launch's alert comes first and must be answered before the
  // notices. The snapshot is written into the output folder.
  auto outcome = play(
      "# the first launch's alert, then the notice, an outside launch and a snapshot\n"
      "expect alert \"Quorvant Installed\"\n"
      "answer \"OK\"\n"
      "wait 0.5\n"
      "expect notice \"Quorvant 1.0 is Running\"\n"
      "expect panel hidden\n"
      "launch com.apple.TextEdit\n"
      "wait 0.1\n"
      "expect front com.apple.TextEdit\n"
      "expect running com.apple.TextEdit\n"
      "snapshot running.png\n"
      "wait 3\n"
      "expect notice \"Press Option-Tab (Keep Option Pressed)\"\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_TRUE(fs::exists(home + "/out/running.png"));
  EXPECT_NE(outcome.output.find("notice \"Quorvant 1.0 is Running\""), std::string::npos)
      << outcome.output;
}

TEST_F(RunCommandTest, FailedExpectationExitsOneWithTheLine) {
  // The failing `expect` is the second line, so the error names `test.script:2`.
  auto outcome = play("wait 1\nexpect panel visible\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("test.script:2: expectation failed"), std::string::npos)
      << outcome.output;
}

TEST_F(RunCommandTest, BadInputGivesOneErrorLineAndExitCodeTwo) {
  auto bad = play("wait 1\nfly away\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("test.script:2: unknown command 'fly'"), std::string::npos)
      << bad.output;

  std::string badDesktop = home + "/bad.json";
  // Malformed JSON and a desktop file that does not exist both count as bad input, with code 2.
  std::ofstream(badDesktop) << "{ \"screens\": [ }";
  auto json = play("wait 1\n", badDesktop);
  EXPECT_EQ(json.status, 2) << json.output;

  auto missing = play("wait 1\n", home + "/missing.json");
  EXPECT_EQ(missing.status, 2) << missing.output;
}

TEST(DesktopScript, ParsesQuotedWordsAndRejectsBadLines) {
  // A quoted phrase becomes one word, and text after `#` is dropped. The blank line gives no
  // command but still counts, so `tap tab` keeps line number 3.
  auto parsed = driver::parseDesktopScript(
      "post \"Settings Changed\" com.velmora.quorvantPreferences  # a comment\n\ntap tab\n", "s");
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].words[1], "Settings Changed");
  EXPECT_EQ((*parsed)[1].line, 3);
  // Each refusal names the offending word where there is one, and otherwise gives the bare usage
  // after the `s:1:` source and line prefix.
  expectRefused({
      {"tap hyperkey", "unknown key 'hyperkey'"},
      {"wait soon", "usage: wait SECONDS"},
      {"type \"unterminated", "unterminated quoted text"},
      {"snapshot ../x.png", "without folders"},
      {"expect panel maybe", "unknown word 'maybe'; usage: expect panel visible|hidden"},
      {"click 1 2 middle", "unknown word 'middle'; usage: click X Y [right]"},
      {"click 1 2 right twice", "s:1: usage: click X Y [right]"},
      {"key dwn command", "unknown word 'dwn'; usage: key down|up NAME"},
      {"key down", "s:1: usage: key down|up NAME"},
      {"expect video paused", "unknown word 'paused'; usage: expect video"},
      {"favorite put \"Documents\"", "unknown word 'put'; usage: favorite"},
      {"copy pdf \"x\"", "unknown word 'pdf'; usage: copy"},
      {"copy image 2 2 \"#ff0000\" gif", "unknown word 'gif'; usage: copy"},
      {"set chekbox \"Email\" on", "unknown word 'chekbox'; usage: set"},
      {"expect checkbox \"Email\" yes", "unknown word 'yes'; usage: expect checkbox"},
  });
}

TEST_F(RunCommandTest, PanelLinesAndNotificationExpectations) {
  // A returning user's home: no first-launch alert.
  std::string runHome = home + "/run-home";
  // Writing the settings and defaults before the run makes it start as a returning user with
  // Option-Tab on, so there is no first-launch alert.
  fs::create_directories(runHome + "/Library/Preferences");
  {
    std::ofstream settings(runHome + "/Library/Preferences/com.velmora.quorvant.settings");
    settings << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>HasPerformedOneTimeStartUp</key><true/>
<key>ActivatesOnCommandTab</key><true/><key>ActivatesOnOptionTab</key><true/></dict></plist>)";
  }
  {
    std::ofstream defaults(runHome + "/Library/Preferences/com.velmora.quorvant.plist");
    defaults << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>1.0</key><string>Welcomed</string>
<key>kInitialApplicationLaunchVersionTwoKey</key><date>2026-01-01T00:00:00Z</date></dict></plist>)";
  }
  auto outcome = play(
      "wait 2.5\n"
      "key down option\n"
      "tap tab\n"
      "wait 0.5\n"
      "expect panel visible\n"
      "key up option\n"
      "wait 0.5\n"
      "expect panel hidden\n"
      "expect notification \"nothing was sent\"\n");
  // The run ends with 1 because only the last line fails, since nothing was sent; the panel events
  // before it are still in the output.
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("panel shown optiontab"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("panel hidden"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find(":9: expectation failed"), std::string::npos) << outcome.output;
}

}  // namespace run_command_tests
