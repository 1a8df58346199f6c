/*
 * Tests the path helpers: folders derived from HOME, tilde expansion and abbreviation, single-name
 * child paths, containment after normalisation, directory creation, atomic and staged writes,
 * bounded reads and keeping damaged files aside. Each test runs in the QuorvantTest fixture, which
 * supplies `home`. Tests that change HOME or other variables set them back before they end. A
 * write is judged by the file's contents and by listing its folder afterwards, so any temporary
 * file left behind shows up as an extra name.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Paths.h"
#include "support/TestEnvironment.h"

namespace paths_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Adds helpers that read results back without depending on the behaviour being checked wherever
// that can be avoided.
class PathsTest : public QuorvantTest {
 protected:
  // Returns the plain names, hidden ones included and one level only, sorted so comparisons do not
  // depend on the order the directory iterator yields.
  std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Sets up starting files with a plain stream rather than the write functions under test.
  void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // A failed read yields a marker string, so the equality check fails and shows it instead of the
  // test stopping on an empty result.
  std::string contents(const std::string& path) {
    return readFileContents(path).valueOr("<unreadable>");
  }
};

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  // Only a variable that is set is saved. The optional tells "unset" apart from "set to empty", so
  // the destructor can recreate either state.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  // Puts back the saved value, or removes the variable if it was unset at construction.
  ~ScopedEnv() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive this object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> saved_;
};

// Each call reads HOME afresh. A trailing slash is dropped, so "<home>/other/" gives
// "<home>/other".
TEST_F(PathsTest, HomeFoldersFollowHomeOnEveryCall) {
  EXPECT_EQ(homeDirectory(), home);
  EXPECT_EQ(preferencesDirectory(), home + "/Library/Preferences");
  EXPECT_EQ(applicationSupportDirectory(), home + "/Library/Application Support");
  EXPECT_EQ(trashDirectory(), home + "/.Trash");
  EXPECT_FALSE(fs::exists(preferencesDirectory()));  // asking creates nothing

  std::string other = home + "/other";
  setenv("HOME", (other + "/").c_str(), 1);
  EXPECT_EQ(homeDirectory(), other);
  EXPECT_EQ(cachesDirectory(), other + "/Library/Caches");
  // HOME is set back by hand because nothing else in this test restores it.
  setenv("HOME", home.c_str(), 1);
}

// Only a leading "~" on its own or "~/" expands; "~other" and a "~" inside the path stay as they
// are. Abbreviation needs a whole-component match: home+"suffix/x" keeps its full form.
TEST_F(PathsTest, TildeExpandsAndAbbreviates) {
  EXPECT_EQ(expandTilde("~"), home);
  EXPECT_EQ(expandTilde("~/Documents/a.txt"), home + "/Documents/a.txt");
  EXPECT_EQ(expandTilde("~other/x"), "~other/x");
  EXPECT_EQ(expandTilde("/abs/~/x"), "/abs/~/x");
  EXPECT_EQ(abbreviateWithTilde(home), "~");
  EXPECT_EQ(abbreviateWithTilde(home + "/Desktop/x"), "~/Desktop/x");
  EXPECT_EQ(abbreviateWithTilde(home + "suffix/x"), home + "suffix/x");
  EXPECT_EQ(abbreviateWithTilde("/usr/bin"), "/usr/bin");
}

// With the environment the fixture gives, the result is home + "/.runtime". With
// QUORVANT_RUNTIME_DIR removed, "/quorvant" is appended to XDG_RUNTIME_DIR. With neither set, a
// folder under Caches is used.
TEST_F(PathsTest, RuntimeFolderPrefersOurVariableThenXdgThenCaches) {
  ScopedEnv xdg("XDG_RUNTIME_DIR");
  EXPECT_EQ(runtimeDirectory(), home + "/.runtime");
  unsetenv("QUORVANT_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(runtimeDirectory(), "/run/user/1000/quorvant");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(runtimeDirectory(), home + "/Library/Caches/quorvant-runtime");
}

// Missing parents are created, and a second call on an existing folder still succeeds. A regular
// file, or a path under one, is refused.
TEST_F(PathsTest, EnsureDirectoryCreatesParentsAndRefusesFiles) {
  std::string nested = home + "/a/b/c";
  ASSERT_TRUE(ensureDirectory(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(ensureDirectory(nested));
  writeText(home + "/file", "x");
  EXPECT_FALSE(ensureDirectory(home + "/file"));
  EXPECT_FALSE(ensureDirectory(home + "/file/sub"));
}

// A trailing slash on the folder is not doubled. "..name" is accepted because only the exact names
// "." and ".." are refused.
TEST_F(PathsTest, ChildPathAcceptsOnlySingleNames) {
  EXPECT_EQ(childPath("/f", "name.txt").valueOr(""), "/f/name.txt");
  EXPECT_EQ(childPath("/f/", "..name").valueOr(""), "/f/..name");
  // The last case is built with an explicit length of 3 so it really holds an embedded NUL; a
  // plain literal would stop at the NUL.
  for (const std::string& bad : {std::string(""), std::string("."), std::string(".."),
                                 std::string("a/b"), std::string("/etc"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(childPath("/f", bad)) << bad;
  }
}

// The folder itself is never inside itself. "/a/bc" shares only a text prefix with "/a/b".
// "/a/b/c/../../b2" normalises to "/a/b2", which is outside. A relative folder never contains an
// absolute path, and an empty folder contains nothing.
TEST_F(PathsTest, PathInsideIsDecidedAfterNormalisation) {
  struct Case {
    const char* folder;
    const char* path;
    bool inside;
  } cases[] = {
      {"/a/b", "/a/b/c", true},
      {"/a/b/", "/a/b/c/d", true},
      {"/a/b", "/a/b/./c", true},
      {"/a/b", "/a/b/c/../d", true},
      {"/a/b", "/a/b", false},
      {"/a/b", "/a/b/", false},
      {"/a/b", "/a/bc", false},
      {"/a/b", "/a/b/../c", false},
      {"/a/b", "/a/b/c/../../b2", false},
      {"/a/./b", "/a/b/c", true},
      {"/", "/etc", true},
      {"rel", "rel/x", true},
      {"rel", "/rel/x", false},
      {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isPathInside(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

// Covers an empty write and a 3 << 20 = 3,145,728-byte write. The final listing shows that no
// temporary file stays beside the target.
TEST_F(PathsTest, AtomicWriteReplacesWholeAndLeavesNothingElse) {
  std::string folder = home + "/w";
  ASSERT_TRUE(ensureDirectory(folder));
  std::string path = folder + "/file.plist";
  ASSERT_TRUE(writeFileAtomically(path, "first", 5));
  EXPECT_EQ(contents(path), "first");
  ASSERT_TRUE(writeFileAtomically(path, "", 0));
  EXPECT_EQ(contents(path), "");
  std::string big(3 << 20, 'z');
  ASSERT_TRUE(writeFileAtomically(path, big.data(), big.size()));
  EXPECT_EQ(contents(path), big);
  EXPECT_EQ(entries(folder), std::vector<std::string>{"file.plist"});
}

TEST_F(PathsTest, FailedWritesKeepTheOldFileAndLeaveNoTemporaryFile) {
  std::string folder = home + "/w";
  ASSERT_TRUE(ensureDirectory(folder));
  std::string path = folder + "/keep.txt";
  writeText(path, "old contents");

  // The parent is a regular file: nothing can be created there.
  EXPECT_FALSE(writeFileAtomically(path + "/child", "x", 1));
  // The target is a folder: the rename fails after the data was written.
  ASSERT_TRUE(ensureDirectory(folder + "/dir/inner"));
  EXPECT_FALSE(writeFileAtomically(folder + "/dir", "x", 1));
  // A target named with a trailing slash is refused.
  EXPECT_FALSE(writeFileAtomically(folder + "/", "x", 1));

  // The write itself fails half way (file size limit; works as root too).
  struct rlimit saved {};
  // The soft file-size limit is lowered to 4096 bytes so the 1 MiB write fails partway through.
  // SIGXFSZ is ignored so the write returns EFBIG instead of the signal ending the process.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string big(1 << 20, 'n');
  auto result = writeFileAtomically(path, big.data(), big.size());
  // The limit and the signal handler are restored before the ASSERT, because an ASSERT that fails
  // returns at once and would leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, EFBIG);

  EXPECT_EQ(contents(path), "old contents");
  // After all three failures, only the folder made above and the untouched file remain; no
  // temporary files are left.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"dir", "keep.txt"}));
}

// Eight threads each write 20 times, each with 10,000 copies of its own letter. If a write were
// ever interleaved, the final file would mix letters or have a different size.
TEST_F(PathsTest, ConcurrentWritersEachLeaveAWholeFile) {
  std::string path = home + "/shared.txt";
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      std::string text(10000, static_cast<char>('a' + t));
      // An ASSERT inside the lambda ends only that thread's loop, not the test.
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(writeFileAtomically(path, text.data(), text.size()));
    });
  }
  for (auto& w : writers) w.join();
  std::string final = contents(path);
  ASSERT_EQ(final.size(), 10000u);
  EXPECT_EQ(final, std::string(10000, final[0]));
  // No temporary name (containing ".tmp-") may survive once the writers finish.
  for (const std::string& name : entries(home))
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST_F(PathsTest, AStagedWriteLandsOnlyWhenReplacing) {
  std::string folder = home + "/s";
  ASSERT_TRUE(ensureDirectory(folder));
  std::string path = folder + "/target";
  writeText(path, "old");
  {
    // Staged but never put in place (a writer that lost a check): the old
    // file stays and the temporary goes.
    auto staged = stageFileAtomically(path, "dropped", 7);
    ASSERT_TRUE(staged);
    EXPECT_EQ(contents(path), "old");
    // Two names while the staged file lives: the target and its temporary.
    EXPECT_EQ(entries(folder).size(), 2u);
  }
  // Leaving the scope destroys the unplaced staged file, which removes its temporary.
  EXPECT_EQ(entries(folder), std::vector<std::string>{"target"});

  auto staged = stageFileAtomically(path, "new", 3);
  ASSERT_TRUE(staged);
  // A moved-to StagedFile carries the pending write. The replace works once; a second call fails
  // and leaves the contents alone.
  StagedFile moved = std::move(*staged);
  ASSERT_TRUE(moved.replaceTarget());
  moved.syncFolder();
  EXPECT_EQ(contents(path), "new");
  EXPECT_FALSE(moved.replaceTarget());  // once only
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(entries(folder), std::vector<std::string>{"target"});

  EXPECT_FALSE(stageFileAtomically(folder + "/", "x", 1));
}

// Failures carry the errno value as their code and kPlatformErrorDomain as their domain.
TEST_F(PathsTest, ReadingReportsMissingFilesAndFolders) {
  auto missing = readFileContents(home + "/nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().domain, kPlatformErrorDomain);
  auto folder = readFileContents(home);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code, EISDIR);
}

// A FIFO would block the read for ever and a device never ends; both fail at
// once, as does a regular file beyond the bound.
TEST_F(PathsTest, ReadingTakesRegularFilesWithinTheirBoundOnly) {
  // The bound is inclusive: 4096 bytes read with bound 4096 and fail with EFBIG at 4095. A symlink
  // to a regular file is followed. A symlink to /dev/zero fails like the FIFO, with EINVAL.
  ASSERT_EQ(mkfifo((home + "/fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", home + "/zero");
  writeText(home + "/big", std::string(4096, 'x'));
  fs::create_symlink(home + "/big", home + "/link-to-big");
  struct Case {
    std::string name;
    std::size_t bound;
    long code;  // 0: reads
  } cases[] = {
      {"fifo", kMaximumReadFileSize, EINVAL}, {"zero", kMaximumReadFileSize, EINVAL},
      {"big", 4095, EFBIG},                   {"big", 4096, 0},
      {"link-to-big", 4096, 0},
  };
  for (const auto& c : cases) {
    auto read = readFileContents(home + "/" + c.name, c.bound);
    if (c.code == 0) {
      ASSERT_TRUE(read) << c.name << ": " << read.error().description;
      EXPECT_EQ(read->size(), 4096u);
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().code, c.code) << c.name;
    }
  }
}

// Temporaries are named ".<target>.tmp-<n>-<n>-<hex>". Before writing, only this target's regular
// files of that shape that are old enough are removed. In this test the cutoff lies between 0 and
// 61 seconds.
TEST_F(PathsTest, WriteRemovesOnlyStaleTemporariesOfItsOwnTarget) {
  const std::string path = home + "/target.plist";
  auto makeFile = [&](const std::string& name, int ageSeconds) {
    writeText(home + "/" + name, "left over");
    fs::last_write_time(home + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  };
  makeFile(".target.plist.tmp-4242-7-0badf00d", 3600);         // killed writer: removed
  makeFile(".target.plist.tmp-4242-8-0badf00e", 61);           // just over a minute: removed
  makeFile(".target.plist.tmp-4243-1-0badf00f", 0);            // a live writer's: kept
  makeFile(".other.plist.tmp-4242-7-0badf00d", 3600);          // another target's: kept
  // The name parses as target "target.plist.tmp-x", so it is not this target's.
  makeFile(".target.plist.tmp-x.tmp-1-2-0badf00d", 3600);      // target "target.plist.tmp-x"
  makeFile(".target.plist.tmp-4242-7-0badf00d.keep", 3600);    // not a temporary name
  fs::create_directory(home + "/.target.plist.tmp-1-2-0badf00d");  // not a file
  fs::last_write_time(home + "/.target.plist.tmp-1-2-0badf00d",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));

  ASSERT_TRUE(writeFileAtomically(path, "new", 3));
  EXPECT_EQ(contents(path), "new");
  auto left = entries(home);
  // Drops the runtime folder name, if present under home, so the comparison covers only this
  // test's files.
  std::erase(left, ".runtime");
  EXPECT_EQ(left, (std::vector<std::string>{
                               ".other.plist.tmp-4242-7-0badf00d",
                               ".target.plist.tmp-1-2-0badf00d",
                               ".target.plist.tmp-4242-7-0badf00d.keep",
                               ".target.plist.tmp-4243-1-0badf00f",
                               ".target.plist.tmp-x.tmp-1-2-0badf00d",
                               "target.plist",
                           }));
}

// A kept file moves to "<path>.damaged", or to "-2" when that name is taken, and the original path
// is left empty. A missing source fails with ENOENT.
TEST_F(PathsTest, KeepingAsideNeverReplacesAFileKeptBefore) {
  const std::string path = home + "/settings";
  writeText(path, "first");
  auto first = keepFileAside(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, path + ".damaged");
  writeText(path, "second");
  auto second = keepFileAside(path);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, path + ".damaged-2");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(contents(path + ".damaged"), "first");
  EXPECT_EQ(contents(path + ".damaged-2"), "second");
  auto missing = keepFileAside(path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace

}  // namespace paths_tests
