/*
 * Checks the panel window's placement and look: its frame next to a side Dock, the host view's
 * maximum frame, which screen is primary and which one a keyboard activation uses, the corner
 * geometry and the mouse activation mode, the window level per activation method, the delayed
 * content and backdrop colour after Command-Tab, the environment given to the host view, and how
 * DockManager reads the Dock's side from a screen's frame and visible frame. Screens, the Dock,
 * the pointer and pressed buttons are set through SimScreens before launch or before each
 * activation. Loops over case tables share one launch, and each activation is dismissed before the
 * next case.
 */
#include <gtest/gtest.h>

#include "DockManager/DockManager.h"
#include "HostView/HostView.h"
#include "application/AppFixture.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

namespace panel_window_tests {

using namespace platform;
using platform::sim::DockSide;
using platform::sim::SimScreens;

// A 70-point Dock on the left moves the origin to 70 and narrows the width to 1440 - 70 = 1370; on
// the right only the width shrinks, and a bottom Dock or none leaves the full 1440 x 900.
TEST_F(AppTest, WindowFrameAvoidsASideDock) {
  struct Case {
    DockSide side;
    Rect expected;
  } cases[] = {
      {DockSide::Left, Rect(70, 0, 1370, 900)},
      {DockSide::Right, Rect(0, 0, 1370, 900)},
      {DockSide::Bottom, Rect(0, 0, 1440, 900)},
      {DockSide::None, Rect(0, 0, 1440, 900)},
  };
  launch();
  for (const auto& c : cases) {
    SimScreens::shared().setDock(c.side, 70, 0);
    // The frame is adjusted again for each case after the Dock moves.
    delegate->adjustWindowSizeForScreenAtIndex(0);
    EXPECT_EQ(delegate->window()->frame(), c.expected) << "dock side " << int(c.side);
  }
}

TEST_F(AppTest, MaximumHostFrameIsInsetAndCentredAtTheWidthLimit) {
  SimScreens::shared().setDock(DockSide::Left, 70, 0);
  launch();
  Rect frame = delegate->hostViewMaximumFrame();
  // With the left Dock, the maximum frame starts at x 246 and y 20 and is 840 high, 40 less than
  // the 900-point screen; after launch the host view has exactly this frame.
  EXPECT_EQ(frame.minX(), 246);
  EXPECT_EQ(frame.minY(), 20);
  EXPECT_NEAR(frame.width(), 877.8, 1e-9);
  EXPECT_EQ(frame.height(), 840);
  EXPECT_EQ(delegate->hostView()->frame(), frame);
}

TEST_F(AppTest, PrimaryScreenSecondInTheListIsFoundAndUsed) {
  // The screen at the origin is listed second, between one to its left and one to its right.
  SimScreens::shared().setScreens(
      {Rect(-1920, 0, 1920, 1080), Rect(0, 0, 1440, 900), Rect(1440, 0, 1280, 1024)});
  launch();
  EXPECT_EQ(delegate->primaryScreenFrameIndex(), 1);
  EXPECT_EQ(delegate->primaryScreenFrame(), Rect(0, 0, 1440, 900));
  advance(3);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // Present sizes the window to that screen, 1440 x 900, not to the first in the list.
  EXPECT_EQ(delegate->window()->frame().size, (Size{1440, 900}));
}

TEST_F(AppTest, SixthScreenIsNeverUsed) {
  std::vector<Rect> six;
  // Six 1000-point-wide screens side by side, from x 0 to 6000.
  for (int i = 0; i < 6; ++i) six.push_back(Rect(i * 1000.0, 0, 1000, 800));
  SimScreens::shared().setScreens(six);
  SimScreens::shared().setDock(DockSide::None, 0, 0);
  launch();
  EXPECT_EQ(delegate->screenFrame(4), six[4]);
  long index = -1;
  // 5999.5 lies in the sixth screen's top-right corner, yet nothing is found and the index stays
  // -1.
  EXPECT_FALSE(delegate->locationIsInAnyCorner({5999.5, 799.5}, 2, index));
  EXPECT_EQ(index, -1);
  // The same corner on the fifth screen, x 4999.5, is found with index 4.
  EXPECT_TRUE(delegate->locationIsInAnyCorner({4999.5, 799.5}, 2, index));
  EXPECT_EQ(index, 4);
  delegate->adjustWindowSizeForScreenAtIndex(5);
  // Index 5 places the window on six[0], the screen at the origin.
  EXPECT_EQ(delegate->window()->frame(), six[0]) << "an index of 5 falls back to the primary screen";
}

TEST_F(AppTest, CornerTests) {
  Rect r(0, 0, 1440, 900);
  struct Case {
    Point p;
    int corner;
    bool in;
    bool away;
  } cases[] = {
      {{0.5, 899.5}, 1, true, false},    // 0.5 pt from top-left on both axes
      {{3, 899.5}, 1, false, false},     // 3 pt away on one axis: neither
      {{10, 890}, 1, false, true},
      {{1439.5, 899.5}, 2, true, false},
      {{0.2, 0.2}, 3, true, false},
      {{1439.9, 0.1}, 4, true, false},
      {{1439.9, 0.1}, 3, false, false},  // along the bottom edge: not away
      {{0.5, 899.5}, 0, false, true},    // no corner
      {{0.5, 899.5}, 7, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppDelegate::locationIsInCornerOfRectangle(c.p, c.corner, r), c.in)
        << toString(c.p) << " corner " << c.corner;
    EXPECT_EQ(AppDelegate::locationIsAwayFromCornerOfRectangle(c.p, c.corner, r), c.away)
        << toString(c.p) << " corner " << c.corner;
  }
  // An empty rectangle contains no corner, not even its origin.
  EXPECT_FALSE(AppDelegate::locationIsInCornerOfRectangle({0, 0}, 3, Rect()));
}

TEST_F(AppTest, MouseActivationModeOneCountsOnlyThePrimaryScreen) {
  SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)});
  launch();
  long index = -1;
  // In mode 0 the second screen's top-right corner, (1440 + 1920 - 0.5, 1079.5), counts, with
  // index 1.
  EXPECT_TRUE(delegate->locationIsInAnyCorner({3359.5, 1079.5}, 2, index));
  EXPECT_EQ(index, 1);
  quorvant->settings()->setMouseActivationMode(1);
  index = -1;
  // Mode 1 ignores that corner, while the primary screen's bottom-left still counts, with index 0.
  EXPECT_FALSE(delegate->locationIsInAnyCorner({3359.5, 1079.5}, 2, index));
  EXPECT_TRUE(delegate->locationIsInAnyCorner({0.5, 0.5}, 3, index));
  EXPECT_EQ(index, 0);
}

TEST_F(AppTest, CommandTabContentStaysHiddenForThreeTenthsOfASecond) {
  launch();
  advance(3);
  // Command stays held, as after a Command-Tab: its release would dismiss.
  platform::sim::SimInput::shared().postKey(kVK_Command, true);
  // Command stays held, as after Command-Tab: its release would end the panel.
  platform::sim::SimInput::shared().postKey(kVK_Command, true);
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  EXPECT_TRUE(delegate->window()->isVisible());
  // At 0.2 s the content is still hidden after a Command-Tab.
  advance(0.2);
  EXPECT_FALSE(delegate->contentViewIsVisible());
  // Dismissing with invocation inside the delay must cancel the fade-in, so it stays hidden 1 s
  // later; only the one action is handled.
  delegate->dismissApplicationWithInvocation(true, false);
  advance(1);
  EXPECT_FALSE(delegate->contentViewIsVisible()) << "the pending fade-in must be cancelled";
  EXPECT_EQ(delegate->hostView()->handledActionCodes(), std::vector<int>{6});

  // A second Command-Tab shows its content by 0.4 s, with a background blur radius of 12.
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  advance(0.4);
  EXPECT_TRUE(delegate->contentViewIsVisible());
  EXPECT_EQ(delegate->window()->backgroundBlurRadius(), 12);
}

TEST_F(AppTest, WindowLevelIsFloatingAfterADoubleTapOrWhileAButtonIsHeld) {
  struct Case {
    int method;
    unsigned buttons;
    int level;
  } cases[] = {
      {kActivationMethodCommandDoubleTap, 0, kFloatingWindowLevel},
      {kActivationMethodCommandTab, 0, kScreenSaverWindowLevel},
      {kActivationMethodMouseCorner, 0, kScreenSaverWindowLevel},
      {kActivationMethodPresent, 0, kScreenSaverWindowLevel},
      {kActivationMethodPresent, 1, kFloatingWindowLevel},  // called up during a drag
  };
  launch();
  advance(3);
  for (const auto& c : cases) {
    SimScreens::shared().setPressedMouseButtons(c.buttons);
    delegate->activateApplicationWithActivationMethod(c.method);
    ASSERT_EQ(delegate->state(), 1);
    EXPECT_EQ(delegate->window()->level(), c.level)
        << "method " << c.method << " buttons " << c.buttons;
    delegate->dismissApplicationWithInvocation(false, false);
    // Buttons are released after each case so the next activation does not see them held.
    SimScreens::shared().setPressedMouseButtons(0);
  }
}

TEST_F(AppTest, KeyboardActivationScreenPicksThePanelsScreen) {
  const Rect primary(0, 0, 1440, 900), right(1440, 0, 1280, 800);
  SimScreens::shared().setScreens({primary, right});
  SimScreens::shared().setDock(DockSide::None, 0, 0);
  struct Case {
    const char* name;
    long setting;
    Point pointer;
    int mainScreen;
    int method;
    Rect frame;
  } cases[] = {
      {"the primary screen by default", 0, {2000, 400}, 1, kActivationMethodPresent, primary},
      {"the main screen", 1, {700, 400}, 1, kActivationMethodPresent, right},
      {"the pointer's screen", 2, {2000, 400}, 0, kActivationMethodPresent, right},
      {"after a double tap", 2, {2000, 400}, 0, kActivationMethodCommandDoubleTap, right},
      {"no screen under the pointer", 2, {5000, 400}, 1, kActivationMethodPresent, primary},
      {"a corner's own screen", 2, {700, 400}, 0, kActivationMethodMouseCorner, right},
  };
  launch();
  advance(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quorvant->settings()->setKeyboardActivationScreen(c.setting);
    SimScreens::shared().setMainScreenIndex(c.mainScreen);
    SimScreens::shared().setMouseLocation(c.pointer);
    // Each case sets index 1 first, so only the corner case should land on the right screen
    // through it.
    delegate->setActivationScreenIndex(1);  // as if the right screen's corner were hit
    delegate->activateApplicationWithActivationMethod(c.method);
    ASSERT_EQ(delegate->state(), 1);
    EXPECT_EQ(delegate->window()->frame(), c.frame);
    delegate->dismissApplicationWithInvocation(false, false);
  }
}

TEST_F(AppTest, TheBackdropColourComesWithTheContentAndGoesWithThePanel) {
  launch();
  advance(3);
  quorvant->settings()->setBackdropColorWithRed(0.2, 0.3, 0.4);
  quorvant->settings()->setBackdropColorAlpha(0.5);
  const Color backdrop = quorvant->settings()->backdropColor();
  // The check needs a backdrop that differs from clear, or the assertions below could not tell the
  // two apart.
  ASSERT_NE(backdrop, Color::clear());
  // Command stays held, as after Command-Tab: its release would end the panel.
  platform::sim::SimInput::shared().postKey(kVK_Command, true);
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  // The window starts clear, takes the backdrop with the content at 0.3 s, and goes back to clear
  // on dismissal.
  EXPECT_EQ(delegate->window()->backgroundColor(), Color::clear());
  advance(0.3);
  EXPECT_EQ(delegate->window()->backgroundColor(), backdrop);
  delegate->dismissApplicationWithInvocation(false, false);
  EXPECT_EQ(delegate->window()->backgroundColor(), Color::clear());
}

TEST_F(AppTest, EnvironmentCarriesTheFrontProcess) {
  launch();
  advance(3);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  auto env = delegate->hostView()->environment();
  // The host view's environment carries the front process serial number, and the host view is told
  // the activation method.
  ASSERT_TRUE(env.count(kEnvironmentKeyFrontProcessSerialNumberLowLong));
  EXPECT_EQ(delegate->hostView()->applicationActivationMethod(), kActivationMethodPresent);
  // Dismissing with the second argument true also hides the window.
  delegate->dismissApplicationWithInvocation(false, true);
  EXPECT_FALSE(delegate->window()->isVisible());
}

TEST(DockFrame, OrientationFromFrameAndVisibleFrame) {
  std::int32_t side = -1;
  Rect r = DockManager::dockFrameAndOrientation(Rect(0, 0, 1440, 900), Rect(0, 70, 1440, 808), &side);
  // A visible frame raised 70 points from the bottom gives side 3 and the returned rectangle
  // checked below.
  EXPECT_EQ(side, 3);
  EXPECT_EQ(r, Rect(0, 808, 1440, 92));
  // A visible frame starting at x 70 gives side 1; one starting at 0 but only 1370 wide gives side
  // 2, with a Dock 1440 - 1370 = 70 wide.
  DockManager::dockFrameAndOrientation(Rect(0, 0, 1440, 900), Rect(70, 0, 1370, 878), &side);
  EXPECT_EQ(side, 1);
  r = DockManager::dockFrameAndOrientation(Rect(0, 0, 1440, 900), Rect(0, 0, 1370, 878), &side);
  EXPECT_EQ(side, 2);
  EXPECT_EQ(r.width(), 70);
  // A main screen to the right of the primary one with the Dock at its right.
  DockManager::dockFrameAndOrientation(Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1850, 1058), &side);
  EXPECT_EQ(side, 2);
  // A null side pointer is accepted, and identical 1 x 1 frames give a width of 1.
  EXPECT_EQ(DockManager::dockFrameAndOrientation(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), nullptr).width(), 1);
}

}  // namespace panel_window_tests
