// The preference pane beside the running program, through both programs:
// `open preferences`, `pane LINE`, the shared `wait` and trust, what the
// application does with the pane's changes, and the first launch's "Open
// Quorvant Preferences".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace preferences_script_tests {

namespace fs = std::filesystem;

namespace {

class PreferencesScriptTest : public QuorvantTest {
 protected:
  // Plays the script on a returning user's home (examples/returning.json
  // unless another desktop is given); exit status and output.
  RunOutcome play(const std::string& script, const std::string& desktop = "") {
    const std::string scriptPath = home + "/test.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(
        std::string(QUORVANT_EXECUTABLE) + " --home " + home + "/run-home --out " + home +
        "/out --script " + scriptPath + " --desktop " +
        (desktop.empty() ? std::string(QUORVANT_SOURCE_DIR) + "/examples/returning.json"
                         : desktop) +
        " 2>&1");
  }
  static bool has(const RunOutcome& outcome, const std::string& text) {
    return outcome.output.find(text) != std::string::npos;
  }
};

// Rows drawn on the opacity that the settings file holds: the application
// reloads once, 0.333 s after the pane's last change, however many came.
TEST_F(PreferencesScriptTest, ADragReloadsOnceAThirdOfASecondAfterItsLastStep) {
  auto outcome = play(
      "wait 2.5\n"
      "open preferences\n"
      "pane press \"More...\"\n"
      "wait 0.5\n"
      "expect panel color 0 0 0 0.7\n"
      // 160 points per unit: 10 steps, then 20 more after 0.2 s.
      "pane drag slider \"Tab Row Opacity\" to 0.7625\n"
      "wait 0.2\n"
      "expect panel color 0 0 0 0.7\n"
      "pane drag slider \"Tab Row Opacity\" to 0.8875\n"
      "pane expect slider \"Tab Row Opacity\" 0.8875\n"
      "expect setting TabRowColorAlpha 0.8875\n"
      "wait 0.3325\n"
      "expect panel color 0 0 0 0.7\n"
      "wait 0.001\n"
      "expect panel color 0 0 0 0.8875\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST_F(PreferencesScriptTest, ACornerSetInThePaneShowsThePanel) {
  auto outcome = play(
      "wait 2.5\n"
      "open preferences\n"
      "pane set checkbox \"Top Left\" on\n"
      "expect setting ActivatesViaTopLeftCorner yes\n"
      // Not yet reloaded: the corner does nothing.
      "wait 0.2\n"
      "move 0 0\n"
      "wait 0.1\n"
      "expect panel hidden\n"
      "move 700 400\n"
      "wait 0.1\n"
      "move 0 0\n"
      "wait 0.5\n"
      "expect activation corner\n"
      "tap escape\n"
      "quit preferences\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The host's events print in the run, the pane's last act among them.
  EXPECT_TRUE(has(outcome, "preferences window Quorvant")) << outcome.output;
  EXPECT_TRUE(has(outcome, "preferences host pane unselected")) << outcome.output;
}

TEST_F(PreferencesScriptTest, TheHostsLogLinesCarryTheRunsTimeAndTheHostsName) {
  auto outcome = play("wait 2.5\nopen preferences\nwait 1\nquit preferences\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The pane logs as it loads, at 2.5 s of the run, in the host.
  int seen = 0;
  std::istringstream lines(outcome.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<Notice>: [self quorvantVersionString]: 1.0") == std::string::npos &&
        line.find("<Notice>: applicationActivatesViaBottomEdge: ") == std::string::npos)
      continue;
    ++seen;
    EXPECT_TRUE(line.starts_with("[   2.500] quorvant-preferences[")) << line;
  }
  EXPECT_EQ(seen, 2) << outcome.output;
}

TEST_F(PreferencesScriptTest, TheHostsFailuresAreTheRunsFailures) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"open preferences\npane expect checkbox \"Top Left\" on\nwait 1\n",
       "test.script:2: expected check box \"Top Left\" on, found off"},
      {"pane show all\n", "test.script:1: the preferences host does not run (open preferences)"},
      {"open preferences\nopen preferences\n", "test.script:2: the preferences host runs already"},
      {"quit preferences\n", "test.script:1: the preferences host does not run"},
      {"open preferences\npane press \"Nowhere\"\n", "test.script:2: no button \"Nowhere\""},
      {"open preferences\nexpect setting ActivatesViaTopLeftCorner yes\n",
       "found:    setting ActivatesViaTopLeftCorner no"},
      {"wait 1\nexpect panel color 0 0 0 0.701\n", "found:    panel color 0 0 0 0.7"},
  };
  for (const auto& c : cases) {
    auto outcome = play(c.script);
    EXPECT_EQ(outcome.status, 1) << c.script << outcome.output;
    EXPECT_TRUE(has(outcome, c.message)) << c.script << outcome.output;
  }
}

TEST_F(PreferencesScriptTest, BadPaneLinesAreScriptErrorsAtTheirLine) {
  expectRefused({
      {"pane", "usage: pane LINE"},
      {"pane fly away", "pane: unknown command"},
      {"pane set checkbox \"Top Left\" maybe", "pane: set checkbox \"LABEL\" on|off"},
      {"pane snapshot ../x.png", "pane: snapshot FILE.png"},
      {"pane wait 1", "use `wait` of the run"},
      {"pane grant accessibility", "use `grant` of the run"},
      {"pane revoke accessibility", "use `revoke` of the run"},
      {"open preferences now", "usage: open preferences"},
      {"expect setting TabRowColorAlpha", "usage: expect setting KEY VALUE"},
      {"expect panel color 1 0 0", "usage: expect panel color R G B A"},
      {"expect panel color 1 0 0 1.5", "numbers from 0 to 1"},
  });
  // Checked before anything runs: the run exits 2 naming the line.
  auto outcome = play("wait 1\npane expect sheet maybe\n");
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_TRUE(has(outcome, "test.script:2:")) << outcome.output;
}

// Up to 10.8 the pane reads the desktop's trust itself: the run's `grant`
// must reach the host, which shows it the next time the pane is selected.
TEST_F(PreferencesScriptTest, GrantAndRevokeReachTheHost) {
  const std::string desktop = home + "/mountain-lion.json";
  std::ofstream(desktop) << R"json({
  "screens": [{ "frame": [0, 0, 1440, 900] }],
  "osVersion": "Version 10.8.5 (Build 12F45)",
  "accessibilityTrusted": false,
  "settings": { "HasPerformedOneTimeStartUp": true },
  "home": { "files": [{ "path": "Library/Preferences/com.velmora.quorvant.plist",
    "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>1.0</key><string>Welcomed</string></dict></plist>\n" }] }
})json";
  // The title follows access when the pane is selected; the application's
  // own alerts about the change are answered.
  auto outcome = play(
      "wait 2.5\n"
      "open preferences\n"
      "pane expect checkbox \"Command Tab\" title \"Press Command-Tab *\"\n"
      // The run's wait moves the host's clock: the pane's watch warns 1 s after selecting.
      "pane answer \"Not Now\"\n"
      "wait 1\n"
      "pane expect alert \"Get the Most out of Quorvant\"\n"
      "grant accessibility\n"
      "pane show all\n"
      "pane show pane\n"
      "pane expect checkbox \"Command Tab\" title \"Press Command-Tab\"\n"
      "answer \"OK\"\n"
      "wait 1\n"
      "expect alert \"Quorvant Fully Functional\"\n"
      "revoke accessibility\n"
      "pane show all\n"
      "pane show pane\n"
      "pane expect checkbox \"Command Tab\" title \"Press Command-Tab *\"\n"
      "quit preferences\n"
      "answer \"OK\"\n"
      "wait 1\n",
      desktop);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

// The first launch's "Open Quorvant Preferences" opens the pane linked into
// the home, which the desktop shows in the host.
TEST_F(PreferencesScriptTest, TheFirstLaunchOpensThePaneInTheHost) {
  const std::string scriptPath = home + "/first.script";
  std::ofstream(scriptPath) << "expect alert \"Quorvant Installed\"\n"
                               "answer \"Open Quorvant Preferences\"\n"
                               "wait 1\n"
                               "pane expect checkbox \"Command Tab\" on\n";
  auto outcome =
      runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home + "/run-home --out " +
                     home + "/out --script " + scriptPath + " --desktop " + QUORVANT_SOURCE_DIR +
                     "/examples/desktop.json 2>&1");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_TRUE(has(outcome, "preferences window Quorvant")) << outcome.output;
  const fs::path link = home + "/run-home/Library/PreferencePanes/QuorvantPrefrences.prefPane";
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace

}  // namespace preferences_script_tests
