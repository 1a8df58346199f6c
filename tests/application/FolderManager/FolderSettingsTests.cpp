/*
 * Checks the folder settings record and the folder manager that keeps one record per folder. The
 * static text helpers turn ages in minutes, criterion numbers and destination numbers into display
 * strings, and give an empty string outside the known range. Records are compared value by value
 * and copied into new objects. The manager hands out its one shared default record for any folder
 * without its own, and keeps a record only while it differs from the defaults. It reads a folder's
 * recently moved items from an array saved under a key derived from the folder's path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"
#include "Item/Files/FolderItem.h"
#include "application/Item/ItemFixture.h"

namespace folder_settings_tests {

namespace {

// Each age reads in the largest unit that fits whole, rounded down. 119 minutes is one hour and 59
// over, so it reads "1 Hour". 43199 falls one short of the 43200-minute month, so it reads as 4
// whole weeks of 10080. The unit takes its plural for any count but 1, including 0.
TEST(FolderSettingsTest, AgesReadInTheLargestWholeUnit) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "1 Minute"},       {2, "2 Minutes"},   {59, "59 Minutes"},   {60, "1 Hour"},
      {119, "1 Hour"},       {120, "2 Hours"},   {1439, "23 Hours"},   {1440, "1 Day"},
      {7200, "5 Days"},      {10079, "6 Days"},  {10080, "1 Week"},    {30240, "3 Weeks"},
      {40320, "4 Weeks"},    {43199, "4 Weeks"}, {43200, "1 Month"},   {259200, "6 Months"},
      {518399, "11 Months"}, {518400, "1 Year"}, {1036800, "2 Years"}, {0, "0 Minutes"},
  };
  for (const auto& [minutes, text] : cases)
    EXPECT_EQ(FolderSettings::textForContentsManagethresholdMinutes(minutes), text) << minutes;
}

TEST(FolderSettingsTest, CriteriaAndDestinationsHaveTheirTexts) {
  EXPECT_EQ(FolderSettings::textForContentsManageCriterion(0), "Creation Date");
  EXPECT_EQ(FolderSettings::textForContentsManageCriterion(1), "Modification Date");
  EXPECT_EQ(FolderSettings::textForContentsManageCriterion(2), "Placed in Folder Date");
  // Criteria run 0 to 2; any number outside that range, above or below, yields an empty string
  // rather than failing.
  EXPECT_EQ(FolderSettings::textForContentsManageCriterion(3), "");
  EXPECT_EQ(FolderSettings::textForContentsManageCriterion(-1), "");
  // Each destination number has two texts: the dialog's entry title and the name used in a notice.
  // The two agree only for the last destination.
  const char* dialog[] = {"Saved Items Folder (within Folder)", "Trash Folder",
                          "Saved Items Folder (on Desktop)",
                          "The Incinerator (Permanently Delete)"};
  const char* notice[] = {"Quorvant Saved Items", "the Trash",
                          "Quorvant Saved Items on the Desktop",
                          "The Incinerator (Permanently Delete)"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(FolderSettings::textForContentsManageDestination(i), dialog[i]);
    EXPECT_EQ(FolderSettings::folderNameForContentsManageDestination(i), notice[i]);
  }
  EXPECT_EQ(FolderSettings::textForContentsManageDestination(4), "");
  EXPECT_EQ(FolderSettings::folderNameForContentsManageDestination(-1), "");
}

TEST(FolderSettingsTest, EveryValueTakesPartInEqualityAndCopies) {
  const auto defaults = FolderManager::makeDefaultSettings(true);
  EXPECT_TRUE(defaults->copy()->areEqualTo(*defaults));
  // copy returns a distinct object, so editing a copy cannot touch the shared defaults.
  EXPECT_NE(defaults->copy().get(), defaults.get());
  // Each change moves exactly one value off its default, so an equality check that skipped any
  // field would let that case compare equal. The two thresholds differ from the default 7200 by a
  // single minute, so rounding in a comparison would also show.
  const std::vector<std::function<void(FolderSettings&)>> changes = {
      [](FolderSettings& s) { s.setNotifyWhenMovingItems(false); },
      [](FolderSettings& s) { s.setIncludeRecentContentsInConfigurationMenu(false); },
      [](FolderSettings& s) { s.setIncludeRecentlyMovedContentsInConfigurationMenu(false); },
      [](FolderSettings& s) { s.setIncludeAllContentsInConfigurationMenu(false); },
      [](FolderSettings& s) { s.setContentsSortType(2); },
      [](FolderSettings& s) { s.setContentsSortOrder(1); },
      [](FolderSettings& s) { s.setContentsSortSegregation(0); },
      [](FolderSettings& s) { s.setManageFiles(true); },
      [](FolderSettings& s) { s.setManageFolders(true); },
      [](FolderSettings& s) { s.setManageExcludeLabelledItems(true); },
      [](FolderSettings& s) { s.setManageExcludeTaggedItems(false); },
      [](FolderSettings& s) { s.setManageFilesCriterion(1); },
      [](FolderSettings& s) { s.setManageFoldersCriterion(1); },
      [](FolderSettings& s) { s.setManageFilesDestination(3); },
      [](FolderSettings& s) { s.setManageFoldersDestination(3); },
      [](FolderSettings& s) { s.setManageFilesThresholdMinutes(7201); },
      [](FolderSettings& s) { s.setManageFoldersThresholdMinutes(7199); },
  };
  // Every case starts from a fresh copy, checks inequality in both directions, and checks that
  // copying the changed record keeps the change.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto changed = defaults->copy();
    changes[i](*changed);
    EXPECT_FALSE(changed->areEqualTo(*defaults)) << "change " << i;
    EXPECT_FALSE(defaults->areEqualTo(*changed)) << "change " << i;
    EXPECT_TRUE(changed->copy()->areEqualTo(*changed)) << "change " << i;
  }
}

TEST(FolderSettingsTest, APlainRecordHoldsNothingAndTheDefaultRecordTheDefaults) {
  // A default-constructed record has every flag off and its numbers at zero, unlike the manager's
  // defaults below.
  FolderSettings plain;
  EXPECT_FALSE(plain.notifyWhenMovingItems() || plain.includeRecentContentsInConfigurationMenu() ||
               plain.includeRecentlyMovedContentsInConfigurationMenu() ||
               plain.includeAllContentsInConfigurationMenu() || plain.manageFiles() ||
               plain.manageFolders() || plain.manageExcludeLabelledItems() ||
               plain.manageExcludeTaggedItems());
  EXPECT_EQ(plain.contentsSortOrder(), 0);
  EXPECT_EQ(plain.contentsSortSegregation(), 0);
  EXPECT_EQ(plain.manageFilesThresholdMinutes(), 0);

  const auto d = FolderManager::makeDefaultSettings(true);
  EXPECT_TRUE(d->notifyWhenMovingItems());
  EXPECT_TRUE(d->includeRecentContentsInConfigurationMenu());
  EXPECT_TRUE(d->includeRecentlyMovedContentsInConfigurationMenu());
  EXPECT_TRUE(d->includeAllContentsInConfigurationMenu());
  EXPECT_EQ(d->contentsSortType(), 0);
  EXPECT_EQ(d->contentsSortOrder(), -1);
  EXPECT_EQ(d->contentsSortSegregation(), 1);
  EXPECT_FALSE(d->manageFiles());
  EXPECT_FALSE(d->manageFolders());
  EXPECT_FALSE(d->manageExcludeLabelledItems());
  EXPECT_TRUE(d->manageExcludeTaggedItems());
  EXPECT_EQ(d->manageFilesCriterion(), 2);
  EXPECT_EQ(d->manageFoldersCriterion(), 2);
  EXPECT_EQ(d->manageFilesDestination(), 0);
  EXPECT_EQ(d->manageFoldersDestination(), 0);
  EXPECT_EQ(d->manageFilesThresholdMinutes(), 7200);
  EXPECT_EQ(d->manageFoldersThresholdMinutes(), 7200);

  const auto old = FolderManager::makeDefaultSettings(false);
  EXPECT_EQ(old->manageFilesCriterion(), 0) << "no placed-in-folder date before 10.10";
  EXPECT_EQ(old->manageFoldersCriterion(), 0);
}

class FolderManagerTest : public ItemTest {
 protected:
  // Fetches the folder manager the application fixture holds; the tests assert it exists before
  // use.
  std::shared_ptr<FolderManager> manager() const { return quorvant->manager<FolderManager>(); }
};

TEST_F(FolderManagerTest, OnlyRecordsUnlikeTheDefaultAreKeptByTheExactPath) {
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  // The same folder written with a trailing slash is a different key, so the record set below is
  // not found for it.
  auto slashed = FolderItem::itemWithFrame(kFrame, "Inbox", home + "/Inbox/");
  ASSERT_TRUE(manager());
  // Comparing shared pointers checks identity: a folder with no record gets the manager's one
  // shared default object, not an equal copy.
  EXPECT_EQ(manager()->settingsForFolderItem(*item), manager()->defaultSettings());

  auto record = manager()->defaultSettings()->copy();
  record->setContentsSortType(1);
  // Storing a record that differs from the defaults keeps that very object and also attaches it to
  // the item.
  manager()->setSettings(record, *item);
  EXPECT_EQ(manager()->settingsForFolderItem(*item), record) << "the record itself";
  EXPECT_EQ(item->settings(), record);
  EXPECT_EQ(manager()->settingsForFolderItem(*slashed), manager()->defaultSettings());
  EXPECT_EQ(manager()->folderSettings().size(), 1u);

  // Storing a record equal to the defaults drops the folder's entry instead of keeping it, and the
  // item falls back to the shared defaults.
  manager()->setSettings(manager()->defaultSettings()->copy(), *item);
  EXPECT_TRUE(manager()->folderSettings().empty());
  EXPECT_EQ(item->settings(), manager()->defaultSettings());
}

TEST_F(FolderManagerTest, MovedItemsAreTheSixNewestThatStillExist) {
  auto item = FolderItem::itemWithFrame(kFrame, "Inbox", makeFolder("Inbox"));
  // The key comes from the path: the leading slash is dropped, the other slashes become dots, and
  // ".movedItems" is appended.
  EXPECT_EQ(FolderManager::keyForMovedItemsForFolderAtPath("/Volumes/Data/Inbox"),
            "Volumes.Data.Inbox.movedItems");
  EXPECT_TRUE(manager()->recentlyMovedItemsOfFolderItem(*item).empty());
  platform::PlistArray stored;
  std::vector<std::string> existing;
  // Eight paths are stored. "moved 2" is never created, and an integer is inserted after "moved
  // 3", so the array holds one missing file and one entry that is not a path.
  for (int i = 1; i <= 8; ++i) {
    const std::string path = home + "/Saved/moved " + std::to_string(i);
    if (i != 2) existing.push_back(makeFile("Saved/moved " + std::to_string(i)));
    stored.emplace_back(path);
    if (i == 3) stored.emplace_back(std::int64_t{3});
  }
  ASSERT_TRUE(
      quorvant->saveArray(stored, FolderManager::keyForMovedItemsForFolderAtPath(*item->path())));
  // Of the seven existing paths (1 and 3 to 8), only the first six in stored order are expected: 1
  // and 3 to 7. The missing file and the integer are passed over and do not use up a place.
  existing.resize(6);
  EXPECT_EQ(manager()->recentlyMovedItemsOfFolderItem(*item), existing);
}

}  // namespace

}  // namespace folder_settings_tests
