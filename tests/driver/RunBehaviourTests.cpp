// How the run command behaves as a program: exit codes and error events,
// alerts answered with and without the real clock, settings for a run, its
// temporary home, bad input and the shape of its event lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DriverTestSupport.h"
#include "driver/CommandTable.h"
#include "driver/DesktopScript.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/sim/SimEvents.h"
#include "support/TestEnvironment.h"

namespace run_behaviour_tests {

namespace fs = std::filesystem;

namespace {

// Fixture that runs the real executable as a shell command; each test's temporary folder is both
// its working folder and the parent of the run's temporary home.
class RunBehaviourTest : public QuorvantTest {
 protected:
  using Outcome = RunOutcome;

  // Runs quorvant with `arguments` (and the script, when given) from the
  // test's temporary folder, which is also its TMPDIR.
  Outcome quorvant(const std::string& arguments, const std::string& script = "") {
    // The `cd` lets relative paths such as `error.script` resolve inside the home. TMPDIR puts the
    // run's temporary home under home/tmp, where the temporary-home test checks that it is
    // emptied.
    std::string command = "cd " + home + " && TMPDIR=" + home + "/tmp " + QUORVANT_EXECUTABLE +
                          " --out " + home + "/out " + arguments;
    // Made before every run, because the run builds its temporary home inside it.
    fs::create_directories(home + "/tmp");
    // An empty script adds no `--script` at all, which is what the bare-run test needs.
    if (!script.empty()) {
      std::ofstream(home + "/test.script") << script;
      command += " --script " + home + "/test.script";
    }
    // Standard error is merged into the output so error lines can be matched; the stream-split
    // check below builds its own command line to keep them apart.
    return runCommandLine(command + " 2>&1");
  }

  // Always writes to the same path, so each call replaces the previous desktop file; the returned
  // path is meant for `--desktop`.
  std::string desktop(const std::string& json) {
    std::string path = home + "/desktop.json";
    std::ofstream(path) << json;
    return path;
  }

  static bool has(const Outcome& o, const std::string& text) {
    return o.output.find(text) != std::string::npos;
  }
};

const std::string kAnswerTheFirstAlert =
    "expect alert \"Quorvant Installed\"\n"
    // The alert's program has no menu bar: the menu bar, and so the front, stays Safari's.
    "expect front com.apple.Safari\n"
    "answer \"OK\"\n"
    "wait 0.1\n"
    "expect notice \"Quorvant 1.0 is Running\"\n";

TEST_F(RunBehaviourTest, AnAlertIsAnsweredTheSameWayWithAndWithoutTheRealClock) {
  // The empty mode passes no argument and plays on the manual clock; `--realtime` plays the same
  // lines on the real clock.
  for (const std::string mode : {"", "--realtime"}) {
    SCOPED_TRACE(mode);
    // Nothing here hangs on how long real time takes to pass.
    auto outcome = quorvant(mode,
                            "expect alert \"Quorvant Installed\"\n"
                            "expect front com.apple.Safari\n"
                            "answer \"OK\"\n"
                            "wait 0.05\n");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(has(outcome, "alert closed \"Quorvant Installed\" \"OK\"")) << outcome.output;
  }
}

TEST_F(RunBehaviourTest, ErrorEventsEndTheRunWithOne) {
  // Each script is paired with a text its output must contain; a null text marks a case the loop
  // passes over.
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"answer \"Nope\"\nwait 1\nexpect panel hidden\n",
       "error answer \"Nope\" names no button of the alert \"Quorvant Installed\" (buttons: "
       "\"OK\", \"Open Quorvant Preferences\")"},
      // Stops where the script ends: no hour passes first.
      {"wait 1\n", "[   1.000] error the script ended while the alert \"Quorvant Installed\""},
      {kAnswerTheFirstAlert.c_str() + std::string("answer \"Later\"\n").size() * 0, nullptr},
  };
  for (const auto& c : cases) {
    // Only cases with an error text are played here; the leftover "Later" answer is played after
    // the loop with its own script.
    if (!c.error) continue;
    SCOPED_TRACE(c.script);
    auto outcome = quorvant("", c.script);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(has(outcome, c.error)) << outcome.output;
  }
  // An answer still unused when the script ends, after the only alert was already answered, also
  // ends the run with 1.
  auto unused = quorvant("", kAnswerTheFirstAlert + "answer \"Later\"\n");
  EXPECT_EQ(unused.status, 1) << unused.output;
  EXPECT_TRUE(has(unused, "error answer \"Later\" was taken by no alert")) << unused.output;

  // An error line goes to standard error alone; the events to standard output.
  std::ofstream(home + "/error.script") << "answer \"Nope\"\nwait 1\n";
  // The redirections go to files in the home, which is the working folder, so each stream can be
  // read separately.
  auto split =
      runCommandLine("cd " + home + " && TMPDIR=" + home + "/tmp " + QUORVANT_EXECUTABLE +
                     " --out " + home + "/out --script error.script >stdout.txt" + " 2>stderr.txt");
  EXPECT_EQ(split.status, 1);
  auto contents = [&](const std::string& name) {
    std::ifstream in(home + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string standardOutput = contents("stdout.txt"), standardError = contents("stderr.txt");
  EXPECT_NE(standardError.find("] error answer \"Nope\""), std::string::npos) << standardError;
  // Standard output must hold no error line, but it still carries the alert event from before the
  // error.
  EXPECT_EQ(standardOutput.find("] error "), std::string::npos) << standardOutput;
  EXPECT_NE(standardOutput.find("] alert \"Quorvant Installed\""), std::string::npos)
      << standardOutput;
}

// A home that has run once, from the desktop file alone: start-up done and
// this version welcomed, so no first launch's alerts.
std::string returningDesktop(const std::string& settings) {
  // The caller's text is spliced in right after the first setting, so it must be empty or begin
  // with a comma. The home file marks this version as welcomed.
  return R"({"screens": [{"frame": [0, 0, 800, 600]}],
    "settings": {"HasPerformedOneTimeStartUp": true)" +
         settings + R"(},
    "home": {"files": [{"path": "Library/Preferences/com.velmora.quorvant.plist",
      "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>1.0</key><string>Welcomed</string></dict></plist>"}]}})";
}

// On the 800 by 600 screen, the point 799,599 is the last one in the bottom-right corner.
TEST_F(RunBehaviourTest, SettingsFromTheDesktopFileKeepTheOtherDefaults) {
  // Only the corner is named: Command-Tab stays on, and the last point of
  // the screen is in its bottom-right corner.
  auto outcome = quorvant(
      "--desktop " + desktop(returningDesktop(", \"ActivatesViaBottomRightCorner\": true")),
      "wait 2.5\n"
      "move 799 599\n"
      "wait 0.5\n"
      "expect activation corner\n"
      "tap escape\n"
      "move 400 300\n"
      "wait 0.5\n"
      "key down command\n"
      "tap tab\n"
      "wait 0.5\n"
      "expect activation commandtab\n"
      "key up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // The script's own command, live.
  auto live = quorvant("--desktop " + desktop(returningDesktop("")),
                       "wait 2.5\n"
                       "move 0 0\n"
                       "wait 0.5\n"
                       "expect activation none\n"
                       "move 400 300\n"
                       "settings ActivatesViaTopLeftCorner true\n"
                       "wait 0.5\n"
                       "move 0 0\n"
                       "wait 0.5\n"
                       "expect activation corner\n"
                       "tap escape\n");
  EXPECT_EQ(live.status, 0) << live.output;
}

TEST_F(RunBehaviourTest, BadInputIsOneClearLineAndExitCodeTwo) {
  // Every case must end with exit code 2 and print exactly one line that contains its message.
  struct Case {
    std::string arguments;
    std::string script;
    std::string message;
  } cases[] = {
      {"", "wait inf\n", "test.script:1: usage: wait SECONDS"},
      {"", "wait nan\n", "test.script:1: usage: wait SECONDS"},
      {"", "wait 0x10\n", "test.script:1: usage: wait SECONDS"},
      {"", "move 1e999 0\n", "test.script:1: usage: move X Y (numbers)"},
      {"", "settings NoSuchKey true\n", "unknown setting \"NoSuchKey\""},
      {"", "settings ActivatesOnCommandTab 3\n",
       "setting \"ActivatesOnCommandTab\" needs true or false"},
      {"", "settings MaxHostViewWidthPercent yes\n",
       "setting \"MaxHostViewWidthPercent\" needs a whole number"},
      {"--script " + home, "", "not a regular file"},
      {"--script " + home + "/nosuch.script", "",
       "quorvant: cannot read the script file " + home +
           "/nosuch.script: No such file or directory"},
      {"", "key dwn command\n", "test.script:1: unknown word 'dwn'; usage: key down|up NAME"},
      {"--home " + home + "/homefile", "",
       "quorvant: --home " + home + "/homefile is not a folder"},
      {"--home " + home + "/homefile/sub", "",
       "quorvant: cannot make the home folder " + home + "/homefile/sub: Not a directory"},
      {"--out " + home + "/homefile", "", "quorvant: --out " + home + "/homefile is not a folder"},
      {"--out " + home + "/homefile/sub", "",
       "quorvant: cannot make the output folder " + home + "/homefile/sub: Not a directory"},
      {"--script /dev/null", "", "not a regular file"},
      {"--desktop " + desktop(R"({"screens": [{"frame": [0, 0, 1e400, 900]}]})"), "",
       "invalid JSON"},
      {"--desktop " + home + "/big.json", "", "at most 16384 points a side"},
      {"--desktop " + home + "/typed.json", "",
       "settings.ActivatesViaTopLeftCorner: setting \"ActivatesViaTopLeftCorner\" needs true or "
       "false"},
  };
  // These files are written after the case table is built but before any case runs, and that is
  // when they are read. `homefile` is a plain file, so a folder path through it fails with "Not a
  // directory".
  std::ofstream(home + "/homefile") << "a file\n";
  std::ofstream(home + "/big.json") << R"({"screens": [{"frame": [0, 0, 20000, 900]}]})";
  std::ofstream(home + "/typed.json") << R"({"settings": {"ActivatesViaTopLeftCorner": "on"}})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.script);
    auto outcome = quorvant(c.arguments, c.script);
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_TRUE(has(outcome, c.message)) << outcome.output;
    // Exactly one newline: the message is the only output, and no event lines come before it.
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  }
}

TEST_F(RunBehaviourTest, ABareRunOnAFreshHomeSaysWhatToPlay) {
  // Nothing answers the first launch's alert: the error says what would.
  auto outcome = quorvant("");
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_TRUE(has(outcome, "error the alert \"Quorvant Installed"));
  EXPECT_TRUE(has(outcome, "waits for the user and there is no script to answer it"))
      << outcome.output;
  EXPECT_TRUE(has(outcome, "--script examples/demo.script")) << outcome.output;
}

TEST_F(RunBehaviourTest, APostThatCannotBeSentEndsTheRunWithOne) {
  // A name alone larger than the largest notification.
  const std::string name(platform::DistributedNotificationCenter::kMaximumMessageSize + 1, 'n');
  // The post is the sixth line, after the five of the shared prefix; this is the `:6` in the
  // expected text.
  auto outcome = quorvant("", kAnswerTheFirstAlert + "post \"" + name + "\"\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(has(outcome, "test.script:6: cannot post")) << outcome.output.substr(0, 2000);
}

TEST_F(RunBehaviourTest, TheTemporaryHomeGoesUnlessKeptAndTheDesktopIsFoundFromAnywhere) {
  // No --desktop, started outside the source tree.
  auto outcome = quorvant("", kAnswerTheFirstAlert + "expect running com.apple.Safari\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // No `--desktop` is given, and the run starts outside the source tree; once it ends, its
  // temporary home under home/tmp is removed.
  EXPECT_TRUE(fs::is_empty(home + "/tmp"));
  auto kept = quorvant("--keep-home", kAnswerTheFirstAlert);
  EXPECT_EQ(kept.status, 0) << kept.output;
  // `--keep-home` leaves the temporary home in place.
  EXPECT_FALSE(fs::is_empty(home + "/tmp"));
}

TEST_F(RunBehaviourTest, HelpGoesToStandardOutputWithTheCommandTable) {
  auto outcome = quorvant("--help 2>/dev/null");
  EXPECT_EQ(outcome.status, 0);
  // Each command in the shared table must appear indented by two spaces and followed by a space.
  for (const auto& entry : driver::CommandTable::shared().commands())
    EXPECT_TRUE(has(outcome, "  " + entry.name + " ")) << entry.name;
  EXPECT_TRUE(has(outcome, "expect front ID"));
}

// The cases show the line format. The time is right-aligned to three decimals inside brackets.
// Quoted text escapes quotes, backslashes and newlines, while a path is left unquoted but escapes
// backslashes, tabs and control bytes. Valid UTF-8 is kept and invalid bytes become lowercase `\x`
// escapes.
TEST(EventLines, EachEventIsOneUnambiguousLine) {
  using platform::sim::SimEvent;
  using platform::sim::SimEvents;
  struct Case {
    SimEvent event;
    std::string line;
  } cases[] = {
      {{1.5, "notice", "Say \"hi\"\\now\n", {}}, "[   1.500] notice \"Say \\\"hi\\\"\\\\now\\n\""},
      {{0, "open", "/tmp/a\\b\x01\tc", {}}, "[   0.000] open /tmp/a\\\\b\\x01\\tc"},
      {{0, "alert", std::string("caf\xC3\xA9 \xFF\xC3"), {}},
       "[   0.000] alert \"caf\xC3\xA9 \\xff\\xc3\""},
      {{0, "type", "ID \"x\"", "ID " + SimEvents::quote("a\"b")}, "[   0.000] type ID \"a\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(SimEvents::formatLine(c.event), c.line);
}

}  // namespace

}  // namespace run_behaviour_tests
