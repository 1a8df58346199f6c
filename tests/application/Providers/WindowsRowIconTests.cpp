// The windows row makes its icons as they come into view: a snapshot is
// taken and decorated only for the items that show, and whatever happens to
// a window before its item shows, the item shows that window or the
// placeholder, never another window's picture.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ImageManager/ImageManager.h"
#include "Item/Applications/WindowItem.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/Window.h"
#include "platform/sim/SimWindowServer.h"

namespace windows_row_icon_tests {

namespace {

class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// A row 1200 points wide with 85-point halos shows items 0 to 12.
constexpr std::size_t kShown = 13;

class WindowsRowIconTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    installApplication("com.example.a", "Alpha");
    installApplication("com.example.b", "Beta");
    for (auto id : {"com.example.a", "com.example.b"})
      (void)platform::sim::SimWorkspace::shared().launch(id, false);
    // Titles over the icons, whatever a test before left in the settings.
    quorvant->settings()->setOverlayWindowNames(true);
    settle();
  }
  void TearDown() override {
    if (panel) panel->orderOut();
    row.reset();
    panel.reset();
    ItemTest::TearDown();
  }
  // Windows "W0".."W<n-1>" of Alpha, then whatever the test opens.
  void openWindows(int count) {
    for (int i = 0; i < count; ++i) open("com.example.a", "W" + std::to_string(i));
  }
  long open(const std::string& id, const std::string& title) {
    long number = *platform::sim::SimWorkspace::shared().addWindow(
        id, title, platform::Rect(100 + 10 * numbers.size(), 100, 300, 200));
    numbers[title] = number;
    return number;
  }
  void show() {
    quorvant->windowManager()->updateWindows();
    // The window list as the once-a-second check knows it: no rebuild from
    // there unless windows come or go.
    quorvant->windowManager()->monitorSystemWindowListForChanges();
    settle();
    provider = ApplicationWindowsProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    // On screen in a panel of its own.
    panel = platform::Window::make(platform::Rect(0, 0, 1200, 137));
    panel->contentView()->addSubview(row);
    panel->orderFront();
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    // The provider's own first refresh, so the tests start from settled items.
    advance(TabRow::kRefreshDelay);
  }
  std::shared_ptr<WindowItem> item(std::size_t index) const {
    return std::dynamic_pointer_cast<WindowItem>(row->items().at(index));
  }
  std::shared_ptr<WindowItem> itemTitled(const std::string& title) const {
    for (const auto& i : row->items())
      if (i->name() == title) return std::dynamic_pointer_cast<WindowItem>(i);
    return nullptr;
  }
  // What the item must show for `source`: the owner's badge on the large
  // canvas, then the title over it. The image manager answers the same
  // image for the same decorations, so an item showing it was decorated
  // from that very source and badge.
  static std::shared_ptr<platform::Image> decorated(
      WindowItem& item, const std::shared_ptr<platform::Image>& source) {
    auto images = quorvant->imageManager();
    auto badged =
        images->decoratedImageOfImage(source, {156, 156}, std::nullopt,
                                      item.owningApplicationBadge(), std::nullopt, 0, std::nullopt);
    return images->decoratedImageOfImage(badged, {128, 128}, std::nullopt, nullptr, item.name(), 2,
                                         std::nullopt);
  }
  static std::shared_ptr<platform::Image> snapshotOf(WindowItem& item) {
    return item.window()->cachedImageOfSize({128, 128});
  }
  // The item shows its own window's current snapshot, decorated.
  static void expectShowsItsWindow(WindowItem& item) {
    SCOPED_TRACE(item.name().value_or(""));
    auto snapshot = snapshotOf(item);
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(item.iconIsDecorated());
    EXPECT_FALSE(item.hasDefaultIcon());
    EXPECT_EQ(item.image(), decorated(item, snapshot));
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<ApplicationWindowsProvider> provider;
  std::shared_ptr<TabRow> row;
  std::shared_ptr<platform::Window> panel;
  std::map<std::string, long> numbers;
};

TEST_F(WindowsRowIconTest, OnlyTheItemsThatShowGetSnapshotsAndDecorations) {
  openWindows(20);
  show();
  ASSERT_EQ(row->items().size(), 20u);
  ASSERT_EQ(row->indexOfRightMostVisibleItem(), static_cast<std::int64_t>(kShown - 1));
  for (std::size_t i = 0; i < kShown; ++i) expectShowsItsWindow(*item(i));
  for (std::size_t i = kShown; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(item(i)->hasIcon());
    EXPECT_FALSE(item(i)->iconIsDecorated());
    EXPECT_FALSE(item(i)->image());
    EXPECT_FALSE(snapshotOf(*item(i)));
  }

  // Hover scrolling brings one more item into view at each step.
  row->enterRightMoreIndicatorHoverState();
  expectShowsItsWindow(*item(kShown));
  EXPECT_FALSE(item(kShown + 1)->iconIsDecorated());
  advance(TabRow::kHoverScrollInterval);
  row->exitRightMoreIndicatorHoverState();
  expectShowsItsWindow(*item(kShown + 1));
  EXPECT_FALSE(item(kShown + 2)->iconIsDecorated());

  // Selecting the last item scrolls it into view.
  row->selectItemAtIndexOrNearest(19);
  expectShowsItsWindow(*item(19));
}

TEST_F(WindowsRowIconTest, ShownAgainOrRebuiltTheSameSnapshotsKeepTheirDecoratedImages) {
  openWindows(3);
  show();
  std::vector<std::shared_ptr<platform::Image>> first;
  for (std::size_t i = 0; i < 3; ++i) first.push_back(item(i)->image());
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  row->hostViewWillBeDisplayed();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(item(i)->image(), first[i]);

  // New items for the same windows find the same decorated images.
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(TabRow::kRefreshDelay);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(item(i)->image(), first[i]);
  }

  // A second later every item has a current snapshot, decorated anew.
  advance(1.1);
  settle();
  for (std::size_t i = 0; i < 3; ++i) {
    expectShowsItsWindow(*item(i));
    EXPECT_NE(item(i)->image(), first[i]);
  }
}

TEST_F(WindowsRowIconTest, RefreshedIconsOfItemsOutOfViewWaitUntilTheyShow) {
  openWindows(kShown + 3);
  show();
  // Items 0 and 1 leave the view with their first icons; item 15 never came.
  row->scrollItemsBy(-2);
  const auto firstOfItem0 = snapshotOf(*item(0));
  const auto shownByItem0 = item(0)->image();
  ASSERT_TRUE(firstOfItem0);
  advance(1.1);
  settle();
  // Current snapshots only for those in view; the others wait untouched.
  expectShowsItsWindow(*item(2));
  expectShowsItsWindow(*item(kShown));
  EXPECT_EQ(snapshotOf(*item(0)), firstOfItem0);
  EXPECT_EQ(item(0)->image(), shownByItem0);
  EXPECT_FALSE(item(kShown + 2)->hasIcon());
  EXPECT_FALSE(item(kShown + 2)->image());
  EXPECT_FALSE(snapshotOf(*item(kShown + 2)));
  // Coming into view, an item takes its current snapshot, once.
  row->scrollItemsBy(2);
  expectShowsItsWindow(*item(0));
  const auto currentOfItem0 = snapshotOf(*item(0));
  EXPECT_NE(currentOfItem0, firstOfItem0);
  row->scrollItemsBy(-3);
  expectShowsItsWindow(*item(kShown + 2));
  row->scrollItemsBy(3);
  EXPECT_EQ(snapshotOf(*item(0)), currentOfItem0);
  expectShowsItsWindow(*item(0));
}

TEST_F(WindowsRowIconTest, ItemsMadeWhileThePanelIsHiddenRefreshWhenItShows) {
  openWindows(3);
  show();
  panel->orderOut();
  // Rebuilt while hidden: the new items lie in the row but nobody sees them.
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(TabRow::kRefreshDelay);
  const auto before = snapshotOf(*item(0));
  advance(1.1);
  settle();
  EXPECT_EQ(snapshotOf(*item(0)), before);
  panel->orderFront();
  row->hostViewWillBeDisplayed();
  expectShowsItsWindow(*item(0));
  EXPECT_NE(snapshotOf(*item(0)), before);
}

// Between the show and the moment an item scrolls into view its window may
// change; the item then shows what that window has, or the placeholder.
TEST_F(WindowsRowIconTest, WindowsThatChangeBeforeTheirItemShows) {
  struct Case {
    const char* what;
    std::function<void(long number)> change;
    bool placeholder;
  };
  auto& server = platform::sim::SimWindowServer::shared();
  const std::vector<Case> cases = {
      {"closed", [&](long n) { ASSERT_TRUE(server.removeWindow(n)); }, true},
      {"minimized", [&](long n) { ASSERT_TRUE(server.setWindowMinimized(n, true)); }, true},
      {"owner hidden",
       [&](long) { ASSERT_TRUE(platform::sim::SimWorkspace::shared().hide("com.example.b")); },
       true},
      {"owner quit",
       [&](long) { ASSERT_TRUE(platform::sim::SimWorkspace::shared().quit("com.example.b")); },
       true},
      {"retitled", [&](long n) { ASSERT_TRUE(server.setWindowTitle(n, "Renamed")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)platform::sim::SimWorkspace::shared().launch("com.example.b", false);
    numbers.clear();
    openWindows(static_cast<int>(kShown));
    // Beta's windows come last: out of view.
    const long late = open("com.example.b", "Late");
    open("com.example.b", "Later");
    show();
    auto lateItem = itemTitled("Late");
    ASSERT_TRUE(lateItem);
    ASSERT_GE(lateItem->index(), static_cast<std::int64_t>(kShown));
    ASSERT_FALSE(lateItem->iconIsDecorated());

    c.change(late);
    row->selectItemAtIndexOrNearest(lateItem->index());
    ASSERT_TRUE(lateItem->iconIsDecorated());
    EXPECT_EQ(lateItem->hasDefaultIcon(), c.placeholder);
    // The title it was made with, over the window's own picture or the
    // placeholder: never the snapshot of the window next to it.
    EXPECT_EQ(lateItem->name(), "Late");
    EXPECT_EQ(lateItem->image(),
              decorated(*lateItem,
                        c.placeholder ? WindowItem::defaultWindowImage() : snapshotOf(*lateItem)));
    auto later = itemTitled("Later");
    EXPECT_NE(lateItem->image(), later->image());

    // The second's refresh finds the same: nothing stale replaces it.
    advance(1.1);
    settle();
    EXPECT_EQ(lateItem->hasDefaultIcon(), c.placeholder);
    if (!c.placeholder) expectShowsItsWindow(*lateItem);

    row.reset();
    provider.reset();
    settle();
    for (const auto& [title, number] : numbers) server.removeWindow(number);
    (void)platform::sim::SimWorkspace::shared().quit("com.example.b");
    settle();
  }
}

TEST_F(WindowsRowIconTest, ItemsFreedByARebuildWhileTheirIconIsComing) {
  openWindows(kShown + 2);
  show();
  std::vector<std::weak_ptr<Item>> old(row->items().begin(), row->items().end());
  // Rebuilt before the first items' refresh is due, and again while the
  // refresh of the second ones is on its way.
  advance(0.5);
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(TabRow::kRefreshDelay);
  for (const auto& weak : old) EXPECT_TRUE(weak.expired());
  std::vector<std::weak_ptr<Item>> second(row->items().begin(), row->items().end());
  advance(1.0 - TabRow::kRefreshDelay);
  settle();
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(TabRow::kRefreshDelay);
  for (const auto& weak : second) EXPECT_TRUE(weak.expired());
  // What was on its way has landed; the current items' own refresh follows.
  settle();
  advance(1.1);
  settle();
  for (std::size_t i = 0; i < kShown; ++i) expectShowsItsWindow(*item(i));
  // And a row let go entirely while its items' refresh is coming.
  row.reset();
  provider.reset();
  advance(1.0);
  settle();
}

}  // namespace

}  // namespace windows_row_icon_tests
