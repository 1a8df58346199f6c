/*
 * Exercises three views used by the tab row on their own, with no row around them. GridView is
 * checked for layout, highlighting and flashing, and EventCaptureView for forwarding to its
 * delegate and ignoring ups just after a pop-up menu closes. DragButton is checked for the timer
 * that ends a press whose release it never receives. Small recorder structs collect the callbacks
 * as strings or counts, and SimDesktopTest's advance moves simulated time for the timed parts.
 */
#include <gtest/gtest.h>

#include "TabRow/DragButton.h"
#include "TabRow/GridView.h"
#include "Views/EventCaptureView.h"
#include "common/Timer.h"
#include "platform/sim/SimInput.h"
#include "support/SimDesktopTest.h"

namespace tab_row_views_tests {

class TabRowViewsTest : public SimDesktopTest {};

namespace {

// Records the two callbacks in order, so a test can check that highlighting comes before
// selection.
struct GridRecorder : GridViewDelegate {
  std::vector<std::string> calls;
  void itemWillBeHighlighted(const std::shared_ptr<GridViewItem>&, GridView&) override {
    calls.push_back("highlight");
  }
  void itemWasSelected(const std::shared_ptr<GridViewItem>&, GridView&) override {
    calls.push_back("selected");
  }
};

// Makes n items, each with a 20 by 20 view, which is the cell size the layout numbers below are
// worked from.
std::vector<std::shared_ptr<GridViewItem>> cells(int n) {
  std::vector<std::shared_ptr<GridViewItem>> items;
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<GridViewItem>();
    item->setView(std::make_shared<platform::View>(platform::Rect(0, 0, 20, 20)));
    items.push_back(item);
  }
  return items;
}

// Builds a mouse-entered event bound to one cell's tracking area, so the grid can tell which cell
// the pointer entered.
platform::Event entering(const std::shared_ptr<platform::TrackingArea>& area) {
  platform::Event e;
  e.type = platform::kEventMouseEntered;
  e.trackingArea = area;
  return e;
}

}  // namespace

TEST_F(TabRowViewsTest, GridLaysOutRowByRowAndHighlightsWithTheOffset) {
  auto grid = std::make_shared<GridView>(platform::Rect(0, 0, 100, 60),
                                         GridViewGeometry{2, 3, 10, 0, {-3, -3}});
  auto delegate = std::make_shared<GridRecorder>();
  grid->setDelegate(delegate);
  auto items = cells(7);
  auto highlight = std::make_shared<platform::View>(platform::Rect(0, 0, 26, 26));
  grid->setContentItems(items, highlight);
  EXPECT_EQ(items[2]->view()->frame().origin, (platform::Point{70, 0}));
  EXPECT_EQ(items[3]->view()->frame().origin, (platform::Point{10, 30}));
  EXPECT_FALSE(items[6]->view()->superview());
  ASSERT_EQ(grid->trackingAreas().size(), 6u);

  grid->mouseUp({});  // outside every cell
  EXPECT_TRUE(delegate->calls.empty());
  // Entering cell 3's area moves the highlight to that cell's origin plus (-3, -3): 10 - 3 = 7 and
  // 30 - 3 = 27.
  grid->mouseEntered(entering(grid->trackingAreas()[3]));
  EXPECT_EQ(highlight->frame().origin, (platform::Point{7, 27}));
  EXPECT_FALSE(highlight->isHidden());
  // A mouse up with a cell highlighted reports the highlight, then the selection.
  grid->mouseUp({});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"highlight", "selected"}));
  grid->mouseExited({});
  EXPECT_TRUE(highlight->isHidden());
  // Point (5, 5) lies in the margin before the first cell, so it hits the grid itself.
  EXPECT_EQ(grid->hitTest({5, 5}), grid);
}

TEST_F(TabRowViewsTest, GridWithoutRowsShowsNoCellsAndFlashesOnTime) {
  auto grid =
      std::make_shared<GridView>(platform::Rect(0, 0, 100, 60), GridViewGeometry{0, 3, 0, 0, {}});
  auto highlight = std::make_shared<platform::View>(platform::Rect(0, 0, 26, 26));
  grid->setContentItems(cells(3), highlight);
  EXPECT_TRUE(grid->trackingAreas().empty());

  highlight->setHidden(false);
  bool done = false;
  // The flash hides the highlight at once, shows it after about 0.1 seconds and hides it again 0.1
  // seconds later. Only after a third interval does it call the completion.
  grid->flashHighlightedItemWithCompletion([&] { done = true; });
  EXPECT_TRUE(highlight->isHidden());
  advance(0.11);
  EXPECT_FALSE(highlight->isHidden());
  advance(0.1);
  EXPECT_TRUE(highlight->isHidden());
  EXPECT_FALSE(done);
  advance(0.1);
  EXPECT_TRUE(done);
}

namespace {
struct CaptureRecorder : EventCaptureViewDelegate {
  std::vector<std::string> calls;
  void scrollWheel(const platform::Event&, EventCaptureView&) override {
    calls.push_back("scroll");
  }
  void mouseDown(const platform::Event&, EventCaptureView&) override { calls.push_back("down"); }
  void mouseUp(const platform::Event&, EventCaptureView&) override { calls.push_back("up"); }
  void rightMouseUp(const platform::Event&, EventCaptureView&) override { calls.push_back("rup"); }
  void keyDown(const platform::Event&, EventCaptureView&) override { calls.push_back("key"); }
};
}  // namespace

TEST_F(TabRowViewsTest, CaptureViewForwardsChosenKindsAndIgnoresUpsAfterAMenu) {
  auto view = std::make_shared<EventCaptureView>(platform::Rect(0, 0, 10, 10));
  auto delegate = std::make_shared<CaptureRecorder>();
  view->setDelegate(delegate);
  EXPECT_EQ(view->eventFlags(), 31u);
  view->scrollWheel({});
  view->mouseDown({});
  view->mouseUp({});
  view->rightMouseDown({});  // not implemented by the delegate: dropped
  view->rightMouseUp({});
  // keyDown is implemented by the recorder but never forwarded, so forwarding depends on the
  // view's event flags as well as on the delegate.
  view->keyDown({});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll", "down", "up", "rup"}));

  delegate->calls.clear();
  EventCaptureView::notePopUpMenuDidClose();
  advance(0.3);
  // The second close restarts the quiet period, so an up right after it is ignored while one 0.21
  // seconds later gets through.
  EventCaptureView::notePopUpMenuDidClose();
  view->mouseUp({});
  advance(0.21);
  view->mouseUp({});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"up"}));
  advance(1);
}

namespace {
struct ButtonRecorder : DragButtonTarget {
  int downs = 0, ups = 0;
  void mouseDownInButton(const platform::Event&) override { ++downs; }
  void mouseUpForButton(const platform::Event&) override { ++ups; }
};
}  // namespace

TEST_F(TabRowViewsTest, DragButtonEndsAPressWhoseReleaseItNeverSaw) {
  auto button = std::make_shared<DragButton>(platform::Rect(0, 0, 24, 24));
  auto target = std::make_shared<ButtonRecorder>();
  button->setDragTarget(target);
  // A release with no press in progress reaches nothing.
  button->mouseUp({});  // a release without a press
  EXPECT_EQ(target->ups, 0);
  // The simulated mouse is put down first, so the button's timer sees the press as still held.
  platform::sim::SimInput::shared().postMouseDown({5, 5}, false);
  button->mouseDown({});
  ASSERT_TRUE(button->timer());
  EXPECT_EQ(button->timer()->name(), "Drag Button Timer");
  // While the system mouse stays down, even after 0.25 seconds, the target gets no up.
  advance(0.25);
  EXPECT_EQ(target->ups, 0);
  platform::sim::SimInput::shared().postMouseUp({5, 5}, false);
  advance(0.11);
  // Once the system mouse is released, the next timer tick sends one up and drops the timer. The
  // later real mouseUp is therefore not counted a second time.
  EXPECT_EQ(target->ups, 1);
  EXPECT_FALSE(button->timer());
  button->mouseUp({});  // the system's own release, later
  EXPECT_EQ(target->ups, 1);
}

}  // namespace tab_row_views_tests
