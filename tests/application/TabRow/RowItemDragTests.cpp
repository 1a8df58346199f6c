// An item dragged out of a row of the shown panel with the pointer, as the
// platform runs the drag: the rows it crosses, the row it is dropped on, and
// its own row when nothing took it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "HostView/HostView.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "application/AppFixture.h"
#include "platform/FileURL.h"
#include "platform/Window.h"
#include "platform/sim/SimDragging.h"

namespace row_item_drag_tests {

namespace {

using platform::Point;

// A row's contents kept in a list it owns, as a custom row keeps them; a
// drop is recorded with the file addresses it carried.
class ListProvider : public TabRowProvider {
 public:
  std::vector<std::shared_ptr<Item>> list;
  std::vector<std::string> log;
  bool answer = false;

  std::uint64_t numberOfItems() const override { return list.size(); }
  std::shared_ptr<Item> itemForIndex(std::uint64_t i) override {
    return i < list.size() ? list[i] : nullptr;
  }
  void assignTabRowToAllItems() override {
    for (const auto& item : list) item->setTabRow(tabRow());
  }
  bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t types) override {
    return (types & kDragFlagFileURL) != 0;
  }
  bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) override { return true; }
  bool receiveDragOperation(platform::DraggingInfo&,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems,
                            std::int64_t dropIndex) override {
    for (const auto& dragItem : dragItems) {
      const auto& contents = dragItem->commonContents();
      auto url = contents.find(DragContentsFileURLKey);
      log.push_back("receive " +
                    (url == contents.end() ? "-" : std::any_cast<std::string>(url->second)) +
                    " at " + std::to_string(dropIndex));
    }
    return answer;
  }
  void insertItem(const std::shared_ptr<Item>& item, std::int64_t at) override {
    log.push_back("insert " + item->name().value_or("") + " at " + std::to_string(at));
    list.insert(list.begin() + std::clamp<std::int64_t>(at, 0, list.size()), item);
  }
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool) override {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    return true;
  }
};

// An item whose view takes file drops itself.
class TakingItem : public Item {
 public:
  static std::shared_ptr<TakingItem> make(bool answer) {
    auto item = Item::make<TakingItem>([](TakingItem& i) {
      return i.initWithFrame(platform::Rect(0, 0, 64, 64), nullptr, std::string("taker"));
    });
    item->answer_ = answer;
    item->view()->registerForDraggedTypes({"public.file-url"});
    return item;
  }
  bool receiveDragOperation(platform::DraggingInfo&,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems) override {
    received += dragItems.size();
    return answer_;
  }
  std::size_t received = 0;

 private:
  bool answer_ = false;
};

}  // namespace

class RowItemDragTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(3);
    // The start-up notices lie over the rows and would take the drags
    // aimed at them: the test starts once they are gone.
    for (int i = 0; i < 60 && !notices().empty(); ++i) advance(0.25);
    ASSERT_TRUE(notices().empty());
    auto view = delegate->hostView();
    for (std::size_t i = 0; i < 2; ++i) {
      auto provider = std::make_shared<ListProvider>();
      for (int k = 0; k < 3; ++k) {
        const std::string name = "r" + std::to_string(i) + "f" + std::to_string(k) + ".txt";
        const std::string path = home + "/" + name;
        std::ofstream(path) << "x";
        auto item = FileItem::itemWithFrame(platform::Rect(0, 0, 64, 64), name, path);
        ASSERT_TRUE(item);
        item->setDragability(kDragabilityTakeOut);
        provider->list.push_back(item);
      }
      providers.push_back(provider);
      if (i < view->tabRows().size())
        view->tabRows()[i]->setProvider(provider);
      else
        view->createTabRowAtIndex(i, provider, false);
    }
    view->arrangeTabRowsWithAnimate(false);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(1);
    auto rows = view->tabRows();
    ASSERT_GE(rows.size(), 2u);
    top = rows[0];
    second = rows[1];
  }
  void TearDown() override {
    if (auto session = platform::DraggingSession::current()) session->cancel();
    top.reset();
    second.reset();
    providers.clear();
    AppTest::TearDown();
  }
  // A point of a row in global coordinates.
  static Point global(const std::shared_ptr<TabRow>& row, Point p) {
    return row->window()->convertPointToScreen(row->convertPointToWindow(p));
  }
  static Point middleOf(const std::shared_ptr<Item>& item) {
    const auto f = item->view()->frame();
    return {f.midX(), f.midY()};
  }
  static std::string namesOf(const std::vector<std::shared_ptr<Item>>& items) {
    std::string names;
    for (const auto& item : items)
      names += (names.empty() ? "" : " ") +
               (item->type() == kItemTypeDragAndDropPlaceholder ? "_" : item->name().value_or(""));
    return names;
  }
  // Presses on the top row's middle item and starts dragging it.
  std::shared_ptr<platform::DraggingSession> dragMiddleItem() {
    dragged = top->items().at(1);
    platform::sim::SimScreens::shared().setMouseLocation(global(top, middleOf(dragged)));
    platform::sim::SimScreens::shared().setPressedMouseButtons(1);
    top->dragItem(dragged);
    return top->draggingSession();
  }

  std::shared_ptr<TabRow> top, second;
  std::shared_ptr<Item> dragged;
  std::vector<std::shared_ptr<ListProvider>> providers;
};

TEST_F(RowItemDragTest, AFileItemDroppedOnAnotherRowLandsAtItsPlaceholderAndLeavesItsRow) {
  auto session = dragMiddleItem();
  ASSERT_TRUE(session);
  // The file item's own address found its row: the drag is registered, the
  // gap stands where the item was, and the panel takes part in the drag.
  EXPECT_TRUE(quorvant->dragOperationIsInProgress());
  EXPECT_EQ(quorvant->getCurrentDragTypes(), kDragFlagFileURL);
  EXPECT_EQ(session->destination(), top);
  EXPECT_EQ(namesOf(top->items()), "r0f0.txt _ r0f2.txt");
  EXPECT_EQ(delegate->userInteractionLevel(), 1);
  advance(0.1);
  EXPECT_EQ(namesOf(top->items()), "r0f0.txt _ r0f2.txt");

  // Into the strip left of the second row's middle item.
  const auto target = second->items().at(1)->view()->frame();
  const Point strip = global(second, {target.minX() - 5, target.midY()});
  session->moveTo(strip);
  EXPECT_EQ(session->destination(), second);
  advance(0.1);
  EXPECT_EQ(namesOf(top->items()), "r0f0.txt r0f2.txt");
  EXPECT_EQ(namesOf(second->items()), "r1f0.txt _ r1f1.txt r1f2.txt");

  session->releaseAt(strip);
  EXPECT_EQ(providers[1]->log,
            std::vector<std::string>{
                "receive " + platform::fileURLWithPath(home + "/r0f1.txt", false) + " at 1"});
  // The receiving row keeps it: no put-back into the first row.
  EXPECT_TRUE(providers[0]->log.empty());
  EXPECT_EQ(namesOf(providers[0]->list), "r0f0.txt r0f2.txt");
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  EXPECT_FALSE(top->draggingSession());
  advance(0.1);
  EXPECT_EQ(namesOf(top->items()), "r0f0.txt r0f2.txt");
  EXPECT_EQ(namesOf(second->items()), "r1f0.txt r1f1.txt r1f2.txt");
}

TEST_F(RowItemDragTest, AnItemReleasedWhereNoRowTakesItGoesBackAtOnce) {
  auto session = dragMiddleItem();
  ASSERT_TRUE(session);
  // Below the rows: the panel's background takes no drops.
  const Point below = global(second, {30, second->frame().height() + 15});
  session->moveTo(below);
  EXPECT_EQ(session->destination(), nullptr);
  advance(0.1);
  platform::sim::SimScreens::shared().setPressedMouseButtons(0);
  session->releaseAt(below);
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  EXPECT_EQ(providers[0]->log, std::vector<std::string>{"insert r0f1.txt at 1"});
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  advance(0.1);
  EXPECT_EQ(namesOf(top->items()), "r0f0.txt r0f1.txt r0f2.txt");
  EXPECT_EQ(dragged->view()->alphaValue(), 1.0);
}

TEST_F(RowItemDragTest, ADropTakenByARowOrByAnItemViewDismissesThePanel) {
  const std::string file = home + "/dropped.txt";
  std::ofstream(file) << "x";
  auto shown = [this] { return delegate->window()->isVisible(); };
  ASSERT_TRUE(shown());
  // The row's provider takes it but leaves the panel up.
  const auto target = second->items().at(1)->view()->frame();
  const Point strip = global(second, {target.minX() - 5, target.midY()});
  EXPECT_TRUE(
      platform::sim::dropFromOutside(platform::sim::OutsideDropKind::Files, {file}, strip).taken);
  advance(0.5);
  ASSERT_EQ(providers[1]->log.size(), 1u);
  EXPECT_TRUE(shown());
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  // Taken with a yes: dismissed.
  providers[1]->answer = true;
  platform::sim::dropFromOutside(platform::sim::OutsideDropKind::Files, {file}, strip);
  advance(0.5);
  EXPECT_EQ(providers[1]->log.size(), 2u);
  EXPECT_FALSE(shown());

  // An item view that takes drops itself: the item answers, not the row.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    auto taker = TakingItem::make(answer);
    providers[0]->list.insert(providers[0]->list.begin(), taker);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    top->itemsHaveChangedWithMaintainSelection(false, false);
    advance(1);
    ASSERT_TRUE(shown());
    ASSERT_EQ(top->items().at(0), taker);
    providers[0]->log.clear();
    platform::sim::dropFromOutside(platform::sim::OutsideDropKind::Files, {file},
                                   global(top, middleOf(taker)));
    EXPECT_EQ(taker->received, 1u);
    EXPECT_TRUE(providers[0]->log.empty());
    EXPECT_FALSE(quorvant->dragOperationIsInProgress());
    advance(0.5);
    EXPECT_EQ(shown(), !answer);
    providers[0]->list.erase(providers[0]->list.begin());
  }
}

TEST_F(RowItemDragTest, FilesDroppedOnAFolderItemGoIntoTheFolderAndTheGapStillGoesToTheRow) {
  const std::string folder = home + "/Inbox";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  auto folderItem = FolderItem::itemWithFrame(platform::Rect(0, 0, 64, 64), "Inbox", folder);
  ASSERT_TRUE(folderItem);
  providers[0]->list.insert(providers[0]->list.begin() + 1, folderItem);
  top->itemsHaveChangedWithMaintainSelection(false, false);
  advance(1);
  ASSERT_EQ(top->items().at(1), folderItem);
  auto drop = [&](const std::string& name, Point at) {
    const std::string file = home + "/" + name;
    std::ofstream(file) << "x";
    auto outcome =
        platform::sim::dropFromOutside(platform::sim::OutsideDropKind::Files, {file}, at);
    advance(0.2);
    return outcome.taken;
  };

  // Over the folder item, also while the row's selection lies over it as the
  // pointer left it: the folder takes the file, the row hears nothing.
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    advance(0.5);
    if (selected) top->setSelectedItem(folderItem, kSelectionMethodMouse);
    const std::string name = selected ? "b.txt" : "a.txt";
    EXPECT_TRUE(drop(name, global(top, middleOf(folderItem))));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name));
    EXPECT_FALSE(std::filesystem::exists(home + "/" + name));
    EXPECT_TRUE(providers[0]->log.empty());
  }

  // In the strip left of the folder item: the row's drop, not the folder's.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  advance(0.5);
  const auto f = folderItem->view()->frame();
  EXPECT_TRUE(drop("c.txt", global(top, {f.minX() - 5, f.midY()})));
  EXPECT_TRUE(std::filesystem::exists(home + "/c.txt"));
  EXPECT_EQ(providers[0]->log.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/c.txt"));
}

TEST_F(RowItemDragTest, APressBeforeThePointerWatchLookedMeetsTheItemUnderItSelected) {
  auto& screens = platform::sim::SimScreens::shared();
  screens.setMouseLocation(global(top, {5, 5}));
  advance(0.2);
  ASSERT_EQ(top->selectedItem(), nullptr);
  // The pointer lands on an item and the button goes down at once: the
  // press is seen first by the delegate, which lets the pointer watch catch up.
  dragged = top->items().at(2);
  screens.setMouseLocation(global(top, middleOf(dragged)));
  delegate->monitorMouseDown(platform::Event{});
  EXPECT_EQ(top->selectedItem(), dragged);
}

}  // namespace row_item_drag_tests
