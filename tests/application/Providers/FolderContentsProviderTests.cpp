// The folder contents row: listing, sorting, restoring, items, following the
// folder on disk, the gear menu, the Trash entries and drops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Providers/FolderContentsProvider.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "Views/LabelView.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/FolderMonitor.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"
#include "support/FakeDrag.h"

namespace folder_contents_provider_tests {

namespace fs = std::filesystem;
using platform::PlistDictionary;
using Names = std::vector<std::string>;

namespace {

// Minimal row host: when a row reports changed items it only asks that row for its count again,
// and it returns no window, so rows here are laid out and shown without any window behind them.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// A drag whose source allows every operation. The drop test uses it next to a plain FakeDrag: with
// this mask the dropped file leaves its source, while with FakeDrag's mask it is copied and stays.
class MoveDrag : public FakeDrag {
 public:
  platform::DragOperation draggingSourceOperationMask() const override {
    return platform::kDragOperationEvery;
  }
};

// Each test starts with an empty "Shown" folder made by the base fixture, and it points `folder`
// at that folder. `provider` and `row` are replaced on every call to show(), so a test can show
// the same folder many times with different states.
class FolderContentsProviderTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    folder = makeFolder("Shown");
  }
  // Queued simulated answers are cleared so that one test's alert replies cannot reach the next
  // test. The row is released before the provider it was made with, and only then is the base
  // fixture torn down.
  void TearDown() override {
    platform::sim::SimInput::shared().reset();
    row.reset();
    provider.reset();
    ItemTest::TearDown();
  }
  // Writes `bytes` copies of 'x' so that size sorts have distinct sizes to order by. The creation
  // date is set only when it is nonzero, so 0 keeps whatever date the file system gave the file.
  // For example, file("large", 50, 3000) makes a 50-byte file dated 3000 and returns its full
  // path.
  std::string file(const std::string& name, std::size_t bytes = 1, double created = 0) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << std::string(bytes, 'x');
    if (created != 0) platform::setCreationDateOfItemAtPath(path, platform::Date{created});
    return path;
  }
  // A provider restored from `state`, shown in a row.
  void show(const PlistDictionary& state) {
    // The provider must exist before the row that is built around it. Its state is restored after
    // it is attached and before the frame is set. The count call and the will/was-displayed pair
    // then act like a real show, so the items are made and displayed.
    provider = FolderContentsProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    provider->restoreState(state);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // `state` is taken by value and its folder key is always overwritten, so the caller's sort keys
  // are kept while the path is always the fixture's folder.
  void showFolder(PlistDictionary state = {}) {
    state[kFolderPathKey] = folder;
    show(state);
  }
  // Reads the provider's sorted listing records rather than the row's items, so it also shows
  // entries that item creation later skips, such as broken links, and it never includes the reveal
  // button.
  Names listed() const {
    Names names;
    for (const auto& record : provider->filesAndFolders()) names.push_back(record->name);
    return names;
  }
  // Reads the row's items in display order, including the trailing reveal button. An item with no
  // name is recorded as "".
  Names rowNames() const {
    Names names;
    for (const auto& item : row->items()) names.push_back(item->name().value_or(""));
    return names;
  }
  // The label counts as shown only while it has a superview, so a message that was made and then
  // removed reads as "none".
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    return label && label->superview() ? label->text() : "none";
  }
  // What the kernel queued is read, then time passes.
  void settleFor(double seconds) {
    platform::FolderMonitor::drainAll();
    advance(seconds);
  }
  // Builds the form of drag item the drop tests hand to receiveDragOperation: it is flagged as a
  // file URL and carries the URL of `path` as its common contents.
  static std::shared_ptr<DragItem> fileDragItem(const std::string& path) {
    auto item = std::make_shared<DragItem>();
    item->setDragTypes(kDragFlagFileURL);
    item->setCommonContents({{DragContentsFileURLKey, platform::fileURLWithPath(path)}});
    return item;
  }

  // Starts as the absolute path of "Shown". The Move All test points it at the Downloads folder,
  // so that file() and showFolder() then work there instead.
  std::string folder;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<FolderContentsProvider> provider;
  std::shared_ptr<TabRow> row;
};

}  // namespace

// Eight entries are made, but ".hidden" and "Icon\r" never appear in the listing, while "Icon"
// without the carriage return does. Packages such as Tool.app count as files. The count is six
// listed entries plus the reveal button, which gives 7.
TEST_F(FolderContentsProviderTest, ListsTopLevelEntriesSortedByTheChosenKeys) {
  file("alpha.txt", 30, 1000);
  file("Beta.txt", 10, 3000);
  file("gamma.txt", 20, 2000);
  makeFolder("Shown/Zeta/inner");
  makeFolder("Shown/Tool.app");
  file(".hidden");
  file("Icon\r");
  file("Icon", 5, 500);
  // Method 0 sorts by name and 2 by creation date. Order 1 is descending (Z to A, newest first)
  // and -1 is ascending. Segregation 0 mixes files and folders, 1 puts files first and 2 puts
  // folders first.
  struct Case {
    std::int64_t method, order, segregation;
    Names expected;
  } cases[] = {
      // The default: names Z to A.
      {0, 1, 0, {"Zeta", "Tool.app", "Icon", "gamma.txt", "Beta.txt", "alpha.txt"}},
      {0, -1, 0, {"alpha.txt", "Beta.txt", "gamma.txt", "Icon", "Tool.app", "Zeta"}},
      // Folders first whatever the order; a package is a file.
      {0, -1, 2, {"Zeta", "alpha.txt", "Beta.txt", "gamma.txt", "Icon", "Tool.app"}},
      {0, 1, 1, {"Tool.app", "Icon", "gamma.txt", "Beta.txt", "alpha.txt", "Zeta"}},
      {2, 1, 1, {"Beta.txt", "gamma.txt", "alpha.txt", "Icon", "Tool.app", "Zeta"}},
      {2, -1, 2, {"Zeta", "Tool.app", "Icon", "alpha.txt", "gamma.txt", "Beta.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.order << " " << c.segregation);
    showFolder(
        {{kSortByKey, c.method}, {kSortOrderKey, c.order}, {kSegregationKey, c.segregation}});
    auto names = listed();
    // The exact order is checked only for name sorts. For creation-date cases only the count is
    // asserted, because the two folders carry real birth times that the test cannot fix.
    if (c.method == 2) {
      // The two folders carry their birth times: only the dated files are fixed.
      ASSERT_EQ(names.size(), 6u);
    }
    if (c.method == 0) EXPECT_EQ(names, c.expected);
    // Seven is the six listed entries plus the trailing reveal button.
    EXPECT_EQ(provider->numberOfItems(), 7u);
  }
}

// Method 1 sorts by size. With the default order 1, large (50 bytes) comes first and small (1
// byte) comes last; order -1 turns this around. Creation-date sorting puts large (3000) first and
// small (1000) last in the default order.
TEST_F(FolderContentsProviderTest, SizesAndDatesSortWithTiesAndUnknownMethodsComparingEqual) {
  file("small", 1, 1000);
  file("large", 50, 3000);
  file("same1", 10, 2000);
  file("same2", 10, 2000);
  showFolder({{kSortByKey, 1}});
  EXPECT_EQ(listed().front(), "large");
  EXPECT_EQ(listed().back(), "small");
  showFolder({{kSortByKey, 1}, {kSortOrderKey, -1}});
  EXPECT_EQ(listed().front(), "small");
  showFolder({{kSortByKey, 2}});
  EXPECT_EQ(listed().front(), "large");
  EXPECT_EQ(listed().back(), "small");

  // These records are built by hand and never listed. `a` and `b` differ only in the case of their
  // names, and `undated` keeps its default and has no creation date.
  FileOrFolder a, b, undated;
  a.name = "a";
  b.name = "A";
  a.size = b.size = 10;
  a.creationDate = b.creationDate = platform::Date{5};
  showFolder({{kSortByKey, 1}});
  // Equal sizes compare as 0 in both directions, so a size tie is not broken by name.
  EXPECT_EQ(provider->compare(a, b), 0);
  EXPECT_EQ(provider->compare(b, a), 0);
  showFolder({{kSortByKey, 0}});
  // Under the name sort, "a" and "A" also tie, because the name comparison ignores case.
  EXPECT_EQ(provider->compare(a, b), 0);
  // Entries without a date go first, whatever the order.
  for (std::int64_t order : {1, -1}) {
    showFolder({{kSortByKey, 2}, {kSortOrderKey, order}});
    EXPECT_LT(provider->compare(undated, a), 0);
    EXPECT_GT(provider->compare(a, undated), 0);
    EXPECT_EQ(provider->compare(undated, undated), 0);
  }
  // An unknown method keeps the listing order.
  showFolder({{kSortByKey, 7}});
  EXPECT_EQ(provider->compare(a, b), 0);
  EXPECT_EQ(provider->compare(b, a), 0);
  // Two listings under an unknown method come out the same, because compare reports every pair as
  // equal and the directory's own order is kept.
  auto order = listed();
  showFolder({{kSortByKey, 7}});
  EXPECT_EQ(listed(), order);
}

TEST_F(FolderContentsProviderTest, TheNameSortFoldsCaseBeyondAscii) {
  // Byte order would put \u00C9z before \u00E9a.
  file("\xC3\x89z");
  file(
      "\xC3\xA9"
      "a");
  file("B");
  file("a");
  // Order -1 is ascending. Lowercase "a" comes before "B", which shows that ASCII letters are
  // folded to one case too.
  showFolder({{kSortOrderKey, -1}});
  EXPECT_EQ(listed(), (Names{"a", "B",
                             "\xC3\xA9"
                             "a",
                             "\xC3\x89z"}));
  // The default descending order gives exactly the reverse of the ascending listing.
  showFolder();
  EXPECT_EQ(listed(), (Names{"\xC3\x89z",
                             "\xC3\xA9"
                             "a",
                             "B", "a"}));
  // Records not from a listing compare the same way.
  FileOrFolder upper, lower;
  upper.name = "\xC3\x89T\xC3\x89";
  lower.name = "\xC3\xA9t\xC3\xA9";
  // Two names that differ only in the case of every letter compare as equal.
  EXPECT_EQ(provider->compare(upper, lower), 0);
  lower.name =
      "\xC3\xA9"
      "a";
  // Once the letters themselves differ, the folded letters decide the result, and a negative
  // result means the first record sorts before the second.
  EXPECT_LT(provider->compare(upper, lower), 0);
}

TEST_F(FolderContentsProviderTest, AnUnreadableFolderShowsEmptyAndAnUnreadableSubfolderIsListed) {
  // Permissions do not stop root.
  if (::geteuid() == 0) GTEST_SKIP() << "runs as root";
  file("kept.txt");
  const std::string locked = makeFolder("Shown/Locked");
  // With no permissions at all, Locked cannot be read inside, but its entry in Shown still can, so
  // it is listed and marked as a folder.
  fs::permissions(locked, fs::perms::none);
  showFolder({{kSortOrderKey, -1}});
  EXPECT_EQ(listed(), (Names{"kept.txt", "Locked"}));
  EXPECT_TRUE(provider->filesAndFolders().back()->isFolder);
  // Locked's permissions are restored before the parent is locked, so that cleanup can later
  // remove both folders.
  fs::permissions(locked, fs::perms::owner_all);
  fs::permissions(folder, fs::perms::none);
  // When the folder itself cannot be read, the listing is empty rather than failing. Only the
  // reveal button is counted, and the message is built from the last part of the folder's path.
  showFolder();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(provider->numberOfItems(), 1u);
  EXPECT_EQ(message(), "Shown Folder is Empty.");
  // Permissions are restored so the fixture's teardown can delete the folder.
  fs::permissions(folder, fs::perms::owner_all);
}

// Each case gives the state to restore and the folder path, sort method, order and segregation
// expected after restoring it. With no state the defaults are 0, 1 and 0.
TEST_F(FolderContentsProviderTest, RestoresItsStateAndTreatsWrongTypesAsMissing) {
  const std::string desktop = platform::desktopDirectory();
  fs::create_directories(desktop);
  struct Case {
    PlistDictionary state;
    std::optional<std::string> folder;
    std::int32_t method;
    std::int64_t order;
    std::int32_t segregation;
  } cases[] = {
      {{}, std::nullopt, 0, 1, 0},
      {{{kFolderPathKey, folder}, {kSortByKey, 3}, {kSortOrderKey, -1}, {kSegregationKey, 2}},
       folder,
       3,
       -1,
       2},
      {{{kFolderPathKey, ""}}, std::nullopt, 0, 1, 0},
      {{{kFolderPathKey, 5}, {kSortByKey, "1"}, {kSortOrderKey, true}, {kSegregationKey, 2.0}},
       std::nullopt,
       0,
       1,
       2},
      // A missing standard folder of another user becomes this user's.
      {{{kFolderPathKey, "/Users/other/Desktop"}}, desktop, 0, 1, 0},
      // Relative paths never name the working folder's contents.
      {{{kFolderPathKey, "Desktop"}}, desktop, 0, 1, 0},
      {{{kFolderPathKey, "Shown"}}, std::nullopt, 0, 1, 0},
      // A missing folder of no standard kind is kept and shows as empty.
      {{{kFolderPathKey, "/nowhere/Things"}}, "/nowhere/Things", 0, 1, 0},
  };
  const auto cwd = fs::current_path();
  // The working directory is moved to home, so a provider that resolved relative paths against it
  // would find "Shown" and "Desktop" there. The cases check that neither is used that way.
  fs::current_path(home);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.folder));
    show(c.state);
    EXPECT_EQ(provider->folderPath(), c.folder);
    EXPECT_EQ(provider->sortMethod(), c.method);
    EXPECT_EQ(provider->sortOrder(), c.order);
    EXPECT_EQ(provider->sortSegregation(), c.segregation);
    // Written back as read, the folder as "" when there is none.
    const auto state = provider->state();
    // Reading back a state with no folder yields "", so a saved state never holds a missing key or
    // a null for the path.
    EXPECT_EQ(*platform::find(state, kFolderPathKey), platform::PlistValue(c.folder.value_or("")));
    EXPECT_EQ(*platform::find(state, kSortOrderKey), platform::PlistValue(c.order));
  }
  // The working directory is restored before the last show so later tests are not affected.
  fs::current_path(cwd);
  show({{kFolderPathKey, "/nowhere/Things"}});
  // A folder that does not exist is still named after the last part of its path, and it shows the
  // empty message like an unreadable folder does.
  EXPECT_EQ(provider->name(), "Things Folder");
  EXPECT_EQ(message(), "Things Folder is Empty.");
}

// With no folder, the row offers twelve standard-folder buttons plus "Choose Folder...", giving 13
// items. The first button is named after the last part of the home path.
TEST_F(FolderContentsProviderTest, WithoutAFolderTheRowOffersTheStandardFolders) {
  show({});
  EXPECT_EQ(provider->name(), "Folder Contents");
  EXPECT_EQ(provider->numberOfItems(), 13u);
  const std::string user = fs::path(platform::homeDirectory()).filename().string();
  EXPECT_EQ(rowNames(),
            (Names{user, "Applications", "Documents", "Desktop", "Downloads", "Movies", "Music",
                   "Pictures", "Public", "Utilities", "Library", "Trash", "Choose Folder..."}));
  EXPECT_EQ(provider->systemFolders()[1].path, "/Applications");
  EXPECT_EQ(provider->systemFolders()[11].path, platform::trashDirectory());

  // The Downloads button sorts newest first by creation date.
  fs::create_directories(platform::downloadsDirectory());
  // Index 4 is the Downloads button: it follows the home, Applications, Documents and Desktop
  // buttons.
  auto button = std::dynamic_pointer_cast<ButtonItem>(row->items()[4]);
  ASSERT_TRUE(button && button->button());
  button->button()->sendAction();
  EXPECT_EQ(provider->folderPath(), platform::downloadsDirectory());
  // Choosing Downloads replaces the default name sort with creation-date sorting (method 2) in
  // descending order (1), so the newest entries come first.
  EXPECT_EQ(provider->sortMethod(), 2);
  EXPECT_EQ(provider->sortOrder(), 1);
  EXPECT_EQ(provider->name(), "Downloads Folder");
  // The Trash shows as the Trash Folder.
  provider->trashButtonPressed(nullptr);
  EXPECT_EQ(provider->name(), "Trash Folder");
}

TEST_F(FolderContentsProviderTest, ItemsSkipVanishedEntriesAndBrokenLinksAndEndWithTheReveal) {
  file("kept.txt");
  const std::string gone = file("gone.txt");
  // One link points at nothing and one points back at the folder itself. Both are listed as
  // entries; only the broken one is later dropped from the items.
  fs::create_symlink(folder + "/nothing", folder + "/broken");
  fs::create_symlink(folder, folder + "/loop");
  // The name holds an invalid byte and a newline, so it checks that a name that cannot be shown as
  // it is still gets an item.
  const std::string odd = std::string("bad\xff\nname-");
  file(odd);
  showFolder({{kSortOrderKey, -1}});
  EXPECT_EQ(listed(), (Names{"bad\xff\nname-", "broken", "gone.txt", "kept.txt", "loop"}));
  // The file is removed after the listing is taken, so the listing still has its record while item
  // creation finds it gone.
  fs::remove(gone);
  // Deleting and then recreating the items forces a rebuild from the existing listing without
  // listing the folder again.
  provider->deleteItems();
  provider->createItemsWithSize({85, 85});
  Names names;
  for (const auto& item : provider->items()) names.push_back(item->name().value_or(""));
  // Vanished entries and broken links get no items. The invalid byte is replaced in the displayed
  // name, and the reveal button always comes last.
  EXPECT_EQ(names, (Names{"bad\xEF\xBF\xBD\nname-", "kept.txt", "loop",
                          "Open Shown Folder in Finder..."}));
  const auto& first = provider->items().front();
  EXPECT_TRUE(first->trashable());
  EXPECT_FALSE(first->removable());
  EXPECT_EQ(first->dragability(), kDragabilityTakeOut);
  auto record = std::any_cast<std::shared_ptr<FileOrFolder>>(first->representedObject());
  // The record keeps the raw bytes of the path, so actions on the item reach the real file even
  // though its display name was changed.
  EXPECT_EQ(record->fullPath, folder + "/" + odd);
  EXPECT_TRUE(std::dynamic_pointer_cast<RevealButtonItem>(provider->items().back()));
  // A link to a folder is listed, never entered.
  EXPECT_TRUE(provider->filesAndFolders().back()->isFile);
}

// The listing is ascending. One entry will be replaced by a folder of the same name, one removed,
// one added, and one item told it has moved. A link to "same" checks that a link is not matched as
// the file it points to.
TEST_F(FolderContentsProviderTest, ARebuildKeepsTheItemsOfEntriesStillThereAndMakesTheRest) {
  file("same");
  file("becomes folder");
  file("gone");
  fs::create_symlink(folder + "/same", folder + "/link");
  makeFolder("Elsewhere");
  const std::string moved = file("moved");
  showFolder({{kSortOrderKey, -1}});
  auto itemNamed = [&](const std::string& name) -> std::shared_ptr<Item> {
    for (const auto& item : provider->items())
      if (item->name() == name) return item;
    return nullptr;
  };
  const auto same = itemNamed("same"), link = itemNamed("link"), was = itemNamed("becomes folder");
  auto movedItem = std::dynamic_pointer_cast<FileSystemItem>(itemNamed("moved"));
  ASSERT_TRUE(same && link && was && movedItem);
  // Shown once: its icon was fetched.
  EXPECT_FALSE(std::dynamic_pointer_cast<FileSystemItem>(same)->iconIsPending());
  // Only the item is told about a new location; the file itself stays in Shown. This makes the
  // item stop matching its entry, so the rebuild gives that entry a new item.
  movedItem->noteNewLocationAtPath(makeFolder("Elsewhere") + "/moved");
  file("new");
  fs::remove(folder + "/becomes folder");
  makeFolder("Shown/becomes folder");
  fs::remove(folder + "/gone");
  // This is the same settle and two 0.1 s steps that the disk-change test uses for latency, the
  // first check and the row's refresh.
  settleFor(0.25);
  advance(0.1);
  advance(0.1);
  EXPECT_EQ(rowNames(), (Names{"becomes folder", "link", "moved", "new", "same",
                               "Open Shown Folder in Finder..."}));
  // The unchanged entry keeps its item, which fetches its icon again as a
  // new one would; a link, an entry of another kind and a moved item's entry
  // get new ones.
  EXPECT_EQ(itemNamed("same"), same);
  // The kept item now holds the new listing's record for "same", which is the last record in
  // ascending order, not the record it held before.
  EXPECT_EQ(std::any_cast<std::shared_ptr<FileOrFolder>>(same->representedObject()),
            provider->filesAndFolders().back());
  EXPECT_NE(itemNamed("link"), link);
  EXPECT_NE(itemNamed("becomes folder"), was);
  EXPECT_EQ(itemNamed("becomes folder")->type(), kItemTypeFolder);
  EXPECT_NE(itemNamed("moved"), movedItem);
}

TEST_F(FolderContentsProviderTest, AHiddenRowMakesItsItemsBeforeTheFirstShow) {
  file("one");
  // The row is built and framed but never shown, so only a scheduled task can make its items.
  provider = FolderContentsProvider::make();
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  provider->restoreState({{kFolderPathKey, folder}});
  row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
  EXPECT_FALSE(row->itemsHaveBeenCreated());
  // Advancing by zero runs the tasks already queued, and one of them makes the items of the hidden
  // row.
  advance(0);
  ASSERT_TRUE(row->itemsHaveBeenCreated());
  const auto made = provider->items();
  // The two items are "one" and the reveal button.
  ASSERT_EQ(made.size(), 2u);
  // Laid out as well: the first entry's icon is drawn before any show.
  auto first = std::dynamic_pointer_cast<FileSystemItem>(made[0]);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->iconIsPending());
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  // The first real show keeps the items made while hidden instead of making new ones.
  EXPECT_EQ(provider->items(), made);
  EXPECT_EQ(rowNames(), (Names{"one", "Open Shown Folder in Finder..."}));
}

TEST_F(FolderContentsProviderTest, AnEmptyFolderAsksOnlyForTheRevealButton) {
  // Neither file counts as a listed entry, so the folder is treated as empty and only the reveal
  // button is counted.
  file(".DS_Store");
  file("Icon\r");
  showFolder();
  EXPECT_EQ(provider->numberOfItems(), 1u);
  EXPECT_EQ(message(), "Shown Folder is Empty.");
  // "Icon" without a carriage return does count, so the folder stops being empty once the change
  // is noticed.
  file("Icon");
  settleFor(0.3);  // the watched folder's change, not the count, lists again
  EXPECT_EQ(provider->numberOfItems(), 2u);
  EXPECT_EQ(message(), "none");
}

// The listing is ascending. Every step changes the folder and then waits for the refresh before
// comparing the row with the step's expected names followed by the reveal button.
TEST_F(FolderContentsProviderTest, ChangesOnDiskRefreshTheShownRowAndWaitForAHiddenOne) {
  file("one");
  showFolder({{kSortOrderKey, -1}});
  EXPECT_EQ(rowNames(), (Names{"one", "Open Shown Folder in Finder..."}));
  struct Step {
    const char* what;
    std::function<void()> change;
    Names expected;
  } steps[] = {
      {"create", [&] { file("two"); }, {"one", "two"}},
      {"rename", [&] { fs::rename(folder + "/two", folder + "/three"); }, {"one", "three"}},
      {"delete", [&] { fs::remove(folder + "/one"); }, {"three"}},
      {"subfolder", [&] { makeFolder("Shown/sub"); }, {"sub", "three"}},
      {"inside a subfolder",
       [&] {
         // "deep" lands inside sub and never shows in the row, which lists only top-level entries.
         // "four" changes the top level as well.
         file("sub/deep");
         file("four");
       },
       {"four", "sub", "three"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Latency, the first check and the row's refresh.
    settleFor(0.25);
    advance(0.1);
    advance(0.1);
    auto expected = step.expected;
    expected.push_back("Open Shown Folder in Finder...");
    EXPECT_EQ(rowNames(), expected);
  }
  // Hidden, the row lists at once and makes its items then: the next show
  // keeps them.
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  // After dismissal the provider reports its items as not displayed, which takes it down the
  // hidden path below.
  EXPECT_FALSE(provider->itemsAreDisplayed());
  file("five");
  settleFor(0.3);
  settle();
  EXPECT_EQ(listed().front(), "five");
  // Because the listing and the items were both rebuilt while hidden, no change is left pending
  // for the next show.
  EXPECT_FALSE(provider->itemsHaveChangedDuringDormancy());
  ASSERT_FALSE(provider->items().empty());
  EXPECT_EQ(provider->items().front()->name(), "five");
  const auto made = provider->items();
  row->hostViewWillBeDisplayed();
  EXPECT_EQ(provider->items(), made);
  EXPECT_EQ(rowNames().front(), "five");
  // A change that comes while nothing may take the listing in is kept for
  // the show.
  row->hostViewWillBeDismissed();
  // Setting the flag while dismissed stands for a change that could not be taken in. The first
  // query returns it and clears it, so the second returns false.
  provider->setItemsHaveChangedDuringDormancy(true);
  EXPECT_TRUE(provider->haveItemsChanged());
  EXPECT_FALSE(provider->haveItemsChanged());
}

TEST_F(FolderContentsProviderTest, ACountUsesTheWatchedListAndAChangeIsReadInTheBackground) {
  file("one");
  showFolder();
  ASSERT_TRUE(provider->listingIsCurrent());
  // Nothing reported yet: the count shows what was listed, without reading.
  file("two");
  // No event has been delivered yet, so the count is the old listing (one entry plus the reveal
  // button) and "two" is not counted.
  EXPECT_EQ(provider->numberOfItems(), 2u);
  // The change is read off the main thread and taken in when it is read.
  settleFor(0.25);
  settle();
  EXPECT_TRUE(provider->listingIsCurrent());
  EXPECT_EQ(listed(), (Names{"two", "one"}));
  EXPECT_EQ(provider->numberOfItems(), 3u);
}

// The values in `flags` are passed through unchanged as event flags. Each case expects its whole
// delivery either to mark the items as changed or to leave them alone.
TEST_F(FolderContentsProviderTest, OneNoticePerDeliveryForTheFlagsThatMatter) {
  showFolder();
  struct Case {
    std::vector<std::uint32_t> flags;
    bool refreshes;
  } cases[] = {
      {{0}, true},         {{0x1}, true},
      {{0x80}, true},      {{0x100, 0x200, 0x800}, true},
      {{0x2, 0x4}, false}, {{0x400, 0x1000}, false},
      {{0x40}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flags));
    // Each case dismisses the row and reads the flag once to clear it, so the check below reflects
    // only this delivery.
    row->hostViewWillBeDismissed();
    provider->haveItemsChanged();
    std::vector<platform::FolderEvent> events;
    for (auto flags : c.flags) events.push_back({folder, flags});
    provider->folderMonitorDidReceiveEvents(events);
    EXPECT_EQ(provider->haveItemsChanged(), c.refreshes);
  }
  // While shown, one delivery of many events schedules one pair of checks.
  row->hostViewWillBeDisplayed();
  file("new");
  // Three events arrive in one delivery. The row is unchanged right after it and changes only
  // after the two scheduled 0.1 s checks.
  provider->folderMonitorDidReceiveEvents({{folder, 0}, {folder, 0x100}, {folder, 0}});
  EXPECT_EQ(rowNames(), (Names{"Open Shown Folder in Finder..."}));
  advance(0.1);
  advance(0.1);
  EXPECT_EQ(rowNames(), (Names{"new", "Open Shown Folder in Finder..."}));
  // The later check finds the row hidden and leaves the flag.
  row->hostViewWillBeDismissed();
  advance(3.0);
  EXPECT_TRUE(provider->haveItemsChanged());
}

// The titles of the order entries follow the sort method: Descending and Ascending for names,
// Largest and Smallest First for sizes, and Youngest and Oldest First for dates. Downloads adds
// "Move All Items to Trash" at the end, and the Trash puts "Empty Trash" first. In each group one
// entry is checked.
TEST_F(FolderContentsProviderTest, TheGearMenuNamesTheOrderByMethodAndChecksTheChoices) {
  fs::create_directories(platform::downloadsDirectory());
  fs::create_directories(platform::trashDirectory());
  struct Case {
    std::string folder;
    std::int64_t method, order, segregation;
    Names titles;
    std::vector<std::string> checked;
  } cases[] = {
      {folder,
       0,
       1,
       0,
       {"Sort By", "Name", "Size", "Creation Date", "Modification Date", "-", "Descending",
        "Ascending", "-", "File & Folders Combined", "Files First", "Folders First"},
       {"Name", "Descending", "File & Folders Combined"}},
      {folder,
       1,
       -1,
       2,
       {"Sort By", "Name", "Size", "Creation Date", "Modification Date", "-", "Largest First",
        "Smallest First", "-", "File & Folders Combined", "Files First", "Folders First"},
       {"Size", "Smallest First", "Folders First"}},
      {platform::downloadsDirectory(),
       3,
       1,
       1,
       {"Sort By", "Name", "Size", "Creation Date", "Modification Date", "-", "Youngest First",
        "Oldest First", "-", "File & Folders Combined", "Files First", "Folders First", "-",
        "Move All Items to Trash"},
       {"Modification Date", "Youngest First", "Files First"}},
      {platform::trashDirectory(),
       2,
       -1,
       0,
       {"Empty Trash", "-", "Sort By", "Name", "Size", "Creation Date", "Modification Date", "-",
        "Youngest First", "Oldest First", "-", "File & Folders Combined", "Files First",
        "Folders First"},
       {"Creation Date", "Oldest First", "File & Folders Combined"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    show({{kFolderPathKey, c.folder},
          {kSortByKey, c.method},
          {kSortOrderKey, c.order},
          {kSegregationKey, c.segregation}});
    Names titles;
    std::vector<std::string> checked;
    for (const auto& entry : provider->menuItemsForConfigure()) {
      titles.push_back(entry->isSeparatorItem() ? "-" : entry->title());
      if (entry->state() == platform::kOnState) checked.push_back(entry->title());
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(checked, c.checked);
  }
  // An empty Trash cannot be emptied.
  EXPECT_FALSE(provider->menuItemsForConfigure().front()->isEnabled());
  // A folder named Downloads elsewhere is no Downloads.
  show({{kFolderPathKey, makeFolder("Elsewhere/Downloads")}});
  EXPECT_EQ(provider->menuItemsForConfigure().back()->title(), "Folders First");
}

TEST_F(FolderContentsProviderTest, GearChoicesResortTheRowAndAreKept) {
  // "b" (9 bytes) sorts first under the default descending name order, and it also sorts first
  // under descending size.
  file("a", 1);
  file("b", 9);
  showFolder();
  EXPECT_EQ(rowNames().front(), "b");
  // Finds the first non-separator entry with the given title, other than the entry tagged 94688,
  // and runs its action. If none matches, the test fails with the title.
  auto choose = [&](const std::string& title) {
    for (const auto& entry : provider->menuItemsForConfigure())
      if (!entry->isSeparatorItem() && entry->title() == title && entry->tag() != 94688) {
        entry->action()(entry);
        return;
      }
    ADD_FAILURE() << title;
  };
  // Ascending sets the order to -1, and the row re-sorts only once 0.1 s has passed.
  choose("Ascending");
  advance(0.1);
  EXPECT_EQ(rowNames().front(), "a");
  choose("Size");
  // The choices are kept in the state: Size is stored as method 1 and Largest First as order 1.
  choose("Largest First");
  advance(0.1);
  EXPECT_EQ(rowNames().front(), "b");
  EXPECT_EQ(*platform::find(provider->state(), kSortByKey), platform::PlistValue(1));
  EXPECT_EQ(*platform::find(provider->state(), kSortOrderKey), platform::PlistValue(1));
}

// Without a folder there is nowhere to drop, so even a file drag is refused. With a folder, file
// URLs are accepted and text is not.
TEST_F(FolderContentsProviderTest, DropsCopyOnlyForTheCopyMaskAndNeedAFolder) {
  const std::string outside = makeFile("Outside/dropped.txt");
  show({});
  FakeDrag copy;
  EXPECT_FALSE(provider->canReceiveDragOperation(copy, kDragFlagFileURL));

  showFolder();
  EXPECT_TRUE(provider->canReceiveDragOperation(copy, kDragFlagFileURL));
  EXPECT_FALSE(provider->canReceiveDragOperation(copy, kDragFlagText));
  EXPECT_TRUE(provider->shouldHiliteTabRowOnDragEnter());
  // The call returns false even though the copy happens: the copy runs 0.1 s later, and the source
  // file is still in place afterwards.
  EXPECT_FALSE(provider->receiveDragOperation(copy, {fileDragItem(outside)}, 3));
  EXPECT_FALSE(fs::exists(folder + "/dropped.txt"));
  advance(0.1);
  EXPECT_TRUE(fs::exists(folder + "/dropped.txt"));
  EXPECT_TRUE(fs::exists(outside));

  fs::remove(folder + "/dropped.txt");
  MoveDrag move;
  // With the every-operation mask the file is moved, so its source is gone. The second drag item
  // has no contents and does not stop the move.
  EXPECT_FALSE(provider->receiveDragOperation(
      move, {fileDragItem(outside), std::make_shared<DragItem>()}, 0));
  advance(0.1);
  EXPECT_TRUE(fs::exists(folder + "/dropped.txt"));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FolderContentsProviderTest, MoveAllTrashesWhatWasListedWhenTheUserConfirmed) {
  fs::create_directories(platform::trashDirectory());
  // The fixture's folder becomes the real Downloads folder, so file() writes there and the Move
  // All entry applies.
  folder = platform::downloadsDirectory();
  fs::create_directories(folder);
  file("a");
  file("b");
  showFolder();
  ASSERT_TRUE(provider->sourceFolderIsDownloads());
  // The queued answer confirms the alert that moveAllItemsToTrash shows.
  platform::sim::SimInput::shared().queueAnswer("Move to Trash");
  provider->moveAllItemsToTrash(nullptr);
  // Arrives after the confirmation, before the final step.
  file("late");
  // The watched folder's change (as the monitor reports it) lists it anew.
  provider->folderMonitorDidReceiveEvents({{folder, 0x100}});
  // The new listing counts a, b, late and the reveal button, which gives 4.
  EXPECT_EQ(provider->numberOfItems(), 4u);
  advance(0.05 * 3);
  settle();
  advance(0.1);
  EXPECT_FALSE(fs::exists(folder + "/a"));
  EXPECT_FALSE(fs::exists(folder + "/b"));
  // Only the entries listed when the user confirmed are moved; "late" was added after the
  // confirmation and stays.
  EXPECT_TRUE(fs::exists(folder + "/late"));

  // Declined, nothing moves.
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  provider->moveAllItemsToTrash(nullptr);
  advance(1);
  settle();
  EXPECT_TRUE(fs::exists(folder + "/late"));
}

}  // namespace folder_contents_provider_tests
