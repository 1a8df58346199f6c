// The host program, run as the user runs it: loading the pane's bundle and
// playing scripts at it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestEnvironment.h"

namespace host_tests {

namespace fs = std::filesystem;

namespace {

// status is the host's exit code, or -1 when it did not exit normally, for instance when killed by
// a signal. output holds stdout and stderr together.
struct Outcome {
  int status = -1;
  std::string output;
};

class HostTest : public QuorvantTest {
 protected:
  // The script goes to a file in the test's home, and the host runs through the shell with stderr
  // merged into stdout by 2>&1. The pipe is read to its end before pclose, and pclose returns the
  // wait status.
  Outcome run(const std::string& script, const std::string& bundle = QUORVANT_PANE_BUNDLE) {
    const std::string file = home + "/test.script";
    std::ofstream(file) << script;
    const std::string command = std::string(QUORVANT_PREFERENCES_EXECUTABLE) + " --pane '" +
                                bundle + "' --home '" + home + "/run' --out '" + home +
                                "/out' --script '" + file + "' 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    // fread returns 0 at end of output, which ends the loop.
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
      outcome.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A host ended by a signal yields -1, which no expected exit code matches.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  // The bundle copied, with its Info.plist's executable entry replaced.
  std::string bundleWithExecutable(const std::string& executable) {
    // The copy has no overwrite option, so it reports an error when files already exist at the
    // fixed name; each caller removes the folder first.
    const std::string copy = home + "/Broken.prefPane";
    fs::copy(QUORVANT_PANE_BUNDLE, copy, fs::copy_options::recursive);
    // Replaces the copied Info.plist with one holding only the executable name, the identifier and
    // the principal class. The executable name goes in unescaped.
    std::ofstream(copy + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleExecutable</key><string>"
        << executable
        << "</string><key>CFBundleIdentifier</key><string>velmora.QuorvantPrefrences</string>"
           "<key>NSPrincipalClass</key><string>QuorvantPrefrences</string></dict></plist>";
    return copy;
  }
};

TEST_F(HostTest, ABundleThatCannotBeLoadedIsOneErrorAndExitOne) {
  struct Case {
    const char* what;
    std::string executable;
    const char* message;
  };
  // A name with a path in it must be refused as not a plain file name. "Missing" is a plain name
  // with no library behind it.
  const Case cases[] = {
      {"a path for a name", "../../../../tmp/evil", "is not a plain file name"},
      {"no library", "Missing", "cannot load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home + "/Broken.prefPane");
    auto outcome = run("", bundleWithExecutable(c.executable));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
  }
  // A library without the principal class's entry.
  fs::remove_all(home + "/Broken.prefPane");
  // The real library name lets the load succeed; the plist written next names a principal class
  // the library has no entry for.
  const std::string broken = bundleWithExecutable("QuorvantPrefrences");
  std::ofstream(broken + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
         "<key>CFBundleExecutable</key><string>QuorvantPrefrences</string>"
         "<key>NSPrincipalClass</key><string>SomethingElse</string></dict></plist>";
  auto outcome = run("", broken);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("has no entry SomethingElse"), std::string::npos) << outcome.output;
}

TEST_F(HostTest, AScriptDrivesThePaneAndItsSheet) {
  // No access is published here, so the title carries the asterisk. "answer" queues the reply to
  // the alert shown after "wait 1". A corner box posts twice and opening the sheet posts once.
  // Preview posts only its own notification. Publishing access and showing the pane again selects
  // it anew, and the title loses the asterisk.
  auto outcome = run(R"(expect checkbox "Command Tab" title "Press Command-Tab *"
expect field "Version" "1.0"
expect checkbox "Capslock" enabled
answer "Not Now"
wait 1
expect alert "Get the Most out of Quorvant"
set checkbox "Top Left" on
expect posted "Settings Changed" 2
expect setting ActivatesViaTopLeftCorner yes
press "More..."
expect sheet shown
expect posted "Settings Changed" 1
choose popup button "Tab Row Color" "Neon Red"
expect setting TabRowColorRed 1
expect setting TabRowColorAlpha 0.7
drag slider "Icon Size Range" upper to 120
expect slider "Icon Size Range" 50 120
expect setting UpperTabRowItemHaloHeight 120
expect field "No Larger Than" "120 Pixels"
drag slider "Icon Size Range" lower to 40
expect slider "Icon Size Range" 40 120
expect setting LowerTabRowItemHaloHeight 40
choose option "Always Keep Up"
expect option "Always Keep Up" on
expect option "Dismiss on Release" off
snapshot prefs-more.png
press "Preview"
expect posted "Preview Quorvant" 1
expect posted "Settings Changed" 0
press "Done"
expect sheet none
show all
publish accessibility granted
show pane
expect checkbox "Command Tab" title "Press Command-Tab"
)");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The snapshot named in the script lands in the out folder.
  EXPECT_TRUE(fs::exists(home + "/out/prefs-more.png"));
}

TEST_F(HostTest, OpeningTheSecuritySettingsUnselectsThePane) {
  // "Yes" answers the first alert, which opens the security pane. "OK" answers "Enable Access" a
  // second later.
  auto outcome = run(R"(answer "Yes"
answer "OK"
wait 1
expect alert "Get the Most out of Quorvant"
wait 1
expect alert "Enable Access"
show pane
expect checkbox "Command Tab" on
)");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  const auto unselected = outcome.output.find("pane unselected");
  ASSERT_NE(unselected, std::string::npos) << outcome.output;
  // find returns npos when the text is absent, and npos exceeds every position, so this check also
  // fails when the line is missing.
  EXPECT_LT(outcome.output.find("pane com.apple.preference.security"), unselected)
      << outcome.output;
  EXPECT_NE(outcome.output.find("pane selected", unselected), std::string::npos) << outcome.output;
}

TEST_F(HostTest, AFailedExpectationNamesTheLineAndExitsOne) {
  auto outcome = run("set checkbox \"Option Tab\" off\nexpect setting ActivatesOnOptionTab yes\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find(":2: expect setting ActivatesOnOptionTab yes"), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("found no"), std::string::npos) << outcome.output;
  outcome = run("wiggle the mouse\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.output.find(":1: unknown command"), std::string::npos) << outcome.output;
}

// The pane's log lines are the host's: stamped with the script's time, under its name.
TEST_F(HostTest, LogLinesCarryTheTimeAndTheHostsName) {
  // An empty script only loads and selects the pane, which is enough for its log lines to appear.
  auto outcome = run("");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("[   0.000] quorvant-preferences["), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("] <Notice>: [self quorvantVersionString]: 1.0\n"),
            std::string::npos)
      << outcome.output;
  // The search is case-sensitive, so "quorvant-preferences[" does not match; any match would be a
  // log line under another process name.
  EXPECT_EQ(outcome.output.find("Quorvant["), std::string::npos) << outcome.output;
}

// A snapshot replaces the file in the out folder whole: another name for
// the old file keeps the old picture.
TEST_F(HostTest, ASnapshotReplacesTheFileAndLeavesItsOtherNamesAlone) {
  fs::create_directories(home + "/out");
  std::ofstream(home + "/kept.png") << "old picture";
  // The hard link gives the old file two names. Writing into it in place would change kept.png
  // too, so only a new file put in place leaves it alone.
  fs::create_hard_link(home + "/kept.png", home + "/out/prefs-main.png");
  auto outcome = run("snapshot prefs-main.png\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::ifstream kept(home + "/kept.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old picture");
  // More than 1000 bytes shows that a real picture replaced the 11-byte text.
  EXPECT_GT(fs::file_size(home + "/out/prefs-main.png"), 1000u);
}

// --serve: each line is answered on its own; a failed one ends nothing.
TEST_F(HostTest, ServingAnswersEachLineAndGoesOnAfterAFailure) {
  const std::string input = home + "/lines";
  // The box starts off, so the first line fails with "found off". Setting it answers ok, "fly
  // away" fails as unknown, and the last check then passes.
  std::ofstream(input) << "expect checkbox \"Top Left\" on\n"
                          "set checkbox \"Top Left\" on\n"
                          "fly away\n"
                          "expect setting ActivatesViaTopLeftCorner yes\n";
  const std::string command = std::string(QUORVANT_PREFERENCES_EXECUTABLE) + " --serve --pane '" +
                              QUORVANT_PANE_BUNDLE + "' --home '" + home + "/run' --out '" + home +
                              "/out' < '" + input + "' 2>/dev/null";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  // An exit code of 0 shows that the failed lines did not end the host.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(outcome.output,
            "window Quorvant\n"
            "\036ready\n"
            "\036failed expected check box \"Top Left\" on, found off\n"
            "\036ok\n"
            "\036failed unknown command\n"
            "\036ok\n"
            "host pane unselected\n");
}

}  // namespace

}  // namespace host_tests
