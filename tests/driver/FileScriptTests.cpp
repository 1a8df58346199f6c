// Outside changes to the home's files, and what a script sees of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"
#include "platform/FileManager.h"
#include "support/TestEnvironment.h"

namespace file_script_tests {

namespace fs = std::filesystem;

namespace {

TEST(FileScript, FormsParseAndBadOnesNameTheProblem) {
  // A quoted word such as "size" or "copy" is read as contents or a name, and only the bare word
  // is read as the keyword. Drop and choose take "~/" paths, which create refuses.
  auto parsed = driver::parseDesktopScript(
      "create file \"a b/c.txt\"\ncreate file \"c.txt\" \"text\"\n"
      "create file \"d\" size 100\ncreate file \"e\" \"size\" size 0\ncreate file \"f\" \"size\"\n"
      "create folder \"Docs/Old\"\nremove \"c.txt\"\nrename \"a\" \"b/a\"\n"
      "expect file \"c.txt\" absent\nexpect folder \"Docs\"\nexpect folder \"Docs\" absent\n"
      "drop files \"~/a\" at 1 2 copy\ndrop files \"~/a\" \"copy\" at 1 2\n"
      "choose file \"~/a.txt\"\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  // Fourteen lines give fourteen commands: each line parses to exactly one.
  EXPECT_EQ(parsed->size(), 14u);
  // Paths must stay relative to the home and may not climb out with "..". Sizes must be whole,
  // non-negative byte counts. A missing or extra word gets the usage text of its form.
  expectRefused({
      {"create file \"/etc/x\"", "relative to the home folder"},
      {"create file \"~/x\"", "relative to the home folder"},
      {"create folder \"a/../../x\"", "may not hold"},
      {"remove \"..\"", "may not hold"},
      {"rename \"a\" \"../b\"", "may not hold"},
      {"create file \"x\" size -1", "whole number of bytes"},
      {"create file \"x\" size 1.5", "whole number of bytes"},
      {"create file \"x\" \"t\" length 3", "usage: create"},
      {"create folder \"x\" \"t\"", "usage: create"},
      {"create link \"x\"", "usage: create"},
      {"rename \"a\"", "usage: rename"},
      {"expect folder \"x\" gone", "usage: expect folder"},
      {"expect file \"x\" gone", "usage: expect file"},
      {"expect file \"../x\" absent", "may not hold"},
      {"drop text \"a\" at 1 2 copy", "usage: drop"},
  });
}

class FileRunTest : public QuorvantTest {
 protected:
  // The script and desktop JSON are written into the test's home. The run uses the separate
  // runHome, so what the script creates there can be inspected after the run.
  RunOutcome run(const std::string& script, const std::string& desktop) {
    std::ofstream(home + "/files.script") << script;
    std::ofstream(home + "/files.json") << desktop;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + runHome + " --script " +
                          home + "/files.script --desktop " + home + "/files.json 2>&1");
  }
  void SetUp() override {
    QuorvantTest::SetUp();
    runHome = home + "/run-home";
    // The returning home means launching shows no alert that would stop the script's first lines.
    seedReturningHome(runHome, home);
  }
  std::string runHome;
};

// 2024-05-01T09:30:00Z
constexpr double kSeededDate = 1714555800;

TEST_F(FileRunTest, SeededAndOutsideFilesCarryTheirDatesAndTheScriptSeesThem) {
  // "${HOME}" in contents is expanded to the run home. The +02:00 offset of "modified" names the
  // same instant as the Z time of "created", and "added" is half a second later. Big.bin gives
  // only a size, and Undated.txt gives nothing.
  const std::string desktop = R"({
    "home": {
      "folders": ["Empty"],
      "files": [
        { "path": "Documents/Old.txt", "contents": "home is ${HOME}!",
          "created": "2024-05-01T09:30:00Z", "modified": "2024-05-01T11:30:00+02:00",
          "added": "2024-05-01T09:30:00.5Z" },
        { "path": "Documents/Big.bin", "size": 1073741824 },
        { "path": "Documents/Undated.txt" }
      ],
      "links": [{ "path": "Desktop/Old", "target": "../Documents/Old.txt" }]
    }
  })";
  // The file made with contents "hello" and size 10 ends up 10 bytes long. The 60-second wait
  // before its rename is the gap later found between its creation and added dates.
  const std::string script =
      "expect file \"Documents/Old.txt\"\n"
      "expect folder \"Empty\"\n"
      "create file \"New/Notes.txt\" \"hello\" size 10\n"
      "create folder \"New/Inner\"\n"
      "wait 60\n"
      "rename \"New/Notes.txt\" \"Empty/Moved.txt\"\n"
      "remove \"New/Inner\"\n"
      "expect file \"New/Notes.txt\" absent\n"
      "expect folder \"New/Inner\" absent\n"
      "expect file \"Empty/Moved.txt\"\n"
      "rename \"Documents/Old.txt\" \"Empty/Moved.txt\"\n";  // taken: an error
  auto outcome = run(script, desktop);
  // Status 1 comes from the error on the script's eleventh line. No expectation failed, as the
  // next checks show.
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  // Every line held up to the last, whose rename would replace a file.
  EXPECT_NE(outcome.output.find("files.script:11: cannot rename"), std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("expectation failed"), std::string::npos) << outcome.output;

  std::ifstream old(runHome + "/Documents/Old.txt");
  std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  // The expansion of ${HOME} used the run home, not the test's own HOME.
  EXPECT_EQ(text, "home is " + runHome + "!");
  // All three dates were read back as seeded. The +02:00 modified time lands on the same seconds
  // value as the created time.
  auto seeded = platform::itemAttributesAtPath(runHome + "/Documents/Old.txt");
  ASSERT_TRUE(seeded);
  EXPECT_DOUBLE_EQ(seeded->creationDate.secondsSince1970, kSeededDate);
  EXPECT_DOUBLE_EQ(seeded->modificationDate.secondsSince1970, kSeededDate);
  EXPECT_DOUBLE_EQ(seeded->addedDate.secondsSince1970, kSeededDate + 0.5);

  struct stat big {};
  ASSERT_EQ(::stat((runHome + "/Documents/Big.bin").c_str(), &big), 0);
  EXPECT_EQ(big.st_size, 1073741824);
  // st_blocks counts 512-byte units. So a 1 GiB size with under 1 MiB allocated means the file was
  // written sparse.
  EXPECT_LT(big.st_blocks * 512, 1 << 20) << "sparse";
  // The link's target is kept relative, exactly as the desktop wrote it.
  EXPECT_EQ(fs::read_symlink(runHome + "/Desktop/Old"), "../Documents/Old.txt");

  // Undated entries and outside changes are dated by the script clock.
  auto undated = platform::itemAttributesAtPath(runHome + "/Documents/Undated.txt");
  auto empty = platform::itemAttributesAtPath(runHome + "/Empty");
  auto moved = platform::itemAttributesAtPath(runHome + "/Empty/Moved.txt");
  ASSERT_TRUE(undated && empty && moved);
  // start is the script-clock time given to undated entries. The undated file's three dates and
  // the seeded folder's creation date all equal it.
  const double start = undated->creationDate.secondsSince1970;
  EXPECT_EQ(undated->modificationDate.secondsSince1970, start);
  EXPECT_EQ(undated->addedDate.secondsSince1970, start);
  EXPECT_EQ(empty->creationDate.secondsSince1970, start);
  EXPECT_EQ(moved->size, 10);
  // The file was created with contents in one step, so its creation and modification dates match.
  // Moving it into another folder 60 seconds later set its added date 60 seconds on.
  EXPECT_EQ(moved->creationDate.secondsSince1970, moved->modificationDate.secondsSince1970);
  EXPECT_NEAR(moved->addedDate.secondsSince1970 - moved->creationDate.secondsSince1970, 60, 1e-6)
      << "moved into another folder a minute after it was made";
}

TEST_F(FileRunTest, OutsideChangesNeverLeaveTheHome) {
  fs::create_directories(home + "/outside");
  // The link lies inside the home but points at a folder outside it, so changes made through it
  // would reach outside.
  const std::string desktop =
      R"({ "home": { "links": [{ "path": "Away", "target": ")" + home + R"(/outside" }] } })";
  auto outcome = run("create file \"Away/x.txt\" \"x\"\nremove \"Away/y\"\n", desktop);
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("leads out of the home folder"), std::string::npos)
      << outcome.output;
  // The refused create left nothing in the outside folder.
  EXPECT_FALSE(fs::exists(home + "/outside/x.txt"));

  // A link is something: the path is not absent.
  outcome = run("expect file \"Away\" absent\n", desktop);
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("expectation failed"), std::string::npos) << outcome.output;
}

}  // namespace

}  // namespace file_script_tests
