/*
 * Tests for the platform file layer, covering several areas. Item dates are stored as decimal text
 * in user extended attributes. Item attributes are read without following links. Invisibility
 * comes from dot names and a folder's ".hidden" list. Batch queries must match single ones, and
 * moves and copies refuse existing targets, stamp added dates and clean up after themselves. Each
 * test builds its files under the fixture's home through makeFile. Extended-attribute tests skip
 * themselves when the probe in SetUp finds no user attributes. Cross-device tests borrow a folder
 * under /dev/shm that the fixture makes once and removes in TearDown.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/LaunchServices.h"
#include "platform/Paths.h"
#include "platform/Recycle.h"
#include "platform/testing/FileOperationsTesting.h"
#include "support/TestEnvironment.h"

namespace file_operations_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Shared by every test below. It adds helpers for making and reading files under home, reading and
// writing attributes and times of the object itself rather than a link's target, and for getting a
// folder on a second device.
class FileOperationsTest : public QuorvantTest {
 protected:
  // The base SetUp runs first because home must exist before the probe file can be made in it.
  void SetUp() override {
    QuorvantTest::SetUp();
    // The home is on a file system that keeps user attributes, or the
    // attribute tests say so.
    const std::string probe = makeFile("probe", "");
    // The flag value 0 means create or replace, so the probe works whether or not the attribute
    // exists; any failure, not only lack of support, leaves attributesKept_ false and skips the
    // attribute tests.
    attributesKept_ = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    // The probe is removed so exact listings of home, such as the one expecting only Copy and
    // Project, see nothing extra.
    fs::remove(probe);
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    // The /dev/shm folder lies outside home, so it is removed here, and only if otherDevice()
    // actually made it.
    if (!otherDevice_.empty()) fs::remove_all(otherDevice_, ec);
    QuorvantTest::TearDown();
  }

  // Creates every missing parent folder, then writes the text in binary mode so the bytes land
  // exactly as given; names may hold any byte but "/".
  std::string makeFile(const std::string& relative, const std::string& text) {
    const std::string path = home + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // An unreadable file yields a sentinel that no expected text equals, so the check fails instead
  // of throwing.
  static std::string readFile(const std::string& path) {
    return readFileContents(path).valueOr("<unreadable>");
  }
  // Sorted so listings compare independently of the order the directory returns entries in.
  static std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // lsetxattr writes on a link itself, never its target; an ASSERT failure here ends only this
  // helper, but gtest still marks the test failed.
  static void setAttribute(const std::string& path, const char* name, const std::string& value) {
    ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path;
  }
  // A missing attribute, or one longer than the 256-byte buffer, comes back as nullopt; every
  // value the tests read is far shorter.
  static std::optional<std::string> attribute(const std::string& path, const char* name) {
    char buffer[256];
    const ssize_t n = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // UTIME_OMIT leaves the access time alone; the modification time gets whole seconds, and
  // AT_SYMLINK_NOFOLLOW lets a link's own time be set.
  static void setModification(const std::string& path, long seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Status-change time as fractional seconds of the object itself; it is re-read after each
  // attribute write because writing an attribute moves it.
  static double changeTime(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return static_cast<double>(st.st_ctim.tv_sec) + static_cast<double>(st.st_ctim.tv_nsec) / 1e9;
  }
  // Permission bits plus setuid, setgid and sticky, of the object itself rather than a link's
  // target.
  static int modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return static_cast<int>(st.st_mode & 07777);
  }
  // A folder on another file system than the home, or empty.
  std::string otherDevice() {
    // Cached after the first success, so every call in one test names the same folder; an empty
    // result tells the caller to skip.
    if (!otherDevice_.empty()) return otherDevice_;
    struct stat homeStat {
    }, shmStat{};
    // A /dev/shm that is missing, or on the same device as home, cannot give a cross-device move,
    // so nothing is made.
    if (::stat(home.c_str(), &homeStat) != 0 || ::stat("/dev/shm", &shmStat) != 0 ||
        homeStat.st_dev == shmStat.st_dev)
      return {};
    // mkdtemp rewrites the six X's in place, hence a writable std::string buffer rather than a
    // literal.
    std::string pattern = "/dev/shm/quorvant-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    otherDevice_ = pattern;
    return otherDevice_;
  }
  // rfind with position 0 is a starts-with test for the ".quorvant-copy-" prefix; any such name
  // left behind means a partial copy survived.
  static bool hasCopyLeftovers(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind(".quorvant-copy-", 0) == 0) return true;
    return false;
  }
  // The fixture's manual clock, moved forward by advance(); expected added dates are compared
  // against it.
  double clockTime() const { return manualClock->secondsSince1970(); }

  // Set afresh by SetUp for each test.
  bool attributesKept_ = false;
  // Empty until otherDevice() has made the folder; TearDown keys its cleanup on this.
  std::string otherDevice_;
};

// A macro rather than a function because GTEST_SKIP returns from the function it is written in,
// which must be the test body; do/while(false) makes it one statement.
#define REQUIRE_USER_ATTRIBUTES()                                      \
  do {                                                                 \
    if (!attributesKept_) {                                            \
      GTEST_SKIP() << "the temporary folder keeps no user attributes"; \
    }                                                                  \
  } while (false)

// The accepted form, judging by the cases: an optional minus, one to twelve integer digits, then
// optionally a dot and one to nine fraction digits, with no blanks, plus sign, exponent or hex.
TEST_F(FileOperationsTest, AttributeDatesAreDecimalSecondsParsedStrictly) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"1767603600", 1767603600.0},
      {"1767603600.25", 1767603600.25},
      {"-1.5", -1.5},
      {"0", 0.0},
      {"999999999999.123456789", 999999999999.123456789},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {" 1767603600", std::nullopt},
      {"1767603600 ", std::nullopt},
      {"1767603600\n", std::nullopt},
      {"1767603600.", std::nullopt},
      {".5", std::nullopt},
      {"+5", std::nullopt},
      {"1e9", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {"1000000000000", std::nullopt},  // 13 digits
      {"1.1234567890", std::nullopt},   // 10 fraction digits
      {"2026-01-05T09:00:00Z", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
  };
  // Presence is asserted first so a mismatch stops before dereferencing; values are compared only
  // when both sides expect one.
  for (const auto& c : cases) {
    const auto date = attributeDateFromText(c.text);
    ASSERT_EQ(date.has_value(), c.seconds.has_value()) << "\"" << c.text << "\"";
    if (date) {
      EXPECT_DOUBLE_EQ(date->secondsSince1970, *c.seconds) << c.text;
    }
  }
  // The literal is split so "\0" is not read as the octal escape "\03"; the four-byte view with an
  // inner NUL must be refused, so the parser uses the whole view length.
  EXPECT_FALSE(
      attributeDateFromText(std::string_view("12\0"
                                             "3",
                                             4)));

  // Whole seconds print with no fraction, and a fraction prints without trailing zeros.
  EXPECT_EQ(textForAttributeDate(Date{1767603600.0}), "1767603600");
  EXPECT_EQ(textForAttributeDate(Date{1767603600.25}), "1767603600.25");
  EXPECT_EQ(textForAttributeDate(Date{-1.5}), "-1.5");
  // 1e15 has sixteen integer digits, more than the parser takes, so it comes out as the largest
  // twelve-digit value and still parses back.
  EXPECT_EQ(textForAttributeDate(Date{1e15}), "999999999999");
  // Text written for a date parses back to within a microsecond, including a tiny negative value
  // that must keep its sign.
  for (double seconds : {1767603600.123456, -0.000001, 42.5})
    EXPECT_NEAR(attributeDateFromText(textForAttributeDate(Date{seconds}))->secondsSince1970,
                seconds, 1e-6);
}

// Every query here describes the named object itself, as lstat would: a link's kind, size and time
// are its own.
TEST_F(FileOperationsTest, AttributesDescribeTheObjectItselfWithoutFollowingLinks) {
  const std::string file = makeFile("Docs/report.txt", "twelve bytes");
  setModification(file, 1'000'000);
  fs::create_directory(home + "/Docs/Sub");
  fs::create_symlink(file, home + "/Docs/link");
  // The link gets its own modification time, distinct from the file's 1'000'000, so following it
  // would be seen.
  setModification(home + "/Docs/link", 2'000'000);
  fs::create_symlink(home + "/nowhere", home + "/Docs/dangling");
  ::mkfifo((home + "/Docs/pipe").c_str(), 0600);

  auto attributes = itemAttributesAtPath(file);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->kind, FileKind::Regular);
  EXPECT_EQ(attributes->size, 12);
  EXPECT_EQ(attributes->modificationDate.secondsSince1970, 1'000'000);

  auto folder = itemAttributesAtPath(home + "/Docs/Sub");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, FileKind::Directory);

  auto link = itemAttributesAtPath(home + "/Docs/link");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind, FileKind::SymbolicLink);
  // A link's size is the length of its target text; the target here is the absolute path of the
  // file.
  EXPECT_EQ(link->size, static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(link->modificationDate.secondsSince1970, 2'000'000);

  auto dangling = itemAttributesAtPath(home + "/Docs/dangling");
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->kind, FileKind::SymbolicLink);

  auto pipe = itemAttributesAtPath(home + "/Docs/pipe");
  ASSERT_TRUE(pipe);
  // A FIFO is only examined, never opened, so this cannot block; anything not a file, folder or
  // link is Other.
  EXPECT_EQ(pipe->kind, FileKind::Other);

  // A missing object or an empty path gives no attributes rather than defaults.
  EXPECT_FALSE(itemAttributesAtPath(home + "/Docs/missing"));
  EXPECT_FALSE(itemAttributesAtPath(""));
}

TEST_F(FileOperationsTest, CreationAndAddedDatesComeFromAttributesElseTheFileSystem) {
  REQUIRE_USER_ATTRIBUTES();
  const std::string file = makeFile("dated.txt", "x");
  setModification(file, 1'000'000);
  // statx tells whether this file system reports a birth time; without one, the creation fallback
  // is the modification time set just above.
  struct statx st {};
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &st),
            0);
  const double fallbackCreation = (st.stx_mask & STATX_BTIME)
                                      ? static_cast<double>(st.stx_btime.tv_sec) +
                                            static_cast<double>(st.stx_btime.tv_nsec) / 1e9
                                      : 1'000'000.0;

  // Missing: birth time (else modification) and status change.
  auto missing = itemAttributesAtPath(file);
  ASSERT_TRUE(missing);
  // With no stored attributes, creation falls back to the birth time or modification time, and
  // added falls back to the status-change time.
  EXPECT_DOUBLE_EQ(missing->creationDate.secondsSince1970, fallbackCreation);
  EXPECT_DOUBLE_EQ(missing->addedDate.secondsSince1970, changeTime(file));

  // Present: exactly the stored dates.
  setAttribute(file, kCreationDateAttribute, "1500000000.5");
  // Stored text wins over the file-system times, while the modification date still comes from the
  // file system.
  setAttribute(file, kAddedDateAttribute, "1600000000");
  auto present = itemAttributesAtPath(file);
  ASSERT_TRUE(present);
  EXPECT_DOUBLE_EQ(present->creationDate.secondsSince1970, 1500000000.5);
  EXPECT_DOUBLE_EQ(present->addedDate.secondsSince1970, 1600000000.0);
  EXPECT_EQ(present->modificationDate.secondsSince1970, 1'000'000);

  // Garbage, or a value too long for any date, counts as missing.
  setAttribute(file, kCreationDateAttribute, "yesterday");
  // Two hundred digits exceed the twelve-digit limit, so this is treated like unparsable text.
  setAttribute(file, kAddedDateAttribute, std::string(200, '1'));
  auto garbage = itemAttributesAtPath(file);
  ASSERT_TRUE(garbage);
  EXPECT_DOUBLE_EQ(garbage->creationDate.secondsSince1970, fallbackCreation);
  // The current change time is read again because the two attribute writes above have moved it.
  EXPECT_DOUBLE_EQ(garbage->addedDate.secondsSince1970, changeTime(file));

  // The setters write the documented text.
  EXPECT_FALSE(setCreationDateOfItemAtPath(file, Date{1767603600.25}));
  EXPECT_EQ(attribute(file, kCreationDateAttribute), "1767603600.25");
  EXPECT_FALSE(setAddedDateOfItemAtPath(file, Date{12}));
  EXPECT_EQ(attribute(file, kAddedDateAttribute), "12");
  // A missing object cannot take the attribute, so an error comes back.
  EXPECT_TRUE(setAddedDateOfItemAtPath(home + "/missing", Date{12}));
}

// An item counts as invisible when its name starts with a dot or is a whole line of its own
// folder's ".hidden" file.
TEST_F(FileOperationsTest, DotNamesAndNamesInTheFoldersHiddenFileAreInvisible) {
  makeFile("Docs/plain.txt", "");
  makeFile("Docs/.profile", "");
  makeFile("Docs/listed.txt", "");
  makeFile("Docs/listed blank.txt", "");
  makeFile("Docs/late.txt", "");
  fs::create_directories(home + "/Docs/.config");
  fs::create_directories(home + "/Docs/Hidden Folder");
  makeFile("Other/listed.txt", "");
  // Lines match exactly, with no trimming: the empty line and "missing" hide nothing present, and
  // "listed blank.txt " hides nothing because of its trailing blank.
  makeFile("Docs/.hidden", "listed.txt\nHidden Folder\n\nlisted blank.txt \nmissing\n");

  // A query that fails counts as visible here.
  auto invisible = [](const std::string& path) {
    auto flags = copyItemInfoForPath(path);
    return flags && (*flags & kLSItemInfoIsInvisible) != 0;
  };
  // The invisible bit is pinned to its value so callers testing the raw number stay in step.
  EXPECT_EQ(kLSItemInfoIsInvisible, 0x40u);
  struct Case {
    std::string path;
    bool invisible;
  };
  const Case cases[] = {
      {home + "/Docs/plain.txt", false},
      {home + "/Docs/.profile", true},
      {home + "/Docs/.config", true},
      {home + "/Docs/.config/", true},
      {home + "/Docs/.hidden", true},
      {home + "/Docs/listed.txt", true},
      {home + "/Docs/Hidden Folder", true},
      {home + "/Docs/Hidden Folder/", true},
      {home + "/Docs/listed blank.txt", false},  // the line has a trailing blank
      {home + "/Docs/late.txt", false},
      {home + "/Other/listed.txt", false},  // another folder's list
      {home + "/Docs", false},
  };
  // Trailing-slash paths are judged by their last real component, so "Hidden Folder/" is found in
  // Docs' list.
  for (const auto& c : cases) EXPECT_EQ(invisible(c.path), c.invisible) << c.path;
  // The other flags stay as they were.
  EXPECT_EQ(copyItemInfoForPath(home + "/Docs/listed.txt"),
            kLSItemInfoIsPlainFile | kLSItemInfoIsInvisible);
  // Invisibility only adds its bit; the plain-file bit is unchanged.
  EXPECT_EQ(copyItemInfoForPath(home + "/Docs/plain.txt"), kLSItemInfoIsPlainFile);

  // A changed list is read again.
  makeFile("Docs/.hidden", "late.txt");
  // Each query reads the list as it is now, so a rewritten ".hidden" takes effect at once.
  EXPECT_TRUE(invisible(home + "/Docs/late.txt"));
  EXPECT_FALSE(invisible(home + "/Docs/listed.txt"));

  // Only the first 256 KiB of a huge list are read, and only whole lines of
  // them: the bound falls after "late" of "late.txt".
  makeFile("Docs/late", "");
  const std::string head = "plain.txt\n";
  // Worked size: 256 KiB is 262144 bytes; 10 head bytes plus 262129 filler bytes plus one newline
  // end at 262140, so "late" fills bytes 262140 to 262143 and the bound cuts off ".txt\n".
  const std::string filler((256u << 10) - head.size() - 1 - 4, 'x');
  makeFile("Docs/.hidden", head + filler + "\nlate.txt\n");
  EXPECT_TRUE(invisible(home + "/Docs/plain.txt"));
  EXPECT_FALSE(invisible(home + "/Docs/late.txt"));
  // The cut-off fragment "late" is not a whole line, so it hides nothing even though a file of
  // that name exists.
  EXPECT_FALSE(invisible(home + "/Docs/late"));

  // A ".hidden" that is not a file hides nothing and never blocks.
  fs::remove(home + "/Docs/.hidden");
  ::mkfifo((home + "/Docs/.hidden").c_str(), 0600);
  // A FIFO named ".hidden" is not read from, so the query returns instead of waiting for a writer.
  EXPECT_FALSE(invisible(home + "/Docs/listed.txt"));
}

// InvisibleNames answers by name within one folder and must agree with the per-item flag wherever
// the item can be examined.
TEST_F(FileOperationsTest, AFoldersInvisibleNamesAgreeWithEachItemsInvisibleFlag) {
  makeFile("Docs/plain.txt", "");
  makeFile("Docs/.profile", "");
  makeFile("Docs/listed.txt", "");
  fs::create_directories(home + "/Docs/Hidden Folder");
  fs::create_symlink(home + "/nowhere", home + "/Docs/.gone");
  fs::create_symlink(home + "/nowhere", home + "/Docs/gone");
  fs::create_symlink(home + "/nowhere", home + "/Docs/listed gone");
  makeFile("Docs/.hidden", "listed.txt\nHidden Folder\nlisted gone\nmissing\n");

  const InvisibleNames names(home + "/Docs");
  // A trailing slash on the folder path makes no difference to the answers.
  const InvisibleNames slashed(home + "/Docs/");
  struct Case {
    std::string name;
    bool invisible;
  };
  // "missing" is invisible by the list though it does not exist, and "gone" is a dangling link in
  // no list and without a dot, so it stays visible.
  const Case cases[] = {
      {"plain.txt", false},  {".profile", true}, {"listed.txt", true}, {"Hidden Folder", true},
      {".hidden", true},     {"missing", true},  {".gone", true},      {"gone", false},
      {"listed gone", true}, {"Docs", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names.contains(c.name), c.invisible) << c.name;
    EXPECT_EQ(slashed.contains(c.name), c.invisible) << c.name;
    // Where the item can be examined, its own flag says the same.
    const auto flags = copyItemInfoForPath(home + "/Docs/" + c.name);
    // The flag is compared only where the item can be examined, since a dangling link gives no
    // flags at all.
    if (flags) EXPECT_EQ((*flags & kLSItemInfoIsInvisible) != 0, c.invisible) << c.name;
  }
  EXPECT_FALSE(copyItemInfoForPath(home + "/Docs/listed gone")) << "a link to nothing";
  // isListedInHiddenFile consults the list alone, so a dot name it does not list is false.
  EXPECT_TRUE(names.isListedInHiddenFile("listed gone"));
  EXPECT_FALSE(names.isListedInHiddenFile(".profile"));
  EXPECT_FALSE(InvisibleNames(home + "/Other").contains("listed.txt"));
  // An empty name is never invisible.
  EXPECT_FALSE(names.contains(""));

  // The list is read when the rule is made, not per name.
  makeFile("Docs/.hidden", "plain.txt\n");
  // The object read ".hidden" when it was made, so the rewrite is invisible to it until a new one
  // is built.
  EXPECT_TRUE(names.contains("listed.txt"));
  EXPECT_FALSE(names.contains("plain.txt"));
  EXPECT_TRUE(InvisibleNames(home + "/Docs").contains("plain.txt"));
}

// Dates not asked for in the mask come back as zero; kind and size are always filled.
TEST_F(FileOperationsTest, OnlyTheAskedForItemDatesAreRead) {
  REQUIRE_USER_ATTRIBUTES();
  const std::string file = makeFile("dated.txt", "abc");
  setModification(file, 1'000'000);
  setAttribute(file, kCreationDateAttribute, "1500000000.5");
  setAttribute(file, kAddedDateAttribute, "1600000000");
  struct Case {
    ItemDates dates;
    double modification, creation, added;
  };
  const Case cases[] = {
      {kAllItemDates, 1'000'000, 1500000000.5, 1600000000},
      {kItemModificationDate, 1'000'000, 0, 0},
      {kItemCreationDate, 0, 1500000000.5, 0},
      {kItemAddedDate, 0, 0, 1600000000},
      {0, 0, 0, 0},
  };
  // The mask 0 still returns kind and size, with every date zero.
  for (const auto& c : cases) {
    auto attributes = itemAttributesAtPath(file, c.dates);
    ASSERT_TRUE(attributes) << c.dates;
    EXPECT_EQ(attributes->kind, FileKind::Regular) << c.dates;
    EXPECT_EQ(attributes->size, 3) << c.dates;
    EXPECT_DOUBLE_EQ(attributes->modificationDate.secondsSince1970, c.modification) << c.dates;
    EXPECT_DOUBLE_EQ(attributes->creationDate.secondsSince1970, c.creation) << c.dates;
    EXPECT_DOUBLE_EQ(attributes->addedDate.secondsSince1970, c.added) << c.dates;
  }
  fs::create_symlink(home + "/nowhere", home + "/dangling");
  // With no dates asked for, a dangling link still answers as a link, and a missing path still
  // answers nothing.
  auto link = itemAttributesAtPath(home + "/dangling", 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind, FileKind::SymbolicLink);
  EXPECT_FALSE(itemAttributesAtPath(home + "/missing", 0));

  // The creation date alone says what the full attributes say.
  const std::string plain = makeFile("plain.txt", "");
  const std::string garbage = makeFile("garbage.txt", "");
  setAttribute(garbage, kCreationDateAttribute, "yesterday");
  // The single-date call must match the full call for stored, fallback, unparsable and
  // dangling-link cases alike.
  for (const auto& path : {file, plain, garbage, home + "/dangling"})
    EXPECT_EQ(creationDateOfItemAtPath(path)->secondsSince1970,
              itemAttributesAtPath(path)->creationDate.secondsSince1970)
        << path;
  EXPECT_EQ(creationDateOfItemAtPath(file)->secondsSince1970, 1500000000.5);
  EXPECT_FALSE(creationDateOfItemAtPath(home + "/missing"));
  EXPECT_FALSE(creationDateOfItemAtPath(""));
}

// Many paths at once answer what each path alone answers, in the asked
// order, whether read on the calling thread or spread over the pool.
TEST_F(FileOperationsTest, ManyPathsAtOnceAnswerWhatEachPathAnswers) {
  // The batch calls must return one slot per input, in input order, each equal to the single-path
  // answer.
  REQUIRE_USER_ATTRIBUTES();
  fs::create_directories(home + "/Other");
  const std::string dated = makeFile("Docs/dated.txt", "abcd");
  setAttribute(dated, kCreationDateAttribute, "1500000000.25");
  setAttribute(dated, kAddedDateAttribute, "1600000000");
  const std::string plain = makeFile("Docs/plain.txt", "");
  setModification(plain, 1'000'000);
  const std::string garbage = makeFile("Other/garbage.txt", "");
  setAttribute(garbage, kCreationDateAttribute, "yesterday");
  // A link answers for itself: the target's stored date is not its own.
  fs::create_symlink(dated, home + "/Docs/link");
  fs::create_symlink(home + "/nowhere", home + "/Docs/dangling");
  // Eleven kinds: stored dates, fallback dates, an unparsable attribute, a link, a dangling link,
  // a folder with and without a slash, two missing paths, an empty path and the root.
  const std::vector<std::string> kinds = {dated,
                                          plain,
                                          garbage,
                                          home + "/Docs/link",
                                          home + "/Docs/dangling",
                                          home + "/Docs",
                                          home + "/Docs/",
                                          home + "/Docs/missing",
                                          home + "/missing/dated.txt",
                                          "",
                                          "/"};
  // Short lists are read in place; long ones, folders interleaved, in pieces.
  for (std::size_t count : {kinds.size(), std::size_t{2000}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> paths;
    // Since 7 and 11 share no factor, each run of eleven indices visits every kind once in a
    // shuffled order, such as kinds 0, 7, 3, 10 for i of 0 to 3, so neighbours differ and folders
    // interleave.
    for (std::size_t i = 0; i < count; ++i) paths.push_back(kinds[(i * 7) % kinds.size()]);
    const auto created = creationDatesOfItemsAtPaths(paths);
    ASSERT_EQ(created.size(), count);
    for (ItemDates dates : {kAllItemDates, kItemModificationDate, ItemDates{0}}) {
      const auto many = itemAttributesOfItemsAtPaths(paths, dates);
      ASSERT_EQ(many.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        const auto one = itemAttributesAtPath(paths[i], dates);
        // Presence must match before values are compared; ASSERT stops at the first mismatch
        // rather than flooding the log.
        ASSERT_EQ(many[i].has_value(), one.has_value()) << paths[i];
        if (!one) continue;
        EXPECT_EQ(many[i]->kind, one->kind) << paths[i];
        EXPECT_EQ(many[i]->size, one->size) << paths[i];
        EXPECT_EQ(many[i]->modificationDate.secondsSince1970,
                  one->modificationDate.secondsSince1970)
            << paths[i];
        EXPECT_EQ(many[i]->creationDate.secondsSince1970, one->creationDate.secondsSince1970)
            << paths[i];
        EXPECT_EQ(many[i]->addedDate.secondsSince1970, one->addedDate.secondsSince1970) << paths[i];
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto one = creationDateOfItemAtPath(paths[i]);
      ASSERT_EQ(created[i].has_value(), one.has_value()) << paths[i];
      if (one) EXPECT_EQ(created[i]->secondsSince1970, one->secondsSince1970) << paths[i];
    }
    // The stated values, so both sides cannot be wrong alike.
    for (std::size_t i = 0; i < count; ++i) {
      // Fixed values are checked too, so the batch and single calls cannot agree on a shared wrong
      // answer.
      if (paths[i] == dated) EXPECT_EQ(created[i]->secondsSince1970, 1500000000.25);
      if (paths[i] == home + "/Docs/link")
        EXPECT_NE(created[i]->secondsSince1970, 1500000000.25) << "the link was followed";
      if (paths[i].empty() || paths[i].find("missing") != std::string::npos)
        EXPECT_FALSE(created[i]) << paths[i];
    }
  }
  // A one-path batch with only the added date still reads the stored attribute.
  const auto added = itemAttributesOfItemsAtPaths({dated}, kItemAddedDate);
  EXPECT_EQ(added[0]->addedDate.secondsSince1970, 1600000000);
}

// Neither call may replace or merge into anything that already exists at the destination; both
// report file_exists and touch nothing.
TEST_F(FileOperationsTest, AMoveOrCopyOntoAnExistingObjectFailsAndBothSurvive) {
  const std::string source = makeFile("Docs/report.txt", "new");
  const std::string existing = makeFile("Other/report.txt", "old");
  fs::create_directories(home + "/Other/Folder");
  makeFile("Other/Folder/inside.txt", "kept");
  // A trailing slash on an existing folder still names that folder.
  for (const std::string& to : {existing, home + "/Other/Folder", home + "/Other/Folder/"}) {
    EXPECT_EQ(moveFileSystemObject(source, to), std::errc::file_exists) << to;
    EXPECT_EQ(copyFileSystemObject(source, to), std::errc::file_exists) << to;
  }
  // A dangling link is something too.
  fs::create_symlink(home + "/nowhere", home + "/Other/link.txt");
  // A dangling link already occupies the name, so it counts as existing even though it resolves to
  // nothing.
  EXPECT_EQ(moveFileSystemObject(source, home + "/Other/link.txt"), std::errc::file_exists);
  // Onto itself.
  EXPECT_EQ(moveFileSystemObject(source, source), std::errc::file_exists);
  EXPECT_EQ(copyFileSystemObject(source, source), std::errc::file_exists);

  EXPECT_EQ(readFile(source), "new");
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_EQ(readFile(home + "/Other/Folder/inside.txt"), "kept");
  // No temporary or partial item is left beside the destinations.
  EXPECT_EQ(namesIn(home + "/Other"),
            (std::vector<std::string>{"Folder", "link.txt", "report.txt"}));
  EXPECT_EQ(namesIn(home + "/Docs"), (std::vector<std::string>{"report.txt"}));

  // A folder never goes into itself.
  fs::create_directories(home + "/Docs/Sub");
  // Moving a folder into its own subfolder fails, with the code left open here; copying it there
  // fails with invalid_argument.
  EXPECT_TRUE(moveFileSystemObject(home + "/Docs", home + "/Docs/Sub/Docs"));
  EXPECT_EQ(copyFileSystemObject(home + "/Docs", home + "/Docs/Sub/Docs"),
            std::errc::invalid_argument);
  // Both refusals leave Docs as it was and create nothing inside Sub.
  EXPECT_EQ(namesIn(home + "/Docs"), (std::vector<std::string>{"Sub", "report.txt"}));
  EXPECT_TRUE(namesIn(home + "/Docs/Sub").empty());
}

// A move or copy records the clock's current time as the destination's added date, unless
// AddedDate::Keep is passed.
TEST_F(FileOperationsTest, MovesAndCopiesStampTheAddedDateWithTheClocksTime) {
  REQUIRE_USER_ATTRIBUTES();
  const std::string file = makeFile("Docs/a.txt", "a");
  setAttribute(file, kAddedDateAttribute, "1000");
  advance(90);
  const double movedAt = clockTime();
  ASSERT_FALSE(moveFileSystemObject(file, home + "/b.txt"));
  // The stored text is exactly the formatter's text for the clock time, not merely a close value.
  EXPECT_EQ(attribute(home + "/b.txt", kAddedDateAttribute), textForAttributeDate(Date{movedAt}));
  EXPECT_DOUBLE_EQ(itemAttributesAtPath(home + "/b.txt")->addedDate.secondsSince1970, movedAt);

  advance(30);
  // The copy's added date is the clock after the further 30 seconds, while the source keeps the
  // earlier stamp.
  ASSERT_FALSE(copyFileSystemObject(home + "/b.txt", home + "/c.txt"));
  EXPECT_DOUBLE_EQ(itemAttributesAtPath(home + "/c.txt")->addedDate.secondsSince1970, clockTime());
  // The original keeps its own.
  EXPECT_DOUBLE_EQ(itemAttributesAtPath(home + "/b.txt")->addedDate.secondsSince1970, movedAt);

  // Setting aside and restoring keeps the date it had.
  advance(30);
  // AddedDate::Keep carries movedAt over even though the clock has moved 30 seconds on.
  ASSERT_FALSE(moveFileSystemObject(home + "/b.txt", home + "/.aside", AddedDate::Keep));
  EXPECT_DOUBLE_EQ(itemAttributesAtPath(home + "/.aside")->addedDate.secondsSince1970, movedAt);

  // Folders are stamped on the top object only.
  makeFile("Folder/inner.txt", "i");
  setAttribute(home + "/Folder/inner.txt", kAddedDateAttribute, "1000");
  // Only the moved folder is stamped; the file inside keeps the "1000" it had.
  ASSERT_FALSE(moveFileSystemObject(home + "/Folder", home + "/Docs/Folder"));
  EXPECT_DOUBLE_EQ(itemAttributesAtPath(home + "/Docs/Folder")->addedDate.secondsSince1970,
                   clockTime());
  EXPECT_EQ(attribute(home + "/Docs/Folder/inner.txt", kAddedDateAttribute), "1000");
}

// Links inside the copied folder are copied as links, never followed, so loops through ".." or
// back to the folder itself cannot recurse.
TEST_F(FileOperationsTest, ACopiedFolderKeepsLinksAsLinksModesDatesAndNeverFollowsALoop) {
  const std::string folder = home + "/Project";
  makeFile("Project/notes.txt", "notes");
  makeFile("Project/Sub/deep.txt", "deep");
  fs::create_directory_symlink("..", home + "/Project/Sub/up");  // a loop
  fs::create_directory_symlink(folder, home + "/Project/self");  // another
  fs::create_symlink("notes.txt", home + "/Project/relative");
  fs::create_symlink(home + "/nowhere", home + "/Project/dangling");
  ::chmod((folder + "/notes.txt").c_str(), 0640);
  ::chmod((folder + "/Sub/deep.txt").c_str(), 0755);
  setModification(folder + "/notes.txt", 1'000'000);
  ::chmod((folder + "/Sub").c_str(), 0500);  // read-only, filled all the same
  setModification(folder + "/Sub", 2'000'000);
  // The tag is set and checked only where user attributes exist.
  if (attributesKept_) setAttribute(folder + "/notes.txt", "user.xdg.tags", "Keep");

  const std::string copy = home + "/Copy";
  ASSERT_FALSE(copyFileSystemObject(folder, copy));
  EXPECT_EQ(readFile(copy + "/notes.txt"), "notes");
  EXPECT_EQ(readFile(copy + "/Sub/deep.txt"), "deep");
  EXPECT_EQ(fs::read_symlink(copy + "/Sub/up"), "..");
  EXPECT_EQ(fs::read_symlink(copy + "/self"), folder);
  EXPECT_EQ(fs::read_symlink(copy + "/relative"), "notes.txt");
  EXPECT_EQ(fs::read_symlink(copy + "/dangling"), home + "/nowhere");
  EXPECT_EQ(modeOf(copy + "/notes.txt"), 0640);
  EXPECT_EQ(modeOf(copy + "/Sub/deep.txt"), 0755);
  EXPECT_EQ(modeOf(copy + "/Sub"), 0500);
  EXPECT_EQ(itemAttributesAtPath(copy + "/notes.txt")->modificationDate.secondsSince1970,
            1'000'000);
  EXPECT_EQ(itemAttributesAtPath(copy + "/Sub")->modificationDate.secondsSince1970, 2'000'000);
  if (attributesKept_) {
    EXPECT_EQ(attribute(copy + "/notes.txt", "user.xdg.tags"), "Keep");
    // The copy keeps the source's creation date, whether stored or from the fallback.
    EXPECT_DOUBLE_EQ(itemAttributesAtPath(copy + "/notes.txt")->creationDate.secondsSince1970,
                     itemAttributesAtPath(folder + "/notes.txt")->creationDate.secondsSince1970);
  }
  // The original is as it was, and nothing else was made.
  EXPECT_EQ(readFile(folder + "/notes.txt"), "notes");
  // Nothing else, such as a staging item, remains in home.
  EXPECT_EQ(namesIn(home), (std::vector<std::string>{"Copy", "Project"}));

  // A single link is copied as itself.
  ASSERT_FALSE(copyFileSystemObject(folder + "/self", home + "/self copy"));
  EXPECT_EQ(fs::read_symlink(home + "/self copy"), folder);
  ::chmod((folder + "/Sub").c_str(), 0700);
}

TEST_F(FileOperationsTest, AFailedCopyRemovesOnlyWhatItMade) {
  // Too deep a tree: the copy fails part way through.
  std::string deep = home + "/Deep";
  // The loop runs kMaximumCopyDepth + 1 times, adding that many "d" levels, one more than the copy
  // accepts, so it fails part way with too_many_symbolic_link_levels.
  for (int level = 0; level <= kMaximumCopyDepth; ++level) deep += "/d";
  fs::create_directories(deep);
  makeFile("Deep/d/file.txt", "x");
  makeFile("Target/existing.txt", "old");
  EXPECT_EQ(copyFileSystemObject(home + "/Deep", home + "/Target/Deep"),
            std::errc::too_many_symbolic_link_levels);
  // The failed copy removes what it made, and leaves the existing file and the source tree in
  // place.
  EXPECT_EQ(namesIn(home + "/Target"), (std::vector<std::string>{"existing.txt"}));
  EXPECT_TRUE(fs::exists(deep));

  // Something that cannot be copied at all.
  fs::create_directories(home + "/Box");
  makeFile("Box/a.txt", "a");
  // bind creates a socket file on disk; closing the descriptor leaves that file, which the copy
  // cannot reproduce.
  const std::string socketPath = home + "/Box/socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must fit the path plus its terminating NUL; the zeroed address supplies the
  // terminator.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The copy fails on the socket, and the destination folder is not left partly filled.
  EXPECT_TRUE(copyFileSystemObject(home + "/Box", home + "/Target/Box"));
  EXPECT_EQ(namesIn(home + "/Target"), (std::vector<std::string>{"existing.txt"}));
  EXPECT_EQ(namesIn(home + "/Box"), (std::vector<std::string>{"a.txt", "socket"}));
  // A missing source or a missing destination parent is also an error.
  EXPECT_TRUE(copyFileSystemObject(home + "/missing", home + "/Target/missing"));
  EXPECT_TRUE(copyFileSystemObject(home + "/Box/a.txt", home + "/NoFolder/a.txt"));
}

// Between devices a move is a copy then a removal of the source, keeping modes, times, links and
// tags; if the copy fails, the source stays whole.
TEST_F(FileOperationsTest, AMoveAcrossFileSystemsCopiesThenRemovesAndKeepsAllOnFailure) {
  const std::string other = otherDevice();
  // Without a second file system the cross-device path cannot be reached, so the test is skipped.
  if (other.empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  makeFile("Docs/Folder/a.txt", "a");
  makeFile("Docs/Folder/Sub/b.txt", "b");
  fs::create_symlink("a.txt", home + "/Docs/Folder/link");
  ::chmod((home + "/Docs/Folder/a.txt").c_str(), 0604);
  setModification(home + "/Docs/Folder/a.txt", 1'000'000);
  if (attributesKept_) setAttribute(home + "/Docs/Folder/a.txt", "user.xdg.tags", "Red");
  advance(60);

  // The move succeeds, the source is gone, and the destination holds the whole tree.
  ASSERT_FALSE(moveFileSystemObject(home + "/Docs/Folder", other + "/Folder"));
  EXPECT_FALSE(fs::exists(home + "/Docs/Folder"));
  EXPECT_EQ(readFile(other + "/Folder/a.txt"), "a");
  EXPECT_EQ(readFile(other + "/Folder/Sub/b.txt"), "b");
  EXPECT_EQ(fs::read_symlink(other + "/Folder/link"), "a.txt");
  EXPECT_EQ(modeOf(other + "/Folder/a.txt"), 0604);
  EXPECT_EQ(itemAttributesAtPath(other + "/Folder/a.txt")->modificationDate.secondsSince1970,
            1'000'000);
  EXPECT_EQ(namesIn(other), (std::vector<std::string>{"Folder"}));
  if (attributesKept_) {
    EXPECT_EQ(attribute(other + "/Folder/a.txt", "user.xdg.tags"), "Red");
    // The moved folder is stamped with the clock time reached after advance(60).
    EXPECT_DOUBLE_EQ(itemAttributesAtPath(other + "/Folder")->addedDate.secondsSince1970,
                     clockTime());
  }

  // Onto something that exists there: nothing moves, nothing is left behind.
  const std::string file = makeFile("Docs/report.txt", "new");
  std::ofstream(other + "/report.txt") << "old";
  // The existing destination file makes the move fail before anything is copied, so both sides
  // keep their text.
  EXPECT_EQ(moveFileSystemObject(file, other + "/report.txt"), std::errc::file_exists);
  EXPECT_EQ(readFile(file), "new");
  EXPECT_EQ(readFile(other + "/report.txt"), "old");

  // A copy that fails part way leaves the source whole and no partial copy.
  makeFile("Docs/Box/a.txt", "a");
  const std::string socketPath = home + "/Docs/Box/zsocket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // The socket makes the copy fail; whatever was copied before it must be removed, and the source
  // left whole.
  EXPECT_TRUE(moveFileSystemObject(home + "/Docs/Box", other + "/Box"));
  EXPECT_EQ(namesIn(home + "/Docs/Box"), (std::vector<std::string>{"a.txt", "zsocket"}));
  EXPECT_EQ(readFile(home + "/Docs/Box/a.txt"), "a");
  // No partial copy is left on the other device under the copy prefix.
  EXPECT_FALSE(hasCopyLeftovers(other));
  EXPECT_EQ(namesIn(other), (std::vector<std::string>{"Folder", "report.txt"}));

  // And back again, a single link.
  fs::create_symlink("/nowhere", other + "/link");
  // A lone dangling link moves back across as a link with the same target text.
  ASSERT_FALSE(moveFileSystemObject(other + "/link", home + "/link"));
  EXPECT_EQ(fs::read_symlink(home + "/link"), "/nowhere");
  EXPECT_FALSE(fs::is_symlink(other + "/link"));
}

// Moves take the copy path for as long as it lives, as between two volumes.
struct CrossFileSystemMoves {
  // Forces moves onto the copy-then-remove path on a single device, for as long as this object
  // lives.
  CrossFileSystemMoves() { FileOperationsTesting::setMovesCrossFileSystems(true); }
  // Both the flag and the observer are reset here, so a test that ends early on a failed ASSERT
  // cannot leave them set for later tests.
  ~CrossFileSystemMoves() {
    FileOperationsTesting::setMovesCrossFileSystems(false);
    FileOperationsTesting::setCopyObserver(nullptr);
  }
};

// A move by copy removes from the source only what it copied unchanged; anything added or changed
// meanwhile stays in the source.
TEST_F(FileOperationsTest, AMoveByCopyRemovesOnlyWhatItCopiedAndWhatArrivedMeanwhileStays) {
  CrossFileSystemMoves crossing;
  makeFile("Docs/Folder/a.txt", "a");
  makeFile("Docs/Folder/b.txt", "b");
  makeFile("Docs/Folder/Sub/c.txt", "c");
  setModification(home + "/Docs/Folder/a.txt", 1'000'000);
  const std::string source = home + "/Docs/Folder";
  // Counts observer calls, so the late file is added on the first call only.
  int made = 0;
  // The observer runs with the source path of each item as it is copied, letting the test change
  // the source mid-copy.
  FileOperationsTesting::setCopyObserver([&](const std::string& copied) {
    // Another program adds a file once the copy is under way, and changes a
    // file the copy has already read.
    if (made++ == 0) makeFile("Docs/Folder/late.txt", "late");
    // This appends to a.txt after it has been copied, so the destination keeps "a" while the
    // source changes.
    if (copied == source + "/a.txt") std::ofstream(copied, std::ios::app) << " and more";
  });

  // The move reports success because everything it set out to copy arrived.
  ASSERT_FALSE(moveFileSystemObject(source, home + "/Moved")) << "everything asked for arrived";
  EXPECT_EQ(readFile(home + "/Moved/a.txt"), "a");
  EXPECT_EQ(readFile(home + "/Moved/b.txt"), "b");
  EXPECT_EQ(readFile(home + "/Moved/Sub/c.txt"), "c");
  EXPECT_FALSE(fs::exists(home + "/Moved/late.txt"));
  // What was not carried stays where it was; what was carried is gone.
  EXPECT_EQ(namesIn(source), (std::vector<std::string>{"a.txt", "late.txt"}));
  EXPECT_EQ(readFile(source + "/late.txt"), "late");
  EXPECT_EQ(readFile(source + "/a.txt"), "a and more");
  // No staging names remain in home after the move.
  EXPECT_FALSE(hasCopyLeftovers(home));

  // Nothing arrives: the source goes whole, a lone link as a link.
  makeFile("Docs/Other/x.txt", "x");
  fs::create_symlink("x.txt", home + "/Docs/Other/link");
  // With no observer, nothing changes during the copy, so the whole source goes.
  FileOperationsTesting::setCopyObserver(nullptr);
  ASSERT_FALSE(moveFileSystemObject(home + "/Docs/Other", home + "/Moved/Other"));
  EXPECT_FALSE(fs::exists(home + "/Docs/Other"));
  EXPECT_EQ(fs::read_symlink(home + "/Moved/Other/link"), "x.txt");
  fs::create_symlink(home + "/Moved/b.txt", home + "/Docs/to-b");
  // A lone link is moved as a link; its target file is untouched.
  ASSERT_FALSE(moveFileSystemObject(home + "/Docs/to-b", home + "/to-b"));
  EXPECT_EQ(fs::read_symlink(home + "/to-b"), home + "/Moved/b.txt");
  EXPECT_EQ(readFile(home + "/Moved/b.txt"), "b");
}

// removalWouldTake says whether removing the first path would take the second, resolving the kept
// path through links and counting hard links to the same object.
TEST_F(FileOperationsTest, ARemovalThatWouldTakeWhatIsKeptOrWhatItResolvesToIsKnown) {
  makeFile("Docs/Notes.txt", "notes");
  makeFile("Docs/Projects/plan.txt", "plan");
  makeFile("Src/Other.txt", "other");
  fs::create_directories(home + "/Links");
  const std::string links = home + "/Links";
  fs::create_symlink("../Docs/Notes.txt", links + "/to-notes");
  fs::create_directory_symlink("../Docs/Projects", links + "/to-projects");
  fs::create_symlink("../Docs/Projects/plan.txt", links + "/into-projects");
  fs::create_directory_symlink("../Docs", links + "/to-docs");
  fs::create_symlink("../nowhere", links + "/dangling");
  fs::create_symlink("loop-b", links + "/loop-a");
  fs::create_symlink("loop-a", links + "/loop-b");
  fs::create_symlink("../Src/Other.txt", home + "/Docs/to-other");
  ASSERT_EQ(::link((home + "/Src/Other.txt").c_str(), (home + "/Docs/hard.txt").c_str()), 0);
  struct Case {
    std::string removed, kept;
    bool takes;
  };
  // Links in the kept path are resolved; removing a link takes only the link; dangling and looping
  // links match only themselves; a trailing slash makes a path resolve through its final link.
  const Case cases[] = {
      {home + "/Docs/Notes.txt", home + "/Src/Other.txt", false},
      {home + "/Docs/Notes.txt", home + "/Docs/Notes.txt", true},
      {home + "/Docs/Projects", home + "/Docs/Projects/plan.txt", true},
      {home + "/Docs/Notes.txt", links + "/to-notes", true},
      {home + "/Docs/Projects", links + "/to-projects", true},
      {home + "/Docs/Projects", links + "/into-projects", true},
      {home + "/Docs/Notes.txt", links + "/to-docs/Notes.txt", true},
      {home + "/Docs/Notes.txt", links + "/to-docs/", false},
      {home + "/Docs", links + "/to-docs", true},
      // Removing a link takes only the link; one to the kept object is the same by resolution.
      {links + "/to-docs", home + "/Docs/Notes.txt", false},
      {home + "/Docs/to-other", home + "/Src/Other.txt", true},
      {home + "/Docs/hard.txt", home + "/Src/Other.txt", true},
      {home + "/Docs/Notes.txt", links + "/dangling", false},
      {links + "/dangling", links + "/dangling", true},
      {home + "/Docs/Notes.txt", links + "/loop-a", false},
      {links + "/loop-b", links + "/loop-a", false},
      {links + "/loop-a", links + "/loop-a/", true},
  };
  // Each pair is printed on failure to show which case broke.
  for (const auto& c : cases)
    EXPECT_EQ(removalWouldTake(c.removed, c.kept), c.takes) << c.removed << " / " << c.kept;
}

// Names with a leading dash, newlines, quotes, shell characters, tabs, invalid UTF-8 and 255 bytes
// must be copied and moved byte for byte.
TEST_F(FileOperationsTest, NamesAreDataWhateverTheirBytes) {
  const std::string names[] = {"-rf",       "line\nbreak",         "quote\" 'single'; $(x) *",
                               "tab\there", std::string(255, 'n'), "\xff\xfe invalid"};
  const std::string other = otherDevice();
  fs::create_directories(home + "/To");
  for (const auto& name : names) {
    const std::string source = makeFile("From/" + name, name);
    EXPECT_FALSE(copyFileSystemObject(source, home + "/To/" + name)) << name;
    EXPECT_EQ(readFile(home + "/To/" + name), name);
    // The cross-device move runs only when a second file system was found.
    if (!other.empty()) {
      EXPECT_FALSE(moveFileSystemObject(source, other + "/" + name)) << name;
      EXPECT_EQ(readFile(other + "/" + name), name);
    }
  }
  // After every move the source folder is empty and each name has arrived on the other device.
  if (!other.empty()) {
    EXPECT_TRUE(namesIn(home + "/From").empty());
    EXPECT_EQ(namesIn(other).size(), std::size(names));
  }
  EXPECT_EQ(namesIn(home + "/To").size(), std::size(names));
}

// Recycling moves an item into the trash and returns the name it got there, choosing a free one
// when the name is taken.
TEST_F(FileOperationsTest, TrashingOnePathAnswersItsFreeNameInTheTrash) {
  const std::string trash = trashDirectory();
  const std::string first = makeFile("one/report.txt", "1");
  const std::string second = makeFile("two/report.txt", "2");
  makeFile("three/.profile", "3");

  auto moved = recycleItemAtPath(first);
  ASSERT_TRUE(moved) << moved.error().description;
  EXPECT_EQ(*moved, trash + "/report.txt");
  moved = recycleItemAtPath(second);
  ASSERT_TRUE(moved);
  // The second "report.txt" gets " 2" before its extension rather than replacing the first.
  EXPECT_EQ(*moved, trash + "/report 2.txt");
  // A trailing slash still names the folder, which keeps its name and contents in the trash.
  moved = recycleItemAtPath(home + "/three/");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, trash + "/three");
  EXPECT_EQ(readFile(trash + "/report.txt"), "1");
  EXPECT_EQ(readFile(trash + "/report 2.txt"), "2");
  EXPECT_EQ(readFile(trash + "/three/.profile"), "3");
  EXPECT_FALSE(fs::exists(first));
  // The trashed item is stamped with the clock's time as its added date.
  if (attributesKept_) {
    EXPECT_DOUBLE_EQ(itemAttributesAtPath(trash + "/report 2.txt")->addedDate.secondsSince1970,
                     clockTime());
  }

  // A missing item fails with an error code and leaves the trash unchanged.
  auto missing = recycleItemAtPath(home + "/missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, 4);
  // Both the trash folder itself and home are refused.
  for (const std::string& holder : {trash, home}) {
    auto refused = recycleItemAtPath(holder);
    ASSERT_FALSE(refused) << holder;
    EXPECT_EQ(refused.error().code, 513);
  }
  // Only the three recycled items are in the trash, under the names returned above.
  EXPECT_EQ(namesIn(trash), (std::vector<std::string>{"report 2.txt", "report.txt", "three"}));
}

}  // namespace

}  // namespace file_operations_tests
