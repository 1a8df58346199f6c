// Searching the home folder by tags and labels, once and live.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileTags.h"
#include "platform/FolderMonitor.h"
#include "platform/Log.h"
#include "platform/TagQuery.h"
#include "support/TestEnvironment.h"

namespace tag_query_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class TagQueryTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    const std::string probe = home + "/probe";
    std::ofstream(probe) << "x";
    if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    fs::remove(probe);
  }
  std::string file(const std::string& relative, const Names& tags = {}, int label = 0) {
    const std::string path = home + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    // As another program writes them: not through the platform.
    if (!tags.empty()) {
      const std::string value = *encodeFileTagNames(tags);
      EXPECT_EQ(setxattr(path.c_str(), "user.xdg.tags", value.data(), value.size(), 0), 0);
    }
    if (label) {
      const std::string value = std::to_string(label);
      EXPECT_EQ(setxattr(path.c_str(), "user.quorvant.label", value.data(), value.size(), 0), 0);
    }
    return path;
  }
  static Names names(const std::vector<TagQueryResult>& results) {
    Names list;
    for (const auto& r : results) list.push_back(r.displayName);
    return list;
  }
  void settleFor(double seconds) {
    FolderMonitor::drainAll();
    advance(seconds);
  }
};

TEST_F(TagQueryTest, AnyTermMatchesNamesExactlyAndResultsSortByName) {
  file("b.txt", {"Work"});
  file("Docs/A.txt", {"Home", "Work"});
  file("c.txt", {"work"});
  file("d.txt", {}, 6);
  file("quote.txt", {"it's \"x\", y"});
  file("e.txt", {"Workshop"});
  fs::create_directories(home + "/Folder");
  ASSERT_TRUE(setFileTagNames(home + "/Folder", {"Work"}));

  EXPECT_EQ(names(runTagQuery({TagQueryTerm::tagsContain("Work")}, home)),
            (Names{"A.txt", "b.txt", "Folder"}));
  EXPECT_EQ(
      names(runTagQuery({TagQueryTerm::tagsContain("Work"), TagQueryTerm::labelEquals(6)}, home)),
      (Names{"A.txt", "b.txt", "d.txt", "Folder"}));
  EXPECT_EQ(names(runTagQuery({TagQueryTerm::tagsContain("it's \"x\", y")}, home)),
            Names{"quote.txt"});
  EXPECT_EQ(names(runTagQuery({}, home)), Names{});
  EXPECT_EQ(runTagQuery({TagQueryTerm::labelEquals(6)}, home).front().path, home + "/d.txt");
  // Any name at all; a label alone is no tag name.
  EXPECT_EQ(names(runTagQuery({TagQueryTerm::anyTagName()}, home)),
            (Names{"A.txt", "b.txt", "c.txt", "e.txt", "Folder", "quote.txt"}));
}

TEST_F(TagQueryTest, LinksAndDotNamesAreNeverSearched) {
  const std::string outside = file(".hidden/inner.txt", {"Work"});
  file(".dot.txt", {"Work"});
  fs::create_directory_symlink(home + "/.hidden", home + "/LinkToFolder");
  fs::create_symlink(outside, home + "/link.txt");
  file("seen.txt", {"Work"});
  EXPECT_EQ(names(runTagQuery({TagQueryTerm::tagsContain("Work")}, home)), Names{"seen.txt"});
  EXPECT_EQ(pathsOfEntriesWithTagNames(home), Names{home + "/seen.txt"});
}

TEST_F(TagQueryTest, LiveQueryFollowsOutsideChangesAndOwnWritesAtOnce) {
  const std::string a = file("a.txt", {"Red"});
  const std::string b = file("Sub/b.txt");
  LiveTagQuery query({TagQueryTerm::tagsContain("Red")}, home);
  int updates = 0;
  query.setUpdateHandler([&] { ++updates; });
  ASSERT_TRUE(query.start());
  // The first results come from the background and call the handler.
  EXPECT_TRUE(query.isGathering());
  EXPECT_EQ(updates, 0);
  settle();
  EXPECT_FALSE(query.isGathering());
  EXPECT_EQ(names(query.results()), Names{"a.txt"});
  EXPECT_EQ(updates, 1);

  // Another program tags a file: seen once the monitor's latency has passed.
  ASSERT_EQ(setxattr(b.c_str(), "user.xdg.tags", "Red", 3, 0), 0);
  settleFor(0.1);
  EXPECT_EQ(names(query.results()), Names{"a.txt"});
  settleFor(0.2);
  EXPECT_EQ(names(query.results()), (Names{"a.txt", "b.txt"}));
  EXPECT_EQ(updates, 2);

  // The platform's own write: at once, without time passing.
  ASSERT_TRUE(setFileTagNames(a, {"Blue"}));
  EXPECT_EQ(names(query.results()), Names{"b.txt"});
  EXPECT_EQ(updates, 3);
  settleFor(0.3);  // the monitor's view of the same write changes nothing more
  EXPECT_EQ(updates, 3);

  // A folder moved in with tagged files inside, and one removed.
  const std::string moved = home + "/.stash";
  fs::create_directories(moved + "/deep");
  std::ofstream(moved + "/deep/c.txt") << "x";
  ASSERT_EQ(setxattr((moved + "/deep/c.txt").c_str(), "user.xdg.tags", "Red", 3, 0), 0);
  fs::rename(moved, home + "/Moved");
  settleFor(0.3);
  EXPECT_EQ(names(query.results()), (Names{"b.txt", "c.txt"}));
  fs::remove_all(home + "/Sub");
  settleFor(0.3);
  EXPECT_EQ(names(query.results()), Names{"c.txt"});

  // Disabled, changes wait; enabling looks at them.
  query.disableUpdates();
  ASSERT_TRUE(setFileTagNames(a, {"Red"}));
  EXPECT_EQ(names(query.results()), Names{"c.txt"});
  query.enableUpdates();
  EXPECT_EQ(names(query.results()), (Names{"a.txt", "c.txt"}));

  query.stop();
  ASSERT_TRUE(setFileTagNames(a, {}));
  EXPECT_EQ(names(query.results()), (Names{"a.txt", "c.txt"}));
}

TEST_F(TagQueryTest, ChangesDuringTheFirstGatheringAreSeenAndAStoppedOneDeliversNothing) {
  const std::string a = file("a.txt", {"Red"});
  LiveTagQuery query({TagQueryTerm::tagsContain("Red")}, home);
  ASSERT_TRUE(query.start());
  // Changed while the walk may still run: looked at again once it is in.
  ASSERT_TRUE(setFileTagNames(a, {}));
  const std::string b = file("b.txt");
  ASSERT_TRUE(setFileTagNames(b, {"Red"}));
  settle();
  EXPECT_EQ(names(query.results()), Names{"b.txt"});

  LiveTagQuery stopped({TagQueryTerm::tagsContain("Red")}, home);
  int updates = 0;
  stopped.setUpdateHandler([&] { ++updates; });
  ASSERT_TRUE(stopped.start());
  stopped.stop();
  settle();
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(stopped.results().empty());
  endTagQueryGatherings();  // nothing runs: returns at once
}

TEST_F(TagQueryTest, UnreadableFoldersAreLeftOutWithALogLine) {
  file("Locked/inner.txt", {"Red"});
  file("Open/seen.txt", {"Red"});
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(home, readable);
  fs::permissions(home + "/Open", readable);
  fs::permissions(home + "/Locked", fs::perms::none);
  std::vector<std::string> lines;
  const int token =
      addLogObserver([&](LogLevel, const std::string& line) { lines.push_back(line); });
  // Root reads every folder: the walk runs as nobody, on this thread only
  // (the raw call, not the library's, which changes every thread).
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::syscall(SYS_setresuid, -1, 65534, -1), 0);
  const auto results = runTagQuery({TagQueryTerm::tagsContain("Red")}, home);
  if (root) ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
  removeLogObserver(token);
  fs::permissions(home + "/Locked", fs::perms::owner_all);
  EXPECT_EQ(names(results), Names{"seen.txt"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("left out 1 unreadable folder(s), the first " + home + "/Locked"),
            std::string::npos)
      << lines[0];
}

}  // namespace

}  // namespace tag_query_tests
