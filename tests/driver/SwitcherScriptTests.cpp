#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace switcher_script_tests {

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

struct ExampleRun {
  const char* desktop;
  const char* script;
};

class ExampleScriptTest : public SwitcherScriptTest,
                          public testing::WithParamInterface<ExampleRun> {};

// The examples are what a new user plays first: every one ends with every
// expectation held. One test each, so shards share them out.
TEST_P(ExampleScriptTest, PlaysThrough) {
  // The page renderer draws with chromium-headless-shell (scripts/install-deps).
  if (std::string(GetParam().script) == "webpages.script" &&
      access("/usr/bin/chromium-headless-shell", X_OK) != 0 &&
      access("/usr/lib/chromium/chromium-headless-shell", X_OK) != 0)
    GTEST_SKIP() << "chromium-headless-shell is not installed";
  auto [status, output] = play(GetParam().desktop, GetParam().script, GetParam().script);
  EXPECT_EQ(status, 0) << GetParam().script << ":\n" << output;
}

// With the real clock a menu that opens after its click (a gear, a row's
// "+") holds the script as on the manual clock: the lines that follow are
// played inside it, after what the click queued before the menu ran (the
// share link's notice under its alert). The runs go side by side to keep
// the wall time short.
TEST_F(SwitcherScriptTest, CustomClipboardAndShareLinkPlayWithTheRealClock) {
  const std::pair<const char*, const char*> runs[] = {{"rows.json", "custom"},
                                                      {"clipboard.json", "clipboard"},
                                                      {"providers-cloud.json", "providers-cloud"}};
  // The share link's example up to its alert: the link itself comes from a
  // service whose answer on a busy machine takes what it takes.
  {
    std::ifstream example(std::string(QUORVANT_SOURCE_DIR) + "/examples/providers-cloud.script");
    std::ofstream cut(home + "/providers-cloud.script");
    for (std::string line; std::getline(example, line);) {
      cut << line << "\n";
      if (line == "expect panel hidden") break;
    }
  }
  std::string command;
  for (const auto& [desktop, script] : runs) {
    const std::string path = std::string(script) == "providers-cloud"
                                 ? home + "/providers-cloud.script"
                                 : std::string(QUORVANT_SOURCE_DIR) + "/examples/" + script +
                                       ".script";
    command += std::string("(") + QUORVANT_EXECUTABLE + " --realtime --home " + home + "/" +
               script + "-rt-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
               "/examples/" + desktop + " --script " + path + " > " + home + "/" + script +
               ".log 2>&1; echo $? > " + home + "/" + script + ".status) & ";
  }
  runCommandLine(command + "wait");
  for (const auto& [desktop, script] : runs) {
    SCOPED_TRACE(script);
    std::ifstream status(home + "/" + script + ".status");
    int code = -1;
    status >> code;
    std::ifstream log(home + "/" + script + ".log");
    const std::string output((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(code, 0) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleScriptTest,
    testing::Values(ExampleRun{"desktop.json", "demo.script"}, ExampleRun{"rows.json", "rows.script"},
                    ExampleRun{"rows.json", "rowmanage.script"},
                    ExampleRun{"returning.json", "corner.script"},
                    ExampleRun{"returning.json", "hotkeys.script"},
                    ExampleRun{"returning.json", "interaction.script"},
                    ExampleRun{"rows.json", "custom.script"}, ExampleRun{"files.json", "files.script"},
                    ExampleRun{"returning.json", "voice.script"},
                    ExampleRun{"folders.json", "folders.script"},
                    ExampleRun{"providers.json", "providers.script"},
                    ExampleRun{"providers-tags.json", "providers-tags.script"},
                    ExampleRun{"providers-cloud.json", "providers-cloud.script"},
                    ExampleRun{"clipboard.json", "clipboard.script"},
                    ExampleRun{"calendar.json", "calendar.script"},
                    ExampleRun{"autotype.json", "autotype.script"},
                    ExampleRun{"cubbies.json", "cubbies.script"},
                    ExampleRun{"screenshots.json", "screenshots.script"},
                    ExampleRun{"returning.json", "preferences.script"},
                    ExampleRun{"webpages.json", "webpages.script"}),
    [](const testing::TestParamInfo<ExampleRun>& info) {
      std::string name;
      for (const char* c = info.param.script; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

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

}  // namespace switcher_script_tests
