// Rows in drags, through the controller's drag registry: the provider asked
// on entering and leaving, the placeholder that follows the pointer across
// the strips left of item views, the drop index a provider gets, and an
// item dragged out of its row and put back unless a receiver keeps it.
#include <algorithm>
#include <sstream>

#include "Item/DragAndDropPlaceholderItem.h"
#include "Item/ItemView.h"
#include "Quorvant/DragRegistry.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRowFixture.h"
#include "common/Timer.h"
#include "platform/sim/SimAlerts.h"
#include "support/FakeDrag.h"

namespace tab_row_drop_tests {

namespace {

using platform::Point;
using platform::Rect;

std::string nameOf(const std::shared_ptr<Item>& item) {
  if (!item) return "null";
  if (item->type() == kItemTypeDragAndDropPlaceholder) return "_";
  return item->name().value_or("");
}

// A provider with a stored list (as the custom row keeps one) that logs what
// the row asks of it in drags.
class DropProvider : public TabRowProvider {
 public:
  std::vector<std::shared_ptr<Item>> list;
  bool receives = true, adds = true, hilites = true, receiveAnswer = false;
  platform::DragOperation sourceMask = platform::kDragOperationCopy;
  std::function<void()> onReceive;
  std::function<void()> onRemove;

  std::uint64_t numberOfItems() const override { return list.size(); }
  std::shared_ptr<Item> itemForIndex(std::uint64_t i) override {
    return i < list.size() ? list[i] : nullptr;
  }
  void assignTabRowToAllItems() override {
    for (const auto& item : list) item->setTabRow(tabRow());
  }
  bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t types) override {
    recording().push_back("can receive " + std::to_string(types));
    return receives;
  }
  bool shouldHiliteTabRowOnDragEnter() override { return hilites; }
  bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) override { return adds; }
  void dragDidEnterHostTabRow(platform::DraggingInfo&) override {
    recording().push_back("entered");
  }
  void dragDidExitHostTabRow(platform::DraggingInfo&) override { recording().push_back("exited"); }
  bool receiveDragOperation(platform::DraggingInfo&, const std::vector<std::shared_ptr<DragItem>>&,
                            std::int64_t dropIndex) override {
    recording().push_back("receive at " + std::to_string(dropIndex));
    if (onReceive) onReceive();
    return receiveAnswer;
  }
  void insertItem(const std::shared_ptr<Item>& item, std::int64_t at) override {
    recording().push_back("insert " + nameOf(item) + " at " + std::to_string(at));
    at = std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(list.size()));
    list.insert(list.begin() + at, item);
  }
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) override {
    recording().push_back("remove " + nameOf(item) + (withConfirmation ? " asking" : ""));
    if (onRemove) onRemove();
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    return true;
  }
  void itemDidEndBeingDragged(const std::shared_ptr<Item>& item) override {
    recording().push_back("ended " + nameOf(item));
  }
  platform::DragOperation dragOperationForDraggingSession(platform::DraggingSession&,
                                                          platform::DraggingContext) override {
    return sourceMask;
  }
};

class DropHost : public RecordingHost {
 public:
  void hiliteTabRow(const std::shared_ptr<TabRow>& row, bool exclusively) override {
    hilites.push_back({row.get(), exclusively});
  }
  std::vector<std::pair<TabRow*, bool>> hilites;
};

class KeepingReceiver : public DragAndDropReceiver {
 public:
  explicit KeepingReceiver(bool keeps) : keeps_(keeps) {}
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override { return keeps_; }

 private:
  bool keeps_;
};

std::shared_ptr<platform::DraggingPasteboard> filePasteboard() {
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  auto item = std::make_shared<platform::PasteboardItem>();
  item->setString("file:///tmp/a.txt", "public.file-url");
  pasteboard->addItem(item);
  return pasteboard;
}

}  // namespace

class RowDropTest : public TabRowTest {
 protected:
  void SetUp() override {
    TabRowTest::SetUp();
    dropHost = std::make_shared<DropHost>();
    host = dropHost;
  }
  void TearDown() override {
    if (auto session = platform::DraggingSession::current()) session->cancel();
    rows.clear();
    providers.clear();
    drag.reset();
    TabRowTest::TearDown();
  }
  // A shown row of `count` items "i0".."iN" at `y`, cells 85 wide: item k's
  // view starts at x = 27 + 85k, so its strip is 17 + 85k < x < 27 + 85k.
  std::shared_ptr<TabRow> dropRow(int count, std::int32_t dragability = 0, double y = 0) {
    auto p = std::make_shared<DropProvider>();
    for (int i = 0; i < count; ++i) {
      auto item = TestItem::named("i" + std::to_string(i));
      item->setDragability(dragability);
      p->list.push_back(item);
    }
    auto made = TabRow::initWithHostView(host, Rect(0, 0, 10, 10), p);
    made->setFrame(Rect(0, y, 1400, 137), platform::Size{85, 85}, false);
    made->numberOfItems();
    made->hostViewWillBeDisplayed();
    made->hostViewWasDisplayed();
    rows.push_back(made);
    providers.push_back(p);
    return made;
  }
  DropProvider& providerOf(std::size_t i) { return *providers.at(i); }
  // The registry's broadcast: every row is set up once per drag.
  void registerDrag(const std::shared_ptr<platform::DraggingInfo>& info) {
    if (quorvant->currentDragOperation() == info) return;
    quorvant->dragRegistry().registerDragOperation(info);
    for (const auto& r : rows) r->setupForDragOperation(*info, quorvant->getCurrentDragTypes());
  }
  std::shared_ptr<FakeDrag> startDrag() {
    drag = std::make_shared<FakeDrag>(filePasteboard());
    registerDrag(drag);
    return drag;
  }
  // Every row torn down, then the source told; refreshes kept for the end run.
  void endDrag() {
    auto info = quorvant->currentDragOperation();
    if (!info) return;
    for (const auto& r : rows) r->tearDownAfterDragOperation(*info);
    quorvant->deregisterDragOperation();
    for (const auto& r : rows) r->dragOperationDidEnd();
  }
  void pointAt(const std::shared_ptr<TabRow>& r, double x, double y = 60) {
    drag->setDraggingLocation(r->convertPointToWindow(Point{x, y}));
  }
  static std::string namesOf(const std::shared_ptr<TabRow>& r) {
    std::string names;
    for (const auto& item : r->items()) names += (names.empty() ? "" : " ") + nameOf(item);
    return names;
  }
  std::vector<std::string> drops() const {
    std::vector<std::string> kept;
    for (const auto& line : recording())
      if (line.rfind("receive", 0) == 0 || line.rfind("insert", 0) == 0 ||
          line.rfind("can receive", 0) == 0)
        kept.push_back(line);
    return kept;
  }

  std::shared_ptr<DropHost> dropHost;
  std::vector<std::shared_ptr<TabRow>> rows;
  std::vector<std::shared_ptr<DropProvider>> providers;
  std::shared_ptr<FakeDrag> drag;
};

// ------------------------------------------------------------ destination

TEST_F(RowDropTest, EnteringAsksTheProviderWithTheMaskAndHilitesThroughTheHost) {
  struct Case {
    bool receives, hilites;
    std::vector<std::string> log;
    bool hilited;
  };
  const std::vector<Case> cases = {
      {true, true, {"can receive 1", "entered"}, true},
      {true, false, {"can receive 1", "entered"}, false},
      {false, true, {"can receive 1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.receives) + std::to_string(c.hilites));
    auto r = dropRow(2);
    providerOf(providers.size() - 1).receives = c.receives;
    providerOf(providers.size() - 1).hilites = c.hilites;
    startDrag();
    recording().clear();
    dropHost->hilites.clear();
    EXPECT_EQ(r->draggingEntered(*drag), platform::kDragOperationEvery);
    EXPECT_EQ(recording(), c.log);
    EXPECT_EQ(r->handlingCurrentDragOperation(), c.receives);
    // Always exclusive: a row that does not hilite takes it off the others.
    ASSERT_EQ(dropHost->hilites.size(), 1u);
    EXPECT_EQ(dropHost->hilites[0].first, c.hilited ? r.get() : nullptr);
    EXPECT_TRUE(dropHost->hilites[0].second);

    // Leaving tells the provider only when the row handled the drag.
    recording().clear();
    r->draggingExited(*drag);
    EXPECT_EQ(recording(),
              c.receives ? std::vector<std::string>{"exited"} : std::vector<std::string>{});
    EXPECT_FALSE(r->handlingCurrentDragOperation());
    r->draggingExited(*drag);
    EXPECT_EQ(recording().size(), c.receives ? 1u : 0u);
    // A drop after leaving goes nowhere, and is still reported done.
    EXPECT_TRUE(r->performDragOperation(*drag));
    EXPECT_TRUE(drops().empty());
    endDrag();
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, OnlyRowsWhoseProviderCanAddItemsWatchThePointerAndTearDownStopsThem) {
  auto adding = dropRow(3);
  auto other = dropRow(3, 0, 200);
  providerOf(1).adds = false;
  startDrag();
  ASSERT_TRUE(adding->dragMonitor());
  EXPECT_FALSE(other->dragMonitor());
  EXPECT_EQ(adding->dragMonitor()->timeInterval(), 0.1);
  // A second set-up keeps the one monitor and the shown placeholder.
  pointAt(adding, 20);
  advance(0.1);
  EXPECT_EQ(adding->dragAndDropPlaceholderIndex(), 0);
  auto monitor = adding->dragMonitor();
  adding->setupForDragOperation(*drag, 1);
  EXPECT_EQ(adding->dragMonitor(), monitor);
  EXPECT_EQ(adding->dragAndDropPlaceholderIndex(), 0);

  adding->setHilited(true);
  adding->draggingEntered(*drag);
  EXPECT_TRUE(adding->handlingCurrentDragOperation());
  endDrag();
  EXPECT_FALSE(adding->dragMonitor());
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_EQ(namesOf(adding), "i0 i1 i2");
  EXPECT_EQ(adding->dragAndDropPlaceholderIndex(), -1);
  EXPECT_FALSE(adding->renderBorder());
  EXPECT_FALSE(adding->handlingCurrentDragOperation());
  // No tick after the end.
  advance(0.3);
  EXPECT_EQ(namesOf(adding), "i0 i1 i2");
}

TEST_F(RowDropTest, ThePlaceholderLandsOnlyInTheStripsLeftOfItemViews) {
  struct Case {
    std::vector<double> xs;  // pointer positions, one monitor tick each
    std::string names;
    std::int64_t index;
  };
  // Item k's view spans 27 + 85k .. 104 + 85k.
  const std::vector<Case> cases = {
      {{20}, "_ i0 i1 i2 i3", 0},
      {{18, 26}, "_ i0 i1 i2 i3", 0},
      {{190}, "i0 i1 _ i2 i3", 2},
      // Exactly on a left edge or exactly 10 points left of it: nothing.
      {{27}, "i0 i1 i2 i3", -1},
      {{17}, "i0 i1 i2 i3", -1},
      {{112}, "i0 i1 i2 i3", -1},
      // Over an item view it stays where the first strip put it.
      {{60}, "i0 i1 i2 i3", -1},
      {{105, 60, 150}, "i0 _ i1 i2 i3", 1},
      // Left of the last item's right neighbour: the end has no strip.
      {{360}, "i0 i1 i2 i3", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    auto r = dropRow(4);
    startDrag();
    for (double x : c.xs) {
      pointAt(r, x);
      advance(0.1);
    }
    EXPECT_EQ(namesOf(r), c.names);
    EXPECT_EQ(r->dragAndDropPlaceholderIndex(), c.index);
    endDrag();
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, AShownPlaceholderNoLongerCountsWhenItMovesRight) {
  auto r = dropRow(6);
  startDrag();
  pointAt(r, 20 + 85 * 3);
  advance(0.1);
  ASSERT_EQ(namesOf(r), "i0 i1 i2 _ i3 i4 i5");
  // List position 5 holds i4: the placeholder goes just left of it.
  pointAt(r, 20 + 85 * 5);
  advance(0.1);
  EXPECT_EQ(namesOf(r), "i0 i1 i2 i3 _ i4 i5");
  EXPECT_EQ(r->dragAndDropPlaceholderIndex(), 4);
  // Moving left is not lowered.
  pointAt(r, 20 + 85 * 1);
  advance(0.1);
  EXPECT_EQ(namesOf(r), "i0 _ i1 i2 i3 i4 i5");
  // The one placeholder moved each time; it belongs to the row and is laid
  // out in its cell, its view in the row.
  auto placeholders = std::count_if(r->items().begin(), r->items().end(), [](const auto& item) {
    return item->type() == kItemTypeDragAndDropPlaceholder;
  });
  EXPECT_EQ(placeholders, 1);
  auto placeholder = r->items().at(1);
  EXPECT_EQ(placeholder->tabRow(), r);
  EXPECT_EQ(placeholder->view()->superview(), r);
  EXPECT_EQ(placeholder->view()->frame().minX(), 27 + 85);
  EXPECT_EQ(r->items().at(2)->view()->frame().minX(), 27 + 85 * 2);
}

TEST_F(RowDropTest, LeavingTheRowOrTheDragRemovesThePlaceholder) {
  auto r = dropRow(3);
  startDrag();
  pointAt(r, 105);
  advance(0.1);
  ASSERT_EQ(namesOf(r), "i0 _ i1 i2");
  auto placeholderView = r->items().at(1)->view();
  // Below the row.
  pointAt(r, 105, 140);
  advance(0.1);
  EXPECT_EQ(namesOf(r), "i0 i1 i2");
  EXPECT_EQ(r->dragAndDropPlaceholderIndex(), -1);
  EXPECT_EQ(placeholderView->superview(), nullptr);
  // The gap closes.
  EXPECT_EQ(r->items().at(1)->view()->frame().minX(), 27 + 85);

  pointAt(r, 105);
  advance(0.1);
  ASSERT_EQ(namesOf(r), "i0 _ i1 i2");
  // The registry holds no drag any more (the row missed the tear-down).
  quorvant->deregisterDragOperation();
  advance(0.1);
  EXPECT_EQ(namesOf(r), "i0 i1 i2");
}

TEST_F(RowDropTest, RowsOfNoneOrOneItemGetNoPlaceholderAndDropAtTheEnd) {
  for (int count : {0, 1}) {
    SCOPED_TRACE(count);
    auto r = dropRow(count);
    startDrag();
    for (double x : {20.0, 105.0, 5.0}) {
      pointAt(r, x);
      advance(0.1);
      EXPECT_EQ(r->items().size(), static_cast<std::size_t>(count));
    }
    r->draggingEntered(*drag);
    recording().clear();
    EXPECT_TRUE(r->performDragOperation(*drag));
    // One item: n - 1. None: the first place, never -1.
    EXPECT_EQ(drops(), (std::vector<std::string>{"can receive 1", "receive at 0"}));
    endDrag();
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, TheDropIndexIsThePlaceholdersOrTheLastWithinTheCount) {
  struct Case {
    double x;            // pointer for one tick; 0: none
    int removedBefore;   // items the provider loses before the drop
    std::int64_t index;  // handed to the provider
  };
  const std::vector<Case> cases = {
      {20 + 85 * 2, 0, 2},
      {20, 0, 0},
      {0, 0, 4},
      // The count shrank below the shown placeholder.
      {20 + 85 * 4, 2, 2},
      {20 + 85 * 3, 2, 2},  // exactly the count: the last place too
      {20 + 85 * 2, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    auto r = dropRow(5);
    startDrag();
    if (c.x > 0) {
      pointAt(r, c.x);
      advance(0.1);
    }
    for (int k = 0; k < c.removedBefore; ++k) providerOf(0).list.pop_back();
    r->draggingEntered(*drag);
    recording().clear();
    EXPECT_FALSE(r->receiveDragOperation(*drag, {}));
    EXPECT_EQ(drops(),
              (std::vector<std::string>{"can receive 1", "receive at " + std::to_string(c.index)}));
    // The placeholder stays in the list until the tear-down.
    EXPECT_EQ(std::count_if(
                  r->items().begin(), r->items().end(),
                  [](const auto& item) { return item->type() == kItemTypeDragAndDropPlaceholder; }),
              c.x > 0 ? 1 : 0);
    endDrag();
    EXPECT_EQ(r->items().size(), static_cast<std::size_t>(5));
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, TheRowIsTheReceiverBeforeItsProviderIsAskedAgain) {
  auto r = dropRow(3);
  startDrag();
  r->draggingEntered(*drag);
  std::shared_ptr<DragAndDropReceiver> receiverSeen;
  providerOf(0).onReceive = [&] { receiverSeen = quorvant->dragRegistry().dragAndDropReceiver(); };
  providerOf(0).receives = false;
  recording().clear();
  // Refused on the second question: nothing received, but the row is the
  // receiver, which keeps every item.
  EXPECT_TRUE(r->performDragOperation(*drag));
  EXPECT_EQ(drops(), std::vector<std::string>{"can receive 1"});
  EXPECT_EQ(quorvant->dragRegistry().dragAndDropReceiver().get(),
            static_cast<DragAndDropReceiver*>(r.get()));
  EXPECT_TRUE(r->wantsOwnershipOfReceivedItem(r->items().at(0)));

  quorvant->dragRegistry().setDragAndDropReceiver(nullptr);
  providerOf(0).receives = true;
  providerOf(0).receiveAnswer = true;
  EXPECT_FALSE(r->receiveDragOperation(*drag, {}));
  EXPECT_EQ(receiverSeen.get(), static_cast<DragAndDropReceiver*>(r.get()));
}

// ------------------------------------------------------------ source

TEST_F(RowDropTest, DragabilityBitsActInTheOrderWatchDimTakeOut) {
  struct Case {
    std::int32_t bits;
    std::string names;    // the row's list after the start
    bool dimmed, watch;   // at the start
    std::string removal;  // what the provider saw when it lost the item
  };
  const std::vector<Case> cases = {
      {kDragabilityTakeOut, "i0 _ i2", false, false, "remove i1 alpha 1 watch 0"},
      {kDragabilityDim, "i0 i1 i2", true, false, ""},
      {kDragabilityWatchMouse, "i0 i1 i2", false, true, ""},
      {kDragabilityTakeOut | kDragabilityDim | kDragabilityWatchMouse, "i0 _ i2", true, true,
       "remove i1 alpha 0.25 watch 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    auto r = dropRow(3, c.bits);
    auto dragged = r->items().at(1);
    std::string removal;
    providerOf(0).onRemove = [&] {
      std::ostringstream seen;
      seen << "remove i1 alpha " << dragged->view()->alphaValue() << " watch "
           << (r->draggingSessionMouseWatchTimer() != nullptr);
      removal = seen.str();
    };
    r->dragItem(dragged);
    ASSERT_TRUE(r->draggingSession());
    EXPECT_EQ(namesOf(r), c.names);
    EXPECT_EQ(dragged->view()->alphaValue(), c.dimmed ? 0.25 : 1.0);
    EXPECT_EQ(r->draggingSessionMouseWatchTimer() != nullptr, c.watch);
    EXPECT_EQ(removal, c.removal);
    EXPECT_EQ(r->dragItemInitialIndex(), 1);
    EXPECT_EQ(quorvant->dragRegistry().dragAndDropItem(), dragged);
    EXPECT_EQ(quorvant->dragRegistry().dragAndDropSource().get(),
              static_cast<DragAndDropSource*>(r.get()));
    if (c.bits & kDragabilityTakeOut) {
      // Taken out without a question; the gap stands at its index, laid
      // out in its cell, and is the row's own.
      EXPECT_EQ(std::count(recording().begin(), recording().end(), "remove i1"), 1);
      EXPECT_EQ(dragged->view()->superview(), nullptr);
      EXPECT_EQ(providerOf(0).list.size(), 2u);
      auto gap = r->items().at(1);
      EXPECT_EQ(gap->index(), 1);
      EXPECT_EQ(gap->tabRow(), nullptr);
      EXPECT_EQ(gap->view()->superview(), r);
      EXPECT_EQ(gap->view()->frame().minX(), 27 + 85);
      EXPECT_EQ(r->dragAndDropPlaceholderIndex(), 1);
    }
    // A second start while the session runs does nothing.
    r->dragItem(r->items().at(0));
    EXPECT_EQ(quorvant->dragRegistry().dragAndDropItem(), dragged);

    // The session ends before any view met it: the item shows again, the
    // watch stops, the provider hears of it, and an item taken out goes
    // back where it was.
    recording().clear();
    platform::DraggingSession::current()->cancel();
    EXPECT_FALSE(r->draggingSession());
    EXPECT_FALSE(r->draggingSessionMouseWatchTimer());
    EXPECT_EQ(dragged->view()->alphaValue(), 1.0);
    const std::vector<std::string> ended = {"ended i1"},
                                    putBack = {"ended i1", "insert i1 at 1"};
    EXPECT_EQ(recording(), (c.bits & kDragabilityTakeOut) ? putBack : ended);
    EXPECT_EQ(quorvant->dragRegistry().dragAndDropItem(), nullptr);
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, TheSessionCarriesTheItemAndOffersTheProvidersOperations) {
  auto r = dropRow(2, kDragabilityDim);
  providerOf(0).sourceMask = platform::kDragOperationMove;
  r->dragItem(r->items().at(0));
  auto session = r->draggingSession();
  ASSERT_TRUE(session);
  ASSERT_EQ(session->draggingItems().size(), 1u);
  EXPECT_EQ(session->draggingItems()[0]->item(), r->items().at(0));
  EXPECT_EQ(session->draggingItems()[0]->draggingFrame(), r->items().at(0)->view()->frame());
  EXPECT_EQ(r->draggingSessionSourceOperationMaskForDraggingContext(
                *session, platform::DraggingContext::WithinApplication),
            platform::kDragOperationMove);
  r->setProvider(nullptr);
  EXPECT_EQ(r->draggingSessionSourceOperationMaskForDraggingContext(
                *session, platform::DraggingContext::OutsideApplication),
            platform::kDragOperationNone);
}

TEST_F(RowDropTest, TheMouseWatchEmptiesTheDragImageOnceNoButtonIsDown) {
  auto r = dropRow(2, kDragabilityWatchMouse);
  platform::sim::SimScreens::shared().setPressedMouseButtons(1);
  r->dragItem(r->items().at(0));
  auto session = r->draggingSession();
  ASSERT_TRUE(session);
  const Rect frame = session->draggingItems()[0]->draggingFrame();
  advance(0.02);
  EXPECT_EQ(session->draggingItems()[0]->draggingFrame(), frame);
  ASSERT_TRUE(r->draggingSessionMouseWatchTimer());
  EXPECT_EQ(r->draggingSessionMouseWatchTimer()->interval(), 0.005);
  platform::sim::SimScreens::shared().setPressedMouseButtons(0);
  advance(0.005);
  EXPECT_EQ(session->draggingItems()[0]->draggingFrame(), Rect());
  auto image = session->draggingItems()[0]->imageContents();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (platform::Size{0, 0}));
  EXPECT_FALSE(r->draggingSessionMouseWatchTimer());
}

TEST_F(RowDropTest, AtTheEndTheItemGoesBackUnlessItsReceiverKeepsIt) {
  struct Case {
    std::shared_ptr<DragAndDropReceiver> receiver;
    std::string list;  // the provider's after the end
    bool putBack;
  };
  const std::vector<Case> cases = {
      {nullptr, "i0 i1 i2", true},
      {std::make_shared<KeepingReceiver>(false), "i0 i1 i2", true},
      {std::make_shared<KeepingReceiver>(true), "i0 i2", false},
  };
  for (const auto& c : cases) {
    auto r = dropRow(3, kDragabilityTakeOut);
    r->setFrame(Rect(0, 0, 150, 137), platform::Size{85, 85}, false);
    r->scrollItemsBy(-1);
    auto dragged = r->items().at(1);
    r->dragItem(dragged);
    auto session = r->draggingSession();
    ASSERT_TRUE(session);
    registerDrag(session);
    quorvant->dragRegistry().setDragAndDropReceiver(c.receiver);
    recording().clear();
    // As on a drop: the registry ends the drag, then the session ends.
    endDrag();
    session->cancel();
    std::string list;
    for (const auto& item : providerOf(0).list) list += (list.empty() ? "" : " ") + nameOf(item);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(drops(),
              c.putBack ? std::vector<std::string>{"insert i1 at 1"} : std::vector<std::string>{});
    // Rebuilt keeping the scroll offset, without a selection.
    advance(0.3);
    EXPECT_EQ(std::count(recording().begin(), recording().end(), "host changed"), 1);
    EXPECT_EQ(namesOf(r), c.list);
    EXPECT_EQ(r->indexScrollOffset(), -1);
    EXPECT_EQ(r->selectedItem(), nullptr);
    rows.clear();
    providers.clear();
  }
}

TEST_F(RowDropTest, APutBackIndexIsClampedToTheProvidersCount) {
  struct Case {
    int initial;  // where the item was
    int lost;     // items the provider lost meanwhile
    std::string insert;
  };
  const std::vector<Case> cases = {
      {3, 0, "insert i3 at 3"},
      {3, 2, "insert i3 at 2"},
      {0, 3, "insert i0 at 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert);
    auto r = dropRow(5, kDragabilityTakeOut);
    r->dragItem(r->items().at(c.initial));
    for (int k = 0; k < c.lost; ++k) providerOf(0).list.pop_back();
    recording().clear();
    r->draggedItem(quorvant->dragRegistry().dragAndDropItem(), nullptr);
    EXPECT_EQ(drops(), std::vector<std::string>{c.insert});
    platform::DraggingSession::current()->cancel();
    rows.clear();
    providers.clear();
  }
  // An index from a stale start (the item moved meanwhile) is clamped too.
  auto r = dropRow(2, kDragabilityTakeOut);
  auto stray = TestItem::named("stray");
  stray->setIndex(9);
  stray->setDragability(kDragabilityTakeOut);
  r->dragItem(stray);
  EXPECT_EQ(namesOf(r), "i0 i1 _");
  recording().clear();
  r->draggedItem(stray, nullptr);
  EXPECT_EQ(drops(), std::vector<std::string>{"insert stray at 2"});
}

TEST_F(RowDropTest, ADragThatWasNotReceivedAsksWhetherTheItemStays) {
  for (const std::string answer : {"Keep", "Remove"}) {
    SCOPED_TRACE(answer);
    auto r = dropRow(3, kDragabilityTakeOut);
    r->dragItem(r->items().at(2));
    std::string message;
    std::vector<std::string> buttons;
    platform::RunLoop::main().enqueue(
        [&] {
          auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
          ASSERT_FALSE(alerts.empty());
          message = alerts.back()->messageText() + "|" + alerts.back()->informativeText();
          buttons = alerts.back()->buttonTitles();
          platform::sim::SimInput::shared().queueAnswer(answer);
        },
        0.1);
    recording().clear();
    r->dragWasNotReceived(quorvant->dragRegistry().dragAndDropItem());
    EXPECT_EQ(message, "Remove Item|Do you wish to keep this item in its Tab Row?");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Keep", "Remove"}));
    EXPECT_EQ(drops(), answer == "Keep" ? std::vector<std::string>{"insert i2 at 2"}
                                        : std::vector<std::string>{});
    advance(0.025);
    EXPECT_EQ(std::count(recording().begin(), recording().end(), "host changed"), 1);
    EXPECT_EQ(namesOf(r), answer == "Keep" ? "i0 i1 i2" : "i0 i1");
    rows.clear();
    providers.clear();
    r.reset();
    platform::DraggingSession::current()->cancel();
  }
}

}  // namespace tab_row_drop_tests
