/*
 * Checks that the desktop file's "home" section makes files and folders in the test home carrying
 * the tag names and label numbers it declares, read back through FileTags. It also checks that
 * items already present keep their own marks, and that bad entries are refused with a message
 * naming the source and the entry. The desktop is reset before and after each test.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileTags.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

namespace sim_desktop_marks_tests {

using namespace platform;

namespace {

using Names = std::vector<std::string>;

class SimDesktopMarksTest : public QuorvantTest {
 protected:
  // Resetting the desktop on both sides keeps a load in one test from affecting the next.
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
  }
  void TearDown() override {
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
};

TEST_F(SimDesktopMarksTest, SeededFilesAndFoldersCarryTheirTagsAndLabel) {
  // Probes whether the temporary folder keeps extended attributes; where setxattr fails with
  // ENOTSUP, the test is skipped.
  std::ofstream(home + "/probe") << "";
  if (setxattr((home + "/probe").c_str(), "user.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
    GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  std::filesystem::create_directories(home + "/Documents");
  std::ofstream(home + "/Documents/Mine.txt") << "the user's own";
  // Folders may be bare names or objects, and files are objects. "a,b\\c" is JSON for a tag
  // holding a comma and a backslash. Documents and Mine.txt exist before the load.
  ASSERT_TRUE(sim::loadDesktop(R"({"home": {
      "folders": ["Plain", {"path": "Downloads/Keep Me", "tags": ["Keep"], "label": 2},
                  {"path": "Documents", "label": 3}],
      "files": [{"path": "Downloads/report.pdf", "tags": ["Work", "Red", "a,b\\c"], "label": 6},
                {"path": "Downloads/plain.txt"},
                {"path": "Documents/Mine.txt", "tags": ["Seeded"]}]}})"));
  // Tags come back in their declared order, with the comma and the backslash intact.
  EXPECT_EQ(fileTagNames(home + "/Downloads/report.pdf"), (Names{"Work", "Red", "a,b\\c"}));
  EXPECT_EQ(fileLabelNumber(home + "/Downloads/report.pdf"), 6);
  EXPECT_EQ(fileTagNames(home + "/Downloads/Keep Me"), Names{"Keep"});
  EXPECT_EQ(fileLabelNumber(home + "/Downloads/Keep Me"), 2);
  // An item with no label reads as label 0.
  EXPECT_EQ(fileLabelNumber(home + "/Downloads/plain.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Plain"));
  // What was there already keeps its own marks.
  EXPECT_EQ(fileTagNames(home + "/Documents/Mine.txt"), Names{});
  // Documents existed before the load, so its declared label 3 is not applied.
  EXPECT_EQ(fileLabelNumber(home + "/Documents"), 0);
}

TEST_F(SimDesktopMarksTest, BadTagsAndLabelsAreRefusedNamingTheEntry) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A label must be an integer from 1 to 7. Tags must be a list of non-empty strings. A folder
  // needs a path and no unknown keys, and a path may not leave the home. Where full messages are
  // given, they begin with the source name and then the entry path.
  const std::vector<Case> cases = {
      {R"({"home": {"files": [{"path": "a", "label": 8}]}})",
       "test.json: home.files[0].label: expected a label number from 1 to 7"},
      {R"({"home": {"files": [{"path": "a", "label": 0}]}})", "home.files[0].label"},
      {R"({"home": {"files": [{"path": "a", "label": 2.5}]}})", "home.files[0].label"},
      {R"({"home": {"files": [{"path": "a", "label": "2"}]}})", "home.files[0].label"},
      {R"({"home": {"files": [{"path": "a", "tags": "Red"}]}})",
       "test.json: home.files[0].tags: expected a list"},
      {R"({"home": {"files": [{"path": "a", "tags": ["Red", ""]}]}})",
       "test.json: home.files[0].tags[1]: a tag name must not be empty or hold a NUL"},
      {R"({"home": {"files": [{"path": "a", "tags": [3]}]}})",
       "home.files[0].tags[0]: expected a string"},
      {R"({"home": {"folders": [{"tags": ["Red"]}]}})",
       "test.json: home.folders[0]: missing \"path\""},
      {R"({"home": {"folders": [{"path": "F", "colour": 1}]}})",
       "home.folders[0]: unknown key \"colour\""},
      {R"({"home": {"folders": [{"path": "../F", "label": 1}]}})", "home.folders[0].path"},
  };
  for (const Case& c : cases) {
    auto result = sim::loadDesktop(c.json, "test.json");
    ASSERT_FALSE(result) << c.json;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.json << "\n  gave: " << result.error().description;
  }
  // No refused load leaves the declared file behind.
  EXPECT_FALSE(std::filesystem::exists(home + "/a"));
}

}  // namespace

}  // namespace sim_desktop_marks_tests
