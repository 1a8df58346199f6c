/*
 * These tests cover the folder manager's clean-up of watched folders: the per-folder settings
 * records and their archive on disk, the scans that pick and move entries, and the runs that
 * schedule scans and send notices. FolderCleanUpTest builds records with managing(), backdates
 * entries with stamp and stampDates, and calls scan(), which runs one folder's scan and returns
 * each moved entry's display name with its destination label. Results are read from where files
 * end up, from that map, from the recently-moved lists and from the delivered notifications.
 * FolderCleanUpAppTest launches the whole application instead, to check how the panel state,
 * forced runs and quitting gate the timer's scans.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"
#include "Item/Files/FolderItem.h"
#include "TagManager/TagManager.h"
#include "application/AppDelegate/InputFixture.h"
#include "application/Item/ItemFixture.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FileTags.h"
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "platform/UserNotificationCenter.h"
#include "platform/sim/SimEvents.h"

namespace folder_clean_up_tests {

namespace fs = std::filesystem;

namespace {

using Table = std::map<std::string, std::shared_ptr<FolderSettings>>;
using Moved = std::map<std::string, std::string>;

class FolderCleanUpTest : public ItemTest {
 protected:
  std::shared_ptr<FolderManager> manager() const { return quorvant->manager<FolderManager>(); }

  // A record that manages files (and folders when asked) from the given age
  // by the given criterion to the given destination.
  static std::shared_ptr<FolderSettings> managing(std::int64_t minutes, std::int32_t criterion = 2,
                                                  std::int32_t destination = 0,
                                                  bool folders = false) {
    // Starts from a copy of the default record so the shared default never changes, and gives
    // files and folders the same threshold, criterion and destination; folder management is
    // switched on only when asked. As the tests show, criterion 0 ages by creation date, 1 by
    // modification date and 2 by added date. Destination 0 is the folder's own saved-items folder,
    // 1 the Trash, 2 the saved-items folder on the Desktop and 3 permanent deletion, inside the
    // Trash only.
    auto settings = FolderManager::makeDefaultSettings(true)->copy();
    settings->setManageFiles(true);
    settings->setManageFilesThresholdMinutes(minutes);
    settings->setManageFilesCriterion(criterion);
    settings->setManageFilesDestination(destination);
    settings->setManageFolders(folders);
    settings->setManageFoldersThresholdMinutes(minutes);
    settings->setManageFoldersCriterion(criterion);
    settings->setManageFoldersDestination(destination);
    return settings;
  }

  // ago(90) is now minus 5400 seconds; a negative count gives a date in the future, which the
  // "dated in the future" cases use.
  static platform::Date ago(double minutes) {
    return platform::Date{platform::Date::now().secondsSince1970 - minutes * 60};
  }

  // Every date of the entry the given number of minutes old.
  static void stamp(const std::string& path, double minutes) {
    stampDates(path, minutes, minutes, minutes);
  }
  // Added and creation dates go through the platform setters, which return a falsy result on
  // success. The modification date goes through utimensat, which sets access and modification
  // times together; the whole seconds go to tv_sec and the fraction to tv_nsec.
  static void stampDates(const std::string& path, double added, double created, double modified) {
    ASSERT_FALSE(platform::setAddedDateOfItemAtPath(path, ago(added)));
    ASSERT_FALSE(platform::setCreationDateOfItemAtPath(path, ago(created)));
    const double when = ago(modified).secondsSince1970;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // Runs one scan of the folder with these settings and returns what moved, keyed by display name
  // (the name without its extension, "plain" for plain.txt), with the destination's label as
  // value.
  Moved scan(const std::string& folder, const FolderSettings& settings,
             bool ignoreAllDates = false) {
    Moved moved;
    manager()->manageContentsForFolderAtPath(folder, settings, ignoreAllDates, &moved);
    return moved;
  }

  // symlink_status does not follow links, so a dangling or looping link still counts as existing,
  // where fs::exists on the path would report false.
  static bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  }

  // Each delivered notification as "title | text".
  std::vector<std::string> notifications() const {
    std::vector<std::string> texts;
    for (const auto& n : platform::UserNotificationCenter::defaultCenter().deliveredNotifications())
      texts.push_back(n.title + " | " + n.informativeText);
    return texts;
  }

  // The saved-items folder that destination 0 fills, for a folder given relative to home.
  std::string saved(const std::string& folder) const {
    return home + "/" + folder + "/Quorvant Saved Items";
  }
};

// ---------------------------------------------------------------- the archive

TEST_F(FolderCleanUpTest, TheArchiveKeepsOnlyRecordsUnlikeTheDefaultAndReadsThemBack) {
  // Only records unlike the default go into the archive, a keyed binary property list whose
  // entries carry their class name and seventeen typed values.
  auto inbox = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  auto other = FolderItem::itemWithFrame(kFrame, "Other", makeFolder("Other"));
  auto record = managing(90, 1, 3, true);
  record->setContentsSortOrder(1);
  record->setNotifyWhenMovingItems(false);
  // 1 << 40 = 1099511627776 does not fit in 32 bits, so this checks that thresholds are stored and
  // read back as 64-bit integers.
  record->setManageFoldersThresholdMinutes(std::int64_t{1} << 40);
  manager()->setSettings(record, *inbox);
  // A copy of the default equals the default, so Other gets no entry.
  manager()->setSettings(manager()->defaultSettings()->copy(), *other);

  auto bytes = platform::readFileContents(FolderManager::folderSettingsPath());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(FolderManager::folderSettingsPath(),
            home + "/Library/Preferences/com.velmora.quorvant.folders");
  EXPECT_EQ(bytes->substr(0, 8), "bplist00") << "a binary property list";
  auto archive =
      platform::unarchiveObjectWithData(bytes->data(), bytes->size(), {FolderSettings::kClassName});
  ASSERT_TRUE(archive && archive->dictionary());
  ASSERT_EQ(archive->dictionary()->size(), 1u) << "the default record is left out";
  const auto& object = *archive->dictionary()->at(*inbox->path()).dictionary();
  EXPECT_EQ(*object.at("$class").string(), "FolderSettings");
  EXPECT_EQ(object.at("ManageFolders"), platform::PlistValue(true)) << "flags as booleans";
  EXPECT_EQ(object.at("NotifyWhenMoving"), platform::PlistValue(false));
  EXPECT_EQ(object.at("FilesDestination"), platform::PlistValue(3)) << "numbers as integers";
  EXPECT_EQ(object.at("SortOrder"), platform::PlistValue(1));
  EXPECT_EQ(object.at("FoldersThresholdMinutes"), platform::PlistValue(std::int64_t{1} << 40));
  EXPECT_EQ(object.size(), 18u) << "the class and seventeen values";

  // A new start reads it back; setting the defaults again empties it.
  FolderManager restarted(true);
  // A second manager reads the file as a new start would.
  restarted.loadFolderSettings();
  ASSERT_EQ(restarted.folderSettings().size(), 1u);
  EXPECT_TRUE(restarted.folderSettings().at(*inbox->path())->areEqualTo(*record));
  // Setting the default back on Inbox drops its entry, and the reload then finds the table empty.
  manager()->setSettings(manager()->defaultSettings()->copy(), *inbox);
  restarted.loadFolderSettings();
  EXPECT_TRUE(restarted.folderSettings().empty());
  EXPECT_TRUE(platform::fileExistsAtPath(FolderManager::folderSettingsPath()))
      << "an empty table is still written";
}

TEST_F(FolderCleanUpTest, ArchivedRecordsReadMissingAndMistypedValuesAsNothing) {
  // Mistyped values read as zero or false: integer 1 is no boolean, "yes" is no boolean, 2.0 is no
  // integer and true is no integer. 0x1FFFFFFFF keeps its low 32 bits, 0xFFFFFFFF, which as a
  // signed 32-bit value is -1.
  platform::PlistDictionary partial{{"$class", "FolderSettings"},
                                    {"ManageFiles", true},
                                    {"ExcludeTaggedItems", 1},
                                    {"NotifyWhenMoving", "yes"},
                                    {"SortOrder", std::int64_t{0x1FFFFFFFF}},
                                    {"FilesCriterion", 2.0},
                                    {"FilesDestination", true}};
  // /tmp/b has no class and /tmp/c is a string, so both are skipped while /tmp/a is read.
  platform::PlistDictionary root{{"/tmp/a", partial},
                                 {"/tmp/b", platform::PlistDictionary{{"SortType", 1}}},
                                 {"/tmp/c", "text"}};
  auto archive = platform::archiveRootObject(root);
  ASSERT_TRUE(archive);
  auto bytes = platform::plistToBinary(*archive);
  ASSERT_TRUE(bytes);
  auto table = FolderManager::unarchivedFolderSettings(bytes->data(), bytes->size());
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 1u) << "entries that are no records are passed over";
  const auto& read = *table->at("/tmp/a");
  EXPECT_TRUE(read.manageFiles());
  EXPECT_FALSE(read.manageExcludeTaggedItems()) << "an integer is no boolean";
  EXPECT_FALSE(read.notifyWhenMovingItems());
  EXPECT_EQ(read.contentsSortOrder(), -1) << "the low 32 bits";
  EXPECT_EQ(read.manageFilesCriterion(), 0);
  EXPECT_EQ(read.manageFilesDestination(), 0);
  EXPECT_EQ(read.manageFilesThresholdMinutes(), 0) << "missing: 0, so no file ever moves";
  EXPECT_EQ(read.contentsSortSegregation(), 0);

  // Anything that is not an archive of a dictionary leaves the table empty.
  const auto refused = [](const platform::PlistValue& root) {
    auto archived = platform::archiveRootObject(root);
    auto data = platform::plistToBinary(*archived);
    return !FolderManager::unarchivedFolderSettings(data->data(), data->size());
  };
  // Unlike skipped entries, a root that is no dictionary, or an entry of another archived class,
  // makes the whole archive unreadable.
  EXPECT_TRUE(refused(partial)) << "a record at the root";
  EXPECT_TRUE(refused(platform::PlistArray{partial}));
  EXPECT_TRUE(refused(platform::PlistDictionary{
      {"/tmp/a", platform::PlistDictionary{{"$class", "NSUUID"}, {"ManageFiles", true}}}}))
      << "only records may be decoded";
  const std::string garbage = "bplist00 not really";
  EXPECT_FALSE(FolderManager::unarchivedFolderSettings(garbage.data(), garbage.size()));

  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  // Once a record is set, garbage written over the file and loaded back empties the in-memory
  // table too.
  manager()->setSettings(managing(5), *item);
  std::ofstream(FolderManager::folderSettingsPath(), std::ios::trunc) << garbage;
  manager()->loadFolderSettings();
  EXPECT_TRUE(manager()->folderSettings().empty());
}

// When the archive on disk was not read whole, saving a record first copies its bytes to the path
// plus ".damaged", so the unread bytes survive the rewrite; the new record is then written and
// reads back.
TEST_F(FolderCleanUpTest, AnArchiveNotReadWholeIsKeptAsideBeforeAnotherFoldersRecordIsSaved) {
  const std::string path = FolderManager::folderSettingsPath();
  auto record = managing(90, 1, 3, true);
  auto archive = platform::archiveRootObject(platform::PlistDictionary{
      {"/tmp/kept", record->encodeWithCoder()}, {"/tmp/odd", platform::PlistValue("text")}});
  ASSERT_TRUE(archive);
  auto withOdd = platform::plistToBinary(*archive);
  ASSERT_TRUE(withOdd);
  // The cases are bytes that are no archive, the first half of a valid archive, and a whole valid
  // one whose one odd entry is skipped; so even a readable archive counts as not read whole.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"garbage", "bplist00 not really"},
      {"truncated", std::string(withOdd->begin(), withOdd->begin() + withOdd->size() / 2)},
      {"an entry that is no record", std::string(withOdd->begin(), withOdd->end())},
  };
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FolderManager restarted(true);
    restarted.loadFolderSettings();
    // OK in the "Manage Contents..." dialog of another folder.
    restarted.setSettings(managing(5), *item);
    EXPECT_EQ(platform::readFileContents(path + ".damaged").valueOr(""), bytes);
    restarted.loadFolderSettings();
    EXPECT_EQ(restarted.folderSettings().count(*item->path()), 1u);
    // Removed so the next case's check sees only its own bytes.
    std::filesystem::remove(path + ".damaged");
  }
}

// ---------------------------------------------------------------- scans

TEST_F(FolderCleanUpTest, AnEntryIsDueAtWholeMinutesOfItsCriterionsDateFromTheThreshold) {
  struct Case {
    const char* what;
    std::int64_t threshold;
    std::int32_t criterion;
    double added, created, modified;
    bool ignoreAllDates;
    bool moves;
  };
  // An entry moves when its criterion's date is at least threshold minutes old, and the other two
  // dates never count, so the 7199.9-minute case stays despite 99999-minute creation and
  // modification dates. Future dates never move unless ages are ignored, a threshold of 0 or below
  // never moves even then, and an unknown criterion moves only when ages are ignored.
  const Case cases[] = {
      {"exactly the threshold", 7200, 2, 7200, 0, 0, false, true},
      {"a tenth of a minute short", 7200, 2, 7199.9, 99999, 99999, false, false},
      {"one minute over", 1, 2, 2, 0, 0, false, true},
      {"by the creation date", 60, 0, 0, 60, 0, false, true},
      {"creation date young", 60, 0, 99, 59.5, 99, false, false},
      {"by the modification date", 60, 1, 0, 0, 61, false, true},
      {"modification date young", 60, 1, 99, 99, 30, false, false},
      {"dated in the future", 1, 2, -10, -10, -10, false, false},
      {"in the future, ages ignored", 1, 2, -10, -10, -10, true, true},
      {"threshold 0", 0, 2, 99999, 99999, 99999, true, false},
      {"threshold below 0", -5, 2, 99999, 99999, 99999, true, false},
      {"unknown criterion", 1, 3, 99999, 99999, 99999, false, false},
      {"unknown criterion, ages ignored", 1, 7, 0, 0, 0, true, true},
  };
  const std::string folder = makeFolder("Inbox");
  for (const auto& c : cases) {
    // The file is made fresh for each case and the folder is wiped after it, so no moved file or
    // saved-items folder carries over to the next case.
    const std::string file = makeFile("Inbox/note.txt");
    stampDates(file, c.added, c.created, c.modified);
    const auto moved = scan(folder, *managing(c.threshold, c.criterion), c.ignoreAllDates);
    EXPECT_EQ(!exists(file), c.moves) << c.what;
    EXPECT_EQ(exists(saved("Inbox") + "/note.txt"), c.moves) << c.what;
    EXPECT_EQ(moved.size(), c.moves ? 1u : 0u) << c.what;
    fs::remove_all(folder);
    makeFolder("Inbox");
  }
}

TEST_F(FolderCleanUpTest, OnlyVisibleTopLevelEntriesThatNoExclusionKeepsAreMoved) {
  // With only files managed, an entry stays if it is labelled (with that exclusion on), tagged
  // exactly "Keep", tagged with the internal keep tag, dot-named or listed in the folder's .hidden
  // file. "keep" and "Keeper" do not match, so keeping.txt moves. Subfolders stay, but an .app
  // bundle counts as a file and moves.
  const std::string folder = makeFolder("Inbox");
  const std::vector<std::string> moving = {makeFile("Inbox/plain.txt"), makeFile("Inbox/Sub/inner"),
                                           makeFolder("Inbox/Tool.app")};
  const std::string labelled = makeFile("Inbox/labelled.txt");
  const std::string kept = makeFile("Inbox/kept.txt");
  const std::string internal = makeFile("Inbox/internal.txt");
  const std::string keepLike = makeFile("Inbox/keeping.txt");
  const std::string dotted = makeFile("Inbox/.dotted");
  const std::string listed = makeFile("Inbox/listed.txt");
  std::ofstream(folder + "/.hidden") << "listed.txt\n";
  ASSERT_TRUE(platform::setFileLabelNumber(labelled, 2));
  ASSERT_TRUE(platform::setFileTagNames(kept, {"Red", "Keep"}));
  ASSERT_TRUE(platform::setFileTagNames(internal, {QuorvantInternalKeepTag}));
  ASSERT_TRUE(platform::setFileTagNames(keepLike, {"keep", "Keeper"}));
  // Every top-level entry, .hidden and Sub included, is made 20000 minutes old, so age never
  // decides what stays.
  for (const auto& entry : fs::directory_iterator(folder)) stamp(entry.path().string(), 20000);
  stamp(folder + "/Sub/inner", 20000);

  // The record already excludes "Keep"-tagged items without a setter call, since kept.txt stays
  // here; only the labelled exclusion is switched on.
  auto settings = managing(60, 2, 0, /*folders=*/false);
  settings->setManageExcludeLabelledItems(true);
  auto moved = scan(folder, *settings);
  EXPECT_TRUE(exists(folder + "/Sub/inner")) << "folders are not managed here";
  EXPECT_TRUE(exists(folder + "/Tool.app") == false) << "an application counts as a file";
  EXPECT_FALSE(exists(moving[0]));
  EXPECT_FALSE(exists(keepLike)) << "\"Keep\" matches exactly";
  for (const auto& stays : {labelled, kept, internal, dotted, listed})
    EXPECT_TRUE(exists(stays)) << stays;
  EXPECT_EQ(moved, (Moved{{"plain", "Quorvant Saved Items"},
                          {"Tool", "Quorvant Saved Items"},
                          {"keeping", "Quorvant Saved Items"}}));

  // Subfolders move whole; without the exclusions labelled and "Keep" go too.
  settings = managing(60, 2, 0, /*folders=*/true);
  // The fresh record leaves the labelled exclusion off, and the tag exclusion is now off too, so
  // labelled.txt, kept.txt and Sub move: three entries. The internal tag, dot names, .hidden and
  // the saved-items folder still keep theirs.
  settings->setManageExcludeTaggedItems(false);
  moved = scan(folder, *settings);
  EXPECT_TRUE(exists(saved("Inbox") + "/Sub/inner"));
  EXPECT_FALSE(exists(labelled));
  EXPECT_FALSE(exists(kept));
  for (const auto& stays : {internal, dotted, listed}) EXPECT_TRUE(exists(stays)) << stays;
  EXPECT_TRUE(exists(saved("Inbox"))) << "its own saved-items folder never moves";
  EXPECT_EQ(moved.size(), 3u);
}

TEST_F(FolderCleanUpTest, SavedItemsFoldersAreKeptByTagAndByPlace) {
  // The first scan creates the saved-items folder with the internal keep tag and its icon. After
  // the tag is stripped and the folder made old, the next scan still moves only older.txt, so the
  // folder is kept for being the destination and not only for its tag.
  const std::string folder = makeFolder("Inbox");
  stamp(makeFile("Inbox/old.txt"), 200);
  auto settings = managing(60, 2, 0, /*folders=*/true);
  scan(folder, *settings);
  EXPECT_EQ(platform::fileTagNames(saved("Inbox")),
            std::vector<std::string>{QuorvantInternalKeepTag});
  EXPECT_EQ(platform::fileCustomIconName(saved("Inbox")), "SavedItemsFolderIcon");

  // Its tag lost (a file system that keeps none): still never moved.
  ASSERT_TRUE(platform::setFileTagNames(saved("Inbox"), {}));
  stamp(saved("Inbox"), 500);
  stamp(makeFile("Inbox/older.txt"), 200);
  const auto moved = scan(folder, *settings);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_TRUE(exists(saved("Inbox") + "/old.txt"));
  EXPECT_TRUE(exists(saved("Inbox") + "/older.txt"));
}

// ---------------------------------------------------------------- destinations

TEST_F(FolderCleanUpTest, EachDestinationTakesItsItemsWhereItSays) {
  // Destination 1 moves into ~/.Trash under the label "the Trash".
  const std::string folder = makeFolder("Inbox");
  stamp(makeFile("Inbox/a.txt"), 100);
  EXPECT_EQ(scan(folder, *managing(60, 2, 1)), (Moved{{"a", "the Trash"}}));
  EXPECT_TRUE(exists(home + "/.Trash/a.txt"));

  stamp(makeFile("Inbox/b.txt"), 100);
  stamp(makeFolder("Inbox/Sub"), 100);
  // Destination 2 moves into a subfolder named after the source folder inside the Desktop's
  // saved-items folder; both folders get the internal keep tag, and only the outer one gets the
  // icon.
  EXPECT_EQ(scan(folder, *managing(60, 2, 2, true)),
            (Moved{{"b", "Quorvant Saved Items on the Desktop"},
                   {"Sub", "Quorvant Saved Items on the Desktop"}}));
  const std::string desktopSaved = home + "/Desktop/Quorvant Saved Items";
  EXPECT_TRUE(exists(desktopSaved + "/Inbox/b.txt"));
  EXPECT_TRUE(exists(desktopSaved + "/Inbox/Sub"));
  EXPECT_EQ(platform::fileTagNames(desktopSaved),
            std::vector<std::string>{QuorvantInternalKeepTag});
  EXPECT_EQ(platform::fileTagNames(desktopSaved + "/Inbox"),
            std::vector<std::string>{QuorvantInternalKeepTag});
  EXPECT_EQ(platform::fileCustomIconName(desktopSaved), "SavedItemsFolderIcon");
  EXPECT_FALSE(platform::fileCustomIconName(desktopSaved + "/Inbox")) << "no icon on the subfolder";

  // The Desktop's own items go to its subfolder "Desktop"; the saved-items
  // folder lying there stays.
  stamp(makeFile("Desktop/c.txt"), 100);
  stamp(desktopSaved, 100);
  scan(home + "/Desktop", *managing(60, 2, 2, true));
  EXPECT_TRUE(exists(desktopSaved + "/Desktop/c.txt"));
  EXPECT_TRUE(exists(desktopSaved + "/Inbox/b.txt"));

  // Deleting for good: only in the Trash, and never listed as moved.
  stamp(makeFile("Inbox/d.txt"), 100);
  EXPECT_TRUE(scan(folder, *managing(60, 2, 3)).empty()) << "outside the Trash nothing moves";
  EXPECT_TRUE(exists(folder + "/d.txt"));
  EXPECT_TRUE(scan(folder, *managing(60, 2, 4)).empty()) << "an unknown destination";
  EXPECT_TRUE(exists(folder + "/d.txt"));
  // a.txt, moved to the Trash above, is aged again so that the scan deleting for good inside the
  // Trash takes it.
  stamp(home + "/.Trash/a.txt", 100);
  EXPECT_EQ(scan(home + "/.Trash", *managing(60, 2, 3)),
            (Moved{{"a", "The Incinerator (Permanently Delete)"}}));
  EXPECT_FALSE(exists(home + "/.Trash/a.txt"));
  EXPECT_TRUE(manager()->loadRecentlyMovedItemsForFolderAtPath(home + "/.Trash").empty());
}

TEST_F(FolderCleanUpTest, MovesTakeTheNextFreeNameAndNeverReplace) {
  // A taken name gets " 2", " 3" and so on before the extension: Report.pdf becomes Report 2.pdf,
  // then Report 3.pdf, and the folder Photos.old becomes Photos 2.old; nothing already there is
  // replaced.
  const std::string folder = makeFolder("Inbox");
  makeFile("Inbox/Quorvant Saved Items/Report.pdf", "first");
  makeFolder("Inbox/Quorvant Saved Items/Photos.old");
  for (const char* text : {"second", "third"}) {
    stamp(makeFile("Inbox/Report.pdf", text), 100);
    scan(folder, *managing(60, 2, 0, true));
  }
  stamp(makeFolder("Inbox/Photos.old"), 100);
  scan(folder, *managing(60, 2, 0, true));
  const auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(saved("Inbox") + "/Report.pdf"), "first");
  EXPECT_EQ(text(saved("Inbox") + "/Report 2.pdf"), "second");
  EXPECT_EQ(text(saved("Inbox") + "/Report 3.pdf"), "third");
  EXPECT_TRUE(fs::is_directory(saved("Inbox") + "/Photos 2.old"));

  // A name taken between choosing and moving: the next one is tried.
  const std::string taken = makeFolder("Elsewhere");
  const std::string source = makeFile("Inbox/Late.txt", "late");
  // moveItemAtPath returns the path the item ended at, and nothing when the source is missing.
  EXPECT_EQ(FolderManager::moveItemAtPath(source, taken), taken + "/Late.txt");
  EXPECT_FALSE(FolderManager::moveItemAtPath(taken + "/missing.txt", folder));
}

TEST_F(FolderCleanUpTest, LinksAreMovedAndDeletedAsLinksAndTheirTargetsStay) {
  // Links move as links, so each moved one keeps its original target text, dangling and
  // self-looping ones too; permanent deletion in the Trash removes the link and leaves the file
  // and folder it pointed to untouched.
  const std::string folder = makeFolder("Inbox");
  makeFile("Docs/target.txt", "target");
  makeFile("Docs/Folder/inner.txt", "inner");
  const std::string trash = home + "/.Trash";
  fs::create_directories(trash);
  for (const std::string& place : {folder, trash}) {
    fs::create_symlink(home + "/Docs/target.txt", place + "/to-file");
    fs::create_directory_symlink(home + "/Docs/Folder", place + "/to-folder");
    fs::create_symlink(home + "/nowhere", place + "/dangling");
    // "loop" is a relative link to its own name, so following it never ends.
    fs::create_symlink("loop", place + "/loop");
  }
  // Ages are ignored, since none of these links carries a stamped date.
  scan(folder, *managing(60, 2, 0, true), true);
  EXPECT_EQ(fs::read_symlink(saved("Inbox") + "/to-file"), home + "/Docs/target.txt");
  EXPECT_EQ(fs::read_symlink(saved("Inbox") + "/to-folder"), home + "/Docs/Folder");
  EXPECT_EQ(fs::read_symlink(saved("Inbox") + "/dangling"), home + "/nowhere");
  EXPECT_EQ(fs::read_symlink(saved("Inbox") + "/loop"), "loop");
  // Deleted for good in the Trash: the link goes, never what it leads to.
  scan(trash, *managing(60, 2, 3, true), true);
  for (const char* name : {"to-file", "to-folder", "dangling", "loop"}) {
    EXPECT_FALSE(exists(folder + "/" + name)) << name;
    EXPECT_FALSE(exists(trash + "/" + name)) << name;
  }
  std::ifstream target(home + "/Docs/target.txt"), inner(home + "/Docs/Folder/inner.txt");
  std::string a, b;
  target >> a;
  inner >> b;
  EXPECT_EQ(a, "target");
  EXPECT_EQ(b, "inner");
}

// ---------------------------------------------------------------- moved lists and notices

TEST_F(FolderCleanUpTest, MovedListsHoldTheSixNewestMovesThatStillExist) {
  // Seven moves are made, one scan each. The list holds the six newest, newest first, so f1 drops
  // out; a listed file deleted afterwards also drops out, and f1 does not come back in its place.
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  std::vector<std::string> expected;
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    stamp(makeFile("Inbox/" + name), 100);
    scan(*item->path(), *managing(60));
    expected.insert(expected.begin(), saved("Inbox") + "/" + name);
  }
  expected.resize(6);
  EXPECT_EQ(manager()->recentlyMovedItemsOfFolderItem(*item), expected);
  fs::remove(expected[1]);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(manager()->recentlyMovedItemsOfFolderItem(*item), expected);
}

TEST_F(FolderCleanUpTest, MovedListsLoseNoMoveWhenScansRecordAtOnce) {
  // Six threads record moves for one folder at once, and all six must be listed, so no record may
  // overwrite another. Six is also the list's limit, so none is dropped for age; the sort is
  // needed because the order depends on thread scheduling.
  const std::string folder = makeFolder("Inbox");
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(makeFile("Saved/m" + std::to_string(i)));
  std::vector<std::thread> threads;
  for (const auto& path : paths)
    threads.emplace_back(
        [&folder, path] { FolderManager::recordRecentlyMovedItemAtPath(path, folder); });
  for (auto& thread : threads) thread.join();
  auto listed = manager()->loadRecentlyMovedItemsForFolderAtPath(folder);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, paths);
}

TEST_F(FolderCleanUpTest, ARunNotifiesOfWhatItMovedOnceForEachDisplayName) {
  // Each run gives one notification, naming the one moved item or counting them; a record with
  // notifications off still moves its files.
  auto inbox = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  auto other = FolderItem::itemWithFrame(kFrame, "Other", makeFolder("Other"));
  auto quiet = FolderItem::itemWithFrame(kFrame, "Quiet", makeFolder("Quiet"));
  auto silent = managing(60, 2, 1);
  silent->setNotifyWhenMovingItems(false);
  manager()->setSettings(managing(60, 2, 0), *inbox);
  manager()->setSettings(managing(60, 2, 1), *other);
  manager()->setSettings(silent, *quiet);

  stamp(makeFile("Inbox/Report.pdf"), 100);
  stamp(makeFile("Quiet/Loud.txt"), 100);
  manager()->manageFolderContentsEvenIfQuorvantIsActive(false, false);
  settle();
  EXPECT_EQ(notifications(),
            std::vector<std::string>{"Removing Clutter... | Quorvant is Auto-Moving \"Report\" to "
                                     "Quorvant Saved Items."});
  EXPECT_FALSE(exists(home + "/Quiet/Loud.txt")) << "moved, but not told";

  // The same display name from two folders counts once; a failed move counts
  // too and is tried again on the next run.
  stamp(makeFile("Inbox/Report.txt"), 100);
  stamp(makeFile("Other/Report.pdf"), 100);
  stamp(makeFile("Inbox/Stuck.txt"), 100);
  // The saved-items folder is replaced by a plain file, so both Inbox moves fail. Together with
  // Other's Report.pdf, the display names Report, Report and Stuck count as 2 items.
  fs::remove_all(saved("Inbox"));
  makeFile("Inbox/Quorvant Saved Items");  // a file: nothing can move into it
  manager()->manageFolderContentsEvenIfQuorvantIsActive(false, false);
  settle();
  ASSERT_EQ(notifications().size(), 2u);
  EXPECT_EQ(notifications()[1], "Removing Clutter... | Quorvant is Auto-Moving 2 Items.");
  EXPECT_TRUE(exists(home + "/Inbox/Report.txt")) << "the failed move left it";
  EXPECT_TRUE(exists(home + "/Inbox/Stuck.txt"));
  EXPECT_TRUE(manager()->loadRecentlyMovedItemsForFolderAtPath(home + "/Inbox").empty())
      << "a failed move is not listed (and the earlier one has gone)";
}

// ---------------------------------------------------------------- runs

TEST_F(FolderCleanUpTest, TheTimerScansStoredFoldersEveryMinuteAndMoveNowIgnoresAges) {
  // The default record manages nothing, so moving now leaves the file. With a 2-minute record the
  // timer first fires at 60 seconds, when the file is one minute old, and moves it at the
  // 120-second tick; moving now then takes even a file of age 0.
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  const std::string file = makeFile("Inbox/young.txt");
  stamp(file, 0);
  manager()->moveApplicableConentsOfFolderItemNow(*item);
  settle();
  EXPECT_TRUE(exists(file)) << "the default record manages nothing";

  manager()->setSettings(managing(2), *item);
  advance(59.9);
  settle();
  EXPECT_TRUE(exists(file)) << "no tick yet";
  advance(0.1);
  settle();
  EXPECT_TRUE(exists(file)) << "one minute old";
  advance(60);
  settle();
  EXPECT_FALSE(exists(file)) << "two minutes old at the second tick";

  const std::string fresh = makeFile("Inbox/fresh.txt");
  stamp(fresh, 0);
  manager()->moveApplicableConentsOfFolderItemNow(*item);
  settle();
  EXPECT_FALSE(exists(fresh));
  EXPECT_EQ(manager()->recentlyMovedItemsOfFolderItem(*item).front(),
            saved("Inbox") + "/fresh.txt");
}

TEST_F(FolderCleanUpTest, RevealingOpensWhereMovedItemsWent) {
  // Files go to the Desktop and folders to the Trash. Revealing saved files opens the Desktop's
  // saved-items subfolder, destination 0 opens (and creates) the folder's own saved-items folder,
  // destination 3 records no open, and revealing saved folders runs a Finder script that opens the
  // Trash.
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  auto settings = managing(60, 2, 2, true);
  settings->setManageFoldersDestination(1);
  manager()->setSettings(settings, *item);
  platform::sim::SimEvents::shared().clear();
  manager()->revealSavedFilesOfFolderItem(*item);
  manager()->revealSavedItemsForForFolderItem(*item, 0);
  manager()->revealSavedItemsForForFolderItem(*item, 3);
  EXPECT_EQ(
      platform::sim::SimEvents::shared().textsOfKind("open"),
      (std::vector<std::string>{home + "/Desktop/Quorvant Saved Items/Inbox", saved("Inbox")}));
  EXPECT_TRUE(fs::is_directory(saved("Inbox"))) << "made to be opened";
  manager()->revealSavedFoldersOfFolderItem(*item);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("script"),
            std::vector<std::string>{
                "\rtell application \"Finder\"\r   activate\r   open trash\rend tell\r"});
}

// Runs the whole application through InputTest, so scans are started by the app's timer and panel
// state instead of being called directly.
class FolderCleanUpAppTest : public InputTest {
 protected:
  // The folder's files move once they were added five minutes ago.
  static auto cleanUpAfterFiveMinutes(FolderManager& manager, const std::string& folder) {
    auto item = FolderItem::itemWithFrame(platform::Rect{0, 0, 64, 64}, "Inbox", folder);
    auto settings = FolderManager::makeDefaultSettings(true)->copy();
    settings->setManageFiles(true);
    settings->setManageFilesThresholdMinutes(5);
    manager.setSettings(settings, *item);
    return item;
  }
};

TEST_F(FolderCleanUpAppTest, NoTickScansWhileThePanelIsUpButAForcedRunDoes) {
  // a.txt is given an added date ten minutes back, past the five-minute threshold.
  const std::string folder = home + "/Inbox";
  fs::create_directories(folder);
  std::ofstream(folder + "/a.txt") << "a";
  ASSERT_FALSE(platform::setAddedDateOfItemAtPath(
      folder + "/a.txt", platform::Date{platform::Date::now().secondsSince1970 - 600}));
  launchAndAllow();
  auto manager = quorvant->manager<FolderManager>();
  ASSERT_TRUE(manager);
  const auto item = cleanUpAfterFiveMinutes(*manager, folder);

  // While the panel is up (state 1) the minute tick scans nothing, but a run with its first
  // argument true goes ahead anyway.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_EQ(delegate->state(), 1);
  advance(60);
  settle();
  EXPECT_TRUE(fs::exists(folder + "/a.txt")) << "the panel is up";
  manager->manageFolderContentsEvenIfQuorvantIsActive(true, false);
  settle();
  EXPECT_FALSE(fs::exists(folder + "/a.txt")) << "forced";

  std::ofstream(folder + "/b.txt") << "b";
  ASSERT_FALSE(platform::setAddedDateOfItemAtPath(
      folder + "/b.txt", platform::Date{platform::Date::now().secondsSince1970 - 600}));
  advance(60);
  settle();
  EXPECT_TRUE(fs::exists(folder + "/b.txt"));
  // After dismissal, a tenth of a second lets the state reach 0; the next tick then moves b.txt.
  quorvant->dismissQuorvant();
  advance(0.1);
  ASSERT_EQ(delegate->state(), 0);
  advance(60);
  settle();
  EXPECT_FALSE(fs::exists(folder + "/b.txt")) << "the first tick after it went down";
}

TEST_F(FolderCleanUpAppTest, QuittingEndsTheScansBeforeTheControllerGoes) {
  // A thousand files make the run long enough to quit in its middle. The files are new, yet the
  // run with true, true moves them, so its second argument lets ages be ignored.
  const std::string folder = home + "/Inbox";
  fs::create_directories(folder);
  constexpr int kFiles = 1000;
  for (int i = 0; i < kFiles; ++i) std::ofstream(folder + "/f" + std::to_string(i) + ".txt") << "x";
  auto left = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".txt") ++count;
    return count;
  };
  launchAndAllow();
  auto manager = quorvant->manager<FolderManager>();
  ASSERT_TRUE(manager);
  const auto item = cleanUpAfterFiveMinutes(*manager, folder);
  settle();
  ASSERT_EQ(left(), kFiles) << "nothing is old enough yet";

  manager->manageFolderContentsEvenIfQuorvantIsActive(true, true);
  // Quit while the scan is under way.
  while (left() == kFiles) std::this_thread::yield();
  // The spin above waits until the first file leaves, which puts the quit inside the running scan.
  delegate->applicationWillTerminate();
  const int atQuit = left();
  EXPECT_GT(atQuit, 0) << "the running scan stops after its current entry";
  // After all work is idle the count must not have changed, and runs asked for after the quit must
  // move nothing.
  platform::waitUntilIdle();
  EXPECT_EQ(left(), atQuit) << "a scan went on after the quit";
  // Nothing starts afterwards either.
  manager->manageFolderContentsEvenIfQuorvantIsActive(true, true);
  manager->moveApplicableConentsOfFolderItemNow(*item);
  platform::waitUntilIdle();
  EXPECT_EQ(left(), atQuit);
}

TEST_F(FolderCleanUpAppTest, AStartScansAtOnceWithTheArchivedSettings) {
  // The archive is written before launch, so the scan at start-up, with no timer advance, must
  // read it and move a.txt: ten minutes old, past a five-minute threshold.
  const std::string folder = home + "/Inbox";
  fs::create_directories(folder);
  std::ofstream(folder + "/a.txt") << "a";
  ASSERT_FALSE(platform::setAddedDateOfItemAtPath(
      folder + "/a.txt", platform::Date{platform::Date::now().secondsSince1970 - 600}));
  auto settings = FolderManager::makeDefaultSettings(true)->copy();
  settings->setManageFiles(true);
  settings->setManageFilesThresholdMinutes(5);
  auto bytes = FolderManager::archivedFolderSettings({{folder, settings}});
  ASSERT_TRUE(bytes);
  fs::create_directories(home + "/Library/Preferences");
  ASSERT_TRUE(platform::writeFileAtomically(FolderManager::folderSettingsPath(), bytes->data(),
                                            bytes->size()));
  launch();
  settle();
  EXPECT_FALSE(fs::exists(folder + "/a.txt"));
  EXPECT_TRUE(fs::exists(folder + "/Quorvant Saved Items/a.txt"));
}

}  // namespace

}  // namespace folder_clean_up_tests
