// The hot keys a desktop starts with, and `expect hotkey` reading them back
// from the hot keys file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "common/Settings.h"
#include "driver/DesktopScript.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace hot_key_script_tests {

namespace fs = std::filesystem;

namespace {

class HotKeyScriptTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    seedReturningHome(runHome, home);
  }

  // Each call overwrites input.script and desktop.json. A second play in one test therefore runs
  // against the same run home, which the first run has already changed.
  RunOutcome play(const std::string& script, const std::string& desktopJSON) {
    const std::string scriptPath = home + "/input.script", desktopPath = home + "/desktop.json";
    std::ofstream(scriptPath) << script;
    std::ofstream(desktopPath) << desktopJSON;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --out " +
                          home + "/out --script " + scriptPath + " --desktop " + desktopPath +
                          " 2>&1");
  }

  // The file sits under the run home's preferences. A test can write it before a run to give the
  // home a hot keys file of its own.
  std::string hotKeysFile() const {
    return runHome + "/Library/Preferences/com.velmora.quorvant.hotkeys";
  }

  std::string runHome;
};

// Two hot keys: one keyed by an application path and one by a plain name. The system shortcut is
// not one of them.
const std::string kDesktop =
    R"({"hotKeys": {"/Applications/Safari.app": "control option f", "tool": "keypadminus"},
        "systemShortcuts": ["command f5"]})";

// Modifier order does not matter: "option control f" matches the same stored key as "control
// option f". A name without a hot key reads as "none".
TEST_F(HotKeyScriptTest, TheDesktopsHotKeysAreStoredAsTheProgramStoresThem) {
  auto outcome = play(
      "expect hotkey \"/Applications/Safari.app\" control option f\n"
      "expect hotkey \"/Applications/Safari.app\" option control f\n"
      "expect hotkey \"tool\" keypadminus\n"
      "expect hotkey \"other\" none\n",
      kDesktop);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  auto file = platform::readPlistDictionaryFile(hotKeysFile());
  ASSERT_TRUE(file);
  // The file holds two entries, one for each hotKeys entry of the desktop. The system shortcut is
  // not stored there.
  EXPECT_EQ(file->size(), 2u);

  // A failed one says what the file holds.
  outcome = play("expect hotkey \"/Applications/Safari.app\" command f\n", kDesktop);
  EXPECT_EQ(outcome.status, 1);
  // The "found:" line prints the stored key with its modifiers in the order "control option f".
  EXPECT_NE(outcome.output.find("found:    hotkey \"/Applications/Safari.app\" control option f"),
            std::string::npos)
      << outcome.output;
}

TEST_F(HotKeyScriptTest, AHomeWithAHotKeysFileKeepsIt) {
  // An empty dictionary is written before the run, so the home already has a hot keys file.
  ASSERT_TRUE(
      platform::writePlistFile(hotKeysFile(), platform::PlistValue(platform::PlistDictionary{})));
  // The existing file is kept and the desktop's hot keys are not written into it, so the
  // application path reads "none".
  auto outcome = play("expect hotkey \"/Applications/Safari.app\" none\n", kDesktop);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

// A first start: the Option-Tab hint lies over the dialog's recorder and lets
// the clicks through; the dialog stays above the panel and takes the keys.
TEST_F(HotKeyScriptTest, AHotKeyIsRecordedWhileTheFirstStartHintShows) {
  // A fresh, unseeded home with no --desktop gives a first start. The example script drives the
  // hint and the dialog, and the run must print that "Set Hot Key" was answered with "OK".
  auto outcome = runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                                "/fresh-home --out " + home + "/out --script " +
                                QUORVANT_SOURCE_DIR + "/examples/first-start.script 2>&1");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("expectation failed"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("dialog answered \"Set Hot Key\" \"OK\""), std::string::npos)
      << outcome.output;
}

TEST(HotKeyScript, ExpectHotkeyFormsParseAndBadOnesNameTheProblem) {
  // Bad words are named in the message. A form with a name and no key or "none" gets the usage
  // text.
  expectRefused({
      {"expect hotkey \"x\"", "usage: expect hotkey"},
      {"expect hotkey \"x\" hyper f", "unknown modifier 'hyper'"},
      {"expect hotkey \"x\" control fn", "unknown key 'fn'"},
  });
  // "none", a keypad key and a key with two modifiers all parse, one command for each line.
  auto parsed = driver::parseDesktopScript(
      "expect hotkey \"x\" none\nexpect hotkey \"x\" keypad0\n"
      "expect hotkey \"x\" command shift pagedown\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 3u);
}

}  // namespace

}  // namespace hot_key_script_tests
