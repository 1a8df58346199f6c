// A row's contents chosen from a script survive a restart of the program,
// and rows of contents this build lacks come back as they were kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace chosen_row_script_tests {

namespace {

class ChosenRowScriptTest : public QuorvantTest {
 protected:
  // Plays the script on the example desktop with kept rows, in one home for every run.
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/rows.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/rows.json 2>&1");
  }
};

TEST_F(ChosenRowScriptTest, AChosenRowIsKeptByItsClassAcrossARestart) {
  auto first = play(
      "wait 2.5\n"
      "key down command\n"
      "tap tab\n"
      "wait 0.5\n"
      "expect row 2 \"Recent Documents\"\n"
      "choose row 2 \"Application Windows\"\n"
      "wait 0.5\n"
      "tap escape\n"
      "key up command\n"
      "wait 1.5\n");
  ASSERT_EQ(first.status, 0) << first.output;

  auto state = platform::readPlistDictionaryFile(home +
                                                 "/run-home/Library/Preferences/"
                                                 "com.velmora.quorvant.state");
  ASSERT_TRUE(state);
  const auto* rows = platform::find(*state, "kTabRowProviderStatesKey");
  ASSERT_TRUE(rows && rows->array() && rows->array()->size() == 3u);
  const auto className = [&](std::size_t i) {
    const auto* name =
        platform::find(*(*rows->array())[i].dictionary(), "TabRowProviderClassNameKey");
    return name && name->string() ? *name->string() : std::string();
  };
  EXPECT_EQ(className(1), "ApplicationWindowsProvider");
  // The cloud folder row is kept by its class; its stored state names no
  // folder it knows, so it has none.
  EXPECT_EQ(className(2), "DropboxContentsProvider");
  const auto* folderState =
      platform::find(*(*rows->array())[2].dictionary(), "TabRowProviderStateKey");
  ASSERT_TRUE(folderState && folderState->dictionary());
  const auto* folder = platform::find(*folderState->dictionary(), "FolderPathKey");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, platform::PlistValue(""));

  auto second = play(
      "wait 2.5\n"
      "expect rows 3\n"
      "key down command\n"
      "tap tab\n"
      "wait 0.5\n"
      "expect row 2 \"All Application Windows\"\n"
      "expect row 3 \"Dropbox Contents\"\n"
      "tap escape\n"
      "key up command\n");
  EXPECT_EQ(second.status, 0) << second.output;
}

}  // namespace

}  // namespace chosen_row_script_tests
