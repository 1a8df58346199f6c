/*
 * Tests the object store, which keeps one property-list file per key in the Data folder under
 * application support, along with system services and controller methods of the launched app. The
 * store tests cover key checking, a legacy fallback in the preferences folder for dictionaries
 * only, a size limit given to the constructor, setting unreadable files aside under .damaged
 * names, and owner-only permissions. The remaining tests check version parsing and comparison,
 * file-name and rect formatting, Trash emptiness, notifications and notice sizing, and how rows
 * rebuild after an item's decoration changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Services/ObjectStore.h"
#include "Services/SystemServices.h"
#include "TabRow/TabRow.h"
#include "application/AppFixture.h"
#include "platform/Paths.h"

namespace controller_tests {

using namespace platform;
namespace fs = std::filesystem;

// The store needs no application around it.
class ObjectStoreTest : public QuorvantTest {
 protected:
  // Default-constructed, so its size limit must admit the 9 MiB entry saved below.
  ObjectStore store;
};

TEST_F(ObjectStoreTest, KeepsOneFilePerKeyWithLegacyFallback) {
  PlistDictionary d{{"a", PlistValue(1)}};
  ASSERT_TRUE(store.saveDictionary(d, "item.clipboard"));
  // Each entry is a file named exactly by its key, directly in this folder.
  std::string base = applicationSupportDirectory() + "/Quorvant/Data";
  EXPECT_TRUE(fs::exists(base + "/item.clipboard"));
  EXPECT_EQ(store.loadDictionaryForKey("item.clipboard"), d);
  // An entry of the other kind loads as an empty optional, not as a converted value.
  EXPECT_FALSE(store.loadArrayForKey("item.clipboard").has_value()) << "a dictionary is no array";

  // Legacy dictionaries are read, moved by the next save and removed by a delete.
  std::string legacy = preferencesDirectory() + "/com.velmora.quorvant.old.recentItems";
  // A fresh test home may lack the preferences folder, so it is created before the legacy file is
  // written under its prefixed name.
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()).ok());
  PlistDictionary old{{"b", PlistValue("x")}};
  ASSERT_TRUE(writePlistFile(legacy, PlistValue(old)).ok());
  EXPECT_EQ(store.loadDictionaryForKey("old.recentItems"), old);
  // The save writes to the Data folder; the delete after it must remove both that file and the
  // legacy one.
  ASSERT_TRUE(store.saveDictionary(old, "old.recentItems"));
  EXPECT_TRUE(fs::exists(base + "/old.recentItems"));
  store.deleteDictionaryForKey("old.recentItems");
  EXPECT_FALSE(fs::exists(base + "/old.recentItems"));
  EXPECT_FALSE(fs::exists(legacy));

  // Arrays have no legacy fallback.
  ASSERT_TRUE(writePlistFile(preferencesDirectory() + "/com.velmora.quorvant.list",
                             PlistValue(PlistArray{PlistValue(1)}))
                  .ok());
  // An array written under the legacy prefixed name is ignored.
  EXPECT_FALSE(store.loadArrayForKey("list").has_value());
  // Deleting a key that has no file produces no error and returns nothing to check.
  store.deleteArrayForKey("never-saved");  // silent
}

TEST_F(ObjectStoreTest, RefusesKeysThatLeaveItsFolder) {
  for (const std::string& key :
       std::vector<std::string>{"", "..", ".", "../escape", "a/b", std::string("nul\0x", 5)}) {
    EXPECT_FALSE(store.saveDictionary({}, key)) << key;
    EXPECT_FALSE(store.savedObjectPathWithKey(key).ok()) << key;
    EXPECT_FALSE(store.loadDictionaryForKey(key).has_value()) << key;
  }
  // Confirms that "../escape" wrote nothing one level above the Data folder.
  EXPECT_FALSE(fs::exists(applicationSupportDirectory() + "/Quorvant/escape"));
}

TEST_F(ObjectStoreTest, ReadsBackEntriesLargerThanSettingsFiles) {
  // Bigger than a settings file may be: a large named clipboard must come back.
  PlistDictionary big{{"ContentArray", PlistValue(PlistArray{PlistValue(PlistDictionary{
                                           {"Type", PlistValue("public.png")},
                                           {"Data", PlistValue(PlistData(9u << 20, 0x5a))}})})}};
  ASSERT_TRUE(store.saveDictionary(big, "large.clipboard"));
  EXPECT_EQ(store.loadDictionaryForKey("large.clipboard"), big);
}

TEST_F(ObjectStoreTest, RefusesASaveTooLargeToReadBackAndKeepsTheOldEntry) {
  // With a 2048-byte limit, a 4096-byte data value cannot fit, so both saves fail, the old file is
  // not replaced, and the earlier value still loads.
  ObjectStore small(2048);
  PlistDictionary before{{"a", PlistValue(1)}};
  ASSERT_TRUE(small.saveDictionary(before, "k.clipboard"));
  PlistDictionary huge{{"a", PlistValue(PlistData(4096, 1))}};
  EXPECT_FALSE(small.saveDictionary(huge, "k.clipboard"));
  EXPECT_FALSE(small.saveArray(PlistArray{PlistValue(PlistData(4096, 1))}, "list"));
  EXPECT_EQ(small.loadDictionaryForKey("k.clipboard"), before);
}

TEST_F(ObjectStoreTest, KeepsAnUnreadableEntryAsideBeforeTheNextSave) {
  std::string base = applicationSupportDirectory() + "/Quorvant/Data";
  // Asserted first so that the Data folder exists before raw files are written into it directly.
  ASSERT_TRUE(store.savedObjectPathWithKey("x").ok());
  struct Case {
    const char* key;
    std::string contents;
    bool array;
  } cases[] = {
      {"broken.clipboard", "<?xml version=\"1.0\"?><plist><dict><key>Cont", false},
      {"binary.clipboard", std::string("bplist00\x01\x02", 10), false},
      {"wrongkind.clipboard", "<plist><array><integer>1</integer></array></plist>", false},
      {"list.movedItems", "<plist><dict/></plist>", true},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(base + "/" + c.key, std::ios::binary);
      out << c.contents;
    }
    // A new store each time, so nothing remembered from an earlier save of the same key decides
    // the outcome.
    ObjectStore fresh;  // a later run: nothing known of the file
    // The failed load must leave the file untouched, since the save that follows still has to find
    // these bytes and keep them.
    EXPECT_FALSE(c.array ? fresh.loadArrayForKey(c.key).has_value()
                         : fresh.loadDictionaryForKey(c.key).has_value())
        << c.key;
    const bool saved = c.array ? fresh.saveArray({PlistValue(2)}, c.key)
                               : fresh.saveDictionary({{"ContentArray", PlistArray{}}}, c.key);
    ASSERT_TRUE(saved) << c.key;
    // The unreadable bytes are kept unchanged under the key plus ".damaged".
    std::ifstream kept(base + "/" + c.key + ".damaged", std::ios::binary);
    std::string keptContents((std::istreambuf_iterator<char>(kept)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(keptContents, c.contents) << c.key;
    // A readable entry is simply replaced, with nothing more kept aside.
    ASSERT_TRUE(c.array ? fresh.saveArray({PlistValue(3)}, c.key)
                        : fresh.saveDictionary({}, c.key));
    // This save replaces a file the store can read, so no numbered copy appears.
    EXPECT_FALSE(fs::exists(base + "/" + c.key + ".damaged-2")) << c.key;
  }
  // A second damaged version never replaces the first one kept.
  {
    // broken.clipboard already has a .damaged copy, so this new garbage must go to .damaged-2 and
    // leave the first copy in place.
    std::ofstream out(base + "/broken.clipboard", std::ios::binary);
    out << "garbage";
  }
  ObjectStore later;
  ASSERT_TRUE(later.saveDictionary({}, "broken.clipboard"));
  EXPECT_TRUE(fs::exists(base + "/broken.clipboard.damaged-2"));
  // An entry this store wrote, then replaced behind its back, is checked again.
  {
    // later has just written this key itself; overwriting the file with a newline behind its back
    // must still send it aside, now to .damaged-3.
    std::ofstream out(base + "/broken.clipboard", std::ios::binary | std::ios::trunc);
    out << "\n";
  }
  ASSERT_TRUE(later.saveDictionary({}, "broken.clipboard"));
  std::ifstream kept(base + "/broken.clipboard.damaged-3", std::ios::binary);
  std::string keptContents((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(keptContents, "\n");
}

TEST_F(ObjectStoreTest, EntriesAreTheOwnersAlone) {
  // Masked with perms::all so that file-type and special bits do not affect the comparison.
  auto perms = [](const std::string& key) {
    return fs::status(applicationSupportDirectory() + "/Quorvant/Data/" + key).permissions() &
           fs::perms::all;
  };
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  // With the umask cleared, the owner-only mode must come from the store itself; the old mask is
  // restored right after the two saves.
  const mode_t umask = ::umask(0);  // nothing the umask takes away counts
  ASSERT_TRUE(store.saveDictionary({}, "mine.clipboard"));
  ASSERT_TRUE(store.saveArray({}, "list.movedItems"));
  ::umask(umask);
  EXPECT_EQ(perms("mine.clipboard"), ownerOnly);
  EXPECT_EQ(perms("list.movedItems"), ownerOnly);
  // An older entry readable by others is made private by its next save.
  fs::permissions(applicationSupportDirectory() + "/Quorvant/Data/mine.clipboard",
                  ownerOnly | fs::perms::others_read);
  // Saving again must remove the others_read bit set just above.
  ASSERT_TRUE(store.saveDictionary({}, "mine.clipboard"));
  EXPECT_EQ(perms("mine.clipboard"), ownerOnly);
}

// "10.12.6" yields three parts; "11.0" yields two and leaves revision at -1; text with no dotted
// word yields 10, 8, 0.
TEST(SystemVersion, ReadsTheFirstDottedWordAndComparesAsPairs) {
  struct Case {
    const char* text;
    int major, minor, revision;
  } cases[] = {
      {"Version 10.12.6 (Build 16G29)", 10, 12, 6},
      {"Version 11.0 (Build 20A)", 11, 0, -1},
      {"no version here", 10, 8, 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows which outputs the parser writes; with a two-part version, revision is
    // expected to stay -1.
    std::int16_t major = -1, minor = -1, revision = -1;
    SystemServices::systemVersionFromString(c.text, &major, &minor, &revision);
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
    EXPECT_EQ(revision, c.revision) << c.text;
  }
}

TEST_F(AppTest, VersionTestsAndYosemiteImageVariant) {
  // Set before launch so the version checks read 11.0, which must pass every "or later" check and
  // fail the "or earlier" one.
  platform::sim::SimWorkspace::shared().setOperatingSystemVersionString("Version 11.0 (Build 20A)");
  launch();
  EXPECT_TRUE(quorvant->isYosemiteOrLater());
  EXPECT_TRUE(quorvant->isElCapitanOrLater());
  EXPECT_TRUE(quorvant->isMavericksOrLater());
  EXPECT_FALSE(quorvant->isMountainLionOrEarlier());
  EXPECT_NE(quorvant->imageNamed("QuorvantLogo.png"), nullptr);
  // An unknown image name returns nullptr, not a placeholder.
  EXPECT_EQ(quorvant->imageNamed("NoSuchImage"), nullptr);
}

TEST(SystemServices, FileNamesAndRects) {
  // %20 is decoded to a space; the flag keeps or drops the extension.
  EXPECT_EQ(SystemServices::fileNameFromFullPath("/a/My%20File.txt", false), "My File");
  EXPECT_EQ(SystemServices::fileNameFromFullPath("/a/My%20File.txt", true), "My File.txt");
  // Each coordinate is printed with six decimals.
  EXPECT_EQ(SystemServices::stringFromCGRect(Rect(1, 2, 3, 4)),
            "x: 1.000000, y: 2.000000, w: 3.000000, h: 4.000000");
}

TEST_F(AppTest, TrashWithOnlyHiddenFilesCountsAsEmpty) {
  launch();
  std::string trash = trashDirectory();
  // The Trash folder may not exist in a fresh home; once created empty, it counts as empty.
  ASSERT_TRUE(ensureDirectory(trash).ok());
  EXPECT_TRUE(quorvant->isSystemTrashEmpty());
  // A dot file alone still counts as empty; the folder added next does not.
  std::ofstream(trash + "/.DS_Store") << "x";
  EXPECT_TRUE(quorvant->isSystemTrashEmpty());
  fs::create_directory(trash + "/folder");
  EXPECT_FALSE(quorvant->isSystemTrashEmpty());
  EXPECT_EQ(quorvant->filePathForSystemFolderWithID(kApplicationDirectory), "/Applications");
}

TEST_F(AppTest, SystemNotificationIsDeliveredAndNoticeTextHasItsMargin) {
  launch();
  quorvant->displaySystemNotificationWithTitle("Title", "Details");
  EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("notify").size(), 1u);
  // "\r" separates the two lines; the notice starts hidden and must be taller than 98 points, two
  // 24-point lines plus 50.
  auto notice = quorvant->createQuorvantNotification("Line one\rLine two");
  EXPECT_FALSE(notice->isVisible());
  EXPECT_GT(notice->frame().height(), 2 * 24 + 50) << "two lines with 25 pt around them";
}

// A decoration changed from an item's menu: every row rebuilds its items (the
// new images show), keeping the scroll offset but not the selection.
TEST_F(AppTest, ADecorationChangeRefreshesEveryRowWithoutTheSelection) {
  // Two applications are installed and running before launch so the rows have items to show.
  for (auto [id, name] : {std::pair{"com.example.a", "Alpha"}, {"com.example.b", "Beta"}})
    installApplication(id, name);
  (void)platform::sim::SimWorkspace::shared().launch("com.example.a");
  (void)platform::sim::SimWorkspace::shared().launch("com.example.b");
  launch();
  advance(3);
  // Activating the app is what fills the host view's rows.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  auto rows = delegate->hostView()->tabRows();
  ASSERT_FALSE(rows.empty());
  std::vector<std::shared_ptr<Item>> before;
  // The last item: a custom row keeps its own items and makes its add button anew.
  for (const auto& row : rows)
    before.push_back(row->items().empty() ? nullptr : row->items().back());
  auto row = rows[0];
  ASSERT_GE(row->items().size(), 2u);
  // The row is made active and its second item selected, so the test can check that the selection
  // is dropped.
  row->gainActiveStatusAsDefault(false);
  row->setSelectedItem(row->items()[1], kSelectionMethodNone);
  quorvant->itemDecorationChanged(row->items()[1]);
  // The refresh runs on the run loop, so 0.1 second must pass before the rows are checked.
  advance(0.1);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (before[i])
      EXPECT_NE(rows[i]->items().back(), before[i]) << "row " << i + 1 << " kept its items";
  EXPECT_EQ(row->selectedItem(), nullptr);
  // The row must have finished handling the changed items by the time the refresh is over.
  EXPECT_FALSE(row->respondingToChangedItems());
}

}  // namespace controller_tests
