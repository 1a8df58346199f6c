/*
 * Tests a folder item's configuration menu through a simulated platform: which sections and
 * entries it builds, its folder and file submenus, how it reacts to the pointer and modifier keys
 * while the menu tracks, and the file actions its entries run. The fixture's helpers pin each
 * folder's settings, fill folders with files and read back menu titles, represented paths, notices
 * and simulated events. The tracking tests queue acts with play and then pop up the menu, so each
 * act runs while the menu is shown and a final Escape closes it. Several tests loop over a case
 * table and rebuild the menu for each case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppDelegate/MoreMenuItemDelegate.h"
#include "DropboxManager/DropboxManager.h"
#include "FolderManager/FolderManager.h"
#include "Item/Files/FolderItem.h"
#include "ItemFixture.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimWorkspace.h"

namespace folder_item_menu_tests {

namespace fs = std::filesystem;
using platform::Menu;
using platform::MenuItem;

namespace {

using Entries = std::vector<std::shared_ptr<MenuItem>>;

// The entries under a section header, by the header's title.
std::vector<std::string> section(const Entries& entries, const std::string& header) {
  // Collects titles from the first entry after the matching header up to the next separator or
  // header; More entries are skipped, so a count covers only the listed items. For example, header
  // "Contents", then f01, f02, then a More entry and a separator, yields {"f01", "f02"}.
  std::vector<std::string> titles;
  bool inside = false;
  for (const auto& entry : entries) {
    if (entry->isSeparatorItem()) {
      inside = false;
      continue;
    }
    // A header with another title ends the current section, so entries that follow are not
    // collected until the matching header appears again.
    if (entry->tag() == kSectionHeaderMenuItemTag) {
      inside = entry->title() == header;
      continue;
    }
    if (inside && entry->tag() != kMoreMenuItemTag) titles.push_back(entry->title());
  }
  return titles;
}

// Returns the first entry with this title, skipping separators, or null when there is none; the
// tests use null to assert an entry is absent.
std::shared_ptr<MenuItem> titled(const Entries& entries, const std::string& title) {
  for (const auto& entry : entries)
    if (!entry->isSeparatorItem() && entry->title() == title) return entry;
  return nullptr;
}

std::shared_ptr<MenuItem> titled(const Menu& menu, const std::string& title) {
  return titled(menu.items(), title);
}

// Separators appear as "-" so a test can check where they sit within the menu.
std::vector<std::string> titlesOf(const Menu& menu) {
  std::vector<std::string> titles;
  for (const auto& entry : menu.items())
    titles.push_back(entry->isSeparatorItem() ? "-" : entry->title());
  return titles;
}

// Reads the path an entry stands for; an entry whose represented object is missing or not a string
// gives an empty string rather than throwing.
std::string pathOf(const MenuItem& entry) {
  const auto* path = std::any_cast<std::string>(&entry.representedObject());
  return path ? *path : std::string();
}

class FolderItemMenuTest : public ItemTest {
 protected:
  std::shared_ptr<FolderItem> folderItem(const std::string& path) {
    // The folder's own file name is passed as the item's title.
    return FolderItem::itemWithFrame(kFrame, fs::path(path).filename().string(), path);
  }
  std::shared_ptr<FolderManager> manager() const { return quorvant->manager<FolderManager>(); }
  // Copies the manager's default settings and pins the section switches and the sort fields, so
  // each test sees the same layout whatever the defaults hold; setSettings stores the copy for
  // this item alone.
  void useSections(const FolderItem& item, bool recent, bool moved, bool contents,
                   bool manageFiles = false, bool manageFolders = false) {
    auto record = manager()->defaultSettings()->copy();
    record->setIncludeRecentContentsInConfigurationMenu(recent);
    record->setIncludeRecentlyMovedContentsInConfigurationMenu(moved);
    record->setIncludeAllContentsInConfigurationMenu(contents);
    record->setManageFiles(manageFiles);
    record->setManageFolders(manageFolders);
    record->setContentsSortType(0);
    record->setContentsSortOrder(-1);
    record->setContentsSortSegregation(1);
    manager()->setSettings(record, item);
  }
  // Files "f01".."fNN" in the folder.
  std::vector<std::string> fill(const std::string& folder, int count) {
    // The two-digit names sort in the same order as their numbers, so f01 through f15 stay in
    // sequence; each file gets one byte so none is empty.
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d", i);
      paths.push_back(folder + "/" + name);
      std::ofstream(paths.back()) << "x";
    }
    return paths;
  }
  // Saves the paths under the per-folder key the manager reads its moved items from; an ASSERT
  // inside this helper only leaves the helper, not the calling test.
  void storeMoved(const FolderItem& item, const std::vector<std::string>& paths) {
    platform::PlistArray list;
    for (const auto& path : paths) list.emplace_back(path);
    ASSERT_TRUE(
        quorvant->saveArray(list, FolderManager::keyForMovedItemsForFolderAtPath(*item.path())));
  }
  static std::vector<std::string> notices() {
    // Runs due run-loop work first, so notices posted asynchronously are recorded before they are
    // read.
    platform::RunLoop::main().runDueItems();
    return platform::sim::SimEvents::shared().textsOfKind("notice");
  }
  static void hold(std::uint16_t code, bool down) {
    platform::sim::SimInput::shared().postKey(code, down);
  }
  // Pops the menu up and plays the acts while it tracks; the last act closes it.
  void whileShown(const std::shared_ptr<Menu>& menu, std::vector<std::function<void()>> acts) {
    // Escape is appended last so the menu always closes and popUp returns once the queued acts are
    // done.
    acts.push_back([] { key(platform::kVK_Escape); });
    play(std::move(acts));
    // Pops the menu up only after queuing the acts, because the call does not return while the
    // menu tracks; the acts run inside it.
    menu->popUpMenuPositioningItem(nullptr, {200, 200}, nullptr);
  }
  static std::function<void()> pointAt(const std::shared_ptr<MenuItem>& entry) {
    return [entry] {
      // Looks the frame up only when the act runs, since an entry has an on-screen frame only
      // while the menu is shown.
      auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*entry);
      ASSERT_TRUE(frame);
      platform::sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
    };
  }
  static std::shared_ptr<Menu> menuOf(const Entries& entries) {
    auto menu = Menu::make("QuorvantConfigurator");
    // Automatic enabling is off, so isEnabled reports the flag the item set and not one the menu
    // worked out.
    menu->setAutoenablesItems(false);
    for (const auto& entry : entries) menu->addItem(entry);
    return menu;
  }
};

// ---------------------------------------------------------------- composition

TEST_F(FolderItemMenuTest, ContentsMakeRoomForTheLastSectionShownAboveThem) {
  // Contents get twelve rows, less the size of the last section shown above them: 6 recent leave
  // 12 - 6 = 6; with moved on, Moved is the last section, so 2 moved leave 12 - 2 = 10; with moved
  // off, Recent is last again and 6 remain. A More entry appears only when contents exceed what is
  // shown.
  struct Case {
    const char* name;
    int contents, recent, moved;
    bool recentOn, movedOn;
    std::size_t shown;
    bool more;
  } cases[] = {
      {"13 contents alone", 13, 0, 0, false, false, 12, true},
      {"6 recent", 13, 6, 0, true, false, 6, true},
      {"6 recent and 2 moved", 13, 6, 2, true, true, 10, true},
      {"moved section off", 13, 6, 2, true, false, 6, true},
      {"no recent shown", 13, 0, 0, true, true, 12, true},
      {"one entry", 1, 0, 0, true, true, 1, false},
      {"empty", 0, 0, 0, true, true, 0, false},
      {"exactly 12", 12, 0, 0, false, false, 12, false},
  };
  // Each case uses its own pair of folders, named after the case, so files and moved lists never
  // carry over from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = makeFolder(std::string("Case ") + c.name);
    const std::string elsewhere = makeFolder(std::string("Moved ") + c.name);
    auto item = folderItem(folder);
    useSections(*item, c.recentOn, c.movedOn, true);
    const auto contents = fill(folder, c.contents);
    // The first c.recent files are marked recently accessed, so the recent section holds existing
    // contents.
    for (int i = 0; i < c.recent; ++i) item->addToRecentlyAccessedItems(contents[i]);
    std::vector<std::string> moved;
    for (int i = 0; i < c.moved; ++i)
      moved.push_back(makeFile(fs::path(elsewhere).filename().string() + "/m" + std::to_string(i)));
    // Moved paths are stored only when there are any, so cases without moved items keep no list at
    // all.
    if (!moved.empty()) storeMoved(*item, moved);

    const auto entries = item->configureMenuItems();
    EXPECT_EQ(section(entries, "Contents").size(), c.shown);
    EXPECT_EQ(section(entries, "Recent Items").size(),
              c.recentOn ? static_cast<std::size_t>(c.recent) : 0u);
    EXPECT_EQ(titled(entries, "...More...") != nullptr, c.more);
    EXPECT_EQ(item->moreMenuItem() != nullptr, c.more);
    // "Open all" only for more than one entry.
    const std::string count = std::to_string(c.contents);
    // For 13 contents the titles read "Open all 13 Contained Items" and "Show all 13 Contained
    // Items in New Tab Row..."; a folder with one entry or none gets neither.
    EXPECT_EQ(titled(entries, "Open all " + count + " Contained Items") != nullptr, c.contents > 1);
    auto newRow = titled(entries, "Show all " + count + " Contained Items in New Tab Row...");
    EXPECT_EQ(newRow != nullptr, c.contents > 1);
    if (newRow) {
      EXPECT_EQ(newRow->tag(), kNewTabRowMenuItemTag);
    }
    ASSERT_TRUE(titled(entries, "Manage Contents..."));
    EXPECT_EQ(titled(entries, "Manage Contents...")->tag(), kManageContentsMenuItemTag);
    if (c.shown > 0) {
      EXPECT_EQ(section(entries, "Contents").front(), "f01") << "sorted A to Z";
      // The index counts the content rows added, so with 12 shown it is 11.
      EXPECT_EQ(item->indexOfLastContentItemAdded(), c.shown - 1);
    }
  }
}

// Fifteen files with twelve shown leave f13 to f15, which invoking the More entry appends directly
// after it.
TEST_F(FolderItemMenuTest, MoreEntryRestAppendsTheRestAndWithoutContentsAllOfThem) {
  const std::string folder = makeFolder("Big");
  auto item = folderItem(folder);
  fill(folder, 15);
  useSections(*item, false, false, true);
  auto entries = item->configureMenuItems();
  auto menu = menuOf(entries);
  auto more = item->moreMenuItem();
  ASSERT_TRUE(more);
  EXPECT_EQ(more->tag(), kMoreMenuItemTag);
  // The More entry's target is held weakly; it is locked and must be a MoreMenuItemDelegate to be
  // invoked.
  auto target = std::dynamic_pointer_cast<MoreMenuItemDelegate>(more->target().lock());
  ASSERT_TRUE(target);
  target->moreMenuItemInvoked(more);
  std::vector<std::string> appended;
  // Everything after the More entry is collected, so the check also proves nothing else was
  // appended there.
  for (auto i = menu->indexOfItem(more) + 1; i < menu->numberOfItems(); ++i)
    appended.push_back(menu->itemAtIndex(i)->title());
  EXPECT_EQ(appended, (std::vector<std::string>{"f13", "f14", "f15"}));

  // With the contents section off nothing was shown: the rest is everything.
  useSections(*item, false, false, false);
  // The menu is rebuilt after the settings change; with the contents section off no content row
  // was shown, so More appends all 15 files starting with f01 at the old end of the menu.
  menu = menuOf(item->configureMenuItems());
  ASSERT_TRUE(item->moreMenuItem());
  const auto before = menu->numberOfItems();
  item->moreMenuItemInvoked(item->moreMenuItem());
  EXPECT_EQ(menu->numberOfItems() - before, 15);
  EXPECT_EQ(menu->itemAtIndex(before)->title(), "f01");
}

// Entries appended by More look up no icon until their image is read; the first read adds one icon
// cache entry, and a second read returns the same image.
TEST_F(FolderItemMenuTest, EntryIconsAreLookedUpOnlyWhenFirstNeededAndThenKept) {
  const std::string folder = makeFolder("Icons");
  auto item = folderItem(folder);
  const auto paths = fill(folder, 15);
  useSections(*item, false, false, true);
  auto menu = menuOf(item->configureMenuItems());
  item->moreMenuItemInvoked(item->moreMenuItem());
  const auto& cache = quorvant->imageManager()->iconCache();
  // Checks every path before any image is read, proving appending alone performed no lookup.
  for (const auto& path : paths) EXPECT_EQ(cache.count(path), 0u) << path;

  auto entry = menu->itemAtIndex(menu->numberOfItems() - 1);
  ASSERT_EQ(pathOf(*entry), paths.back());
  EXPECT_EQ(entry->imageSize(), (platform::Size{16, 16}));
  auto icon = entry->image();
  ASSERT_TRUE(icon);
  EXPECT_EQ(cache.count(paths.back()), 1u);
  EXPECT_EQ(entry->image(), icon) << "made once";
  const auto expected = item->imageForFileSystemItemAtPath(paths.back());
  ASSERT_TRUE(expected);
  EXPECT_EQ(icon->size(), expected->size());
  // Two sample pixels are compared channel by channel with the icon the item builds for the same
  // path, to show the entry shows that icon at the 16 by 16 size.
  for (const platform::Point p : {platform::Point{8, 8}, platform::Point{4, 12}}) {
    const auto a = icon->colorAt(p), b = expected->colorAt(p);
    EXPECT_EQ(std::tie(a.red, a.green, a.blue, a.alpha), std::tie(b.red, b.green, b.blue, b.alpha));
  }
  // The first file's entry was never asked for an image, so its path stays out of the cache.
  EXPECT_EQ(cache.count(paths.front()), 0u) << "entries never drawn look nothing up";
}

// Each case enables the moved section with its own managed kinds and destinations; the table
// expects a destination of 0 to be revealed by opening the folder's own saved-items folder, 2 by
// opening the desktop one, and 1 through a script.
TEST_F(FolderItemMenuTest, MovedItemsRevealEntriesFollowWhatIsManagedAndRevealItsDestination) {
  const std::string folder = makeFolder("Managed");
  // Where each destination is revealed: its folder opened, or the Trash by a script.
  const std::string within = "open " + folder + "/Quorvant Saved Items";
  const std::string onDesktop = "open " + home + "/Desktop/Quorvant Saved Items/Managed";
  const std::string trash = "script";
  struct Case {
    bool files, folders;
    std::int32_t filesDestination, foldersDestination;
    std::vector<std::string> reveal;
    std::vector<std::string> revealed;  // by each entry, in order
  } cases[] = {
      {false, false, 0, 2, {"Show All Moved Items..."}, {within}},
      {true, false, 0, 2, {"Show All Moved Files..."}, {within}},
      {false, true, 0, 2, {"Show All Moved Folders..."}, {onDesktop}},
      {false, true, 2, 1, {"Show All Moved Folders..."}, {trash}},
      {true, true, 2, 2, {"Show All Moved Items..."}, {onDesktop}},
      {true,
       true,
       0,
       2,
       {"Show All Moved Files...", "Show All Moved Folders..."},
       {within, onDesktop}},
      {true, true, 1, 0, {"Show All Moved Files...", "Show All Moved Folders..."}, {trash, within}},
  };
  // The same item and the same two moved paths serve every case; only the settings record changes.
  auto item = folderItem(folder);
  storeMoved(*item, {makeFile("Elsewhere/a"), makeFile("Elsewhere/b")});
  // Neither kind managed, or both sent to the same destination, gives one "Items" entry; both
  // managed to different destinations give a files entry and a folders entry, each revealing its
  // own.
  for (const auto& c : cases) {
    auto record = manager()->defaultSettings()->copy();
    record->setIncludeRecentlyMovedContentsInConfigurationMenu(true);
    record->setManageFiles(c.files);
    record->setManageFolders(c.folders);
    record->setManageFilesDestination(c.filesDestination);
    record->setManageFoldersDestination(c.foldersDestination);
    manager()->setSettings(record, *item);
    const auto entries = item->configureMenuItems();
    std::vector<std::string> reveal, revealed;
    for (const auto& entry : entries)
      if (entry->title().rfind("Show All Moved", 0) == 0) {
        reveal.push_back(entry->title());
        EXPECT_TRUE(entry->image());
        platform::sim::SimEvents::shared().clear();
        entry->action()(entry);
        for (const auto& event : platform::sim::SimEvents::shared().all()) {
          if (event.kind == "open") revealed.push_back("open " + event.text);
          if (event.kind == "script") revealed.push_back("script");
        }
      }
    EXPECT_EQ(reveal, c.reveal);
    EXPECT_EQ(revealed, c.revealed) << c.files << c.folders;
    auto moved = section(entries, "Moved Items");
    // Only the first two titles are compared, so entries after the moved names do not matter; a
    // shorter section is padded with empty titles and fails.
    moved.resize(2);
    EXPECT_EQ(moved, (std::vector<std::string>{"a", "b"}));
  }
}

// A bundle ending in .download is listed under Active Downloads by its inner name, report.zip,
// while a .crdownload file keeps its full name; the finished PDF stays under Contents.
TEST_F(FolderItemMenuTest, DownloadsShowProgressWithoutTheirBundleExtension) {
  const std::string downloads = platform::downloadsDirectory();
  fs::create_directories(downloads + "/report.zip.download");
  makeFile("Downloads/report.zip.download/report.zip");
  makeFile("Downloads/movie.crdownload");
  makeFile("Downloads/Manual.pdf");
  auto item = folderItem(downloads);
  ASSERT_TRUE(item->isDownloadsFolder());
  useSections(*item, false, false, true);
  const auto entries = item->configureMenuItems();
  auto active = section(entries, "Active Downloads");
  std::sort(active.begin(), active.end());
  EXPECT_EQ(active, (std::vector<std::string>{"movie.crdownload", "report.zip"}));
  auto bundle = titled(entries, "report.zip");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->tag(), kDownloadMenuItemTag);
  // Download entries are checked and carry an on-state image, and they stand for the bundle path
  // rather than the inner file.
  EXPECT_EQ(bundle->state(), platform::kOnState);
  EXPECT_TRUE(bundle->onStateImage());
  EXPECT_EQ(pathOf(*bundle), downloads + "/report.zip.download");
  EXPECT_EQ(section(entries, "Contents"), (std::vector<std::string>{"Manual.pdf"}));
  EXPECT_EQ(titled(entries, "Manual.pdf")->tag(), kContentMenuItemTag);

  // Chosen, a download is revealed, never opened.
  bundle->action()(bundle);
  // Only the reveal event kind is read, so this shows the bundle was revealed.
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("reveal"),
            (std::vector<std::string>{downloads + "/report.zip.download"}));
}

// ---------------------------------------------------------------- submenus

TEST_F(FolderItemMenuTest, FolderSubmenusListUnsortedAndApplicationsInDownloadsOnlyMove) {
  // An application bundle inside Downloads offers only the move to the applications folder, and
  // that entry stands for the bundle path.
  const std::string downloads = platform::downloadsDirectory();
  makeFile("Downloads/Tool.app/Contents/Info.plist");
  makeFile("Downloads/Sub/zeta.txt");
  makeFile("Downloads/Sub/alpha.part");
  auto item = folderItem(downloads);
  auto app = item->menuForFolder(downloads + "/Tool.app", true);
  EXPECT_EQ(titlesOf(*app), (std::vector<std::string>{"Move to Applications..."}));
  EXPECT_EQ(pathOf(*app->itemAtIndex(0)), downloads + "/Tool.app");

  // The submenu is titled with the folder's full path and lists its contents in the order
  // visibleContentsOfFolderAtPath returns, with no sorting, after the trash entry and a separator;
  // the .part file is listed too.
  auto sub = item->menuForFolder(downloads + "/Sub", true);
  EXPECT_EQ(sub->title(), downloads + "/Sub");
  auto titles = titlesOf(*sub);
  ASSERT_EQ(titles.size(), 4u);
  EXPECT_EQ(titles[0], "Move to Trash...");
  EXPECT_EQ(titles[1], "-");
  std::vector<std::string> listed(titles.begin() + 2, titles.end());
  std::vector<std::string> expected;
  for (const auto& path : FolderItem::visibleContentsOfFolderAtPath(downloads + "/Sub"))
    expected.push_back(fs::path(path).filename().string());
  EXPECT_EQ(listed, expected) << "listing order, downloads included";

  // The second argument decides whether the trash entry is added; without it the submenu is the
  // listing alone.
  auto withoutOption = item->menuForFolder(downloads + "/Sub", false);
  EXPECT_FALSE(titled(*withoutOption, "Move to Trash..."));
  makeFolder("Downloads/Empty");
  // An empty folder shows a single disabled "No Contents" entry.
  auto empty = item->menuForFolder(downloads + "/Empty", true);
  ASSERT_TRUE(titled(*empty, "No Contents"));
  EXPECT_FALSE(titled(*empty, "No Contents")->isEnabled());
}

TEST_F(FolderItemMenuTest, UnreadableFolderShowsNoContents) {
  // Skipped as root, since permission bits would not stop the read and the folder would list its
  // file.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const std::string locked = makeFolder("Docs/Locked");
  makeFile("Docs/Locked/secret.txt");
  // Mode 0 removes read access, so listing the folder fails while it is built.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  auto item = folderItem(home + "/Docs");
  auto menu = item->menuForFolder(locked, true);
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(titlesOf(*menu), (std::vector<std::string>{"Move to Trash...", "-", "No Contents"}));
}

TEST_F(FolderItemMenuTest, FileSubmenusOfferWhatTheFileAllows) {
  const std::string docs = makeFolder("Docs");
  const std::string text = makeFile("Docs/notes.txt");
  const std::string plain = makeFile("Docs/data.bin");
  auto item = folderItem(docs);
  // A text file also offers copying its contents; the binary file's menu stops after sharing.
  EXPECT_EQ(titlesOf(*item->menuForFile(text)),
            (std::vector<std::string>{"Move to Trash...", "Show in Finder...", "Share via Email...",
                                      "Copy to Clipboard..."}));
  EXPECT_EQ(item->menuForFile(text)->title(), kFileSubMenuTitle);
  EXPECT_EQ(
      titlesOf(*item->menuForFile(plain)),
      (std::vector<std::string>{"Move to Trash...", "Show in Finder...", "Share via Email..."}));
  // For an item whose folder is named .Trash, the first action moves the file to the desktop
  // instead of to the trash.
  auto trash = folderItem(makeFolder(".Trash"));
  EXPECT_EQ(titlesOf(*trash->menuForFile(plain)).front(), "Move to Desktop...");
  const auto textMenu = item->menuForFile(text);
  // Every entry in a file submenu stands for the file itself, so each action receives its path.
  for (const auto& entry : textMenu->items()) EXPECT_EQ(pathOf(*entry), text);
}

// A name with an invalid byte and a newline is shown as one line, with the newline turned into a
// space and the invalid byte not kept as is; the entry still stands for the exact bytes on disk. A
// name beginning with a dash is listed like any other.
TEST_F(FolderItemMenuTest, BadNamesShowAsOneLineAndKeepTheirBytes) {
  const std::string docs = makeFolder("Docs");
  const std::string odd = docs + "/bad\xff\nname.txt";
  std::ofstream(odd) << "x";
  const std::string dash = makeFile("Docs/-rf");
  auto item = folderItem(docs);
  useSections(*item, false, false, true);
  const auto entries = item->configureMenuItems();
  auto contents = section(entries, "Contents");
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"-rf", "bad\xEF\xBF\xBD name.txt"}));
  for (const auto& entry : entries)
    if (entry->tag() == kContentMenuItemTag && entry->title() != "-rf") {
      EXPECT_EQ(pathOf(*entry), odd);
    }
}

// ---------------------------------------------------------------- tracking

class FolderItemTrackingTest : public FolderItemMenuTest {
 protected:
  // The makeFile call also creates the Inner folder whose entry the tracking tests point at; the
  // member named folder holds the file inside it.
  void SetUp() override {
    FolderItemMenuTest::SetUp();
    docs = makeFolder("Docs");
    folder = makeFile("Docs/Inner/inside.txt");
    file = makeFile("Docs/notes.txt");
    item = folderItem(docs);
    useSections(*item, false, false, true);
  }
  std::shared_ptr<MenuItem> entryFor(const Menu& menu, const std::string& title) {
    auto found = titled(menu, title);
    EXPECT_TRUE(found) << title;
    return found;
  }
  std::function<void()> track(const std::shared_ptr<Menu>& menu) {
    return [this, menu] { item->trackMenu(menu); };
  }
  // Shadows the fixture's advance: it returns an act to run later inside the shown menu rather
  // than moving the clock at once.
  static std::function<void()> advance(double seconds) {
    return [seconds] { platform::RunLoop::main().advanceBy(seconds); };
  }
  std::string docs, folder, file;
  std::shared_ptr<FolderItem> item;
};

// Resting 0.4 s on a folder entry gives no submenu and 0.6 s gives one; some held keys give it at
// once and the A key does not. Any submenu offers the trash entry and nothing is trashed.
TEST_F(FolderItemTrackingTest, SubmenuComesAfterHalfASecondOnOneEntryOrAtOnceWithAKey) {
  struct Case {
    const char* name;
    double rest;
    std::vector<std::uint16_t> keys;
    bool submenu;
  } cases[] = {
      {"0.4 s", 0.4, {}, false},
      {"0.6 s", 0.6, {}, true},
      {"Option at once", 0, {platform::kVK_Option}, true},
      {"Shift with Option at once", 0, {platform::kVK_Shift, platform::kVK_Option}, true},
      {"Tab is in the range", 0, {platform::kVK_Tab}, true},
      {"A is not read", 0, {platform::kVK_ANSI_A}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = menuOf(item->configureMenuItems());
    auto inner = entryFor(*menu, "Inner");
    ASSERT_TRUE(inner);
    // The acts point at Inner, let the item track, wait, press the keys, track again and release
    // them, so the second track sees both the rest time and the held keys.
    whileShown(menu, {pointAt(inner), track(menu), advance(c.rest),
                      [&] {
                        for (auto code : c.keys) hold(code, true);
                      },
                      track(menu),
                      [&] {
                        for (auto code : c.keys) hold(code, false);
                      }});
    EXPECT_EQ(inner->hasSubmenu(), c.submenu);
    if (inner->hasSubmenu()) {
      EXPECT_EQ(inner->submenu()->title(), docs + "/Inner");
      EXPECT_TRUE(titled(*inner->submenu(), "Move to Trash...")) << "options on hover";
    }
    EXPECT_TRUE(fs::exists(docs + "/Inner")) << "nothing trashed";
  }
}

// Holding the left Shift key alone while tracking trashes the highlighted file; extra keys outside
// what is read still allow it, but the right Shift key, Option, or an item whose folder is the
// trash leave the file in place.
TEST_F(FolderItemTrackingTest, ShiftAloneTrashesTheHighlightedEntryAndGreysIt) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    bool trashItem, trashed;
  } cases[] = {
      {"Shift alone", {platform::kVK_Shift}, false, true},
      {"Shift with A", {platform::kVK_Shift, platform::kVK_ANSI_A}, false, true},
      {"right Shift", {platform::kVK_RightShift}, false, false},
      {"Shift with Option", {platform::kVK_Shift, platform::kVK_Option}, false, false},
      {"Shift in the Trash item", {platform::kVK_Shift}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes a fresh victim; for the trash case it is moved into a folder named .Trash so
    // the owner item is a trash item.
    const std::string victim = makeFile("Docs/victim.txt");
    auto owner = c.trashItem ? folderItem(makeFolder("Old/.Trash")) : item;
    if (c.trashItem) fs::rename(victim, home + "/Old/.Trash/victim.txt");
    const std::string path = c.trashItem ? home + "/Old/.Trash/victim.txt" : victim;
    useSections(*owner, false, false, true);
    auto menu = menuOf(owner->configureMenuItems());
    auto entry = entryFor(*menu, "victim.txt");
    ASSERT_TRUE(entry);
    // Events are cleared so notices() returns only what this case posted.
    platform::sim::SimEvents::shared().clear();
    whileShown(menu, {pointAt(entry),
                      [&] {
                        for (auto code : c.keys) hold(code, true);
                      },
                      [&] { owner->trackMenu(menu); },
                      [&] {
                        for (auto code : c.keys) hold(code, false);
                      }});
    EXPECT_EQ(!fs::exists(path), c.trashed);
    if (c.trashed) {
      EXPECT_TRUE(fs::exists(platform::trashDirectory() + "/victim.txt"));
      EXPECT_EQ(notices(), (std::vector<std::string>{"Successfully Moved to Trash"}));
      // The trashed entry stays in the menu but is disabled, loses its submenu and path, and keeps
      // its content tag.
      EXPECT_FALSE(entry->isEnabled());
      EXPECT_FALSE(entry->hasSubmenu());
      EXPECT_FALSE(entry->representedObject().has_value());
      EXPECT_EQ(entry->tag(), kContentMenuItemTag);
      // The trashed copy is removed so the next case's victim can land under the same name.
      fs::remove(platform::trashDirectory() + "/victim.txt");
    } else {
      EXPECT_TRUE(entry->isEnabled());
      // The untouched file is removed so the next case can create it again.
      fs::remove(path);
    }
  }
}

// Once the .download bundle is gone and the finished file exists, the next tracking pass after the
// 0.3 s advance turns the entry into a plain content entry for the finished file, unchecked, whose
// action still reveals it.
TEST_F(FolderItemTrackingTest, VanishedDownloadBecomesItsFinishedFileAtTheNextRefresh) {
  const std::string downloads = platform::downloadsDirectory();
  fs::create_directories(downloads + "/report.zip.download");
  auto downloadsItem = folderItem(downloads);
  useSections(*downloadsItem, false, false, true);
  auto menu = menuOf(downloadsItem->configureMenuItems());
  auto entry = titled(*menu, "report.zip");
  ASSERT_TRUE(entry);
  fs::remove_all(downloads + "/report.zip.download");
  makeFile("Downloads/report.zip");
  platform::RunLoop::main().advanceBy(0.3);
  downloadsItem->trackMenu(menu);
  EXPECT_EQ(entry->tag(), kContentMenuItemTag);
  EXPECT_EQ(pathOf(*entry), downloads + "/report.zip");
  EXPECT_EQ(entry->title(), "report.zip");
  EXPECT_EQ(entry->state(), platform::kOffState);
  entry->action()(entry);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("reveal"),
            (std::vector<std::string>{downloads + "/report.zip"}))
      << "the action stays reveal";
}

// ---------------------------------------------------------------- actions

TEST_F(FolderItemMenuTest, OpeningAddsToRecentItemsEvenWhenItFails) {
  // Both paths are recorded as recently accessed, newest first, but only the existing file
  // produces an open event.
  const std::string docs = makeFolder("Docs");
  const std::string present = makeFile("Docs/a.txt");
  auto item = folderItem(docs);
  // A bare entry carrying only a represented path is enough for openItem.
  auto open = [&](const std::string& path) {
    auto entry = MenuItem::make("x");
    entry->setRepresentedObject(path);
    item->openItem(entry);
  };
  open(present);
  open(docs + "/gone.txt");
  ASSERT_TRUE(item->recentlyAccessedItems());
  EXPECT_EQ(*item->recentlyAccessedItems(),
            (std::vector<std::string>{docs + "/gone.txt", present}));
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("open"),
            (std::vector<std::string>{present}));
}

// Trashing a path that does not exist posts the failure notice and leaves the entry enabled with
// its path.
TEST_F(FolderItemMenuTest, FailedTrashLeavesTheMenuAsItWas) {
  const std::string docs = makeFolder("Docs");
  auto item = folderItem(docs);
  auto entry = item->createMenuItemForContentItemAtPath(docs + "/gone.txt", false);
  auto menu = menuOf({entry});
  item->trashItem(entry);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Unable to Move to Trash"}));
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_EQ(pathOf(*entry), docs + "/gone.txt");
}

// A name already taken on the desktop gets " 2" before its extension, so notes.txt lands as "notes
// 2.txt"; a free name such as README is kept. A missing source posts a failure notice.
TEST_F(FolderItemMenuTest, MovesToTheDesktopTakeAFreeName) {
  auto trash = folderItem(makeFolder(".Trash"));
  makeFile("Desktop/notes.txt");
  struct Case {
    std::string name, landed;
  } cases[] = {{"notes.txt", "notes 2.txt"}, {"README", "README"}};
  for (const auto& c : cases) {
    const std::string source = makeFile(".Trash/" + c.name);
    auto entry = MenuItem::make("x");
    entry->setRepresentedObject(source);
    trash->moveToDesktop(entry);
    EXPECT_FALSE(fs::exists(source)) << c.name;
    EXPECT_TRUE(fs::exists(home + "/Desktop/" + c.landed)) << c.name;
  }
  auto entry = MenuItem::make("x");
  entry->setRepresentedObject(home + "/.Trash/missing");
  trash->moveToDesktop(entry);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Unable to Move to Desktop"}));
}

TEST_F(FolderItemMenuTest, MovingToApplicationsNeverReplaces) {
  // The simulated workspace is pointed at a test folder, so the move never touches a real
  // applications folder.
  const std::string applications = makeFolder("Applications Folder");
  platform::sim::SimWorkspace::shared().setApplicationsFolderPath(applications);
  auto downloads = folderItem(makeFolder("Downloads"));
  const std::string bundle = makeFile("Downloads/Tool.app/Contents/Info.plist", "new");
  makeFile("Applications Folder/Tool.app/Contents/Info.plist", "old");
  auto entry = MenuItem::make("x");
  entry->setRepresentedObject(home + "/Downloads/Tool.app");
  // An application already at the destination is never replaced: the move fails with a notice, the
  // source stays, and the old bundle keeps its "old" contents.
  downloads->moveToApplications(entry);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Unable to Move to Applications"}));
  EXPECT_TRUE(fs::exists(bundle));
  std::ifstream kept(applications + "/Tool.app/Contents/Info.plist");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "old");

  // With the destination cleared the same entry succeeds: the bundle leaves Downloads and the
  // success notice follows.
  fs::remove_all(applications + "/Tool.app");
  platform::sim::SimEvents::shared().clear();
  downloads->moveToApplications(entry);
  EXPECT_FALSE(fs::exists(home + "/Downloads/Tool.app"));
  EXPECT_TRUE(fs::exists(applications + "/Tool.app/Contents/Info.plist"));
  EXPECT_EQ(notices(), (std::vector<std::string>{"Successfully Moved to Applications Folder"}));
}

// A same-named file in the cloud folder raises an alert titled with the entry's title; the queued
// "Replace" answer lets the new file overwrite the old one.
TEST_F(FolderItemMenuTest, MovingToDropboxGoesThroughTheCloudFolderAndItsQuestion) {
  const std::string cloud = makeFolder("Dropbox");
  quorvant->dropboxManager()->setDropboxFolderPath(cloud);
  auto item = folderItem(makeFolder("Docs"));
  makeFile("Dropbox/report.txt", "old");
  const std::string source = makeFile("Docs/report.txt", "new");
  auto entry = MenuItem::make("Move to Dropbox");
  entry->setRepresentedObject(source);
  platform::sim::SimInput::shared().queueAnswer("Replace");
  item->moveToDropbox(entry);
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("alert"),
            (std::vector<std::string>{"Move to Dropbox"}));
  EXPECT_FALSE(fs::exists(source));
  std::ifstream moved(cloud + "/report.txt");
  std::string text;
  moved >> text;
  EXPECT_EQ(text, "new");
  // The notice names the file without its extension and breaks its line with a carriage return.
  EXPECT_EQ(
      notices(),
      (std::vector<std::string>{"The file \"report\" was\rsuccessfully moved to your Dropbox."}));
}

// Both a successful and a failed copy post their notice only after half a second: right after the
// call nothing is posted, and after 0.5 s exactly one notice appears.
TEST_F(FolderItemMenuTest, CopyingToTheClipboardReportsHalfASecondLater) {
  const std::string docs = makeFolder("Docs");
  auto item = folderItem(docs);
  struct Case {
    std::string path, notice;
  } cases[] = {{makeFile("Docs/a.txt", "hello"), "Copied to System Clipboard"},
               {docs + "/missing.txt", "Unable to Copy to System Clipboard"}};
  for (const auto& c : cases) {
    platform::sim::SimEvents::shared().clear();
    auto entry = MenuItem::make("x");
    entry->setRepresentedObject(c.path);
    item->copyToClipboard(entry);
    // notices() runs due work first, so this empty result shows the notice is delayed and not
    // merely waiting in the run loop.
    EXPECT_TRUE(notices().empty());
    advance(0.5);
    EXPECT_EQ(notices(), (std::vector<std::string>{c.notice}));
  }
}

}  // namespace

namespace {

// The trash item's "Empty Trash..." entry is disabled while the trash is empty and enabled once it
// holds a file; choosing it empties the trash through the installed file manager and reports the
// item count.
TEST_F(FolderItemMenuTest, TheTrashItemEmptiesTheTrashThroughTheFinder) {
  installApplication("com.apple.finder", "Finder");
  auto trash = folderItem(makeFolder(".Trash"));
  auto entries = trash->configureMenuItems();
  ASSERT_TRUE(titled(entries, "Empty Trash..."));
  EXPECT_FALSE(titled(entries, "Empty Trash...")->isEnabled()) << "nothing to empty";
  makeFile(".Trash/old.txt");
  entries = trash->configureMenuItems();
  auto empty = titled(entries, "Empty Trash...");
  ASSERT_TRUE(empty && empty->isEnabled());
  empty->action()(empty);
  // The emptying completes asynchronously, so pending work is settled before the file and the
  // event are checked.
  settle();
  EXPECT_FALSE(fs::exists(home + "/.Trash/old.txt"));
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("trash"),
            (std::vector<std::string>{"emptied (1 items)"}));
}

}  // namespace

}  // namespace folder_item_menu_tests
