// Drags with the pointer and drops on items, played through the run command:
// a custom item pressed and moved to the front of its row, and a file
// dropped on a folder item going into that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace item_drag_script_tests {

namespace {

class ItemDragScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& example, const std::string& desktop) {
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                          "/examples/" + desktop + " --script " + QUORVANT_SOURCE_DIR +
                          "/examples/" + example + " 2>&1");
  }
};

// The press comes at once where the pointer lands, before the panel's pointer
// watch looked: the row still sees it, and the moves drag the item.
TEST_F(ItemDragScriptTest, AnItemPressedAndMovedIsRearrangedInItsRow) {
  auto outcome = play("custom.script", "rows.json");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("expectation failed"), std::string::npos) << outcome.output;
  EXPECT_TRUE(std::filesystem::exists(home + "/out/custom-04-rearranged.png"));
}

TEST_F(ItemDragScriptTest, AFileDroppedOnAFolderItemGoesIntoTheFolder) {
  auto outcome = play("files.script", "files.json");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("alert closed \"An item named Report already exists"),
            std::string::npos)
      << outcome.output;
  EXPECT_TRUE(std::filesystem::exists(home + "/run-home/Documents/Report 2.txt"));
  EXPECT_TRUE(std::filesystem::exists(home + "/run-home/Documents/Report.txt"));
}

}  // namespace

}  // namespace item_drag_script_tests
