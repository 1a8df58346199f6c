// A file item's Trash, cloud folder and Dock entries act through its own row
// and the controller's managers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DockManager/DockManager.h"
#include "DropboxManager/DropboxManager.h"
#include "Item/Files/FileItem.h"
#include "TabRowFixture.h"

namespace file_item_neighbours_tests {

namespace {

class FileRowProvider : public RecordingProvider {
 public:
  std::vector<std::string> paths;
  // Each call writes "create" before adding the items, so a later rebuild of the row shows up as
  // that word in the recording. Each item is named by its file's stem, so "/home/a.txt" gives "a".
  void createItemsWithSize(platform::Size) override {
    recording().push_back("create");
    for (const auto& p : paths)
      addItem(FileItem::itemWithFrame(platform::Rect(0, 0, 77, 77),
                                      std::filesystem::path(p).stem().string(), p));
  }
  // Does nothing but record the item's name and report success, so the test sees whether a Trash
  // request reaches this row's provider.
  bool moveItemToTrash(const std::shared_ptr<Item>& item) override {
    recording().push_back("trash " + item->name().value_or(""));
    return true;
  }
  // Records the item's name and the folder it was sent to, then reports success; nothing on disk
  // moves.
  bool moveItem(const std::shared_ptr<Item>& item, const std::string& folder) override {
    recording().push_back("move " + item->name().value_or("") + " to " + folder);
    return true;
  }
};

}  // namespace

// Each entry must go through the row the item sits in: Trash and the cloud folder through its
// provider, the Dock through the controller's dock manager.
TEST_F(TabRowTest, AFileItemsEntriesActThroughItsRowAndTheManagers) {
  const std::string cloud = home + "/Dropbox";
  std::filesystem::create_directories(cloud);
  // The folder set here is the one the move to the cloud folder must name, as "move b to
  // <home>/Dropbox".
  quorvant->manager<DropboxManager>()->setDropboxFolderPath(cloud);
  auto files = std::make_shared<FileRowProvider>();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    files->paths.push_back(home + "/" + name);
    std::ofstream(files->paths.back()) << "x";
  }
  files->names = {"a", "b", "c"};  // the count before the items exist
  provider = files;
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 600, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  ASSERT_EQ(row->items().size(), 3u);
  // Drops the set-up's calls, so only what the entries cause is compared.
  recording().clear();

  auto first = std::dynamic_pointer_cast<FileItem>(item(0));
  auto second = std::dynamic_pointer_cast<FileItem>(item(1));
  auto last = std::dynamic_pointer_cast<FileItem>(item(2));
  first->moveToTrash();
  second->moveToDropbox();
  EXPECT_EQ(recording(), (std::vector<std::string>{"trash a", "move b to " + cloud}));

  advance(1);  // the removals' own rebuilds
  recording().clear();
  last->addToDock();
  // The dock manager reports the item at once, before any time passes.
  EXPECT_TRUE(quorvant->dockManager()->isItemInDock(*last));
  advance(0.1);
  // The row lays its items out afresh.
  EXPECT_NE(std::find(recording().begin(), recording().end(), "create"), recording().end());
  last->removeFromDock();
  // Removing it reaches the same manager.
  EXPECT_FALSE(quorvant->dockManager()->isItemInDock(*last));
}

}  // namespace file_item_neighbours_tests
