// Folder clean-up as a run shows it: a folder managed to the Trash after one
// minute loses its old files at the next timer tick of the script clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

namespace folder_clean_up_script_tests {

namespace fs = std::filesystem;

namespace {

class FolderCleanUpRunTest : public QuorvantTest {
 protected:
  // Every test starts from a returning home, so no start-up alert interrupts the clean-up
  // timeline.
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    seedReturningHome(runHome, home);
  }
  std::string runHome;
};

TEST_F(FolderCleanUpRunTest, OldFilesGoToTheTrashAtTheTickAfterTheirMinute) {
  // The default settings are copied and then changed: file management on, a destination code, and
  // a one-minute threshold. The archive is keyed by the Downloads path in the run home and written
  // to the folders file before the run starts.
  auto settings = FolderManager::makeDefaultSettings(true)->copy();
  settings->setManageFiles(true);
  settings->setManageFilesDestination(1);
  settings->setManageFilesThresholdMinutes(1);
  auto bytes = FolderManager::archivedFolderSettings({{runHome + "/Downloads", settings}});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(platform::writeFileAtomically(
      runHome + "/Library/Preferences/com.velmora.quorvant.folders", bytes->data(), bytes->size()));
  // Kept.txt carries the "Keep" tag. It is still expected in Downloads at 121 seconds, long after
  // untagged files of the same age have gone.
  std::ofstream(home + "/cleanup.json") << R"({
    "home": { "files": [
      { "path": "Downloads/Old.txt", "contents": "old" },
      { "path": "Downloads/Kept.txt", "contents": "kept", "tags": ["Keep"] }
    ] }
  })";
  // The timeline from clock 0: at 30 s New.txt is made. At 61 s Old.txt, a minute old, is in
  // .Trash, while New.txt, 31 s old, stays. At 121 s New.txt, which reached its minute at 90 s, is
  // gone too.
  std::ofstream(home + "/cleanup.script") << "wait 30\n"
                                             "create file \"Downloads/New.txt\" \"new\"\n"
                                             "expect file \"Downloads/Old.txt\"\n"
                                             "wait 31\n"
                                             "expect file \"Downloads/Old.txt\" absent\n"
                                             "expect file \".Trash/Old.txt\"\n"
                                             "expect file \"Downloads/New.txt\"\n"
                                             "wait 60\n"
                                             "expect file \"Downloads/New.txt\" absent\n"
                                             "expect file \"Downloads/Kept.txt\"\n";
  auto outcome =
      runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --script " + home +
                     "/cleanup.script --desktop " + home + "/cleanup.json 2>&1");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The notification is stamped at 60.000 seconds of the script clock. That is the tick at which
  // Old.txt, present since clock 0, reached its minute.
  EXPECT_NE(outcome.output.find("[  60.000] notify Removing Clutter...: Quorvant is Auto-Moving "
                                "\"Old\" to the Trash."),
            std::string::npos)
      << outcome.output;
}

}  // namespace

}  // namespace folder_clean_up_script_tests
