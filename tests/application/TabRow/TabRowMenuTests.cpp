/*
 * Tests of a TabRow's configure menu for its selected item on the simulated desktop. The steps
 * handed to play() run while the pop-up menu tracks: they pick an entry by clicking the middle of
 * its frame through SimMenus and SimInput, or press Escape. MenuItemUnderTest logs the tracking
 * calls and keeps the menu for inspection. MenuProvider notes how many item entries it was given,
 * adds one of its own, and logs removal requests while refusing them. selectConfigurable builds a
 * row whose selected item is a configurable, removable item appended after the provider's items.
 */
#include <gtest/gtest.h>

#include "Item/Files/FileSystemItem.h"
#include "TabRowFixture.h"
#include "Views/EventCaptureView.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"

namespace tab_row_menu_tests {

using namespace platform;

namespace {

std::vector<std::string> titles(const Menu& menu) {
  std::vector<std::string> out;
  // Separators become "-", so an expected list reads like a list of names.
  for (const auto& entry : menu.items()) out.push_back(entry->isSeparatorItem() ? "-" : entry->title());
  return out;
}

// A configurable item that may stand for a file that is gone; it logs the
// menu tracking calls and offers one entry of its own.
class MenuItemUnderTest : public TestItem {
 public:
  static std::shared_ptr<MenuItemUnderTest> named(const std::string& name) {
    return make<MenuItemUnderTest>([&](MenuItemUnderTest& i) {
      return i.initWithFrame(Rect(0, 0, 77, 77), nullptr, name);
    });
  }
  bool configurable() const override { return isConfigurable; }
  bool representsFileSystemItem() const override { return isFile; }
  bool represenedFileSystemItemExists() override { return exists; }
  std::vector<std::shared_ptr<MenuItem>> configureMenuItems() override {
    // Choosing this entry logs "own chosen", which shows the item's own entries come first.
    return {MenuItem::make("Own", [](const std::shared_ptr<MenuItem>&) {
      recording().push_back("own chosen");
    })};
  }
  void menuTrackingWillBegin(const std::shared_ptr<Menu>& m) override {
    // Keeps the menu so a test can read its title and entries after it closes; tests reset it to
    // tell whether a new menu opened.
    menu = m;
    recording().push_back("begin");
  }
  void menuTrackingIsContinuing(const std::shared_ptr<Menu>&) override {
    recording().push_back("continue");
  }
  void menuTrackingDidFinish(const std::shared_ptr<Menu>&) override {
    recording().push_back("finish");
  }
  bool isConfigurable = true, isFile = false, exists = true;
  std::shared_ptr<Menu> menu;
};

class MenuProvider : public RecordingProvider {
 public:
  MenuItems menuItemsForItemConfigure(const std::shared_ptr<Item>&,
                                      const MenuItems& existing) override {
    // The test expects 1, the item's single entry.
    seenExisting = existing.size();
    return {MenuItem::make("Provider's", nullptr)};
  }
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool confirm) override {
    recording().push_back("remove " + item->name().value_or("") + (confirm ? " confirmed" : ""));
    // Refuses, so the row keeps the item; the log shows whether confirmation was asked for.
    return false;
  }
  std::size_t seenExisting = 0;
};

class TabRowMenuTest : public TabRowTest {
 protected:
  std::shared_ptr<MenuItemUnderTest> selectConfigurable() {
    auto menuProvider = std::make_shared<MenuProvider>();
    menuProvider->names = {"a", "b"};
    provider = menuProvider;
    row = TabRow::initWithHostView(host, Rect(0, 0, 10, 10), provider);
    row->setFrame(Rect(0, 0, 600, 137), Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    auto item = MenuItemUnderTest::named("Report");
    // Removable so the missing-file menu offers removal.
    item->setRemovable(true);
    auto items = row->items();
    items.push_back(item);
    // The new item lands at index 2, after "a" and "b".
    row->setItems(items);
    row->setSelectedItem(item);
    recording().clear();
    return item;
  }
  static std::function<void()> press(std::uint16_t code) {
    // Key down then key up, a complete press.
    return [code] {
      sim::SimInput::shared().postKey(code, true);
      sim::SimInput::shared().postKey(code, false);
    };
  }
  std::function<void()> chooseEntry(std::size_t index) {
    // The ASSERTs only end this step, and they fail it when no menu is open or the entry has no
    // frame.
    return [index] {
      auto menus = sim::SimMenus::shared().openMenus();
      ASSERT_FALSE(menus.empty());
      auto frame = sim::SimMenus::shared().globalFrameOfItem(*menus.front()->items().at(index));
      ASSERT_TRUE(frame);
      sim::SimInput::shared().postClick({frame->midX(), frame->midY()}, false);
    };
  }
};

}  // namespace

TEST_F(TabRowMenuTest, ConfigureButtonShowsItemThenProviderEntriesAndWatchesKeysWhileOpen) {
  auto item = selectConfigurable();
  bool timerWhileOpen = false;
  play({[&] {
          timerWhileOpen = row->keyWatchTimer() != nullptr;
          // Advancing the run loop while the menu is open is what produces the "continue" entry.
          RunLoop::main().advanceBy(0.1);
        },
        chooseEntry(0)});
  ASSERT_TRUE(row->selectedItemConfigureButton()->sendAction());
  ASSERT_TRUE(item->menu);
  EXPECT_EQ(item->menu->title(), "QuorvantConfigurator");
  EXPECT_EQ(titles(*item->menu), (std::vector<std::string>{"Own", "-", "Provider's"}));
  EXPECT_FALSE(item->menu->autoenablesItems());
  // The provider was handed exactly the item's one entry.
  EXPECT_EQ(static_cast<MenuProvider&>(*provider).seenExisting, 1u);
  EXPECT_TRUE(timerWhileOpen);
  // The key watch lasts only while the menu is open.
  EXPECT_EQ(row->keyWatchTimer(), nullptr);
  EXPECT_EQ(recording(),
            (std::vector<std::string>{"begin", "continue", "own chosen", "finish"}));
}

TEST_F(TabRowMenuTest, TheConfigureButtonsMenuHangsCentredSixPointsUnderIt) {
  auto item = selectConfigurable();
  auto window = Window::make(Rect(100, 100, 800, 300));
  window->contentView()->addSubview(row);
  // A selection by the pointer reveals the item's buttons.
  row->setSelectedItem(nullptr, kSelectionMethodNone);
  row->setSelectedItem(item, kSelectionMethodMouse);
  advance(0.5);
  ASSERT_FALSE(row->selectedItemConfigureButton()->isHidden());
  Rect menuFrame;
  play({[&] {
    auto menus = sim::SimMenus::shared().openMenus();
    ASSERT_FALSE(menus.empty());
    menuFrame = sim::SimMenus::shared().windowOfMenu(*menus.front())->frame();
    press(kVK_Escape)();
  }});
  row->configureSelectedItemWithMethod(0);
  auto button = row->selectedItemConfigureButton();
  // The button's bounds taken to screen coordinates through window coordinates.
  const Rect under = window->convertRectToScreen(button->convertRectToWindow(button->bounds()));
  EXPECT_NEAR(menuFrame.midX(), under.midX(), 1);
  // The menu's maxY lies 6 points below the button's minY, centred to within a point.
  EXPECT_NEAR(menuFrame.maxY(), under.minY() - 6, 0.5);
  // Taken out of the window so the window can be released.
  row->removeFromSuperview();
}

TEST_F(TabRowMenuTest, AConfigureMenuThatIsNotShownLeavesNoKeyWatchBehind) {
  selectConfigurable();
  // Another menu is open: the desktop shows one pop-up menu at a time.
  auto other = Menu::make("Other");
  other->addItem(MenuItem::make("Entry", [](const std::shared_ptr<MenuItem>&) {}));
  bool watchAfterRefusal = true;
  std::size_t ticksAfterRefusal = 0;
  play({[&] {
          // Runs while the other menu tracks, so the configure menu cannot be shown.
          row->configureSelectedItemWithMethod(1);
          watchAfterRefusal = row->keyWatchTimer() != nullptr;
          const auto before = recording().size();
          RunLoop::main().advanceBy(0.5);
          ticksAfterRefusal = recording().size() - before;
        },
        press(kVK_Escape)});
  other->popUpMenuPositioningItem(nullptr, Point{300, 300}, nullptr);
  EXPECT_FALSE(watchAfterRefusal);
  // No run-loop ticks log anything once the refused call has returned.
  EXPECT_EQ(ticksAfterRefusal, 0u) << "no menuTrackingIsContinuing once the call returned";
  EXPECT_EQ(recording(), (std::vector<std::string>{"begin", "finish"}));
}

TEST_F(TabRowMenuTest, MissingFileOffersIdentifyAndRemovalOnlyWhenRemovable) {
  auto item = selectConfigurable();
  item->isFile = true;
  item->exists = false;
  // Entry 2 is the removal entry, after the separator.
  play({chooseEntry(2)});
  row->configureSelectedItemWithMethod(0);
  ASSERT_TRUE(item->menu);
  EXPECT_EQ(titles(*item->menu), (std::vector<std::string>{"Identify missing 'Report'...", "-",
                                                           "Remove from Tab Row...."}));
  EXPECT_TRUE(std::find(recording().begin(), recording().end(), "remove Report confirmed") !=
              recording().end());

  // Once the item is not removable, a missing file's menu has no entries at all, not even the
  // identify entry.
  item->setRemovable(false);
  item->menu.reset();
  play({press(kVK_Escape)});
  row->configureSelectedItemWithMethod(0);
  ASSERT_TRUE(item->menu);
  EXPECT_TRUE(item->menu->items().empty());
}

TEST_F(TabRowMenuTest, SecondaryOrControlClickOnTheSelectionOpensTheMenuAPlainClickInvokes) {
  auto item = selectConfigurable();
  auto& capture = *row->selectedItemEventCaptureView();
  Event event;
  play({press(kVK_Escape)});
  // A secondary click opens the menu; so does a plain mouseUp with the control flag.
  row->rightMouseUp(event, capture);
  EXPECT_TRUE(item->menu);

  item->menu.reset();
  event.flags = kModifierControl;
  play({press(kVK_Escape)});
  row->mouseUp(event, capture);
  EXPECT_TRUE(item->menu);

  item->menu.reset();
  item->isConfigurable = false;
  // Not configurable: no menu opens, so no Escape step is queued.
  row->rightMouseUp(event, capture);
  EXPECT_FALSE(item->menu);

  recording().clear();
  row->mouseUp(Event{}, capture);
  // The invocation is deferred, so the run loop must advance before "invoke Report" is logged.
  RunLoop::main().advanceBy(0.01);
  EXPECT_TRUE(std::find(recording().begin(), recording().end(), "invoke Report") !=
              recording().end());
}

}  // namespace tab_row_menu_tests
