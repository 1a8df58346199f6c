// Tags, labels and sidebar favourites changed by the user in a script, and
// what a script sees of them.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "support/TestEnvironment.h"

namespace tag_script_tests {

namespace fs = std::filesystem;

namespace {

TEST(TagScript, FormsParseAndBadOnesNameTheProblem) {
  auto parsed = driver::parseDesktopScript(
      "tag \"a.txt\" \"Work\" \"a,b\"\nuntag \"a.txt\" \"Work\"\nlabel \"a.txt\" 0\n"
      "label \"a.txt\" 7\nfavorite add \"Docs\"\nfavorite remove \"Docs\"\n"
      "expect tags \"a.txt\"\nexpect tags \"a.txt\" \"a,b\"\nexpect label \"a.txt\" 3\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  // One command per line; `expect tags` with only a path parses, while `expect tags` with nothing
  // after it is refused below.
  EXPECT_EQ(parsed->size(), 9u);
  // Each pair is a malformed line and text its refusal should contain: a missing argument, a path
  // outside the home or climbing out with "..", an empty tag name, a label that is not a whole
  // number from 0 to 7, or an unknown favourite word.
  expectRefused({
      {"tag \"a.txt\"", "usage: tag"},
      {"tag \"/etc/passwd\" \"x\"", "relative to the home folder"},
      {"untag \"../a\" \"x\"", "may not hold"},
      {"tag \"a\" \"\"", "a tag name is not empty"},
      {"label \"a.txt\" 8", "a label number from 0 to 7"},
      {"label \"a.txt\" 1.5", "a label number from 0 to 7"},
      {"label \"a.txt\"", "usage: label"},
      {"favorite add \"~/x\"", "relative to the home folder"},
      {"favorite keep \"x\"", "usage: favorite"},
      {"expect label \"a\" nine", "a label number from 0 to 7"},
      {"expect tags", "usage: expect tags"},
  });
}

class TagRunTest : public QuorvantTest {
 protected:
  // Each call overwrites the same script and desktop files, but runHome outlives the calls, so
  // tags, labels and favourites left by one run are what the next run sees.
  RunOutcome run(const std::string& script, const std::string& desktop = "{}") {
    std::ofstream(home + "/tags.script") << script;
    std::ofstream(home + "/tags.json") << desktop;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --script " +
                          home + "/tags.script --desktop " + home + "/tags.json 2>&1");
  }
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    seedReturningHome(runHome, home);
    fs::create_directories(runHome + "/Docs");
    std::ofstream(runHome + "/Docs/a.txt") << "x";
    // Skipping from SetUp skips the whole test, so a folder that cannot hold user extended
    // attributes skips the test rather than failing it.
    if (setxattr((runHome + "/Docs/a.txt").c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  }
  std::string runHome;
};

TEST_F(TagRunTest, TheUserTagsLabelsAndEditsFavourites) {
  // The C++ literal puts two backslashes into the script, so the second tag holds a comma and a
  // backslash. "Work" is given twice yet expected once, so a repeated tag is kept only once.
  auto outcome =
      run("tag \"Docs/a.txt\" \"Work\" \"a,b\\\\c\" \"Work\"\nexpect tags \"Docs/a.txt\" \"Work\" "
          "\"a,b\\\\c\"\nuntag \"Docs/a.txt\" \"Work\"\nexpect tags \"Docs/a.txt\" \"a,b\\\\c\"\n"
          "label \"Docs/a.txt\" 6\nexpect label \"Docs/a.txt\" 6\nlabel \"Docs/a.txt\" 0\n"
          "expect label \"Docs/a.txt\" 0\nfavorite add \"Docs\"\nfavorite remove \"Docs\"\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;

  // The tags left by the first run are still on the file, so the failed expectation exits with 1
  // and prints what it found.
  outcome = run("expect tags \"Docs/a.txt\" \"Other\"\n");
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("found:    \"a,b"), std::string::npos) << outcome.output;

  // The first run already removed the favourite, so removing it again fails.
  outcome = run("favorite remove \"Docs\"\n");
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("is no favourite"), std::string::npos) << outcome.output;
  // Tagging a file that does not exist fails the script.
  outcome = run("tag \"Docs/missing.txt\" \"x\"\n");
  EXPECT_EQ(outcome.status, 1) << outcome.output;
}

}  // namespace

}  // namespace tag_script_tests
