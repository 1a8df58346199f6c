/*
 * Exercises FolderItem against real folders made under the test home: which special kind a path
 * is, how its contents are filtered and sorted, the clean-up summary pop-up, file drops, download
 * progress images and the recent-items list. FolderItemTest builds items from a path and writes
 * folder settings through the FolderManager, replacing the whole record each time with an edited
 * copy of the defaults. stamp fixes creation and modification dates so date sorts have known
 * answers. Simulated events record opened paths and closed alerts, and SimInput queues the answer
 * the next alert gets. Timed work is driven by advance, and results are checked on disk
 * afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FolderManager/FolderManager.h"
#include "Item/Files/FolderItem.h"
#include "ItemFixture.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/TextView.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "support/FakeDrag.h"

namespace folder_item_tests {

namespace fs = std::filesystem;

namespace {

// Neighbours object that reports the path it was given as the cloud folder, so the kind test can
// mark one chosen folder as that kind.
class CloudFolder : public FileSystemItemNeighbours {
 public:
  explicit CloudFolder(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> dropboxFolderPath() override { return path_; }

 private:
  std::string path_;
};

// A fake drag whose source operation mask is chosen by the test, so drop handling can be checked
// for each mask.
class MaskedDrag : public FakeDrag {
 public:
  explicit MaskedDrag(platform::DragOperation mask) : mask_(mask) {}
  platform::DragOperation draggingSourceOperationMask() const override { return mask_; }

 private:
  platform::DragOperation mask_;
};

// Reduces full paths to their last components, keeping their order, so expectations can be written
// as bare names.
std::vector<std::string> names(const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) result.push_back(fs::path(path).filename().string());
  return result;
}

// PNG bytes of an image, or an empty string for a null image or a failed encoding, so icons can be
// compared as strings.
std::string pngOf(const std::shared_ptr<platform::Image>& image) {
  return image ? image->pngData().valueOr("") : "";
}

class FolderItemTest : public ItemTest {
 protected:
  // Names the item after the path's last component; for a path ending in "/" that component is
  // empty.
  std::shared_ptr<FolderItem> folderItem(const std::string& path) {
    return FolderItem::itemWithFrame(kFrame, fs::path(path).filename().string(), path);
  }
  // Creation and modification dates in seconds since 1970.
  static void stamp(const std::string& path, double created, double modified) {
    // A false result from the creation-date setter counts as success. utimensat takes access time
    // then modification time; both get the modified value, and AT_SYMLINK_NOFOLLOW stamps a link
    // itself, not its target.
    ASSERT_FALSE(platform::setCreationDateOfItemAtPath(path, {created}));
    struct timespec times[2] = {{static_cast<time_t>(modified), 0},
                                {static_cast<time_t>(modified), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::shared_ptr<FolderManager> manager() const { return quorvant->manager<FolderManager>(); }
  void useSettings(const FolderItem& item, std::int32_t segregation, std::int32_t type,
                   std::int32_t order) {
    // Each call starts again from a copy of the defaults, so fields set by an earlier call never
    // carry over.
    auto record = manager()->defaultSettings()->copy();
    record->setContentsSortSegregation(segregation);
    record->setContentsSortType(type);
    record->setContentsSortOrder(order);
    manager()->setSettings(record, item);
  }
  std::vector<std::string> opened() const {
    // Texts of recorded events of one kind, gathered until SimEvents is cleared.
    return platform::sim::SimEvents::shared().textsOfKind("open");
  }
  std::vector<std::string> alerts() const {
    return platform::sim::SimEvents::shared().textsOfKind("alert closed");
  }
  std::shared_ptr<DragItem> fileDragItem(const std::string& path) {
    // A drag item flagged as carrying a file URL, with that URL as its contents.
    auto item = std::make_shared<DragItem>();
    item->setDragTypes(kDragFlagFileURL);
    item->setCommonContents({{DragContentsFileURLKey, std::any(platform::fileURLWithPath(path))}});
    return item;
  }
};

// ---------------------------------------------------------------- kinds

TEST_F(FolderItemTest, EveryUserDomainKindHasAFolderAndMakesASystemFolder) {
  // Kind numbers passed to filePathForSystemFolderWithID; 7 and 99 are left out because they have
  // no folder, as the checks after the loop show, and 4 and 102 are also checked against their
  // exact paths.
  const unsigned kinds[] = {1,  2,  3,  4,  5,  6,  8,  9,  10, 11,  12,  13, 14,
                            15, 16, 17, 18, 19, 20, 21, 22, 23, 100, 101, 102};
  for (unsigned kind : kinds) {
    auto path = quorvant->filePathForSystemFolderWithID(kind);
    ASSERT_TRUE(path) << "kind " << kind;
    EXPECT_TRUE(folderItem(*path)->isSystemFolder()) << *path;
  }
  EXPECT_FALSE(quorvant->filePathForSystemFolderWithID(7)) << "no users folder in the home";
  EXPECT_FALSE(quorvant->filePathForSystemFolderWithID(99));
  EXPECT_EQ(quorvant->filePathForSystemFolderWithID(4), home + "/Applications/Utilities");
  EXPECT_EQ(quorvant->filePathForSystemFolderWithID(102), home + "/.Trash");
}

TEST_F(FolderItemTest, KindsComeFromExactComparisonsOfThePath) {
  FileSystemItem::setNeighbours(std::make_shared<CloudFolder>(home + "/Dropbox"));
  struct Case {
    std::string path;
    // Expected answers per path: a trailing slash or a change of case gives no kind at all, while
    // a folder named .Trash below a deeper path still counts as a trash.
    bool downloads, desktop, trash, cloud, system;
  } cases[] = {
      {home + "/Downloads", true, false, false, false, true},
      {home + "/Downloads/", false, false, false, false, false},
      {home + "/downloads", false, false, false, false, false},
      {home + "/Desktop", false, true, false, false, true},
      {home + "/.Trash", false, false, true, false, true},
      {home + "/Projects/Old/.Trash", false, false, true, false, true},
      {home + "/Dropbox", false, false, false, true, true},
      {home + "/Dropbox/", false, false, false, false, false},
      {home + "/Movies", false, false, false, false, true},
      {home + "/Music", false, false, false, false, true},
      {home + "/Pictures", false, false, false, false, true},
      {home + "/Public", false, false, false, false, true},
      {home + "/Library", false, false, false, false, true},
      {home + "/Library/Caches", false, false, false, false, true},
      {home + "/Documents", false, false, false, false, true},
      {home, false, false, false, false, true},
      {home + "/", false, false, false, false, false},
      {"/Applications/Utilities", false, false, false, false, true},
      {"/Applications/Utilities/", false, false, false, false, false},
      {home + "/Projects", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto item = folderItem(c.path);
    EXPECT_EQ(item->isDownloadsFolder(), c.downloads) << c.path;
    EXPECT_EQ(item->isDesktopFolder(), c.desktop) << c.path;
    EXPECT_EQ(item->isTrashFolder(), c.trash) << c.path;
    EXPECT_EQ(item->isDropboxFolder(), c.cloud) << c.path;
    EXPECT_EQ(item->isSystemFolder(), c.system) << c.path;
    // Label decoration style is 0 for system folders and 3 otherwise; only trash folders want
    // idles during activation.
    EXPECT_EQ(item->labelDecorationStyle(), c.system ? 0 : 3) << c.path;
    EXPECT_EQ(item->wantsIdlesDuringActivation(), c.trash) << c.path;
  }
}

TEST_F(FolderItemTest, KindsFollowThePathAndTheTrashNeverTakesALabel) {
  quorvant->settings()->setOverlayFolderNames(true);
  auto item = folderItem(home + "/Projects");
  EXPECT_TRUE(item->mayUseInherentLabel());
  // setPath recomputes the kinds: moving from Downloads to the trash clears the downloads flag.
  item->setPath(home + "/Downloads");
  EXPECT_TRUE(item->isDownloadsFolder());
  item->setPath(home + "/.Trash");
  EXPECT_FALSE(item->isDownloadsFolder());
  EXPECT_TRUE(item->isTrashFolder());
  EXPECT_FALSE(item->mayUseInherentLabel());
  quorvant->settings()->setOverlayFolderNames(false);
  // With folder-name overlays off, even an ordinary folder may not use its inherent label.
  EXPECT_FALSE(folderItem(home + "/Projects")->mayUseInherentLabel());
}

TEST_F(FolderItemTest, TheTrashIconFollowsTheTrashInOneIdlePass) {
  const std::string trash = platform::trashDirectory();
  fs::create_directories(trash);
  // One file in the trash, so the first icon is the full one.
  std::ofstream(trash + "/old.txt") << "x";
  auto item = folderItem(trash);
  advance(0.2);
  const std::string full = pngOf(item->image());
  item->idle();  // the flag starts at NO, as the full Trash is
  advance(0.2);
  // The first idle pass finds the trash still full and leaves the icon alone.
  ASSERT_TRUE(pngOf(item->image()) == full);
  fs::remove(trash + "/old.txt");
  advance(0.2);
  EXPECT_TRUE(pngOf(item->image()) == full) << "nothing changes between idle passes";
  // The next idle pass sees the trash empty and swaps the icon; an item made afterwards starts
  // with that same empty icon.
  item->idle();
  advance(0.2);
  const std::string empty = pngOf(item->image());
  EXPECT_TRUE(empty != full);
  auto fresh = folderItem(trash);
  advance(0.2);
  EXPECT_TRUE(pngOf(fresh->image()) == empty) << "the empty Trash's own icon";
  // Adding a file and running one more idle pass brings the full icon back.
  std::ofstream(trash + "/new.txt") << "x";
  item->idle();
  advance(0.2);
  EXPECT_TRUE(pngOf(item->image()) == full);
}

// ---------------------------------------------------------------- contents

class FolderContentsTest : public FolderItemTest {
 protected:
  void SetUp() override {
    FolderItemTest::SetUp();
    // The dates below are chosen so name, creation and modification orders all differ: by creation
    // Banana 10, Date 20, apple.txt 30, cherry.app 40; by modification apple.txt 10, cherry.app
    // 20, Date 30, Banana 40.
    folder = makeFolder("Box");
    // created, modified
    stamp(makeFile("Box/apple.txt"), 30, 10);
    stamp(makeFolder("Box/Banana"), 10, 40);
    stamp(makeFolder("Box/cherry.app"), 40, 20);
    stamp(makeFolder("Box/Date"), 20, 30);
    // The .part and .crdownload files stay visible but never accessible; ".hidden" is hidden by
    // its dot, and its content lists kiwi.txt, hiding that too.
    makeFile("Box/fig.part");
    makeFile("Box/grape.crdownload");
    makeFile("Box/.hidden");
    makeFile("Box/kiwi.txt");
    std::ofstream(folder + "/.hidden") << "kiwi.txt\n";
  }
  std::string folder;
};

TEST_F(FolderContentsTest, SortedBySegregationTypeAndOrder) {
  auto item = folderItem(folder);
  EXPECT_EQ(names(item->accessibleContents()),
            (std::vector<std::string>{"apple.txt", "Banana", "cherry.app", "Date"}))
      << "the default: names from A to Z, folders and files mixed";
  struct Case {
    std::int32_t segregation, type, order;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 0, -1, {"apple.txt", "Banana", "cherry.app", "Date"}},
      {1, 0, 1, {"Date", "cherry.app", "Banana", "apple.txt"}},
      {0, 0, -1, {"Banana", "Date", "apple.txt", "cherry.app"}},
      {2, 0, -1, {"apple.txt", "cherry.app", "Banana", "Date"}},
      {0, 0, 1, {"Date", "Banana", "cherry.app", "apple.txt"}},
      {1, 1, -1, {"Banana", "Date", "apple.txt", "cherry.app"}},
      {1, 1, 1, {"cherry.app", "apple.txt", "Date", "Banana"}},
      {1, 2, -1, {"apple.txt", "cherry.app", "Date", "Banana"}},
      {1, 2, 1, {"Banana", "Date", "cherry.app", "apple.txt"}},
      {0, 2, 1, {"Banana", "Date", "cherry.app", "apple.txt"}},
      {2, 1, 1, {"cherry.app", "apple.txt", "Date", "Banana"}},
      {0, 1, -1, {"Banana", "Date", "apple.txt", "cherry.app"}},
      {2, 2, -1, {"apple.txt", "cherry.app", "Date", "Banana"}},
  };
  for (const auto& c : cases) {
    // Settings are replaced on each pass, so every case stands alone. Example: (0, 0, 1) gives the
    // folders Date then Banana by name Z to A, then cherry.app then apple.txt.
    useSettings(*item, c.segregation, c.type, c.order);
    EXPECT_EQ(names(item->accessibleContents()), c.expected)
        << "segregation " << c.segregation << " type " << c.type << " order " << c.order;
  }
}

TEST_F(FolderContentsTest, HiddenEntriesAndPartialDownloadsAreLeftOut) {
  auto item = folderItem(folder);
  auto visible = names(item->visibleContents());
  // Sorted here because visibleContents is checked as a set, not for its order.
  std::sort(visible.begin(), visible.end());
  EXPECT_EQ(visible, (std::vector<std::string>{"Banana", "Date", "apple.txt", "cherry.app",
                                               "fig.part", "grape.crdownload"}));
  EXPECT_FALSE(item->downloadingContents()) << "only the Downloads folder has downloads";
  EXPECT_EQ(item->accessibleContents().size(), 4u);
  // A trailing slash on the folder path must not produce doubled separators in the listed paths.
  for (const auto& path : FolderItem::visibleContentsOfFolderAtPath(folder + "/"))
    EXPECT_EQ(path.find("//"), std::string::npos) << path;
  // A missing path and a plain file both list as empty.
  EXPECT_TRUE(FolderItem::visibleContentsOfFolderAtPath(home + "/Missing").empty());
  EXPECT_TRUE(FolderItem::visibleContentsOfFolderAtPath(folder + "/apple.txt").empty());
}

TEST_F(FolderItemTest, DownloadsListsItsPartialFilesApart) {
  const std::string downloads = makeFolder("Downloads");
  // Partial-download names are matched with case: "c.PART" and "f.Download" stay ordinary, while
  // the folder "d.download" counts as partial.
  for (const char* name : {"a.part", "b.crdownload", "c.PART", "e.txt", "f.Download"})
    makeFile(std::string("Downloads/") + name);
  makeFolder("Downloads/d.download");
  auto item = folderItem(downloads);
  std::vector<std::string> partial;
  for (const auto& path : item->visibleContents())
    if (FolderItem::isFileBeingDownloaded(path)) partial.push_back(path);
  ASSERT_TRUE(item->downloadingContents());
  EXPECT_EQ(*item->downloadingContents(), partial) << "in listing order";
  auto downloading = names(partial);
  std::sort(downloading.begin(), downloading.end());
  EXPECT_EQ(downloading, (std::vector<std::string>{"a.part", "b.crdownload", "d.download"}));
  EXPECT_EQ(names(item->accessibleContents()),
            (std::vector<std::string>{"c.PART", "e.txt", "f.Download"}));
}

TEST_F(FolderItemTest, EqualKeysKeepTheListingOrderAndMissingDatesComeEarliest) {
  const std::string folder = makeFolder("Same");
  for (const char* name : {"one", "two", "three", "four"})
    stamp(makeFile(std::string("Same/") + name), 50, 50);
  auto item = folderItem(folder);
  const auto listing = item->visibleContents();
  // With all keys equal both orders keep the listing order, so descending is not a reversal of the
  // ascending result.
  useSettings(*item, 1, 1, 1);
  EXPECT_EQ(item->accessibleContents(), listing);
  useSettings(*item, 1, 1, -1);
  EXPECT_EQ(item->accessibleContents(), listing);

  FolderSettings byCreation = *manager()->defaultSettings();
  byCreation.setContentsSortType(1);
  const std::string early = makeFile("early");
  const std::string late = makeFile("late");
  stamp(early, 10, 10);
  stamp(late, 20, 20);
  // gone never exists and so has no creation date: ascending puts it first, descending puts it
  // last.
  const std::string gone = home + "/gone";
  EXPECT_EQ(FolderItem::sortedContents({late, gone, early}, byCreation),
            (std::vector<std::string>{gone, early, late}));
  byCreation.setContentsSortOrder(1);
  EXPECT_EQ(FolderItem::sortedContents({early, gone, late}, byCreation),
            (std::vector<std::string>{late, early, gone}));

  FolderSettings byName = *manager()->defaultSettings();
  // Folded, "A" and "a" tie and keep their input order, as do "b" and "B".
  EXPECT_EQ(FolderItem::sortedContents({"/x/b", "/y/A", "/x/a", "/z/B"}, byName),
            (std::vector<std::string>{"/y/A", "/x/a", "/x/b", "/z/B"}))
      << "case ignored; equal names keep their order";
}

TEST_F(FolderItemTest, NamesCompareFoldedWhetherPlainAsciiOrNot) {
  // "[" and "_" lie between the upper and lower case letters: folded, "Zeta"
  // comes after both. Folded UTF-8 puts accented letters after ASCII.
  FolderSettings byName = *manager()->defaultSettings();
  // "[" (0x5B) and "_" (0x5F) sort before the folded letters, then "ab", "zeta", "zz"; the
  // accented names follow all ASCII, and "Éa" precedes "éclair" because after the tied first
  // letter a is below c.
  EXPECT_EQ(
      names(FolderItem::sortedContents(
          {"/x/zz", "/x/Zeta", "/x/_x", "/x/\u00e9clair", "/x/Ab", "/x/\u00c9a", "/x/["}, byName)),
      (std::vector<std::string>{"[", "_x", "Ab", "Zeta", "zz", "\u00c9a", "\u00e9clair"}));
}

// A folder large enough to be read and folded in pieces sorts as a small one.
TEST_F(FolderItemTest, ALargeFolderSortsEveryEntryByItsOwnKey) {
  constexpr int kCount = 1500;
  const std::string folder = makeFolder("Large");
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    // Names alternate case, f0000, F0001, f0002, so a case-sensitive sort would split them;
    // ignoring case they sort by number.
    std::snprintf(name, sizeof name, "%c%04d", i % 2 ? 'F' : 'f', i);
    // Multiplying by 7919 modulo 1500 permutes 0 to 1499, as 7919 shares no factor with 1500. For
    // i = 1 the key is 419, so that file is created at 1419 and modified at 5000 + 1081 = 6081:
    // creation rises with the key and modification falls.
    const int key = (i * 7919) % kCount;
    stamp(makeFile("Large/" + std::string(name)), 1000 + key, 5000 + (kCount - key));
  }
  auto item = folderItem(folder);
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%04d", i % 2 ? 'F' : 'f', i);
    expected.push_back(name);
  }
  useSettings(*item, 1, 0, -1);
  EXPECT_EQ(names(item->accessibleContents()), expected) << "names, case ignored";
  std::vector<std::string> byKey(kCount);
  // byKey places the file with key k at position k, which is oldest-created first and, since
  // modification falls as the key rises, also oldest-modified last under the descending order.
  for (int i = 0; i < kCount; ++i)
    byKey[static_cast<std::size_t>((i * 7919) % kCount)] = expected[static_cast<std::size_t>(i)];
  useSettings(*item, 1, 1, -1);
  EXPECT_EQ(names(item->accessibleContents()), byKey) << "oldest created first";
  useSettings(*item, 1, 2, 1);
  EXPECT_EQ(names(item->accessibleContents()), byKey) << "oldest modified last";
}

TEST_F(FolderItemTest, LinksAreListedAsFilesAndNeverFollowed) {
  const std::string folder = makeFolder("Links");
  makeFolder("Links/Real");
  // A link to a folder, a broken link and a link to its own parent folder; listing must follow
  // none of them.
  fs::create_directory_symlink(folder + "/Real", folder + "/alias");
  fs::create_symlink(folder + "/nowhere", folder + "/broken");
  fs::create_directory_symlink(folder, folder + "/loop");
  auto item = folderItem(folder);
  // Folders first: only Real counts as a folder, and the links, alias included, sort among the
  // files by name.
  useSettings(*item, 0, 0, -1);
  EXPECT_EQ(names(item->accessibleContents()),
            (std::vector<std::string>{"Real", "alias", "broken", "loop"}));

  // Links to nothing cannot be examined: only a dot name hides them, not the
  // folder's ".hidden".
  fs::create_symlink(folder + "/nowhere", folder + "/.broken");
  fs::create_symlink(folder + "/nowhere", folder + "/listed broken");
  // alias resolves, so its entry in .hidden removes it, while "listed broken" cannot be examined
  // and stays; ".broken" goes because of its dot.
  std::ofstream(folder + "/.hidden") << "listed broken\nalias\n";
  EXPECT_EQ(names(item->accessibleContents()),
            (std::vector<std::string>{"Real", "broken", "listed broken", "loop"}));
}

TEST_F(FolderItemTest, OpenAllAsksOnlyAboveEightAndOpensInOrder) {
  const std::string eight = makeFolder("Eight");
  for (int i = 1; i <= 8; ++i) makeFile("Eight/file " + std::to_string(i));
  // Eight items open straight away with no alert.
  folderItem(eight)->openAllContainedItems();
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(opened().size(), 8u);

  const std::string nine = makeFolder("Nine");
  for (int i = 1; i <= 9; ++i) makeFile("Nine/file " + std::to_string(i));
  auto item = folderItem(nine);
  // Cleared so the nine-item runs are checked apart from the eight earlier opens.
  platform::sim::SimEvents::shared().clear();
  // The queued answer goes to the next alert; Cancel opens nothing, and the exact alert text shows
  // which alert was asked.
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  item->openAllContainedItems();
  ASSERT_EQ(alerts(), std::vector<std::string>{"\"Open All Items?\" \"Cancel\""});
  EXPECT_TRUE(opened().empty());
  platform::sim::SimInput::shared().queueAnswer("Open Items");
  item->openAllContainedItems();
  // Confirmed, all nine open in the order accessibleContents gives.
  EXPECT_EQ(opened(), item->accessibleContents());
}

// ---------------------------------------------------------------- clean-up pop-up

TEST_F(FolderItemTest, TheCleanUpSummaryIsWantedAfterASecondOnlyWhileSomethingIsManaged) {
  auto item = folderItem(makeFolder("Inbox"));
  double delay = 0.5;
  // The delay is an in-out value: it is set to 1.0 even when the pop-up is not wanted because
  // nothing is managed.
  EXPECT_FALSE(item->shouldDisplayPopUpViewWithDelay(delay));
  EXPECT_EQ(delay, 1.0);
  // Managing files alone or folders alone is enough; each pass starts from the defaults, so the
  // second does not keep the first flag.
  for (int which = 0; which < 2; ++which) {
    auto record = manager()->defaultSettings()->copy();
    (which == 0 ? record->setManageFiles(true) : record->setManageFolders(true));
    manager()->setSettings(record, *item);
    EXPECT_TRUE(item->shouldDisplayPopUpViewWithDelay(delay));
  }
}

TEST_F(FolderItemTest, TheCleanUpSummarySaysWhatHappensInWhiteAndGreen) {
  auto item = folderItem(makeFolder("Inbox"));
  auto record = manager()->defaultSettings()->copy();
  record->setManageFiles(true);
  record->setManageFolders(true);
  // Criterion 0 shows as Creation Date and destination 1 as Trash Folder; 90 minutes shows as "1
  // Hour", the other 30 dropped. The file line keeps the default threshold and destination, shown
  // as 5 Days and Saved Items Folder.
  record->setManageFoldersCriterion(0);
  record->setManageFoldersThresholdMinutes(90);
  record->setManageFoldersDestination(1);
  record->setManageExcludeLabelledItems(true);
  manager()->setSettings(record, *item);
  const auto text = item->cleanUpSummary();
  // Lines of the summary are joined with "\r".
  EXPECT_EQ(text.string(),
            "Move Files whose Placed in Folder Date is older than 5 Days to Saved Items Folder "
            "(within Folder)\rMove Folders whose Creation Date is older than 1 Hour to Trash "
            "Folder\rExcept, do not move items which have any Finder Label or are tagged with the "
            "tag \"Keep\"");
  const platform::Color white{1, 1, 1, 1}, green{0.5, 0.8, 0, 1};
  // Colour at the first occurrence of a piece: the chosen values are green, the fixed wording and
  // the line breaks white.
  auto colourOf = [&](const std::string& piece) {
    return text.foregroundColorAt(text.string().find(piece));
  };
  EXPECT_EQ(colourOf("Move Files"), white);
  EXPECT_EQ(colourOf("Placed in"), green);
  EXPECT_EQ(colourOf(" is older"), white);
  EXPECT_EQ(colourOf("1 Hour"), green);
  EXPECT_EQ(colourOf("\r"), white);
  EXPECT_EQ(colourOf("have any"), green);
  EXPECT_EQ(colourOf(" or "), white);
  EXPECT_EQ(colourOf("are tagged"), green);

  record = record->copy();
  record->setManageFolders(false);
  // With folders off and tag exclusion off, the folder line and the tag clause vanish but the
  // label clause stays.
  record->setManageExcludeTaggedItems(false);
  manager()->setSettings(record, *item);
  EXPECT_EQ(item->cleanUpSummary().string(),
            "Move Files whose Placed in Folder Date is older than 5 Days to Saved Items Folder "
            "(within Folder)\rExcept, do not move items which have any Finder Label");

  // The pop-up holds one subview filling its frame; its width is the summary's measured width in
  // that font plus 10, truncated, and a height above 30 shows the text takes two lines.
  auto view = item->generatePopUpView();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->subviews().size(), 1u);
  const double measured = platform::Font::fontWithName("HelveticaNeue-Light", 16)
                              .sizeOfString(item->cleanUpSummary().string())
                              .width;
  EXPECT_EQ(view->frame().width(), std::trunc(measured + 10));
  EXPECT_EQ(view->subviews()[0]->frame(), view->frame());
  EXPECT_GT(view->frame().height(), 30) << "two lines";

  // For the trash the file threshold is a deletion age: 43200 minutes, 30 days, shows as "1
  // Month".
  auto trash = folderItem(makeFolder(".Trash"));
  record = manager()->defaultSettings()->copy();
  record->setManageFiles(true);
  record->setManageFilesThresholdMinutes(43200);
  manager()->setSettings(record, *trash);
  EXPECT_EQ(trash->cleanUpSummary().string(),
            "Automatically Delete Items which have been in the Trash longer than 1 Month");
}

// ---------------------------------------------------------------- drops

TEST_F(FolderItemTest, DropsCopyOnlyForACopyOnlySourceAndATenthOfASecondLater) {
  auto item = folderItem(makeFolder("Target"));
  FakeDrag drag;
  // A drop is accepted only when the offered flags include the file URL flag.
  EXPECT_TRUE(item->canReceiveDragOperation(drag, kDragFlagFileURL | 0x2));
  EXPECT_FALSE(item->canReceiveDragOperation(drag, 0x2));

  struct Case {
    platform::DragOperation mask;
    bool copies;
  } cases[] = {{platform::kDragOperationCopy, true},
               {platform::kDragOperationCopy | platform::kDragOperationMove, false},
               {platform::kDragOperationMove, false},
               {platform::kDragOperationEvery, false}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "dropped " + std::to_string(n++) + ".txt";
    const std::string source = makeFile(name);
    MaskedDrag masked(c.mask);
    auto noURL = std::make_shared<DragItem>();
    // The drag item without a URL is passed over, and the call still reports success.
    EXPECT_TRUE(item->receiveDragOperation(masked, {noURL, fileDragItem(source)}));
    // The file operation waits a tenth of a second: nothing exists at 0.09 s, the file is there by
    // 0.11 s.
    advance(0.09);
    EXPECT_FALSE(fs::exists(home + "/Target/" + name)) << "not before 0.1 s";
    advance(0.02);
    EXPECT_TRUE(fs::exists(home + "/Target/" + name)) << c.mask;
    EXPECT_EQ(fs::exists(source), c.copies) << c.mask;
  }
}

// ---------------------------------------------------------------- downloads

class DownloadsTest : public FolderItemTest {
 protected:
  std::string bundle(const std::string& name, const std::optional<platform::PlistValue>& total,
                     std::optional<std::int64_t> partialBytes) {
    // Makes Downloads/name as a folder, optionally with an Info.plist giving the expected total
    // under DownloadEntryProgressTotalToLoad and a work file file.zip resized to the bytes written
    // so far.
    const std::string path = makeFolder("Downloads/" + name);
    if (total) {
      platform::PlistDictionary info{{"DownloadEntryProgressTotalToLoad", *total}};
      EXPECT_TRUE(platform::writePlistFile(path + "/Info.plist", platform::PlistValue(info)).ok());
    }
    if (partialBytes) {
      std::ofstream(path + "/file.zip");
      fs::resize_file(path + "/file.zip", static_cast<std::uintmax_t>(*partialBytes));
    }
    return path;
  }
  // Whether the pie is drawn at a point (top-left pixel coordinates).
  static bool orange(const std::shared_ptr<platform::Image>& image, double x, double y) {
    // The thresholds accept the pie's orange and reject the transparent background.
    const auto colour = image->colorAt({x, y});
    return colour.alpha > 0.5 && colour.red > 0.9 && colour.green > 0.3 && colour.green < 0.7 &&
           colour.blue < 0.2;
  }
};

TEST_F(DownloadsTest, APieOfTheProgressGrowsClockwiseFromTwelve) {
  auto item = folderItem(makeFolder("Downloads"));
  // A total of 100 MiB (100 << 20) with 25 MiB written gives 25 / 100 = 0.25.
  const auto quarter =
      bundle("quarter.download", platform::PlistValue(std::int64_t{100} << 20), 25 << 20);
  EXPECT_DOUBLE_EQ(item->downloadProgressPercentForItemAtPath(quarter), 0.25);
  auto pie = item->downloadImageForItemAtPath(quarter);
  ASSERT_TRUE(pie);
  EXPECT_EQ(pie->pixelsWide(), 16);
  // A quarter pie fills only the top-right quadrant of the 16-pixel image, sampled near the centre
  // of each quadrant.
  EXPECT_TRUE(orange(pie, 11, 4)) << "twelve to three o'clock";
  EXPECT_FALSE(orange(pie, 4, 4));
  EXPECT_FALSE(orange(pie, 11, 11));
  EXPECT_FALSE(orange(pie, 4, 11));
  // Asking again reuses the bundle's record, which keeps the total as the file size and the work
  // file's path.
  item->downloadProgressPercentForItemAtPath(quarter);
  EXPECT_EQ(item->downloads().size(), 1u) << "one record however often it is asked";
  EXPECT_EQ(item->downloads()[0].fileSizeInBytes, std::int64_t{100} << 20);
  EXPECT_EQ(item->downloads()[0].workFilePath, quarter + "/file.zip");

  // More than the total is a full disc.
  const auto over = bundle("over.download", platform::PlistValue(std::int64_t{10}), 25);
  // 25 bytes written against a total of 10 is held at 1.0, filling every quadrant.
  EXPECT_DOUBLE_EQ(item->downloadProgressPercentForItemAtPath(over), 1.0);
  auto full = item->downloadImageForItemAtPath(over);
  for (auto [x, y] : {std::pair{4.0, 4.0}, {11.0, 4.0}, {4.0, 11.0}, {11.0, 11.0}})
    EXPECT_TRUE(orange(full, x, y)) << x << "," << y;

  // Nothing written yet: an empty pie.
  const auto none = bundle("none.download", platform::PlistValue(std::int64_t{1000}), std::nullopt);
  // With no work file the progress is zero and no quadrant is filled.
  EXPECT_DOUBLE_EQ(item->downloadProgressPercentForItemAtPath(none), 0.0);
  EXPECT_FALSE(orange(item->downloadImageForItemAtPath(none), 11, 4));
}

TEST_F(DownloadsTest, UnknownProgressShowsTheSpinner) {
  auto item = folderItem(makeFolder("Downloads"));
  const std::string spinner = pngOf(platform::Bundle::main().imageNamed("Spinner"));
  ASSERT_FALSE(spinner.empty());
  // Plain .crdownload and .part files, and bundles whose total is zero, negative, a string or
  // missing, all give -1 and the spinner.
  const std::string cases[] = {
      makeFile("Downloads/movie.crdownload"),
      makeFile("Downloads/movie.part"),
      bundle("zero.download", platform::PlistValue(std::int64_t{0}), 10),
      bundle("negative.download", platform::PlistValue(std::int64_t{-5}), 10),
      bundle("text.download", platform::PlistValue(std::string("100")), 10),
      bundle("without.download", std::nullopt, 10),
  };
  for (const auto& path : cases) {
    EXPECT_EQ(item->downloadProgressPercentForItemAtPath(path), -1.0) << path;
    EXPECT_EQ(pngOf(item->downloadImageForItemAtPath(path)), spinner) << path;
  }
  // The two plain files leave no record; the four bundles get one each.
  EXPECT_EQ(item->downloads().size(), 4u) << "records only for download bundles";

  // A property list that is not one, or a folder under its name, says nothing.
  const auto odd = bundle("odd.download", std::nullopt, 10);
  std::ofstream(odd + "/Info.plist") << "not a property list";
  // Info.plist cannot be parsed and a folder named Other.plist is not read either, so progress
  // stays -1.
  fs::create_directory(odd + "/Other.plist");
  EXPECT_EQ(item->downloadProgressPercentForItemAtPath(odd), -1.0);
}

// ---------------------------------------------------------------- recent items

TEST_F(FolderItemTest, RecentItemsKeysNameTheFolder) {
  // The key joins the path's components with dots after the leading slash and appends
  // ".recentItems"; the root gives the suffix alone, and dots inside a name are kept.
  EXPECT_EQ(folderItem("/Users/someone/Downloads")->recentlyAccessedItemsKey(),
            "Users.someone.Downloads.recentItems");
  EXPECT_EQ(folderItem("/")->recentlyAccessedItemsKey(), ".recentItems");
  EXPECT_EQ(folderItem("/a.b/c")->recentlyAccessedItemsKey(), "a.b.c.recentItems");
}

TEST_F(FolderItemTest, RecentItemsAreNewestFirstAtMostEightAndSavedOnAddition) {
  auto item = folderItem(makeFolder("Work"));
  const std::string key = item->recentlyAccessedItemsKey();
  // Reads the stored list under the item's key, empty when nothing is stored; entries are read as
  // strings.
  auto stored = [&]() -> std::vector<std::string> {
    std::vector<std::string> list;
    auto dictionary = quorvant->loadDictionaryForKey(key);
    if (!dictionary) return list;
    if (auto* value = platform::find(*dictionary, "RecentlyAccessedItems"))
      if (auto* array = value->array())
        for (const auto& entry : *array) list.push_back(*entry.string());
    return list;
  };
  item->addToRecentlyAccessedItems("/p/a");
  item->addToRecentlyAccessedItems("/p/b");
  // Adding a path already present moves it to the front without a second copy, and each addition
  // saves the list.
  item->addToRecentlyAccessedItems("/p/a");
  EXPECT_EQ(*item->recentlyAccessedItems(), (std::vector<std::string>{"/p/a", "/p/b"}));
  EXPECT_EQ(stored(), (std::vector<std::string>{"/p/a", "/p/b"}));
  // Eight more distinct paths leave only the newest 8: /p/8 first down to /p/1, pushing out /p/a
  // and /p/b.
  for (int i = 1; i <= 8; ++i) item->addToRecentlyAccessedItems("/p/" + std::to_string(i));
  ASSERT_EQ(item->recentlyAccessedItems()->size(), 8u);
  EXPECT_EQ(item->recentlyAccessedItems()->front(), "/p/8");
  EXPECT_EQ(item->recentlyAccessedItems()->back(), "/p/1");
  EXPECT_EQ(stored().size(), 8u);

  // Removal changes the list in memory only; reloading brings /p/8 back from the stored copy.
  item->removeFromRecentlyAccessedItems("/p/8");
  EXPECT_EQ(item->recentlyAccessedItems()->front(), "/p/7");
  EXPECT_EQ(stored().front(), "/p/8") << "a removal is not saved";
  item->loadRecentlyAccessedItems();
  EXPECT_EQ(item->recentlyAccessedItems()->front(), "/p/8");

  // Deleted paths are pruned, and bad entries read as nothing.
  const std::string kept = makeFile("Work/kept");
  // A stored list holding a deleted path, a number and an existing file.
  quorvant->saveDictionary({{"RecentlyAccessedItems", platform::PlistValue(platform::PlistArray{
                                                          platform::PlistValue(home + "/Work/gone"),
                                                          platform::PlistValue(std::int64_t{7}),
                                                          platform::PlistValue(kept)})}},
                           key);
  item->loadRecentlyAccessedItems();
  // Loading skips entries that are not strings but keeps paths that no longer exist; pruning drops
  // those.
  EXPECT_EQ(item->recentlyAccessedItems()->size(), 2u) << "the number is skipped";
  item->pruneRecentItemsList();
  EXPECT_EQ(*item->recentlyAccessedItems(), std::vector<std::string>{kept});
  quorvant->saveDictionary({{"RecentlyAccessedItems", platform::PlistValue(std::string("x"))}},
                           key);
  // When the stored value is not an array, loading leaves no list at all.
  item->loadRecentlyAccessedItems();
  EXPECT_FALSE(item->recentlyAccessedItems());
}

TEST_F(FolderItemTest, NewDownloadsBecomeRecentItems) {
  const std::string downloads = makeFolder("Downloads");
  for (int i = 1; i <= 10; ++i) makeFile("Downloads/file " + std::to_string(i) + ".pdf");
  makeFile("Downloads/movie.mov.part");
  auto item = folderItem(downloads);
  ASSERT_TRUE(item->isDownloadsFolder());
  // No saved names file exists yet, so the first pass treats every finished entry as new.
  ASSERT_FALSE(fs::exists(FolderItem::savedDownloadedFileNamesPath()));

  // No list yet: every finished entry is new; the last 8 in listing order stay.
  std::vector<std::string> finished;
  for (const auto& path : item->visibleContents())
    if (!FolderItem::isFileBeingDownloaded(path)) finished.push_back(path);
  item->addNewlyDownloadedItemsToRecentlyAccessedItems();
  // Newest first means reverse listing order: the last 8 of the ten finished files, the last one
  // first.
  std::vector<std::string> expected(finished.rbegin(), finished.rbegin() + 8);
  EXPECT_EQ(*item->recentlyAccessedItems(), expected);
  auto list = platform::readPlistFile(FolderItem::savedDownloadedFileNamesPath());
  ASSERT_TRUE(list.ok());
  // The saved names cover all 11 entries, the partial one included, though only finished files
  // become recent.
  EXPECT_EQ(list->array()->size(), 11u) << "partial downloads are listed too";

  // Nothing arrived: the list already says it all and is not written again.
  struct stat before {}, after {};
  // The inode is compared before and after to show the file was not written again.
  ASSERT_EQ(::stat(FolderItem::savedDownloadedFileNamesPath().c_str(), &before), 0);
  item->addNewlyDownloadedItemsToRecentlyAccessedItems();
  ASSERT_EQ(::stat(FolderItem::savedDownloadedFileNamesPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(*item->recentlyAccessedItems(), expected);

  // The partial download finishes under its final name.
  fs::rename(downloads + "/movie.mov.part", downloads + "/movie.mov");
  makeFile("Downloads/other.crdownload");
  item->addNewlyDownloadedItemsToRecentlyAccessedItems();
  list = platform::readPlistFile(FolderItem::savedDownloadedFileNamesPath());
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->array()->size(), 12u) << "rewritten with what arrived";
  EXPECT_EQ(item->recentlyAccessedItems()->front(), downloads + "/movie.mov");
  EXPECT_EQ(item->recentlyAccessedItems()->size(), 8u);
  item->loadRecentlyAccessedItems();
  // The new recent list was saved, so reloading keeps movie.mov first.
  EXPECT_EQ(item->recentlyAccessedItems()->front(), downloads + "/movie.mov") << "saved";

  // Other folders have no downloads list.
  fs::remove(FolderItem::savedDownloadedFileNamesPath());
  auto other = folderItem(makeFolder("Other"));
  other->addNewlyDownloadedItemsToRecentlyAccessedItems();
  other->saveDownloadedFileNames();
  EXPECT_FALSE(other->recentlyAccessedItems());
  EXPECT_FALSE(fs::exists(FolderItem::savedDownloadedFileNamesPath()));
}

TEST_F(FolderItemTest, ABadDownloadsListReadsAsNamesItHolds) {
  const std::string downloads = makeFolder("Downloads");
  makeFile("Downloads/a.pdf");
  makeFile("Downloads/b.pdf");
  fs::create_directories(platform::preferencesDirectory());
  // A saved list of a number and "a.pdf": the number is skipped, so only b.pdf counts as new.
  platform::PlistArray saved{platform::PlistValue(std::int64_t{1}), platform::PlistValue("a.pdf")};
  ASSERT_TRUE(platform::writePlistFile(FolderItem::savedDownloadedFileNamesPath(),
                                       platform::PlistValue(saved))
                  .ok());
  auto item = folderItem(downloads);
  item->addNewlyDownloadedItemsToRecentlyAccessedItems();
  EXPECT_EQ(*item->recentlyAccessedItems(), std::vector<std::string>{downloads + "/b.pdf"});

  // An unparsable file counts as no names, so a.pdf, b.pdf and c.pdf all become recent; the reload
  // first restores the stored list of b.pdf, which the additions absorb without a copy.
  std::ofstream(FolderItem::savedDownloadedFileNamesPath()) << "<plist><dict>";
  makeFile("Downloads/c.pdf");
  item->loadRecentlyAccessedItems();
  item->addNewlyDownloadedItemsToRecentlyAccessedItems();
  EXPECT_EQ(item->recentlyAccessedItems()->size(), 3u) << "an unreadable list: all are new";
}

}  // namespace

}  // namespace folder_item_tests
