// File system items fetch their icons only when their views first show: a
// row of many files makes icons for the items in view alone, and never one
// twice. Plain text files are cached by path as the icon cache fetches them,
// so the cache counts the fetches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImageManager/ImageManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/ItemView.h"
#include "ItemFixture.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"

namespace file_system_item_icon_tests {

namespace {

class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// A row of the files it is given, one file item each.
class FilesProvider : public TabRowProvider {
 public:
  std::vector<std::string> paths;
  std::uint64_t numberOfItems() const override {
    return items().empty() ? paths.size() : items().size();
  }
  void createItemsWithSize(platform::Size size) override {
    for (const auto& path : paths)
      addItem(FileItem::itemWithFrame(platform::Rect(0, 0, size.width, size.height), std::nullopt,
                                      path));
  }
};

class FileSystemItemIconTest : public ItemTest {
 protected:
  std::size_t fetched() const { return quorvant->imageManager()->iconCache().size(); }
  bool fetchedFor(const std::string& path) const {
    return quorvant->imageManager()->iconCache().count(path) != 0;
  }
  // What the item's view holds, without asking the item.
  static std::shared_ptr<platform::Image> shown(const Item& item) {
    return item.itemView() ? item.itemView()->image() : nullptr;
  }
  std::vector<std::string> makeFiles(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back(makeFile("Many/file " + std::to_string(i) + ".txt"));
    return paths;
  }
};

TEST_F(FileSystemItemIconTest, MadeItemsFetchNoIconUntilTheirImageIsFirstNeeded) {
  const auto paths = makeFiles(300);
  makeFolder("Many/Folder");
  std::vector<std::shared_ptr<FileSystemItem>> items;
  for (const auto& path : paths)
    items.push_back(FileItem::itemWithFrame(kFrame, std::nullopt, path));
  items.push_back(FolderItem::itemWithFrame(kFrame, std::nullopt, home + "/Many/Folder"));
  items.push_back(ApplicationItem::itemWithFrame(kFrame, std::nullopt, home + "/Many/file 0.txt"));
  // Restored from saved state alike.
  items.push_back(FileItem::itemWithFrame(kFrame, items.front()->state()));
  advance(1);
  EXPECT_EQ(fetched(), 0u);
  for (const auto& item : items) {
    EXPECT_TRUE(item->iconIsPending());
    EXPECT_FALSE(shown(*item)) << *item->path();
  }

  // The first need fetches the one icon, and its refresh follows.
  auto image = items[5]->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(shown(*items[5]), image);
  EXPECT_EQ(fetched(), 1u);
  EXPECT_TRUE(fetchedFor(paths[5]));
  EXPECT_EQ(items[5]->image(), image) << "fetched once";
  advance(0.1);
  EXPECT_EQ(fetched(), 1u);
  EXPECT_TRUE(shown(*items[5]));

  // A drag image, a view drawn outside any row: each a first need.
  EXPECT_TRUE(items[6]->draggingItem());
  EXPECT_TRUE(fetchedFor(paths[6]));
  auto canvas = platform::Image::make(platform::Size{64, 64});
  canvas->draw([&](platform::GraphicsContext& context) {
    items[7]->itemView()->drawRect(context, items[7]->itemView()->bounds());
  });
  EXPECT_TRUE(shown(*items[7]));
  EXPECT_EQ(fetched(), 3u);
  EXPECT_TRUE(shown(*items[paths.size()]) == nullptr) << "the folder still waits";
}

TEST_F(FileSystemItemIconTest, AnImageSetOnTheItemIsNotOverwrittenByTheFirstFetch) {
  const auto paths = makeFiles(2);
  auto set = platform::Image::make(platform::Size{32, 32});
  auto item = FileItem::itemWithFrame(kFrame, std::nullopt, paths[0]);
  ASSERT_TRUE(item->setImage(set));
  EXPECT_FALSE(item->iconIsPending());
  item->becameVisible();
  EXPECT_EQ(item->image(), set);
  EXPECT_EQ(shown(*item), set);
  advance(1);
  EXPECT_EQ(item->image(), set);
  EXPECT_FALSE(fetchedFor(paths[0]));

  // Refreshing afterwards fetches the path's icon as before.
  item->updateIcon();
  advance(0.2);
  EXPECT_NE(item->image(), set);
  EXPECT_TRUE(fetchedFor(paths[0]));
}

TEST_F(FileSystemItemIconTest, ARowFetchesIconsOnlyForTheItemsInViewAndEachOnce) {
  auto provider = std::make_shared<FilesProvider>();
  provider->paths = makeFiles(400);
  auto host = std::make_shared<Host>();
  auto row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  advance(TabRow::kRefreshDelay);
  ASSERT_EQ(row->items().size(), 400u);
  const auto last = static_cast<std::size_t>(row->indexOfRightMostVisibleItem());
  ASSERT_EQ(row->indexOfLeftMostVisibleItem(), 0);
  ASSERT_LT(last, 20u);

  auto expectFetchedThrough = [&](std::size_t through) {
    EXPECT_EQ(fetched(), through + 1);
    for (std::size_t i = 0; i < row->items().size(); ++i) {
      const bool inView = i <= through;
      EXPECT_EQ(shown(*row->items()[i]) != nullptr, inView) << i;
      EXPECT_EQ(fetchedFor(provider->paths[i]), inView) << i;
    }
  };
  expectFetchedThrough(last);

  // Scrolled on, the newly seen items fetch theirs; shown again, nothing new.
  row->scrollItemsBy(-2);
  advance(0.2);
  expectFetchedThrough(last + 2);
  std::vector<std::shared_ptr<platform::Image>> images;
  for (std::size_t i = 0; i <= last + 2; ++i) images.push_back(shown(*row->items()[i]));
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  advance(0.2);
  EXPECT_EQ(fetched(), last + 3);
  for (std::size_t i = 0; i <= last + 2; ++i) EXPECT_EQ(shown(*row->items()[i]), images[i]) << i;
  row.reset();
}

}  // namespace

}  // namespace file_system_item_icon_tests
