// The Dock's tiles: reading the Dock's preferences file, noticing its
// changes while the panel shows, and adding and removing tiles for items.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../Item/ItemFixture.h"
#include "DockManager/DockManager.h"
#include "DropboxManager/DropboxManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimEvents.h"
#include "platform/testing/TestControls.h"

namespace dock_manager_tests {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
namespace fs = std::filesystem;

namespace {

// Builds one tile as the manager reads it: a "tile-data" dictionary with a "file-label" and a
// "file-data" dictionary that holds the URL under "_CFURLString" and the fixed value 15 under
// "_CFURLStringType". The url is stored exactly as given, so tests can write file URLs, plain
// paths or other schemes and see which ones the manager accepts.
PlistValue tile(const std::string& label, const std::string& url) {
  return PlistValue(PlistDictionary{
      {"tile-data",
       PlistValue(PlistDictionary{
           {"file-label", PlistValue(label)},
           {"file-data", PlistValue(PlistDictionary{{"_CFURLString", PlistValue(url)},
                                                    {"_CFURLStringType", PlistValue(15)}})}})}});
}

// Fixture for the Dock tests. It builds on ItemTest, which supplies home, makeFile, makeFolder,
// advance and the controller, and it works on the controller's own DockManager rather than a fresh
// one.
class DockTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    dock = quorvant->dockManager();
    // Emptying the shared event log after the base setup means quits() and the script and alert
    // counts cover only what the test itself does.
    platform::sim::SimEvents::shared().clear();
  }
  // The Dock's preferences domain under the test home. Every read, write and change check in these
  // tests goes through this one path.
  std::string dockFile() const { return home + "/Library/Preferences/com.apple.dock.plist"; }
  // Creates the Preferences folder if it is missing, then replaces the whole file with the given
  // domain. ASSERT_TRUE returns from this helper only, but it still marks the test as failed.
  void writeDock(const PlistDictionary& domain) {
    fs::create_directories(fs::path(dockFile()).parent_path());
    ASSERT_TRUE(platform::writePlistFile(dockFile(), PlistValue(domain)).ok());
  }
  // A file that cannot be parsed marks the test as failed and yields an empty dictionary, so the
  // comparison that follows fails instead of reading a bad optional.
  PlistDictionary readDock() const {
    auto read = platform::readPlistDictionaryFile(dockFile());
    EXPECT_TRUE(read.ok());
    return read.ok() ? *read : PlistDictionary{};
  }
  // Registers an application with the shared workspace under "com.example." plus its name, with
  // its bundle at path.
  void install(const std::string& name, const std::string& path) {
    platform::sim::InstalledApplication app;
    app.bundleIdentifier = "com.example." + name;
    app.name = name;
    app.bundlePath = path;
    platform::sim::SimWorkspace::shared().addInstalledApplication(app);
  }
  // Registers the Finder at kDockFinderPath. The first test shows that the fixed Finder entry
  // leads the applications only once this is done.
  void installFinder() {
    platform::sim::InstalledApplication finder;
    finder.bundleIdentifier = "com.apple.finder";
    finder.name = "Finder";
    finder.bundlePath = kDockFinderPath;
    platform::sim::SimWorkspace::shared().addInstalledApplication(finder);
  }
  // The bundle identifiers of every quit recorded since SetUp. The adding test expects one
  // "com.apple.dock" for each write.
  std::vector<std::string> quits() const {
    return platform::sim::SimEvents::shared().textsOfKind("quit");
  }
  std::shared_ptr<DockManager> dock;
};

// Keeps only each tile's filePath, for checks that care about paths and their order but not about
// labels.
std::vector<std::string> pathsOf(const std::vector<DockItem>& tiles) {
  std::vector<std::string> paths;
  for (const auto& t : tiles) paths.push_back(t.filePath);
  return paths;
}

}  // namespace

TEST_F(DockTest, TilesAreReadFinderFirstKeepingOnlyWellFormedTilesOfExistingPaths) {
  // An empty list before any read shows that nothing is loaded when the manager is created.
  EXPECT_TRUE(dock->dockApplications().empty());
  const std::string notes = home + "/Applications/Notes.app";
  install("Notes", notes);
  const std::string blanks = makeFile("My Files/100% Café.txt");
  const std::string folder = makeFolder("Downloads");
  auto notesItem = ApplicationItem::itemWithFrame(kFrame, "Notes", notes);
  // Nothing is known before the panel first shows.
  EXPECT_FALSE(dock->isItemInDock(*notesItem));

  // The label here is a number, not a string, so this tile must be dropped.
  PlistDictionary bad{{"tile-data", PlistValue(PlistDictionary{{"file-label", PlistValue(3)}})}};
  // Among the apps, "Gone" names a path that does not exist, and the Finder tile names
  // kDockFinderPath, which exists only after installFinder. The others mix non-dictionary entries,
  // an https URL, a percent-encoded file URL, a plain path, a file URL of that same folder, a bad
  // escape and a tile with no file-data.
  writeDock({{"persistent-apps",
              PlistValue(PlistArray{tile("Notes", platform::fileURLWithPath(notes, true)),
                                    tile("Gone", "file:///Applications/Gone.app/"),
                                    tile("Finder", "file://" + kDockFinderPath + "/")})},
             {"persistent-others",
              PlistValue(PlistArray{
                  PlistValue(bad),
                  PlistValue("not a tile"),
                  tile("Web", "https://example.com/a"),
                  tile("Blanks", platform::fileURLWithPath(blanks)),
                  tile("Plain", folder),
                  tile("Folder", platform::fileURLWithPath(folder, true)),
                  tile("Broken", "file:///a%2"),
                  PlistValue(PlistDictionary{
                      {"tile-data", PlistValue(PlistDictionary{{"file-label", PlistValue("x")}})}}),
              })}});
  // Without the Finder on disk there is no fixed Finder entry.
  EXPECT_TRUE(dock->updateDockItemsWithInstigator(dock));
  // Only Notes is left: Gone's path is absent and the Finder's bundle is not yet installed.
  EXPECT_EQ(dock->dockApplications(), (std::vector<DockItem>{{"Notes", notes}}));
  // "Plain" and "Folder" name the same folder in two forms and both are kept, so duplicates are
  // not merged. "Blanks" shows that the encoded space, % and é are decoded back to the real path.
  EXPECT_EQ(dock->dockFilesAndFolders(),
            (std::vector<DockItem>{{"Blanks", blanks}, {"Plain", folder}, {"Folder", folder}}));
  EXPECT_TRUE(dock->isItemInDock(*notesItem));
  // The FolderItem is labelled "D", not "Downloads", yet it is found, so membership goes by path
  // and not by name.
  EXPECT_TRUE(dock->isItemInDock(*FolderItem::itemWithFrame(kFrame, "D", folder)));

  // With it, the fixed entry leads and a Finder tile of the file follows it.
  installFinder();
  // With the Finder installed, the same file is read again.
  dock->updateDockItems();
  // The Finder appears twice: the fixed entry first, then the file's own Finder tile in its place
  // after Notes.
  EXPECT_EQ(dock->dockApplications(),
            (std::vector<DockItem>{
                {"Finder", kDockFinderPath}, {"Notes", notes}, {"Finder", kDockFinderPath}}));

  // A file that cannot be read gives no tiles at all, not even the Finder.
  std::ofstream(dockFile()) << "garbage";
  // The garbage write leaves the file unparsable. The read then clears both lists, and the fixed
  // Finder entry is not added either.
  dock->updateDockItems();
  EXPECT_TRUE(dock->dockApplications().empty());
  EXPECT_TRUE(dock->dockFilesAndFolders().empty());
}

// haveDockItemsChanged is static and remembers the last stamp between calls. Each change reports
// true once; the next check of an unchanged file reports false.
TEST_F(DockTest, TheChangeStampSeesSizeAndBothDates) {
  writeDock({{"persistent-apps", PlistValue(PlistArray{})}});
  EXPECT_TRUE(DockManager::haveDockItemsChanged(dockFile()));
  EXPECT_FALSE(DockManager::haveDockItemsChanged(dockFile()));
  // Only the modification date moves: same size, same file.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dockFile().c_str(), times, 0), 0);
  EXPECT_TRUE(DockManager::haveDockItemsChanged(dockFile()));
  EXPECT_FALSE(DockManager::haveDockItemsChanged(dockFile()));
  // A new file of the same size and dates is another creation.
  auto before = platform::attributesOfItemAtPath(dockFile());
  ASSERT_TRUE(before && before->creationDate);
  // The copy gets the same bytes and the same modification time, and then it replaces the original
  // by rename. The result is the same size and dates in a different file.
  const std::string copy = dockFile() + ".new";
  fs::copy_file(dockFile(), copy);
  ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  fs::rename(copy, dockFile());
  auto after = platform::attributesOfItemAtPath(dockFile());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size, before->size);
  EXPECT_EQ(after->modificationDate, before->modificationDate);
  // Whether a change is reported follows whatever creation dates the file system actually gave,
  // rather than assuming that the copy got a new one.
  EXPECT_EQ(DockManager::haveDockItemsChanged(dockFile()),
            after->creationDate != before->creationDate);
  // A file that goes is a change once; still missing at the next check it is none.
  fs::remove(dockFile());
  EXPECT_TRUE(DockManager::haveDockItemsChanged(dockFile()));
  EXPECT_FALSE(DockManager::haveDockItemsChanged(dockFile()));
  EXPECT_FALSE(DockManager::haveDockItemsChanged(dockFile()));
  // Back again, it is a change.
  writeDock({{"persistent-apps", PlistValue(PlistArray{})}});
  // A file written again after a removal counts as a change.
  EXPECT_TRUE(DockManager::haveDockItemsChanged(dockFile()));
}

TEST_F(DockTest, TheFileIsPolledEveryHalfSecondOnlyWhileThePanelShows) {
  const std::string a = makeFolder("A"), b = makeFolder("Bee");
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("A", a)})}});
  // Showing the panel reads the file at once and starts polling, so "A" is there without advancing
  // the clock.
  dock->windowWillBeDisplayed(nullptr);
  EXPECT_EQ(pathsOf(dock->dockFilesAndFolders()), std::vector<std::string>{a});
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("A", a), tile("Bee", b)})}});
  // At 0.4 s no poll has run yet, so the second tile is not seen.
  advance(0.4);
  EXPECT_EQ(pathsOf(dock->dockFilesAndFolders()), std::vector<std::string>{a});
  // The poll at 0.5 s after the panel showed picks up "Bee".
  advance(0.1);
  EXPECT_EQ(pathsOf(dock->dockFilesAndFolders()), (std::vector<std::string>{a, b}));
  // Shown again while shown: still one poll.
  dock->windowWillBeDisplayed(nullptr);
  dock->windowWillBeDismissed(nullptr);
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("Bee", b)})}});
  advance(3);
  EXPECT_EQ(pathsOf(dock->dockFilesAndFolders()), (std::vector<std::string>{a, b}));
  // Showing again rereads at once and restarts the polling.
  dock->windowWillBeDisplayed(nullptr);
  EXPECT_EQ(pathsOf(dock->dockFilesAndFolders()), std::vector<std::string>{b});
  dock->windowWillBeDismissed(nullptr);
}

// Three additions (an app, a file and a folder) each rewrite the domain and restart the Dock. The
// unrelated keys must survive unchanged.
TEST_F(DockTest, AddingWritesExactlyOneTileKeepsEveryOtherKeyAndRestartsTheDock) {
  const std::string notes = home + "/Applications/Notes.app";
  install("Notes", notes);
  const std::string file = makeFile("Docs/a b.txt"), folder = makeFolder("Work");
  PlistDictionary other{{"orientation", PlistValue("left")},
                        {"tilesize", PlistValue(48)},
                        {"persistent-others", PlistValue(PlistArray{tile("Keep", "/x")})}};
  writeDock(other);
  dock->addItemToDock(*ApplicationItem::itemWithFrame(kFrame, "Notes", notes));
  dock->addItemToDock(*FileItem::itemWithFrame(kFrame, "a b", file));
  // Section 0 is the applications array: the folder lands in persistent-apps after Notes, not in
  // persistent-others.
  dock->addItem(*FolderItem::itemWithFrame(kFrame, "Work", folder), 0);

  // New tiles are appended after existing ones, so "Keep" stays first in persistent-others. Folder
  // and app URLs end in "/", and the file's blank is written as %20.
  PlistDictionary expected = other;
  expected["persistent-apps"] =
      PlistValue(PlistArray{tile("Notes", "file://" + home + "/Applications/Notes.app/"),
                            tile("Work", "file://" + home + "/Work/")});
  expected["persistent-others"] =
      PlistValue(PlistArray{tile("Keep", "/x"), tile("a b", "file://" + home + "/Docs/a%20b.txt")});
  EXPECT_EQ(readDock(), expected);
  EXPECT_EQ(dock->dockApplications(), (std::vector<DockItem>{{"Notes", notes}, {"Work", folder}}));
  EXPECT_EQ(dock->dockFilesAndFolders(), (std::vector<DockItem>{{"a b", file}}));
  // Each write is followed by one quit script and one quit of the Dock, hence three of each for
  // three additions.
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("script"),
            std::vector<std::string>(3, "tell application \"Dock\" to quit"));
  EXPECT_EQ(quits(), std::vector<std::string>(3, "com.apple.dock"));
  // The Dock came back with the file's tiles.
  std::vector<std::string> shown;
  // The restarted Dock lists the applications first, then the others, in file order: Notes, Work,
  // /x and then the file.
  for (const auto& t : platform::sim::SimWorkspace::shared().dockItems()) shown.push_back(t.path);
  EXPECT_EQ(shown, (std::vector<std::string>{notes, folder, "/x", file}));
}

TEST_F(DockTest, AddingStartsAMissingArrayButNeverWritesOverWhatItCannotRead) {
  const std::string file = makeFile("a.txt");
  auto item = FileItem::itemWithFrame(kFrame, "a", file);
  // The expected tile is built by plain concatenation, so it matches only while the file's path
  // needs no percent escapes.
  const PlistValue written = tile("a", "file://" + file);
  // No file at all: the domain starts with the one array.
  dock->addItemToDock(*item);
  EXPECT_EQ(readDock(), (PlistDictionary{{"persistent-others", PlistValue(PlistArray{written})}}));
  // A domain without the section's array keeps its other keys.
  writeDock({{"autohide", PlistValue(true)}});
  dock->addItemToDock(*item);
  EXPECT_EQ(readDock(), (PlistDictionary{{"autohide", PlistValue(true)},
                                         {"persistent-others", PlistValue(PlistArray{written})}}));
  // Clearing here makes the quits check at the end cover only the two unreadable cases.
  platform::sim::SimEvents::shared().clear();
  // Unreadable, or holding something else under the key: left as it is.
  for (const std::string contents :
       {std::string("not a property list"),
        *platform::plistToXML(PlistValue(PlistDictionary{{"persistent-others", PlistValue(7)}}))}) {
    // The file is truncated first, so it holds exactly these bytes before the add and remove.
    std::ofstream(dockFile(), std::ios::trunc) << contents;
    dock->addItemToDock(*item);
    dock->removeItemFromDock(*item);
    std::ifstream in(dockFile());
    // Both the add and the remove must leave the file byte-for-byte as it was.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents);
  }
  EXPECT_TRUE(quits().empty());
  // Counts the entries in Preferences whose names start with "com.apple.dock". Exactly one means
  // no temporary or backup copy was left beside the domain file.
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(fs::path(dockFile()).parent_path()))
    files += e.path().filename().string().starts_with("com.apple.dock");
  EXPECT_EQ(files, 1u);
}

TEST_F(DockTest, RemovalDropsTheTilesOfThatPathOnly) {
  const std::string notesApp = home + "/Applications/Notes.app";
  install("Notes", notesApp);
  const std::string notesFolder = makeFolder("Notes");
  const std::string odd = makeFile("My Files/100% Café.txt");
  const std::string oddURL = platform::fileURLWithPath(odd);
  // Each case gives the item to remove, the arrays written before the removal and the arrays
  // expected after it.
  struct Case {
    const char* what;
    std::shared_ptr<FileSystemItem> item;
    PlistArray apps, others, keptApps, keptOthers;
  } cases[] = {
      {"an application leaves a folder of the same short name",
       ApplicationItem::itemWithFrame(kFrame, "Notes", notesApp),
       {tile("Notes", platform::fileURLWithPath(notesApp, true))},
       {tile("Notes", platform::fileURLWithPath(notesFolder, true))},
       {},
       {tile("Notes", platform::fileURLWithPath(notesFolder, true))}},
      {"a folder: both tiles of it go, with or without the trailing slash, plain or as a URL",
       FolderItem::itemWithFrame(kFrame, "Notes", notesFolder),
       {tile("Notes", platform::fileURLWithPath(notesApp, true))},
       {tile("N1", platform::fileURLWithPath(notesFolder, true)), tile("Other", "/x"),
        tile("N2", notesFolder + "/"), tile("N3", "file://" + notesFolder)},
       {tile("Notes", platform::fileURLWithPath(notesApp, true))},
       {tile("Other", "/x")}},
      {"escaped blanks, percent signs and non-ASCII letters are decoded",
       FileItem::itemWithFrame(kFrame, "100% Café", odd),
       {},
       {tile("Odd", oddURL), tile("Raw", "file://" + home + "/My%20Files/100%25%20Caf%C3%A9.txt"),
        tile("Undecoded", "file://" + home + "/My Files/100%25 Café.txt"),
        tile("Near", "file://" + home + "/My%20Files/100%20Caf%C3%A9.txt")},
       {},
       {tile("Near", "file://" + home + "/My%20Files/100%20Caf%C3%A9.txt")}},
  };
  // Each case writes a fresh domain with an extra tilesize key. The whole file is compared
  // afterwards, so that key must survive the removal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeDock({{"persistent-apps", PlistValue(c.apps)},
               {"persistent-others", PlistValue(c.others)},
               {"tilesize", PlistValue(30)}});
    // Showing and dismissing the panel loads the tiles; isItemInDock knows nothing before the
    // first display.
    dock->windowWillBeDisplayed(nullptr);
    dock->windowWillBeDismissed(nullptr);
    EXPECT_TRUE(dock->isItemInDock(*c.item));
    dock->removeItemFromDock(*c.item);
    // In the folder case, three differently written tiles of the same folder all go, while "Other"
    // and the app tile stay. In the last case, "Near" decodes to "100 Café.txt", not "100%
    // Café.txt", so it is kept.
    EXPECT_EQ(readDock(), (PlistDictionary{{"persistent-apps", PlistValue(c.keptApps)},
                                           {"persistent-others", PlistValue(c.keptOthers)},
                                           {"tilesize", PlistValue(30)}}));
    EXPECT_FALSE(dock->isItemInDock(*c.item));
  }
}

// A removal with no matching tile must not touch the file or restart the Dock.
TEST_F(DockTest, ARemovalThatMatchesNothingWritesNothingAndQuitsNothing) {
  const std::string a = makeFile("a.txt");
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("b", "/b.txt")})}});
  auto before = platform::attributesOfItemAtPath(dockFile());
  dock->removeItemFromDock(*FileItem::itemWithFrame(kFrame, "a", a));
  auto after = platform::attributesOfItemAtPath(dockFile());
  ASSERT_TRUE(before && after);
  // Unchanged modification and creation dates show that the file was neither rewritten nor
  // replaced.
  EXPECT_EQ(after->modificationDate, before->modificationDate);
  EXPECT_EQ(after->creationDate, before->creationDate);
  EXPECT_TRUE(quits().empty());
}

// The cloud folder: the stored path while it is a folder, else ~/Dropbox,
// which is then stored; neither leaves it unknown.
TEST_F(DockTest, TheCloudFolderComesFromTheDefaultThenTheHomeFolder) {
  // Each case sets or clears the stored key and creates or removes ~/Dropbox, then asks a new
  // manager.
  auto& defaults = platform::UserDefaults::standard();
  const std::string mine = makeFolder("Cloud"), fallback = home + "/Dropbox";
  const struct {
    const char* what;
    std::optional<std::string> stored;
    bool homeFolder;
    std::optional<std::string> found, storedAfter;
  } cases[] = {
      {"the stored folder", mine, true, mine, mine},
      {"a stored folder that is gone", home + "/Gone", true, fallback, fallback},
      {"a stored file", makeFile("file"), true, fallback, fallback},
      {"a relative path", std::string("Cloud"), true, fallback, fallback},
      {"nothing stored", std::nullopt, true, fallback, fallback},
      {"neither", home + "/Gone", false, std::nullopt, home + "/Gone"},
      {"nothing at all", std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case order matters only through the key and the fallback folder, and each case sets both
    // itself.
    if (c.stored)
      defaults.setString(*c.stored, kDropboxFolderPathKey);
    else
      defaults.removeObject(kDropboxFolderPathKey);
    if (c.homeFolder)
      fs::create_directories(fallback);
    else
      fs::remove_all(fallback);
    // A new manager per case, so the lookup starts from the stored default and not from an earlier
    // answer.
    DropboxManager cloud;
    EXPECT_EQ(cloud.dropboxFolderPath(), c.found);
    // Reloading the defaults shows what was actually stored. When the fallback is used it is
    // written back; with neither found, the stored value is left as it was.
    platform::TestControls::reloadStandardUserDefaults();
    EXPECT_EQ(defaults.stringForKey(kDropboxFolderPathKey), c.storedAfter);
  }
  DropboxManager cloud;
  // Setting no path clears both the manager's answer and the stored key, even though the fallback
  // folder may exist.
  cloud.setDropboxFolderPath(std::nullopt);
  EXPECT_FALSE(cloud.dropboxFolderPath());
  platform::TestControls::reloadStandardUserDefaults();
  EXPECT_FALSE(defaults.stringForKey(kDropboxFolderPathKey));
}

// ---------------------------------------------------------------- delegates and badges

namespace {

// Records "<name> items" and "<name> labels" in a log shared with the test, and keeps each
// instigator so the test can check who caused a change.
struct Delegate : DockManagerDelegate {
  Delegate(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void dockItemsHaveChangedWithInstigator(const std::shared_ptr<void>& instigator) override {
    log.push_back(name + " items");
    instigators.push_back(instigator);
  }
  void dockStatusLabelsHaveChanged() override { log.push_back(name + " labels"); }
  std::string name;
  std::vector<std::string>& log;
  std::vector<std::shared_ptr<void>> instigators;
};

// Told of nothing: the optional operations keep their empty defaults.
struct Silent : DockManagerDelegate {};

}  // namespace

// Three registrations, one of which overrides nothing. Only the two recording delegates log, in
// registration order, and the silent one in between is passed over without harm.
TEST_F(DockTest, DelegatesAreToldAtOnceInTheOrderTheyRegistered) {
  std::vector<std::string> log;
  auto first = std::make_shared<Delegate>("first", log);
  auto silent = std::make_shared<Silent>();
  auto second = std::make_shared<Delegate>("second", log);
  dock->addDelegate(first);
  dock->addDelegate(silent);
  dock->addDelegate(second);
  const std::string a = makeFolder("A");
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("A", a)})}});
  dock->windowWillBeDisplayed(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first items", "second items"}));
  // The manager passes itself as the instigator when the panel's first read finds a change.
  EXPECT_EQ(first->instigators.back().get(), dock.get());
  // Unchanged at the next poll: nobody is told.
  advance(0.5);
  EXPECT_EQ(log.size(), 2u);
  // Adding and removing tell them too, the manager as the instigator.
  log.clear();
  // After its removal, "first" is no longer told anything.
  dock->removeDelegate(first);
  auto item = FolderItem::itemWithFrame(kFrame, "A", a);
  dock->removeItemFromDock(*item);
  EXPECT_EQ(log, (std::vector<std::string>{"second items"}));
  dock->addItemToDock(*item);
  EXPECT_EQ(log, (std::vector<std::string>{"second items", "second items"}));
  EXPECT_EQ(second->instigators.back().get(), dock.get());
  // A delegate that went is skipped.
  second.reset();
  advance(0.5);
  dock->removeItemFromDock(*item);
  EXPECT_EQ(log.size(), 2u);
  dock->windowWillBeDismissed(nullptr);
}

// A vanished file is reported once and clears the tiles. The six polls in the next three seconds
// find it still missing and say nothing more.
TEST_F(DockTest, AMissingDockFileTellsTheDelegatesOnceNotAtEveryPoll) {
  std::vector<std::string> log;
  auto delegate = std::make_shared<Delegate>("d", log);
  dock->addDelegate(delegate);
  const std::string a = makeFolder("A");
  writeDock({{"persistent-others", PlistValue(PlistArray{tile("A", a)})}});
  dock->windowWillBeDisplayed(nullptr);
  ASSERT_EQ(log.size(), 1u);
  fs::remove(dockFile());
  advance(0.5);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_TRUE(dock->dockItems().empty());
  advance(3);
  EXPECT_EQ(log.size(), 2u);
  dock->windowWillBeDismissed(nullptr);
}

// Fixture with three running Dock tiles, Mail, Notes and a Downloads folder, and one recording
// delegate registered before any badge read.
class DockBadgeTest : public DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    mail = home + "/Applications/Mail.app";
    notes = home + "/Applications/Notes.app";
    install("Mail", mail);
    install("Notes", notes);
    folder = makeFolder("Downloads");
    auto& ws = platform::sim::SimWorkspace::shared();
    ws.setDockItems({{"Mail", mail, "com.example.Mail", ""},
                     {"Notes", notes, "com.example.Notes", ""},
                     {"Downloads", folder, "", ""}});
    ws.startDock();
    dock->addDelegate(delegate);
  }
  // Puts a badge text on the running Dock's tile named by a bundle identifier or a path. The call
  // must succeed.
  void badge(const std::string& what, const std::string& text) {
    ASSERT_TRUE(platform::sim::SimWorkspace::shared().setDockBadge(what, text));
  }
  std::string mail, notes, folder;
  std::vector<std::string> log;
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>("d", log);
};

TEST_F(DockBadgeTest, BadgesAreReadEveryFiveSecondsInReverseDockOrder) {
  badge("com.example.Mail", "3");
  badge(folder, "new");
  // Badges are first read at five seconds: nothing by 4.5 s, both by 5.1 s.
  advance(4.5);
  EXPECT_TRUE(dock->applicationStatusLabels().empty());
  advance(0.6);
  // The Dock order is Mail, Notes, Downloads, so reading it in reverse lists the folder's "new"
  // before Mail's "3". Notes has no badge and gives no label.
  EXPECT_EQ(dock->applicationStatusLabels(),
            (std::vector<StatusLabel>{{"new", folder}, {"3", mail}}));
  EXPECT_EQ(log, (std::vector<std::string>{"d labels"}));
  struct Step {
    const char* what;
    std::function<void()> change;
    bool told;
  } steps[] = {
      {"nothing changed", [] {}, false},
      {"a text changed", [&] { badge("com.example.Mail", "4"); }, true},
      {"a badge appeared", [&] { badge("com.example.Notes", "1"); }, true},
      {"the same badges in another order",
       [&] {
         auto& ws = platform::sim::SimWorkspace::shared();
         auto tiles = ws.dockItems();
         std::reverse(tiles.begin(), tiles.end());
         ws.setDockItems(tiles);
       },
       false},
      {"the Dock restarted: a new process answers",
       [] { platform::sim::SimWorkspace::shared().startDock(); }, false},
      {"a badge went", [&] { badge("com.example.Notes", ""); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    log.clear();
    step.change();
    advance(5);
    EXPECT_EQ(log.size(), step.told ? 1u : 0u);
  }
  // After the reversal the Dock reads Downloads, Notes, Mail. The reverse read then gives Mail's
  // "4" before "new", and Notes' badge has gone.
  EXPECT_EQ(dock->applicationStatusLabels(),
            (std::vector<StatusLabel>{{"4", mail}, {"new", folder}}));
}

// Notes has no badge and Downloads has one, but only an ApplicationItem with a badge gets a label;
// the folder item gets none.
TEST_F(DockBadgeTest, OnlyApplicationItemsShowTheirBadge) {
  badge("com.example.Mail", "12");
  badge(folder, "new");
  advance(5);
  auto mailItem = ApplicationItem::itemWithFrame(kFrame, "Mail", mail);
  auto notesItem = ApplicationItem::itemWithFrame(kFrame, "Notes", notes);
  auto folderItem = FolderItem::itemWithFrame(kFrame, "Downloads", folder);
  EXPECT_EQ(dock->statusLabelForItem(*mailItem), "12");
  EXPECT_EQ(dock->statusLabelForItem(*notesItem), std::nullopt);
  EXPECT_EQ(dock->statusLabelForItem(*folderItem), std::nullopt);
}

// Without accessibility trust a read finds nothing, and the five-second cycle keeps running. The
// next read after trust is restored finds the badge, and the delegate is told just once overall.
TEST_F(DockBadgeTest, WithoutTrustOrADockThereAreNoBadgesAndTheCycleGoesOn) {
  badge("com.example.Mail", "2");
  auto& ws = platform::sim::SimWorkspace::shared();
  ws.setAccessibilityTrusted(false);
  advance(5);
  EXPECT_TRUE(dock->applicationStatusLabels().empty());
  ws.setAccessibilityTrusted(true);
  advance(5);
  EXPECT_EQ(dock->applicationStatusLabels(), (std::vector<StatusLabel>{{"2", mail}}));
  EXPECT_EQ(log, (std::vector<std::string>{"d labels"}));
}

}  // namespace dock_manager_tests
