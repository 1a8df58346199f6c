/*
 * Checks the simulated screens through the platform Screen API: frames and visible frames with a
 * menu bar and a dock, the order of several screens, which screen counts as main, display
 * reconfiguration callbacks, pointer state, and flipping between top-left and global coordinates.
 * The tests change the layout through the shared SimScreens simulator and read it back through
 * Screen, the window and the mouse functions. Global coordinates have y growing upward from the
 * bottom of the primary screen, which is the screen at origin 0,0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Mouse.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/TestEnvironment.h"

namespace screen_tests {

using namespace platform;
using sim::DockSide;
using sim::SimScreens;

namespace {

// Resets SimScreens before and after each test, and the window server before it, so that screens,
// dock, main index and pointer set by one test do not carry into the next.
class ScreenTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    screens.reset();
    sim::SimWindowServer::shared().reset();
  }
  void TearDown() override {
    screens.reset();
    QuorvantTest::TearDown();
  }
  SimScreens& screens = SimScreens::shared();
};

TEST_F(ScreenTest, VisibleFrameLosesTheMenuBarAndTheDock) {
  struct Case {
    DockSide side;
    Rect visible;
  };
  // The screen is 900 high and the menu bar takes 22 at the top, leaving 878. A bottom dock of 70
  // raises the origin to y 70 and leaves 878 - 70 = 808. A left dock moves x to 70 and leaves a
  // width of 1440 - 70 = 1370. A right dock keeps x at 0 with the same width.
  for (Case c :
       {Case{DockSide::Bottom, Rect(0, 70, 1440, 808)},
        Case{DockSide::Left, Rect(70, 0, 1370, 878)}, Case{DockSide::Right, Rect(0, 0, 1370, 878)},
        Case{DockSide::None, Rect(0, 0, 1440, 878)}}) {
    screens.setDock(c.side, 70);
    auto all = Screen::screens();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->frame(), Rect(0, 0, 1440, 900));
    // The side is printed as a number so that a failure names its case.
    EXPECT_EQ(all[0]->visibleFrame(), c.visible) << static_cast<int>(c.side);
  }
}

TEST_F(ScreenTest, SecondaryScreensKeepTheirOrderAndOnlyTheirDock) {
  // The primary screen (origin 0,0) second in the system's list.
  screens.setScreens(
      {Rect(-1920, 0, 1920, 1080), Rect(0, 0, 1440, 900), Rect(1440, 100, 1024, 768)});
  // A dock 60 thick on the left of the screen at index 2.
  screens.setDock(DockSide::Left, 60, 2);
  EXPECT_EQ(screens.primaryScreenIndex(), 1);
  auto all = Screen::screens();
  ASSERT_EQ(all.size(), 3u);
  // Only the primary screen loses the 22-point menu bar, and only screen 2 loses the dock: its x
  // becomes 1440 + 60 = 1500 and its width 1024 - 60 = 964.
  EXPECT_EQ(all[0]->visibleFrame(), Rect(-1920, 0, 1920, 1080));
  EXPECT_EQ(all[1]->visibleFrame(), Rect(0, 0, 1440, 878));
  EXPECT_EQ(all[2]->visibleFrame(), Rect(1500, 100, 964, 768));
  EXPECT_EQ(screens.dockFrame(), Rect(1440, 100, 60, 768));
  // With no key window and no chosen index, the main screen is the primary screen even though it
  // is listed second.
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(0, 0, 1440, 900));
}

TEST_F(ScreenTest, MainScreenFollowsTheKeyWindowThenTheChosenMenuBar) {
  screens.setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)});
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(0, 0, 1440, 900));
  screens.setMainScreenIndex(1);
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(1440, 0, 1920, 1080));

  auto window = Window::make(Rect(100, 100, 400, 300), kTitledWindowMask);
  window->makeKeyAndOrderFront();
  // A key window outranks the chosen index: this window lies wholly on screen 0.
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(0, 0, 1440, 900));
  // From x 1300 to 1700, 140 points fall on screen 0 and 260 on screen 1, so screen 1 becomes
  // main.
  window->setFrame(Rect(1300, 100, 400, 300), true);  // mostly on the second screen
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(1440, 0, 1920, 1080));
  window->orderOut();
  screens.setMainScreenIndex(std::nullopt);
  EXPECT_EQ(Screen::mainScreen()->frame(), Rect(0, 0, 1440, 900));

  // With no screens, mainScreen() is null and the list is empty.
  screens.setScreens({});
  EXPECT_EQ(Screen::mainScreen(), nullptr);
  EXPECT_TRUE(Screen::screens().empty());
}

TEST_F(ScreenTest, ReconfigurationCallbacksRunBeforeAndAfterAChange) {
  std::vector<std::string> log;
  // Each call logs its flags and the screen count it sees; the token is needed to remove the
  // callback later.
  const long token = addDisplayReconfigurationCallback([&](uint32_t flags) {
    log.push_back(std::to_string(flags) + ":" + std::to_string(Screen::screens().size()));
  });

  screens.setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)});
  ASSERT_EQ(log.size(), 2u);
  // The begin call runs before the change, so it still counts the one default screen.
  EXPECT_EQ(log[0], std::to_string(kDisplayBeginConfigurationFlag) + ":1");  // still the old list
  const uint32_t added = kDisplayAddFlag | kDisplayDesktopShapeChangedFlag;
  EXPECT_EQ(log[1], std::to_string(added) + ":2");

  log.clear();
  // Setting an identical list fires no callback at all.
  screens.setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)});  // no change
  EXPECT_TRUE(log.empty());

  // The 1440x900 primary becomes 1680x1050 and the second screen goes, so the flags report a
  // removal and a mode change.
  screens.setScreens({Rect(0, 0, 1680, 1050)});
  ASSERT_EQ(log.size(), 2u);
  const uint32_t removed =
      kDisplayRemoveFlag | kDisplaySetModeFlag | kDisplayDesktopShapeChangedFlag;
  EXPECT_EQ(log[1], std::to_string(removed) + ":1");

  log.clear();
  // The 1680x1050 screen moves left of the origin and a new screen takes the origin, so the flags
  // report an add, a move and a new main screen.
  screens.setScreens({Rect(-1680, 0, 1680, 1050), Rect(0, 0, 1440, 900)});  // primary moves
  ASSERT_EQ(log.size(), 2u);
  const uint32_t moved =
      kDisplayAddFlag | kDisplayMovedFlag | kDisplaySetMainFlag | kDisplayDesktopShapeChangedFlag;
  EXPECT_EQ(log[1], std::to_string(moved) + ":2");

  log.clear();
  removeDisplayReconfigurationCallback(token);
  screens.setScreens({Rect(0, 0, 1440, 900)});
  EXPECT_TRUE(log.empty());
}

TEST_F(ScreenTest, PointerAndButtons) {
  // The default pointer sits at the centre of the default 1440x900 screen, with no buttons held.
  EXPECT_EQ(mouseLocation(), (Point{720, 450}));
  EXPECT_EQ(pressedMouseButtons(), 0u);
  screens.setMouseLocation({3, 897});
  screens.setPressedMouseButtons(kLeftMouseButtonMask | kRightMouseButtonMask);
  EXPECT_EQ(mouseLocation(), (Point{3, 897}));
  EXPECT_EQ(pressedMouseButtons(), 3u);
}

TEST_F(ScreenTest, TopLeftScriptCoordinatesFlipAroundThePrimaryScreen) {
  // The primary 1440x900 screen is listed second; flipping uses its height, 900, whatever the list
  // order.
  screens.setScreens({Rect(1440, -180, 1920, 1080), Rect(0, 0, 1440, 900)});
  // y becomes 900 - y, so 20 becomes 880 and back again.
  EXPECT_EQ(screens.globalPointFromTopLeft({10, 20}), (Point{10, 880}));
  EXPECT_EQ(screens.topLeftPointFromGlobal({10, 880}), (Point{10, 20}));
  // A point on the screen above the primary flips to a negative y: 900 - 1000 = -100.
  EXPECT_EQ(screens.globalPointFromTopLeft({1500, 1000}), (Point{1500, -100}));
  // A rectangle flips by its top edge: 900 - 50 - 300 = 550.
  EXPECT_EQ(screens.globalRectFromTopLeft(Rect(100, 50, 400, 300)), Rect(100, 550, 400, 300));
  EXPECT_EQ(screens.topLeftRectFromGlobal(Rect(100, 550, 400, 300)), Rect(100, 50, 400, 300));
}

}  // namespace

}  // namespace screen_tests
