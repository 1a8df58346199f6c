/*
 * Drives pop-up menus on the simulated desktop from SimDesktopTest. The tests rely on the steps
 * given to play running one by one while the next popUpMenuPositioningItem call tracks its menu,
 * and on popUp's result telling whether an entry was chosen. RecordingDelegate logs highlight and
 * close calls, and every entry made by entry() appends its action to the same log, so tests can
 * compare the order of events. SimMenus reports entry frames and open menus, SimInput posts mouse
 * and key events, and SimWindowServer renders the screen for pixel checks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/SimDesktopTest.h"

namespace menu_tests {

using namespace platform;

namespace {

struct RecordingDelegate : MenuDelegate {
  std::vector<std::string> log;
  void menuWillHighlightItem(Menu&, const std::shared_ptr<MenuItem>& item) override {
    // A highlight cleared to no entry is logged as "none".
    log.push_back("highlight " + (item ? item->title() : std::string("none")));
  }
  void menuDidClose(Menu& menu) override { log.push_back("close " + menu.title()); }
};

// A view in an entry that takes its own clicks.
struct ClickableView : View, MenuTrackingView {
  using View::View;
  // Counts the mouse-ups that the menu hands to this view instead of treating them as a choice.
  int ups = 0;
  void menuMouseUp(Point, bool) override { ++ups; }
};

class MenuTest : public SimDesktopTest {
 protected:
  // Each test starts with a menu titled "Row" holding One, Two and Three, all logging into the
  // shared delegate.
  void SetUp() override {
    SimDesktopTest::SetUp();
    menu = Menu::make("Row");
    delegate = std::make_shared<RecordingDelegate>();
    menu->setDelegate(delegate);
    for (const char* title : {"One", "Two", "Three"}) menu->addItem(entry(title));
  }
  std::shared_ptr<MenuItem> entry(const std::string& title) {
    // The action captures this and writes to the fixture's delegate log, so it must not outlive
    // the fixture.
    return MenuItem::make(title, [this](const std::shared_ptr<MenuItem>& sender) {
      delegate->log.push_back("action " + sender->title());
    });
  }
  static Point centerOf(const std::shared_ptr<MenuItem>& item) {
    // Fails the test when the entry has no frame on screen, returning the origin so the step can
    // go on.
    auto frame = sim::SimMenus::shared().globalFrameOfItem(*item);
    EXPECT_TRUE(frame.has_value());
    return frame ? Point{frame->midX(), frame->midY()} : Point{};
  }
  // Pops the menu at (300, 700) with no entry to line up and no view, and returns whether an entry
  // was chosen.
  bool popUp() { return menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr); }

  std::shared_ptr<Menu> menu;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(MenuTest, AClickOnARowChoosesItAndTheActionRunsAfterTheClose) {
  auto two = menu->itemAtIndex(1);
  bool shownAtPopUpLevel = false;
  play({[&] {
          // The first step checks that a pop-up-level window covers (300, 699), just below the
          // requested point. It then moves the pointer onto Two so the highlight is logged before
          // the click.
          for (auto& info : onScreenWindowList())
            shownAtPopUpLevel |=
                info.level == kPopUpMenuWindowLevel && info.frame.contains({300, 699});
          sim::SimInput::shared().postMouseMove(centerOf(two));
        },
        [&] { sim::SimInput::shared().postClick(centerOf(two), false); }});
  EXPECT_TRUE(popUp());
  EXPECT_TRUE(shownAtPopUpLevel);
  // The action runs only after the menu has closed, as the log order shows.
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"highlight Two", "close Row", "action Two"}));
  EXPECT_FALSE(sim::SimMenus::shared().isTracking());
  EXPECT_FALSE(two->isHighlighted());
  // After closing, no window is left at pop-up level.
  for (auto& info : onScreenWindowList()) EXPECT_NE(info.level, kPopUpMenuWindowLevel);
}

TEST_F(MenuTest, AClickOutsideClosesWithoutChoosing) {
  play({[&] { sim::SimInput::shared().postClick({1200, 100}, false); }});
  EXPECT_FALSE(popUp());
  // Closing without a choice logs only the close, and no highlight.
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"close Row"}));
}

TEST_F(MenuTest, KeysMoveOverSeparatorsAndDisabledEntries) {
  menu->insertItem(MenuItem::separatorItem(), 1);
  auto off = entry("Off");
  off->setEnabled(false);
  menu->insertItem(off, 2);
  auto inert = MenuItem::make("Heading");  // no action: not chosen under autoenabling
  menu->insertItem(inert, 0);
  // The order becomes Heading, One, separator, Off, Two, Three. The first down arrow skips
  // Heading, which has no action, and lands on One. The second skips the separator and the
  // disabled Off and lands on Two. Return then chooses Two.
  play({[] { key(kVK_DownArrow); }, [] { key(kVK_DownArrow); }, [] { key(kVK_Return); }});
  EXPECT_TRUE(popUp());
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"highlight One", "highlight Two", "close Row",
                                                     "action Two"}));
}

TEST_F(MenuTest, EscapeClosesAndTimersOfTheTrackingModesKeepRunning) {
  bool defaultFired = false;
  // This timer is due at 0.5 but is registered only for the default mode.
  auto defaultTimer = RunLoopTimer::make(0.5, false, [&](RunLoopTimer&) { defaultFired = true; });
  RunLoop::main().addTimer(defaultTimer, kDefaultRunLoopMode);
  bool defaultHadFired = true;
  // This timer fires at 1 in the tracking mode, records whether the default-mode timer has already
  // run, and closes the menu.
  auto trackingTimer = RunLoopTimer::make(1, false, [&](RunLoopTimer&) {
    defaultHadFired = defaultFired;
    key(kVK_Escape);
  });
  RunLoop::main().addTimer(trackingTimer, kEventTrackingRunLoopMode);
  EXPECT_FALSE(popUp());
  // The default-mode timer was held back while the menu tracked, even though its time had passed.
  EXPECT_FALSE(defaultHadFired);
  EXPECT_DOUBLE_EQ(now(), 1);
  // Running the loop with no time passing lets the held default-mode timer fire now that tracking
  // has ended.
  advance(0);
  EXPECT_TRUE(defaultFired);
}

TEST_F(MenuTest, AMenuNoOneCanEverCloseClosesAtOnce) {
  // With no queued steps and no timers, nothing could ever close the menu, so tracking ends at
  // once at time 0.
  EXPECT_FALSE(popUp());
  EXPECT_DOUBLE_EQ(now(), 0);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"close Row"}));
}

TEST_F(MenuTest, ASecondMenuCannotPopUpWhileOneTracks) {
  auto other = Menu::make();
  other->addItem(entry("Else"));
  bool secondShown = true;
  play({[&] {
          // This second pop-up is attempted from inside the first one's tracking and must fail.
          secondShown = other->popUpMenuPositioningItem(nullptr, {10, 10}, nullptr);
        },
        [] { key(kVK_Escape); }});
  EXPECT_FALSE(popUp());
  EXPECT_FALSE(secondShown);
}

TEST_F(MenuTest, CustomViewsTakeTheirOwnClicksAndKnowTheirEntry) {
  auto view = std::make_shared<ClickableView>(Rect(0, 0, 120, 30));
  auto custom = entry("Custom");
  custom->setView(view);
  menu->addItem(custom);
  // The view can be mapped back to the entry that holds it.
  EXPECT_EQ(MenuItem::enclosingMenuItem(*view), custom);
  bool inMenuWindow = false;
  play({[&] {
          // While open, the custom view is placed in the menu's pop-up-level window.
          inMenuWindow = view->window() && view->window()->level() == kPopUpMenuWindowLevel;
          sim::SimInput::shared().postClick(centerOf(custom), false);
        },
        [] { key(kVK_Escape); }});
  // The click went to the view, which counted one mouse-up, and chose nothing, so Escape closes
  // the menu without a choice.
  EXPECT_FALSE(popUp());
  EXPECT_TRUE(inMenuWindow);
  EXPECT_EQ(view->ups, 1);
  // Closing the menu takes the view out of the menu window again.
  EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(MenuTest, SubmenusOpenBesideTheirEntryAndCloseWithTheMenu) {
  auto sub = Menu::make("Sub");
  auto subDelegate = std::make_shared<RecordingDelegate>();
  sub->setDelegate(subDelegate);
  auto deep = MenuItem::make(
      "Deep", [&](const std::shared_ptr<MenuItem>&) { delegate->log.push_back("action Deep"); });
  sub->addItem(deep);
  auto parent = MenuItem::make("More Things");
  parent->setSubmenu(sub);
  menu->addItem(parent);
  EXPECT_EQ(sub->supermenu(), menu);
  std::vector<std::shared_ptr<Menu>> open;
  // Hovering over the parent entry opens the submenu, and the next step then clicks Deep inside
  // it.
  play({[&] { sim::SimInput::shared().postMouseMove(centerOf(parent)); },
        [&] {
          open = sim::SimMenus::shared().openMenus();
          sim::SimInput::shared().postClick(centerOf(deep), false);
        }});
  EXPECT_TRUE(popUp());
  // The main menu and its submenu are both open, with the submenu second.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[1], sub);
  // The submenu's own delegate sees the highlight and close of Deep.
  EXPECT_EQ(subDelegate->log, (std::vector<std::string>{"highlight Deep", "close Sub"}));
  // Deep's action writes to the main delegate's log.
  EXPECT_EQ(delegate->log.back(), "action Deep");
}

TEST_F(MenuTest, EntriesChangedWhileOpenAreLaidOutAgain) {
  double heightBefore = 0, heightAfter = 0;
  play({[&] {
          heightBefore = sim::SimMenus::shared().windowOfMenu(*menu)->frame().height();
          menu->addItem(entry("Four"));
          menu->addItem(entry("Five"));
          heightAfter = sim::SimMenus::shared().windowOfMenu(*menu)->frame().height();
        },
        [&] { sim::SimInput::shared().postClick(centerOf(menu->itemWithTitle("Five")), false); }});
  EXPECT_TRUE(popUp());
  // Two rows added while open make the window grow by 40, which is 20 per row.
  EXPECT_DOUBLE_EQ(heightAfter - heightBefore, 40);
  EXPECT_EQ(delegate->log.back(), "action Five");
}

TEST_F(MenuTest, ABatchOfEntriesJoinsAnOpenMenuInOrderAsSingleAdditionsWould) {
  auto other = Menu::make("Other");
  auto moved = entry("Six");
  other->addItem(moved);
  auto four = entry("Four");
  double heightBefore = 0, heightAfter = 0;
  play({[&] {
          heightBefore = sim::SimMenus::shared().windowOfMenu(*menu)->frame().height();
          // Three is this menu's already and Four comes twice: each stays once.
          menu->addItems({four, entry("Five"), menu->itemAtIndex(2), four, nullptr, moved});
          heightAfter = sim::SimMenus::shared().windowOfMenu(*menu)->frame().height();
        },
        [&] { sim::SimInput::shared().postClick(centerOf(menu->itemWithTitle("Six")), false); }});
  EXPECT_TRUE(popUp());
  std::vector<std::string> titles;
  for (const auto& item : menu->items()) titles.push_back(item->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Three", "Four", "Five", "Six"}));
  EXPECT_DOUBLE_EQ(heightAfter - heightBefore, 60);
  // Adding an entry that belongs to another menu takes it out of that menu.
  EXPECT_EQ(other->numberOfItems(), 0) << "an entry belongs to one menu";
  EXPECT_EQ(moved->menu(), menu);
  EXPECT_EQ(delegate->log.back(), "action Six");
}

TEST_F(MenuTest, TheMenuIsDrawnInTheScreenPicture) {
  std::shared_ptr<Image> picture;
  Point inPicture;
  play({[&] {
          // Samples a point 4 in from the right edge of the first row, at mid-height, and maps it
          // into the rendered picture.
          auto frame = *sim::SimMenus::shared().globalFrameOfItem(*menu->itemAtIndex(0));
          inPicture = sim::SimWindowServer::shared().imagePointForGlobalPoint(
              {frame.maxX() - 4, frame.midY()});
          picture = sim::SimWindowServer::shared().renderScreen();
        },
        [] { key(kVK_Escape); }});
  popUp();
  ASSERT_TRUE(picture);
  auto pixel = picture->colorAt(inPicture);
  // That spot of the row is drawn near white in all three channels.
  EXPECT_GT(pixel.red, 0.9);
  EXPECT_GT(pixel.green, 0.9);
  EXPECT_GT(pixel.blue, 0.9);
}

TEST_F(MenuTest, ASubmenuAttachedUnderThePointerOpensOnceChangesArePassedOn) {
  auto two = menu->itemAtIndex(1);
  auto sub = Menu::make("Sub");
  sub->addItem(entry("Inner"));
  std::vector<std::size_t> open;
  play({[&] { sim::SimInput::shared().postMouseMove(centerOf(two)); },
        [&] {
          // With change messages off, attaching a submenu under the pointer does not open it.
          // Turning them back on passes the change on, and the submenu opens, which gives the
          // recorded counts 1 and then 2.
          menu->setMenuChangedMessagesEnabled(false);
          two->setSubmenu(sub);
          open.push_back(sim::SimMenus::shared().openMenus().size());
          menu->setMenuChangedMessagesEnabled(true);
          open.push_back(sim::SimMenus::shared().openMenus().size());
        },
        [] { key(kVK_Escape); }});
  EXPECT_FALSE(popUp());
  EXPECT_EQ(open, (std::vector<std::size_t>{1, 2}));
}

TEST_F(MenuTest, ColouredRunsOfAnAttributedTitleAreDrawnInTheirColour) {
  const Color orange{1, 0.5, 0, 1};
  AttributedString title;
  // The eight wide bold letters give the orange run enough area to pass the pixel count below.
  title.append("WWWWWWWW", Font::boldSystemFontOfSize(14), orange);
  title.append(" Plain", Font::systemFontOfSize(14));
  auto one = menu->itemAtIndex(0);
  one->setAttributedTitle(title);
  int orangePixels = 0, darkPixels = 0;
  play({[&] {
          auto frame = *sim::SimMenus::shared().globalFrameOfItem(*one);
          auto picture = sim::SimWindowServer::shared().renderScreen();
          // Scans the first row in steps of one point and counts pixels close to orange and pixels
          // that are near black.
          for (double x = frame.minX(); x < frame.maxX(); x += 1) {
            for (double y = frame.minY(); y < frame.maxY(); y += 1) {
              auto pixel = picture->colorAt(
                  sim::SimWindowServer::shared().imagePointForGlobalPoint({x, y}));
              orangePixels += pixel.red > 0.85 && pixel.green > 0.35 && pixel.green < 0.65 &&
                              pixel.blue < 0.2;
              darkPixels += pixel.red < 0.2 && pixel.green < 0.2 && pixel.blue < 0.2;
            }
          }
        },
        [] { key(kVK_Escape); }});
  popUp();
  EXPECT_GT(orangePixels, 20);
  EXPECT_GT(darkPixels, 5);  // the plain run in the row's ink
}

TEST_F(MenuTest, MenusKeepTheirEntriesInOrder) {
  auto two = menu->itemAtIndex(1);
  EXPECT_EQ(two->menu(), menu);
  auto other = Menu::make();
  // Adding an entry to a second menu removes it from the first, leaving that menu with two entries
  // and an index of -1 for it.
  other->addItem(two);  // an entry belongs to one menu
  EXPECT_EQ(menu->numberOfItems(), 2);
  EXPECT_EQ(two->menu(), other);
  EXPECT_EQ(menu->indexOfItem(two), -1);
  // The tag lookup now finds the entry through its new menu.
  two->setTag(29485);
  EXPECT_EQ(other->itemWithTag(29485), two);
  menu->removeAllItems();
  EXPECT_EQ(menu->numberOfItems(), 0);
  // An index past the end gives null rather than failing.
  EXPECT_EQ(menu->itemAtIndex(0), nullptr);
}

TEST_F(MenuTest, ImagesMadeOnDemandAreMadeOnceWhenTheirRowIsDrawnOnScreen) {
  // Far taller than the screen: the rows past its bottom edge are never seen.
  constexpr int kRows = 200;
  std::vector<int> made(kRows, 0);
  auto lazy = Menu::make("Lazy");
  auto eager = Menu::make("Eager");
  for (int i = 0; i < kRows; ++i) {
    auto row = entry("Entry " + std::to_string(i));
    // The maker declares 16 by 16 but makes a 16 by 12 image. It counts its runs per row in made.
    row->setImageMaker(Size{16, 16}, [&made, i] {
      ++made[i];
      return Image::make(Size{16, 12});
    });
    lazy->addItem(row);
    auto twin = entry("Entry " + std::to_string(i));
    twin->setImage(Image::make(Size{16, 12}));
    eager->addItem(twin);
  }
  const auto first = lazy->itemAtIndex(0), last = lazy->itemAtIndex(kRows - 1);
  // The menu with makers has the same size as its twin with real 16 by 12 images, and building
  // that layout ran no maker.
  EXPECT_EQ(lazy->size(), eager->size()) << "laid out as the made images will be";
  EXPECT_EQ(std::count(made.begin(), made.end(), 0), kRows) << "layout makes nothing";

  // The screen is rendered twice while the menu is open, then Escape closes it.
  play({[] { (void)sim::SimWindowServer::shared().renderScreen(); },
        [] { (void)sim::SimWindowServer::shared().renderScreen(); }, [] { key(kVK_Escape); }});
  (void)lazy->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr);
  // The first row was drawn in both renders, but its maker ran only once.
  EXPECT_EQ(made[0], 1) << "drawn twice, made once";
  EXPECT_EQ(made[kRows - 1], 0) << "never on screen";
  EXPECT_GT(std::count(made.begin(), made.end(), 0), kRows / 2);

  // Asked for, it is made then and kept.
  auto image = last->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{16, 12}));
  EXPECT_EQ(last->image(), image);
  EXPECT_EQ(made[kRows - 1], 1);
  EXPECT_EQ(last->imageSize(), (Size{16, 12}));
  EXPECT_TRUE(first->image());

  // An image set in its place wins over a maker not yet run.
  auto replaced = lazy->itemAtIndex(kRows - 2);
  auto given = Image::make(Size{8, 8});
  // Setting an image before the maker has run means the maker never runs.
  replaced->setImage(given);
  EXPECT_EQ(replaced->image(), given);
  EXPECT_EQ(made[kRows - 2], 0);
}

}  // namespace

namespace {

// The borderless window sits at screen-saver level, and the menu must still appear above it. The
// row for a 148 by 100 image must be at least 100 tall, while a plain row stays 20.
TEST_F(MenuTest, AMenuShowsAboveAFloatingWindowAndEntryImagesAtTheirSize) {
  auto window = Window::make(Rect(200, 200, 400, 300), kBorderlessWindowMask);
  window->setLevel(kScreenSaverWindowLevel);
  window->orderFront();
  auto big = entry("Snapshot");
  big->setImage(Image::make(Size{148, 100}));
  menu->addItem(big);
  int menuLevel = 0;
  std::optional<Rect> bigRow, oneRow;
  play({[&] {
    for (auto& info : onScreenWindowList())
      if (info.windowNumber != window->windowNumber()) menuLevel = std::max(menuLevel, info.level);
    bigRow = sim::SimMenus::shared().globalFrameOfItem(*big);
    oneRow = sim::SimMenus::shared().globalFrameOfItem(*menu->itemAtIndex(0));
    sim::SimInput::shared().postKey(kVK_Escape, true);
  }});
  (void)menu->popUpMenuPositioningItem(nullptr, {10, 10}, window->contentView());
  EXPECT_GT(menuLevel, kScreenSaverWindowLevel);
  ASSERT_TRUE(bigRow && oneRow);
  EXPECT_GE(bigRow->height(), 100);
  EXPECT_EQ(oneRow->height(), 20);
}

}  // namespace

}  // namespace menu_tests
