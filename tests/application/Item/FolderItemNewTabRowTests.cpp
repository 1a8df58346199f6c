// A folder item's "Show all ... in New Tab Row..." entry and a screen shot
// item's "Open Screen Shots in New Tab Row...", in the running application:
// a row of the folder's contents below the item's row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../AppFixture.h"
#include "HostView/HostView.h"
#include "Item/Files/FolderItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Providers/FolderContentsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "platform/Menu.h"

namespace folder_item_new_tab_row_tests {

namespace {

class FolderItemNewTabRowTest : public AppTest {
 protected:
  // Runs the base setup first, then registers the real provider class before launch so the
  // launched application builds new rows from it; the saved registration lets TearDown put the
  // earlier one back.
  void SetUp() override {
    AppTest::SetUp();
    // The real class for the new row, whatever stand-in an earlier suite
    // left registered under its name; the registration comes back after.
    if (const auto* previous = tabRowProviderClassNamed(kFolderContentsProviderClassName))
      savedClass = *previous;
    registerTabRowProviderClass({kFolderContentsProviderClassName,
                                 [] { return FolderContentsProvider::make(); },
                                 &FolderContentsProvider::information});
    // advance(3) runs the launched application forward before the host view is read, and the test
    // stops if there is no view or no tab row, since both tests attach their item to the first
    // row.
    launch();
    advance(3);
    view = delegate->hostView();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tabRows().empty());
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    // The folder holds one subfolder and two files, three entries in all, which is where the "3"
    // in the entry title that chooseNewRow looks for comes from.
    folder = home + "/Stuff";
    std::filesystem::create_directories(folder + "/Inner");
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(folder + "/" + name) << "x";
  }
  void TearDown() override {
    // The view is released before the base teardown, and the provider registration is restored
    // only after it, so the class under that name stays registered while the base teardown runs.
    view.reset();
    AppTest::TearDown();
    if (savedClass)
      registerTabRowProviderClass(*savedClass);
    else
      unregisterTabRowProviderClass(kFolderContentsProviderClassName);
  }
  std::optional<TabRowProviderClass> savedClass;
  // The item's entry for the new row, chosen.
  void chooseNewRow(const std::shared_ptr<FolderItem>& item) {
    // Separator entries are skipped before their title is read; the first match is called with
    // itself as argument and the helper returns, so reaching the end records a failure instead of
    // passing silently.
    for (const auto& entry : item->configureMenuItems())
      if (!entry->isSeparatorItem() &&
          entry->title() == "Show all 3 Contained Items in New Tab Row...") {
        ASSERT_TRUE(entry->action());
        return entry->action()(entry);
      }
    ADD_FAILURE() << "no new row entry";
  }
  std::shared_ptr<HostView> view;
  std::string folder;
};

}  // namespace

TEST_F(FolderItemNewTabRowTest, AddsAFolderContentsRowOfTheFolderBelowTheItemsRow) {
  const auto before = view->tabRows();
  auto item = FolderItem::itemWithFrame(platform::Rect(0, 0, 85, 85), std::string("Stuff"), folder);
  item->setTabRow(before.front());
  chooseNewRow(item);
  advance(1);
  const auto after = view->tabRows();
  // Exactly one row is added, at index 1: the item's own row keeps index 0 and each older row
  // after it moves down by one, which the loop checks pair by pair.
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.front(), before.front());
  const auto& added = after[1];
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i + 1], before[i]);
  auto provider = std::dynamic_pointer_cast<FolderContentsProvider>(added->provider());
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->folderPath(), folder);
  // The row is named after the folder's last path component followed by " Folder".
  EXPECT_EQ(provider->name(), "Stuff Folder");
  // Its contents by name, Z to A, then the reveal button.
  std::vector<std::string> names;
  // Items without a name read as an empty string, so a missing name shows up as a mismatch instead
  // of a crash.
  for (const auto& shown : added->items()) names.push_back(shown->name().value_or(""));
  // "Inner" comes first because case is ignored: folded "inner" sorts after "b.txt", whereas plain
  // byte order would put "I" before the lower case letters and give b.txt, a.txt, Inner.
  EXPECT_EQ(names, (std::vector<std::string>{"Inner", "b.txt", "a.txt",
                                             "Open Stuff Folder in Finder..."}));
}

TEST_F(FolderItemNewTabRowTest, AScreenShotItemShowsItsFolderInARowBelowItsOwn) {
  const auto before = view->tabRows();
  auto shot = ScreenShotItem::itemWithFrame(platform::Rect(0, 0, 85, 85));
  // The configuration is copied, changed and set back, pointing the item's destination at the test
  // folder.
  auto configuration = shot->configuration()->copy();
  configuration->setDestinations(kScreenShotDestinationFolder);
  configuration->setFolderPath(folder);
  shot->setConfiguration(configuration, false);
  shot->setTabRow(before.front());
  bool chosen = false;
  // The loop does not stop at a match, so every entry with this title is invoked; chosen only
  // records that at least one was.
  for (const auto& entry : shot->configureMenuItems())
    if (!entry->isSeparatorItem() && entry->title() == "Open Screen Shots in New Tab Row...") {
      ASSERT_TRUE(entry->action());
      entry->action()(entry);
      chosen = true;
    }
  ASSERT_TRUE(chosen);
  advance(1);
  const auto after = view->tabRows();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.front(), before.front());
  // The row shows the same folder contents as the folder item's row, reveal button included,
  // because the configured folder is the same one.
  auto provider = std::dynamic_pointer_cast<FolderContentsProvider>(after[1]->provider());
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->folderPath(), folder);
  std::vector<std::string> names;
  for (const auto& shown : after[1]->items()) names.push_back(shown->name().value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"Inner", "b.txt", "a.txt",
                                             "Open Stuff Folder in Finder..."}));
}

}  // namespace folder_item_new_tab_row_tests
