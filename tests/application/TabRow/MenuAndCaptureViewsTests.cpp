// The capture view's event flags one by one, the grid leaving a cell, and
// the menu item view's click and highlight.
#include <gtest/gtest.h>

#include "TabRow/GridView.h"
#include "Views/EventCaptureView.h"
#include "Views/MenuItemView.h"
#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "support/SimDesktopTest.h"

namespace menu_and_capture_views_tests {

namespace {

class InputViewsTest : public SimDesktopTest {};

// Records each call the view forwards as a short word, in the order received.
struct EveryKind : EventCaptureViewDelegate {
  std::vector<std::string> calls;
  void scrollWheel(const platform::Event&, EventCaptureView&) override {
    calls.push_back("scroll");
  }
  void mouseDown(const platform::Event&, EventCaptureView&) override { calls.push_back("down"); }
  void mouseUp(const platform::Event&, EventCaptureView&) override { calls.push_back("up"); }
  void rightMouseDown(const platform::Event&, EventCaptureView&) override {
    calls.push_back("rdown");
  }
  void rightMouseUp(const platform::Event&, EventCaptureView&) override { calls.push_back("rup"); }
  void keyDown(const platform::Event&, EventCaptureView&) override { calls.push_back("key"); }
};

// Records every highlight and selection the grid reports, in order.
struct GridCalls : GridViewDelegate {
  std::vector<std::shared_ptr<GridViewItem>> highlighted, selected;
  void itemWillBeHighlighted(const std::shared_ptr<GridViewItem>& item, GridView&) override {
    highlighted.push_back(item);
  }
  void itemWasSelected(const std::shared_ptr<GridViewItem>& item, GridView&) override {
    selected.push_back(item);
  }
};

}  // namespace

TEST_F(InputViewsTest, EachCaptureFlagForwardsExactlyItsKind) {
  struct Case {
    // Bits as the cases use them: 1 scroll, 2 down, 4 up, 8 right down, 16 right up, 32 key.
    std::uint32_t flags;
    std::vector<std::string> expected;
  } cases[] = {{0, {}},
               {1, {"scroll"}},
               {2, {"down"}},
               {4, {"up"}},
               {8, {"rdown"}},
               {16, {"rup"}},
               {32, {"key"}},
               {31 & ~2u, {"scroll", "up", "rdown", "rup"}},
               {63, {"scroll", "down", "up", "rdown", "rup", "key"}}};
  // A fresh view and delegate for each case, so calls never carry over.
  for (const Case& c : cases) {
    auto view = std::make_shared<EventCaptureView>(platform::Rect(0, 0, 10, 10));
    auto delegate = std::make_shared<EveryKind>();
    view->setDelegate(delegate);
    view->setEventFlags(c.flags);
    // Every kind is sent once, in this fixed order, so each expected list follows this order. For
    // 31 & ~2u, 31 is 1+2+4+8+16; clearing 2 leaves 29, which is scroll, up, rdown and rup.
    view->scrollWheel({});
    view->mouseDown({});
    view->mouseUp({});
    view->rightMouseDown({});
    view->rightMouseUp({});
    view->keyDown({});
    EXPECT_EQ(delegate->calls, c.expected) << c.flags;
  }
}

TEST_F(InputViewsTest, AGridForgetsItsCellWhenThePointerLeaves) {
  auto grid = std::make_shared<GridView>(platform::Rect(0, 0, 60, 20),
                                         GridViewGeometry{1, 3, 0, 0, {0, 0}});
  // Three cells of 20 by 20 in a grid 60 wide.
  auto delegate = std::make_shared<GridCalls>();
  grid->setDelegate(delegate);
  std::vector<std::shared_ptr<GridViewItem>> items;
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_shared<GridViewItem>();
    item->setView(std::make_shared<platform::View>(platform::Rect(0, 0, 20, 20)));
    items.push_back(item);
  }
  auto highlight = std::make_shared<platform::View>(platform::Rect(0, 0, 20, 20));
  grid->setContentItems(items, highlight);
  // Sends an entered event for tracking area `i`, taken by index from the grid's list.
  auto enter = [&](std::size_t i) {
    platform::Event e;
    e.type = platform::kEventMouseEntered;
    e.trackingArea = grid->trackingAreas().at(i);
    grid->mouseEntered(e);
  };
  enter(1);
  EXPECT_EQ(grid->highlightedItem(), items[1]);
  // Leaving the grid clears the highlighted cell and hides the highlight view.
  grid->mouseExited({});
  EXPECT_FALSE(grid->highlightedItem());
  EXPECT_TRUE(highlight->isHidden());
  // With no cell highlighted, a press and release select nothing.
  grid->mouseDown({});
  grid->mouseUp({});
  EXPECT_TRUE(delegate->selected.empty());
  enter(2);
  // A release alone over the highlighted cell selects it; no press is needed first.
  grid->mouseUp({});
  ASSERT_EQ(delegate->selected.size(), 1u);
  EXPECT_EQ(delegate->selected[0], items[2]);
  // One highlight per cell entered; leaving adds none.
  EXPECT_EQ(delegate->highlighted,
            (std::vector<std::shared_ptr<GridViewItem>>{items[1], items[2]}));
}

TEST_F(InputViewsTest, AMenuItemViewClickClosesTheMenusThenActsLeftOrRight) {
  // The custom item sits in a submenu, so the click must close both menus.
  for (bool right : {false, true}) {
    int actions = 0;
    auto menu = platform::Menu::make("Top");
    menu->addItem(platform::MenuItem::make("Plain", [](const auto&) {}));
    auto sub = platform::Menu::make("Sub");
    auto parent = platform::MenuItem::make("More");
    parent->setSubmenu(sub);
    menu->addItem(parent);
    auto view = std::make_shared<MenuItemView>(platform::Rect(0, 0, 120, 24));
    auto custom = platform::MenuItem::make("Custom", [&](const auto&) { ++actions; });
    custom->setView(view);
    sub->addItem(custom);
    auto centre = [](const std::shared_ptr<platform::MenuItem>& item) {
      auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*item);
      return frame ? platform::Point{frame->midX(), frame->midY()} : platform::Point{};
    };
    // Steps run while the menu tracks: the pointer rests on "More" to open the submenu, then the
    // custom item is clicked with the chosen button.
    play({[&] { platform::sim::SimInput::shared().postMouseMove(centre(parent)); },
          [&] { platform::sim::SimInput::shared().postClick(centre(custom), right); }});
    // Returns only once tracking has ended.
    menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr);
    // By then both menus are closed and the action has not yet run.
    EXPECT_FALSE(platform::sim::SimMenus::shared().isTracking()) << right;
    EXPECT_EQ(actions, 0) << right;
    // Still not at 0.09 seconds, but run by 0.11: the action comes about a tenth of a second after
    // the menus close.
    advance(0.09);
    EXPECT_EQ(actions, 0) << right;
    advance(0.02);
    EXPECT_EQ(actions, 1) << right;
    // A further second brings no second run.
    advance(1);
    EXPECT_EQ(actions, 1) << right;
  }
  // In a menu of its own, the click closes that menu.
  {
    int actions = 0;
    auto menu = platform::Menu::make("Top");
    auto view = std::make_shared<MenuItemView>(platform::Rect(0, 0, 120, 24));
    auto custom = platform::MenuItem::make("Custom", [&](const auto&) { ++actions; });
    custom->setView(view);
    menu->addItem(custom);
    // Stays empty if the second step never runs.
    std::optional<bool> trackingAfterClick;
    play({[&] {
            auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*custom);
            ASSERT_TRUE(frame);
            platform::sim::SimInput::shared().postClick({frame->midX(), frame->midY()}, false);
          },
          [&] {
            trackingAfterClick = platform::sim::SimMenus::shared().isTracking();
            // Cancels the menu if it is still open, so the test ends either way.
            if (*trackingAfterClick) menu->cancelTracking();
          }});
    menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr);
    advance(0.11);
    EXPECT_NE(trackingAfterClick, std::optional<bool>(true));  // closed before its turn came
    play({});
    // The action ran once.
    EXPECT_EQ(actions, 1);
  }
  // Outside a menu, both buttons act the same way.
  for (bool right : {false, true}) {
    int actions = 0;
    // A menu with no title that is never popped up.
    auto menu = platform::Menu::make();
    auto view = std::make_shared<MenuItemView>(platform::Rect(0, 0, 120, 24));
    auto custom = platform::MenuItem::make("Custom", [&](const auto&) { ++actions; });
    custom->setView(view);
    menu->addItem(custom);
    // The view is clicked directly, with no menu tracking.
    if (right)
      view->rightMouseUp();
    else
      view->mouseUp();
    advance(0.11);
    // After the same delay, each button runs the action once.
    EXPECT_EQ(actions, 1) << right;
  }
}

TEST_F(InputViewsTest, AMenuItemViewPaintsTheSelectionColourWhileHighlighted) {
  auto menu = platform::Menu::make("Top");
  auto view = std::make_shared<MenuItemView>(platform::Rect(0, 0, 120, 24));
  auto custom = platform::MenuItem::make("Custom", [](const auto&) {});
  custom->setView(view);
  auto plain = platform::MenuItem::make("Plain", [](const auto&) {});
  menu->addItem(custom);
  menu->addItem(plain);
  // Draws the view into an image its size and returns the colour at its centre.
  auto paint = [&] {
    auto image = platform::Image::make({120, 24});
    image->draw([&](platform::GraphicsContext& context) {
      view->drawRect(context, platform::Rect(0, 0, 120, 24));
    });
    return image->colorAt({60, 12});
  };
  auto centre = [](const std::shared_ptr<platform::MenuItem>& item) {
    auto frame = platform::sim::SimMenus::shared().globalFrameOfItem(*item);
    return frame ? platform::Point{frame->midX(), frame->midY()} : platform::Point{};
  };
  std::optional<platform::Color> over, away;
  // Steps during tracking: rest on the custom item and paint, move to the plain item and paint
  // again, then close the menu.
  play({[&] { platform::sim::SimInput::shared().postMouseMove(centre(custom)); },
        [&] {
          over = paint();
          platform::sim::SimInput::shared().postMouseMove(centre(plain));
        },
        [&] {
          away = paint();
          menu->cancelTracking();
        }});
  menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr);
  // Both are set only if every step ran.
  ASSERT_TRUE(over && away);
  const platform::Color selected = platform::selectedMenuItemColor();
  // While highlighted the centre matches the system's selected menu item colour within 0.01 on
  // each channel, fully opaque.
  EXPECT_NEAR(over->red, selected.red, 0.01);
  EXPECT_NEAR(over->green, selected.green, 0.01);
  EXPECT_NEAR(over->blue, selected.blue, 0.01);
  EXPECT_EQ(over->alpha, 1);
  // Once the pointer moves on, the centre is fully transparent.
  EXPECT_EQ(away->alpha, 0);
  EXPECT_EQ(paint().alpha, 0);  // closed
}

}  // namespace menu_and_capture_views_tests
