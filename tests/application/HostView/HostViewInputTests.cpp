// The active row through a showing: the default row, the pointer, row
// navigation, the scroll wheel and where a click lands.
#include <gtest/gtest.h>

#include "../TabRow/TabRowFixture.h"
#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "common/Timer.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/sim/SimInput.h"

namespace host_view_input_tests {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::Point;
using platform::Rect;

namespace {

// A host view in a full-screen window of its own, with rows of recording
// providers whose item counts are given.
class HostViewInputTest : public TabRowTest {
 protected:
  void TearDown() override {
    view.reset();
    window.reset();
    TabRowTest::TearDown();
  }
  void make(const std::vector<int>& counts, const std::vector<int>& commandTabDefaults = {}) {
    window = platform::Window::make(Rect(0, 0, 1440, 900));
    view = std::make_shared<HostView>(Rect(20, 20, 1400, 860));
    window->contentView()->addSubview(view);
    view->createTabRowsFromState(std::nullopt);
    for (std::size_t i = 0; i < counts.size(); ++i) {
      auto p = std::make_shared<RecordingProvider>();
      for (int k = 0; k < counts[i]; ++k) p->names.push_back("r" + std::to_string(i) + "i" + std::to_string(k));
      auto row = view->createTabRowAtIndex(i, p, false);
      for (int d : commandTabDefaults)
        if (static_cast<std::size_t>(d) == i) row->setIsDefaultCommandTabRow(true);
    }
    view->arrangeTabRowsWithAnimate(false);
  }
  // Global point (y up) of the middle of a row.
  Point middleOf(std::size_t i) const {
    auto r = view->tabRows()[i];
    Point inWindow = r->convertPointToWindow(Point{r->bounds().width() / 2, r->bounds().height() / 2});
    return window->convertPointToScreen(inWindow);
  }
  void movePointer(Point global) {
    platform::sim::SimInput::shared().postMouseMove(global);
    advance(0.05);
  }
  std::size_t activeIndex() const {
    auto a = view->activeTabRow();
    return a ? static_cast<std::size_t>(a->index()) : 99;
  }
  std::string selectionIn(std::size_t i) const {
    auto s = view->tabRows()[i]->selectedItem();
    return s ? s->name().value_or("") : "none";
  }
  void show(int method) {
    view->windowWillBeDisplayed(window, {}, method);
    view->windowWasDisplayed(window);
  }
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<HostView> view;
};

TEST_F(HostViewInputTest, CommandTabOpensOnTheLowestFlaggedRowWithItsInitialItem) {
  make({3, 3, 3, 3, 3}, {1, 3});
  show(1);
  EXPECT_EQ(activeIndex(), 3u);
  EXPECT_EQ(selectionIn(3), "r3i0");
  EXPECT_EQ(selectionIn(1), "none");
}

TEST_F(HostViewInputTest, OtherMethodsOpenOnTheTopRowWithoutASelection) {
  make({3, 3}, {1});
  show(6);
  EXPECT_EQ(activeIndex(), 0u);
  EXPECT_EQ(selectionIn(0), "none");
}

TEST_F(HostViewInputTest, ThePointerCountsAfterTwentyPointsOrOneAfterACorner) {
  make({3, 3, 3});
  movePointer(middleOf(2));
  show(1);
  movePointer(Point{middleOf(2).x + 19, middleOf(2).y});
  EXPECT_EQ(view->mouseMovementThreshold(), 20);
  EXPECT_EQ(activeIndex(), 0u);
  movePointer(Point{middleOf(2).x + 20, middleOf(2).y});
  EXPECT_EQ(view->mouseMovementThreshold(), 1);
  EXPECT_EQ(activeIndex(), 2u);
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);

  show(3);
  EXPECT_EQ(view->mouseMovementThreshold(), 1);
  movePointer(Point{middleOf(2).x + 21, middleOf(2).y});
  EXPECT_EQ(activeIndex(), 2u);
}

TEST_F(HostViewInputTest, OffTheRowsNoRowIsActiveAndATabGoesToTheLastActiveRow) {
  make({3, 3});
  show(6);
  movePointer(middleOf(1));
  EXPECT_EQ(activeIndex(), 1u);
  movePointer(window->convertPointToScreen(Point{30, 30}));
  EXPECT_EQ(view->activeTabRow(), nullptr);
  EXPECT_EQ(view->lastActiveTabRow(), view->tabRows()[1]);
  view->handleAction(QuorvantAction::actionWithCode(kActionSelectNextItem));
  EXPECT_EQ(activeIndex(), 1u);
  EXPECT_NE(selectionIn(1), "none");
}

TEST_F(HostViewInputTest, RowNavigationSkipsEmptyRowsAndKeepsTheColumn) {
  make({0, 0, 6, 6});
  show(6);
  view->setActiveTabRow(view->tabRows()[3], false);
  view->tabRows()[3]->selectItemAtIndexOrNearest(4);
  view->handleAction(QuorvantAction::actionWithCode(kActionSelectNextTabRow));
  EXPECT_EQ(activeIndex(), 2u);
  EXPECT_EQ(selectionIn(2), "r2i4");
  view->selectPreviousTabRow();
  EXPECT_EQ(activeIndex(), 3u);
}

TEST_F(HostViewInputTest, ScrollingAddsUpToTwelveAndHorizontalTurnsChangeNothing) {
  make({3, 3, 3});
  show(6);
  auto scroll = [&](double dx, double dy) {
    platform::Event e;
    e.type = platform::kEventScrollWheel;
    e.scrollDeltaX = dx;
    e.scrollDeltaY = dy;
    view->scrollWheel(e);
  };
  scroll(0, -5);
  scroll(0, -5);
  EXPECT_EQ(activeIndex(), 0u);
  scroll(0, -5);
  EXPECT_EQ(activeIndex(), 2u);  // the previous row of the top one is the bottom one
  scroll(0, -5);
  EXPECT_EQ(activeIndex(), 2u);
  for (int i = 0; i < 5; ++i) scroll(30, 0);
  EXPECT_EQ(activeIndex(), 2u);
  scroll(0, 18);  // -5 + 18 passes 12
  EXPECT_EQ(activeIndex(), 0u);
  scroll(0, -11);
  scroll(0, 11);
  scroll(0, 11);
  EXPECT_EQ(activeIndex(), 0u);
}

TEST_F(HostViewInputTest, PreparingTwiceLeavesOnePollThatStopsAtTheDismissal) {
  make({3, 3}, {1});
  show(4);
  auto first = view->tabRows()[0];
  EXPECT_TRUE(first->hasActiveStatus());
  show(1);
  EXPECT_FALSE(first->hasActiveStatus());
  EXPECT_EQ(activeIndex(), 1u);
  EXPECT_TRUE(view->mouseMonitorIsRunning());
  view->windowWillBeDismissed(window);
  EXPECT_FALSE(view->mouseMonitorIsRunning());
}

TEST_F(HostViewInputTest, AMouseDownCountsOnARowButNotOnTheBarePanelOrOutside) {
  make({3});
  show(6);
  auto at = [&](Point global) {
    platform::Event e;
    e.type = platform::kEventLeftMouseDown;
    e.location = platform::displayPointFromGlobal(global);
    return view->mouseDownEventIsWithinTabRow(e);
  };
  EXPECT_TRUE(at(middleOf(0)));
  EXPECT_FALSE(at(window->convertPointToScreen(Point{30, 30})));
  EXPECT_FALSE(at(Point{5, 5}));
}

// Ten rows made on a large display, the same home shown on a 1440 x 900
// screen: at the smallest cells (102-point rows, 20 apart) they need 1200
// points of the view's 860, so the centred block starts 170 points above it.
TEST_F(HostViewInputTest, RowsThatOverflowTheViewShiftSoTheActiveRowShowsWhole) {
  make(std::vector<int>(10, 3), {0});
  view->tabRows()[9]->setIsDefaultOptionTabRow(true);
  const double height = view->bounds().height();
  auto frameOf = [&](std::size_t i) { return view->tabRows()[i]->frame(); };
  auto wholeInView = [&](std::size_t i) {
    return frameOf(i).minY() >= 0 && frameOf(i).maxY() <= height;
  };
  auto spacedEvenly = [&] {
    for (std::size_t i = 1; i < 10; ++i)
      if (frameOf(i).minY() - frameOf(i - 1).minY() != 122) return false;
    return true;
  };
  ASSERT_EQ(frameOf(0).height(), 102);
  EXPECT_EQ(frameOf(0).minY(), -170);

  show(1);
  EXPECT_EQ(activeIndex(), 0u);
  EXPECT_EQ(frameOf(0).minY(), 0) << "the row that opens active is on screen";
  EXPECT_TRUE(spacedEvenly());
  // Down through every row and round to the top again.
  for (int step = 1; step <= 10; ++step) {
    view->handleAction(QuorvantAction::actionWithCode(kActionSelectNextTabRow));
    EXPECT_EQ(activeIndex(), static_cast<std::size_t>(step % 10));
    EXPECT_TRUE(wholeInView(activeIndex()))
        << "row " << activeIndex() << " at " << frameOf(activeIndex()).minY();
  }
  EXPECT_EQ(frameOf(0).minY(), 0);
  // Up from the top goes round to the bottom row, which ends at the view's edge.
  view->selectPreviousTabRow();
  EXPECT_EQ(activeIndex(), 9u);
  EXPECT_EQ(frameOf(9).maxY(), height);
  EXPECT_TRUE(spacedEvenly());
  // Laying the rows out again keeps the active row where it is.
  view->arrangeTabRowsWithAnimate(false);
  EXPECT_EQ(frameOf(9).maxY(), height);
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);

  show(2);
  EXPECT_EQ(activeIndex(), 9u);
  EXPECT_TRUE(wholeInView(9));
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);

  // The pointer on the strip of a row that shows only in part: that row
  // becomes active, comes whole into view and stays under the pointer.
  show(6);
  ASSERT_EQ(frameOf(0).minY(), 0);
  ASSERT_LT(frameOf(7).minY(), height);
  ASSERT_GT(frameOf(7).maxY(), height);
  auto seventh = view->tabRows()[7];
  const Point strip = window->convertPointToScreen(
      seventh->convertPointToWindow(Point{seventh->bounds().width() / 2, 3}));
  movePointer(Point{strip.x + 30, strip.y});
  EXPECT_EQ(activeIndex(), 7u);
  EXPECT_TRUE(wholeInView(7));
  movePointer(Point{strip.x + 31, strip.y});
  EXPECT_EQ(activeIndex(), 7u);
  EXPECT_EQ(view->tabRowUnderMouse(), seventh);
}

}  // namespace

}  // namespace host_view_input_tests
