// `expect mail` and `expect user activity`: each passes for what happened
// since its own last pass, and fails (ending the run with 1) otherwise.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace mail_activity_script_tests {

namespace {

// A returning home in which Safari, in front, keeps the machine awake, and
// TextEdit runs behind it; a document to share.
const char* const kDesktop = R"({
  "applications": [
    { "bundleIdentifier": "com.apple.Safari", "name": "Safari", "running": true,
      "windows": [{ "title": "Start", "frame": [60, 40, 1180, 760] }] },
    { "bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true,
      "windows": [{ "title": "Notes.txt", "frame": [300, 120, 700, 500] }] }
  ],
  "front": "com.apple.Safari",
  "settings": { "HasPerformedOneTimeStartUp": true },
  "home": { "files": [
    { "path": "Library/Preferences/com.velmora.quorvant.plist",
      "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>1.0</key><string>Welcomed</string></dict></plist>\n" },
    { "path": "Library/Preferences/com.velmora.quorvant.applications",
      "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>ApplicationStatesArrayKey</key><array><dict><key>BundleIdentifierKey</key><string>com.apple.Safari</string><key>PreventSleepWhenInFrontKey</key><true/><key>AutoHideDurationKey</key><integer>-1</integer><key>AutoQuitDurationKey</key><integer>-1</integer></dict></array></dict></plist>\n" },
    { "path": "Documents/Notes.txt", "contents": "Hello\n" }
  ] }
})";

// The panel's fourth row (after the recent applications and documents) is the
// Documents folder; Notes.txt is its first item.
const char* const kShare =
    "wait 2.5\n"
    "key down command\n"
    "tap tab\n"
    "wait 0.5\n"
    "click row 4 item 1 right\n"
    "choose menu \"Share via Email...\"\n"
    "key up command\n"
    "wait 0.5\n";  // the next line is line 9

class MailActivityScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& script) {
    std::ofstream(home + "/desktop.json") << kDesktop;
    std::ofstream(home + "/play.script") << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + home +
                          "/play.script --desktop " + home + "/desktop.json 2>&1");
  }
};

TEST_F(MailActivityScriptTest, ExpectationsPassOnceForWhatHappenedAndFailOtherwise) {
  const std::string notes = home + "/run-home/Documents/Notes.txt";
  const std::string greeting = "\"Hi, here is a copy of Notes:\\r\\n\\r\\n\"";
  struct Case {
    const char* what;
    std::string script;
    int failingLine;  // 0: the script passes
  };
  const Case cases[] = {
      {"no mail yet", "wait 2.5\nexpect mail \"Notes\"\n", 2},
      {"subject, file and greeting",
       std::string(kShare) + "expect mail \"Notes\" \"" + notes + "\" " + greeting +
           "\nexpect mail \"Notes\"\n",
       10},
      {"items must all be named", std::string(kShare) + "expect mail \"Notes\" \"" + notes + "\"\n",
       9},
      {"another subject", std::string(kShare) + "expect mail \"Note\"\n", 9},
      {"no time since the last", "wait 2.5\nexpect user activity\nexpect user activity\n", 3},
      {"another application in front",
       "wait 2.5\nactivate com.apple.TextEdit\nwait 1\nexpect user activity\nwait 2\n"
       "expect user activity\n",
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = play(c.script);
    EXPECT_EQ(run.status, c.failingLine ? 1 : 0) << run.output;
    const std::size_t failed = run.output.find("expectation failed");
    if (c.failingLine)
      EXPECT_NE(
          run.output.find("play.script:" + std::to_string(c.failingLine) + ": expectation failed"),
          std::string::npos)
          << run.output;
    else
      EXPECT_EQ(failed, std::string::npos) << run.output;
  }
}

}  // namespace

}  // namespace mail_activity_script_tests
