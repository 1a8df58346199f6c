// Whichever way the active row changes, the row left behind lets go of its
// selection: the panel never shows two halos.
#include <gtest/gtest.h>

#include "../TabRow/TabRowFixture.h"
#include "HostView/HostView.h"
#include "QuorvantAction/QuorvantAction.h"
#include "Views/RoundedRectangleView.h"
#include "platform/Window.h"
#include "platform/sim/SimInput.h"

namespace one_halo_tests {

using platform::Point;
using platform::Rect;

namespace {

// Fixture that builds a host view holding several tab rows in a simulated window, and lists which
// rows show a selection halo.
class OneHaloTest : public TabRowTest {
 protected:
  // Releases the view before the window that holds it, and only then hands over to the base
  // fixture's teardown.
  void TearDown() override {
    view.reset();
    window.reset();
    TabRowTest::TearDown();
  }
  // Builds a 1440 x 900 window with the host view inset at (20, 20). It adds `rows` rows, each fed
  // four names such as "r1i3" for row 1, item 3. It lays them out without animation and only then
  // sends the display notifications, so the rows exist before the window is shown.
  void make(std::size_t rows) {
    window = platform::Window::make(Rect(0, 0, 1440, 900));
    view = std::make_shared<HostView>(Rect(20, 20, 1400, 860));
    window->contentView()->addSubview(view);
    view->createTabRowsFromState(std::nullopt);
    for (std::size_t i = 0; i < rows; ++i) {
      auto p = std::make_shared<RecordingProvider>();
      for (int k = 0; k < 4; ++k)
        p->names.push_back("r" + std::to_string(i) + "i" + std::to_string(k));
      view->createTabRowAtIndex(i, p, false);
    }
    view->arrangeTabRowsWithAnimate(false);
    view->windowWillBeDisplayed(window, {}, 6);
    view->windowWasDisplayed(window);
  }
  // Centre of row i, taken from the row's own bounds through window to screen coordinates, the
  // space in which simulated mouse moves are posted.
  Point middleOf(std::size_t i) const {
    auto r = view->tabRows()[i];
    return window->convertPointToScreen(
        r->convertPointToWindow(Point{r->bounds().width() / 2, r->bounds().height() / 2}));
  }
  // The rows that show a selection, by index.
  std::vector<std::size_t> rowsWithHalo() const {
    std::vector<std::size_t> out;
    const auto rows = view->tabRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      const bool halo = !r->selectedItemHalo()->isHidden();
      // Every call also checks that a row's halo is visible exactly when it has a selected item.
      EXPECT_EQ(halo, r->selectedItem() != nullptr) << i;
      if (halo) out.push_back(i);
    }
    return out;
  }
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<HostView> view;
};

}  // namespace

TEST_F(OneHaloTest, TheRowLeftBehindLetsGoOfItsSelection) {
  make(3);
  view->setActiveTabRow(view->tabRows()[0], false);
  view->tabRows()[0]->selectItemAtIndexOrNearest(1);
  EXPECT_EQ(rowsWithHalo(), std::vector<std::size_t>{0});
  // Only checks that one row other than row 0 takes the selection; which row the key picks is left
  // open.
  view->handleAction(QuorvantAction::actionWithCode(kActionSelectPreviousTabRow));
  const auto afterKey = rowsWithHalo();
  ASSERT_EQ(afterKey.size(), 1u);
  EXPECT_NE(afterKey[0], 0u);
  EXPECT_EQ(view->activeTabRow(), view->tabRows()[afterKey[0]]);
  // The pointer takes another row.
  const std::size_t other = afterKey[0] == 2 ? 1 : 2;
  // Two moves 40 points apart inside the same row, with simulated time advanced after each, before
  // the active row is checked.
  for (double dx : {0.0, 40.0}) {
    platform::sim::SimInput::shared().postMouseMove(
        Point{middleOf(other).x + dx, middleOf(other).y});
    advance(0.05);
  }
  EXPECT_EQ(view->activeTabRow(), view->tabRows()[other]);
  view->handleAction(QuorvantAction::actionWithCode(kActionSelectNextItem));
  EXPECT_EQ(rowsWithHalo(), std::vector<std::size_t>{other});
  // Off the rows nobody shows a selection.
  platform::sim::SimInput::shared().postMouseMove(window->convertPointToScreen(Point{5, 5}));
  advance(0.05);
  EXPECT_TRUE(rowsWithHalo().empty());
}

}  // namespace one_halo_tests
