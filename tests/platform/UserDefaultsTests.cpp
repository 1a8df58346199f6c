/*
 * Exercises per-domain preferences stored as a plist dictionary file in the home's
 * Library/Preferences folder. It covers typed values that survive a reread, reads of mismatched
 * kinds, and foreign or unusable files that are moved aside to ".damaged" only once something is
 * set. It also covers a file without read permission that is left as it was, caching until
 * synchronize, refused values and the process-wide standard domain. The fixture mutes the log so
 * expected unreadable-file reports stay off stderr, and TearDown restores the standard domain so
 * later tests see the default.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

namespace user_defaults_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

class UserDefaultsTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    // Unreadable files are reported on the log; keep them off stderr here.
    setStderrLogLevel(LogLevel::Error);
    // The observer's empty body swallows entries; its id is kept so TearDown can remove it.
    quiet_ = addLogObserver([](LogLevel, const std::string&) {});
  }
  void TearDown() override {
    removeLogObserver(quiet_);
    setStderrLogLevel(LogLevel::Notice);
    // The standard domain is process-wide, so a domain set by a test would otherwise leak into the
    // next.
    UserDefaults::setStandardDomain("com.velmora.quorvant");
    QuorvantTest::TearDown();
  }
  std::string fileText(const std::string& path) { return readFileContents(path).valueOr("<none>"); }
  int quiet_ = 0;
};

TEST_F(UserDefaultsTest, ValuesPersistInThePreferencesFileOfTheDomain) {
  {
    UserDefaults defaults("com.example.test");
    EXPECT_EQ(defaults.path(), home + "/Library/Preferences/com.example.test.plist");
    // Construction alone creates no file; the first set writes it.
    EXPECT_FALSE(fs::exists(defaults.path()));
    defaults.setBool(true, "Enabled");
    defaults.setInteger(-42, "Count");
    defaults.setDouble(0.75, "Opacity");
    defaults.setString("Kestrune", "Name");
    defaults.setObject(PlistValue(Date{1767603600.0}), "LastRun");
    defaults.setObject(PlistArray{"a", PlistDictionary{{"k", 1}}}, "Recent");
  }
  UserDefaults reread("com.example.test");
  EXPECT_TRUE(reread.boolForKey("Enabled"));
  EXPECT_EQ(reread.integerForKey("Count"), -42);
  EXPECT_EQ(reread.doubleForKey("Opacity"), 0.75);
  EXPECT_EQ(reread.stringForKey("Name"), "Kestrune");
  EXPECT_EQ(reread.dateForKey("LastRun"), Date{1767603600.0});
  EXPECT_EQ(reread.objectForKey("Recent"), PlistValue(PlistArray{"a", PlistDictionary{{"k", 1}}}));

  auto onDisk = readPlistDictionaryFile(reread.path());
  ASSERT_TRUE(onDisk);
  // Six keys were set, so the file holds exactly six entries.
  EXPECT_EQ(onDisk->size(), 6u);
  // Only the one plist is left in the folder: no temporary or backup file remains beside it.
  for (const auto& e : fs::directory_iterator(preferencesDirectory()))
    EXPECT_EQ(e.path().filename(), "com.example.test.plist");

  reread.removeObject("Count");
  reread.setObject(PlistValue(), "Name");  // null removes
  UserDefaults third("com.example.test");
  EXPECT_FALSE(third.objectForKey("Count"));
  EXPECT_FALSE(third.objectForKey("Name"));
  EXPECT_TRUE(third.boolForKey("Enabled"));
}

TEST_F(UserDefaultsTest, TypedReadsOfOtherKindsGiveDefaults) {
  UserDefaults d("com.example.kinds");
  d.setString("soon", "Text");
  d.setObject(PlistArray{}, "List");
  d.setDouble(2.9, "Real");
  d.setString("YES", "Yes");
  d.setString("12", "TwelveText");
  EXPECT_FALSE(d.boolForKey("List"));
  EXPECT_EQ(d.integerForKey("List"), 0);
  EXPECT_EQ(d.doubleForKey("Missing"), 0.0);
  EXPECT_FALSE(d.stringForKey("Real"));
  EXPECT_FALSE(d.dateForKey("Text"));
  EXPECT_FALSE(d.boolForKey("Text"));
  // The real 2.9 read as an integer is truncated to 2, not rounded to 3.
  EXPECT_EQ(d.integerForKey("Real"), 2);
  // Text values as the defaults tool writes them.
  EXPECT_TRUE(d.boolForKey("Yes"));
  EXPECT_EQ(d.integerForKey("TwelveText"), 12);
  EXPECT_EQ(d.doubleForKey("TwelveText"), 12.0);
}

TEST_F(UserDefaultsTest, ForeignFileReadsEmptyAndIsKeptUntilSomethingIsSet) {
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()));
  // Two kinds of foreign content: bytes that are no plist at all, and a valid plist whose root is
  // an array rather than a dictionary.
  for (const std::string& foreign : {std::string("garbage \x01\x02 not a plist"),
                                     *plistToXML(PlistArray{"not", "a", "dictionary"})}) {
    UserDefaults d("com.example.foreign");
    ASSERT_TRUE(writeFileAtomically(d.path(), foreign.data(), foreign.size()));
    EXPECT_FALSE(d.objectForKey("anything"));
    // Removing an absent key and synchronizing must leave the file alone; its bytes are checked
    // unchanged below.
    d.removeObject("anything");
    d.synchronize();
    EXPECT_EQ(fileText(d.path()), foreign);

    d.setInteger(1, "Now");
    auto onDisk = readPlistDictionaryFile(d.path());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, (PlistDictionary{{"Now", 1}}));
    // The replaced file is kept beside it, once.
    EXPECT_EQ(fileText(d.path() + ".damaged"), foreign);
    d.setInteger(2, "Now");
    // After the first set the file reads as ours, so a second set makes no further backup.
    EXPECT_FALSE(fs::exists(d.path() + ".damaged-2"));
    // Removed so the next foreign case starts without a backup in place.
    fs::remove(d.path() + ".damaged");
  }
}

// Values the user has but we could not read are never replaced by ours.
TEST_F(UserDefaultsTest, NoUsableFileIsKeptAsideAndOneWithoutPermissionNeverWrittenOver) {
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()));
  const std::string path = preferencesDirectory() + "/com.example.locked.plist";
  const std::string theirs = *plistToXML(PlistDictionary{{"Theirs", 1}});
  // Valid content padded with kMaximumSettingsFileSize spaces, so the total is over the limit by
  // the plist's own length.
  auto tooLarge = [&] {
    std::string big = theirs + std::string(kMaximumSettingsFileSize, ' ');
    ASSERT_TRUE(writeFileAtomically(path, big.data(), big.size()));
  };
  std::vector<std::pair<std::string, std::function<void()>>> cases{
      {"folder", [&] { fs::create_directory(path); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"device", [&] { fs::create_symlink("/dev/zero", path); }},
      {"too large", tooLarge},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    make();
    // symlink_status sees the link to /dev/zero as a symlink rather than following it, so its type
    // can be compared with the moved-aside entry.
    auto before = fs::symlink_status(path);
    // A size is taken only for a regular file, the too-large case; the others get 0.
    auto sizeBefore = fs::is_regular_file(before) ? fs::file_size(path) : 0;
    {
      UserDefaults d("com.example.locked");
      EXPECT_FALSE(d.objectForKey("Theirs"));
      d.setInteger(1, "Mine");
      EXPECT_EQ(d.integerForKey("Mine"), 1);
    }
    // Moved aside as it was; ours in its place.
    auto aside = fs::symlink_status(path + ".damaged");
    // The aside entry keeps the original's type (directory, fifo, symlink or regular file),
    // showing it was renamed rather than copied.
    EXPECT_EQ(aside.type(), before.type());
    if (fs::is_regular_file(aside)) {
      EXPECT_EQ(fs::file_size(path + ".damaged"), sizeBefore);
    }
    // A fresh instance reads the new file, so ours now stands in the original's place.
    EXPECT_EQ(UserDefaults("com.example.locked").integerForKey("Mine"), 1);
    fs::remove(path + ".damaged");
    fs::remove(path);
  }
  // Permissions do not stop root.
  if (geteuid() != 0) {
    ASSERT_TRUE(writeFileAtomically(path, theirs.data(), theirs.size()));
    // With no permissions the owner cannot read the file unless running as root, which the check
    // above rules out.
    fs::permissions(path, fs::perms::none);
    {
      UserDefaults d("com.example.locked");
      d.setInteger(1, "Mine");
      EXPECT_EQ(d.integerForKey("Mine"), 1);  // this run still sees it
    }
    // Unchanged permissions, the original size and no backup together show the file was never
    // replaced.
    EXPECT_EQ(fs::symlink_status(path).permissions(), fs::perms::none);
    fs::permissions(path, fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(path), theirs.size());
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    fs::remove(path);
  }
  // Once it reads, writes go on as before.
  UserDefaults d("com.example.locked");
  d.setInteger(1, "Mine");
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(UserDefaultsTest, SynchronizeSeesOtherWriters) {
  UserDefaults mine("com.example.shared");
  UserDefaults theirs("com.example.shared");
  mine.setInteger(1, "A");
  // This first read of theirs loads 1 from disk; later reads use that cached copy.
  EXPECT_EQ(theirs.integerForKey("A"), 1);
  mine.setInteger(2, "A");
  EXPECT_EQ(theirs.integerForKey("A"), 1);  // cached until synchronised
  theirs.synchronize();
  EXPECT_EQ(theirs.integerForKey("A"), 2);
}

TEST_F(UserDefaultsTest, UnwritableValuesAreRefusedWithoutBlockingLaterSets) {
  UserDefaults d("com.example.refuse");
  // Both an array holding a null and a date of 1e12 seconds are refused and never stored.
  d.setObject(PlistArray{1, PlistValue()}, "HasNull");
  d.setObject(PlistValue(Date{1e12}), "FarFuture");
  EXPECT_FALSE(d.objectForKey("HasNull"));
  EXPECT_FALSE(d.objectForKey("FarFuture"));
  d.setBool(true, "Fine");
  // The file holds only Fine, so the refused values never got in and did not stop the later write.
  EXPECT_EQ(*readPlistDictionaryFile(d.path()), (PlistDictionary{{"Fine", true}}));
}

TEST_F(UserDefaultsTest, StandardDomainDefaultsAndCanBeChanged) {
  EXPECT_EQ(UserDefaults::standard().domain(), "com.velmora.quorvant");
  UserDefaults::standard().setInteger(5, "Key");
  EXPECT_TRUE(fs::exists(home + "/Library/Preferences/com.velmora.quorvant.plist"));

  UserDefaults::setStandardDomain("com.velmora.quorvant.pane");
  EXPECT_EQ(UserDefaults::standard().domain(), "com.velmora.quorvant.pane");
  // The new domain has its own file, so Key is absent there and reads 0.
  EXPECT_EQ(UserDefaults::standard().integerForKey("Key"), 0);
  UserDefaults::standard().setInteger(6, "Key");
  EXPECT_TRUE(fs::exists(home + "/Library/Preferences/com.velmora.quorvant.pane.plist"));

  // A domain that would name a file outside the folder is never written.
  UserDefaults::setStandardDomain("../escape");
  UserDefaults::standard().setInteger(7, "Key");
  // The escaping domain gets an empty path, so nothing is written for it.
  EXPECT_EQ(UserDefaults::standard().path(), "");
  EXPECT_FALSE(fs::exists(home + "/Library/escape.plist"));
}

}  // namespace

}  // namespace user_defaults_tests
