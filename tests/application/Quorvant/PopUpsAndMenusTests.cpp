/*
 * Tests the controller's pop-up boxes over the panel's host view and its pop-up menus. PopUpsTest
 * sizes the host view to 1000 x 700 and adds a tab row holding one test item. It counts
 * rounded-rectangle subviews of the host above a baseline to tell how many boxes are showing, then
 * checks maximum size, placement, scaling, style, replacement and dismissal. PopUpMenuTest puts a
 * view inside a container in a window. Its shownAt helper records where a menu appears, so a menu
 * popped through the controller can be compared with one popped directly; the last tests check the
 * image menu item's grid and its delayed action.
 */
#include <gtest/gtest.h>

#include "HostView/HostView.h"
#include "Views/RoundedRectangleView.h"
#include "application/AppFixture.h"
#include "application/TabRow/TabRowFixture.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimMenus.h"

namespace pop_ups_and_menus_tests {

using namespace platform;
using platform::Window;

namespace {

// The panel's host view at 1000 x 700 with one row; the item's view sits in
// the row 20 points below its top.
class PopUpsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    host = delegate->hostView();
    host->setFrame(Rect(0, 0, 1000, 700));
    rowHost = std::make_shared<RecordingHost>();
    row = TabRow::initWithHostView(rowHost, Rect(0, 0, 10, 10),
                                   std::make_shared<RecordingProvider>());
    host->addSubview(row);
    item = TestItem::named("Item");
    item->setTabRow(row);
    row->addSubview(item->view());
    // The host may already hold rounded boxes of its own. Recording them here lets popUpsInHost
    // count only boxes presented later.
    baseline = boxesInHost();
  }
  void TearDown() override {
    item.reset();
    row.reset();
    AppTest::TearDown();
  }
  void place(double rowY, double rowHeight, double itemX) {
    // The qualified call uses View's setFrame directly, skipping any TabRow override, so the row's
    // frame is exactly the one given.
    row->View::setFrame(Rect(0, rowY, 1000, rowHeight));
    // The item's top in the host is rowY + 20. For example, rowY 400 puts the item at 420 to 520,
    // centred at x itemX + 50.
    item->view()->setFrame(Rect(itemX, 20, 100, 100));
  }
  // Rounded boxes in the host view beside those it has of its own.
  std::size_t popUpsInHost() const { return boxesInHost() - baseline; }
  std::size_t boxesInHost() const {
    std::size_t n = 0;
    // Only direct subviews of the host are counted, not views nested deeper.
    for (const auto& v : host->subviews())
      if (std::dynamic_pointer_cast<RoundedRectangleView>(v)) ++n;
    return n;
  }
  std::shared_ptr<HostView> host;
  std::shared_ptr<RecordingHost> rowHost;
  std::shared_ptr<TabRow> row;
  std::shared_ptr<TestItem> item;
  std::size_t baseline = 0;
};

// The width is the host's width in every case. The height is the larger of the two rooms, clamped
// at zero, as the third case shows with -20 against -10 giving 0.
TEST_F(PopUpsTest, MaximumSizeIsTheLargerRoomAroundTheItemAndNeverNegative) {
  struct Case {
    double hostHeight, rowY, itemY;
    Size expected;
  } cases[] = {
      // Item from 420 to 520: 520 - 120 against 700 - 420 - 160.
      {700, 400, 20, {1000, 400}},
      // Item from 20 to 120: 0 against 520.
      {700, 0, 20, {1000, 520}},
      // Item from 0 to 100 in a short host: -20 against -10.
      {150, 0, 0, {1000, 0}},
  };
  for (const auto& c : cases) {
    host->setFrame(Rect(0, 0, 1000, c.hostHeight));
    row->View::setFrame(Rect(0, c.rowY, 1000, 137));
    item->view()->setFrame(Rect(450, c.itemY, 100, 100));
    const Size size = quorvant->maximumPopUpViewSizeForItem(item);
    // Streaming rowY tags a failure with the case that produced it.
    EXPECT_EQ(size.width, c.expected.width) << c.rowY;
    EXPECT_EQ(size.height, c.expected.height) << c.rowY;
  }
}

// The box is the view plus 12 on each side, centred on the item's middle and clamped to the host.
// Above the item: 200 x 100 becomes 224 x 124 at x = 500 - 112 = 388. Near the right edge the
// centre is 1000, so x is clamped to 1000 - 224 = 776. A view too tall for the room keeps its
// aspect ratio: 400 x 500 scaled to a height of 300 gives 240 wide, at x 500 - 120 = 380.
TEST_F(PopUpsTest, BoxIsPlacedScaledAndRoundedAsTheRoomAllows) {
  struct Case {
    const char* what;
    double rowY, rowHeight, itemX;
    Rect view;
    // A default, empty Rect here means no box is expected for the case.
    Rect box;  // none presented when empty
  } cases[] = {
      {"above the item", 400, 137, 450, {0, 0, 200, 100}, {388, 286, 224, 124}},
      {"near the left edge", 400, 137, 10, {0, 0, 200, 100}, {0, 286, 224, 124}},
      {"near the right edge", 400, 137, 950, {0, 0, 200, 100}, {776, 286, 224, 124}},
      {"below the row", 50, 137, 450, {0, 0, 200, 100}, {388, 202, 224, 124}},
      // 400 x 500 into the 300 above: 240 x 300.
      {"too tall for both", 300, 137, 450, {0, 0, 376, 476}, {380, 10, 240, 300}},
      // Both areas 200 tall (below: 700 - 500): above wins.
      {"equal areas", 200, 300, 450, {0, 0, 376, 476}, {420, 10, 160, 200}},
      {"rounded outwards", 400, 137, 450, {0, 0, 200.5, 100.25}, {387, 285, 226, 125}},
      // 10 points below the row: no room for the margins.
      {"no room", 0, 690, 450, {0, 0, 200, 100}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this dismissal, a box left over from the previous case would still be on the item,
    // and the "no room" case would wrongly see one.
    quorvant->dismissPopUpViewForItem(item);
    place(c.rowY, c.rowHeight, c.itemX);
    auto view = std::make_shared<View>(c.view);
    quorvant->presentPopUpView(view, item);
    auto box = item->popUpView();
    // When the box is empty, both the item's reference and the host's subviews must show nothing
    // was presented.
    if (c.box.isEmpty()) {
      EXPECT_FALSE(box);
      EXPECT_EQ(popUpsInHost(), 0u);
      continue;
    }
    ASSERT_TRUE(box);
    EXPECT_EQ(toString(box->frame()), toString(c.box));
    EXPECT_EQ(box->superview(), host);
    EXPECT_EQ(view->superview(), box);
    // The presented view is inset 12 on every side of the box.
    EXPECT_EQ(toString(view->frame()),
              toString(Rect(12, 12, c.box.width() - 24, c.box.height() - 24)));
  }
}

// "Rounded outwards" shows the rounding rule. 200.5 x 100.25 becomes 224.5 x 124.25 with x at
// 387.75, which rounds down to 387. The far edge, 612.25, rounds up to 613, giving a width of 226.
TEST_F(PopUpsTest, BoxLooksAsTheRowAndOnePerItemStays) {
  place(400, 137, 450);
  quorvant->presentPopUpView(std::make_shared<View>(Rect(0, 0, 200, 100)), item);
  auto first = item->popUpView();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cornerRadius(), 8);
  EXPECT_EQ(first->alphaValue(), 1);
  EXPECT_TRUE(first->renderBackground());
  EXPECT_FALSE(first->renderBorder());
  EXPECT_EQ(first->backgroundColor(), quorvant->settings()->tabRowColor());

  // An empty view changes nothing; a second view replaces the first.
  quorvant->presentPopUpView(std::make_shared<View>(Rect(5, 5, 0, 40)), item);
  // A null view, like the zero-width one before it, leaves the first box in place.
  quorvant->presentPopUpView(nullptr, item);
  EXPECT_EQ(item->popUpView(), first);
  quorvant->presentPopUpView(std::make_shared<View>(Rect(0, 0, 50, 50)), item);
  EXPECT_NE(item->popUpView(), first);
  // The replaced box is taken out of the host, so the count stays at one.
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(popUpsInHost(), 1u);

  // All go with the panel.
  auto other = TestItem::named("Other");
  other->setTabRow(row);
  row->addSubview(other->view());
  other->view()->setFrame(Rect(100, 20, 100, 100));
  quorvant->presentPopUpView(std::make_shared<View>(Rect(0, 0, 50, 50)), other);
  EXPECT_EQ(popUpsInHost(), 2u);
  quorvant->dismissPopUpViewsForAllItems();
  EXPECT_EQ(popUpsInHost(), 0u);
  // Dismissing the panel takes them down as well.
  quorvant->presentPopUpView(std::make_shared<View>(Rect(0, 0, 50, 50)), item);
  quorvant->presentPopUpView(std::make_shared<View>(Rect(0, 0, 50, 50)), other);
  // Dismissing the host's window removes every box and clears each item's reference to its box.
  host->windowWasDismissed(nullptr);
  EXPECT_EQ(popUpsInHost(), 0u);
  EXPECT_FALSE(item->popUpView());
  EXPECT_FALSE(other->popUpView());
}

// "Quit " takes indices 0 to 4 and is plain. "Safari" spans 5 to 10 and is bold. Index 11 starts "
// now", which is plain again.
TEST_F(PopUpsTest, MenuTitleNamesTheApplicationInBold) {
  const auto title = quorvant->menuTitleWithBeginning("Quit ", "Safari", " now");
  EXPECT_EQ(title.string(), "Quit Safari now");
  const Font plain = Font::systemFontOfSize(14), bold = Font::boldSystemFontOfSize(14);
  EXPECT_EQ(title.fontAt(0), plain);
  EXPECT_EQ(title.fontAt(5), bold);
  EXPECT_EQ(title.fontAt(10), bold);
  EXPECT_EQ(title.fontAt(11), plain);
  const auto alone = quorvant->menuTitleWithBeginning("", "Safari", "");
  EXPECT_EQ(alone.string(), "Safari");
  // With an empty beginning and ending, no empty plain runs are left; only the bold run remains.
  ASSERT_EQ(alone.runs().size(), 1u);
  EXPECT_EQ(alone.runs()[0].font, bold);
}

// A menu popped up through the controller lands where one popped up directly
// at the expected location does.
class PopUpMenuTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    window = Window::make(Rect(100, 100, 800, 600));
    container = std::make_shared<View>(Rect(50, 40, 700, 500));
    view = std::make_shared<View>(Rect(20, 30, 200, 60));
    window->contentView()->addSubview(container);
    container->addSubview(view);
    menu = Menu::make();
    for (const char* title : {"One", "Two", "Three"}) menu->addItem(MenuItem::make(title));
  }
  void TearDown() override {
    window.reset();
    AppTest::TearDown();
  }
  // Where the menu's first entry shows while `pop` holds it open.
  std::optional<Rect> shownAt(const std::function<void()>& pop) {
    // The frame stays empty if the queued step never runs while the menu is open.
    std::optional<Rect> frame;
    play({[&] {
      frame = sim::SimMenus::shared().globalFrameOfItem(*menu->items().front());
      // Cancelling tracking ends the menu, so pop() returns and the next case can open it again.
      menu->cancelTracking();
    }});
    pop();
    return frame;
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<View> container, view;
  std::shared_ptr<Menu> menu;
};

// Up to the limit, the controller's menu lands where a direct pop at the same y does. One point
// past the limit, it lands where a direct pop at h + 60 does, below the view.
TEST_F(PopUpMenuTest, AMenuTooCloseToTheWindowTopMovesBelowTheView) {
  const double h = menu->size().height;
  // The sum of origins: window content (0) + container 40 + view 30, plus y.
  // The window's top edge is 700; the limit for y is 700 - 70 - h - 110.
  const double limit = 700 - 70 - h - 110;
  struct Case {
    double y, expectedY;
  } cases[] = {
      {limit, limit},
      {limit - 50, limit - 50},
      {limit + 1, h + 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    auto viaController = shownAt([&] {
      quorvant->popUpMenu(menu, nullptr, Point{15, c.y}, view, nullptr);
    });
    auto direct = shownAt([&] {
      (void)menu->popUpMenuPositioningItem(nullptr, Point{15, c.expectedY}, view);
    });
    ASSERT_TRUE(viaController);
    ASSERT_TRUE(direct);
    EXPECT_EQ(toString(*viaController), toString(*direct));
  }
  // popUpMenuIsBeingDisplayed is false outside tracking and true only while the step runs inside
  // it.
  EXPECT_FALSE(quorvant->popUpMenuIsBeingDisplayed());
  bool openWhileShown = false;
  play({[&] {
    openWhileShown = quorvant->popUpMenuIsBeingDisplayed();
    menu->cancelTracking();
  }});
  quorvant->popUpMenu(menu, nullptr, Point{15, 10}, view, nullptr);
  EXPECT_TRUE(openWhileShown);
}

}  // namespace

namespace {

// Target is an empty subclass, used only as an object the menu item can point to.
class Target : public MenuItemTarget {};

// Where a view shows on the screen, in the pointer's coordinates.
Point screenMiddleOf(const View& view) {
  auto window = view.window();
  const Rect r = window->convertRectToScreen(view.convertRectToWindow(view.bounds()));
  return {r.midX(), r.midY()};
}

// The grid is 180 x 70, and its single 130 x 40 cell sits at (25, 15): 25 + 130 + 25 = 180 and 15
// + 40 + 15 = 70.
TEST_F(PopUpMenuTest, ImageMenuItemShowsOneHighlightableCell) {
  auto image = Image::make(Size{110, 24});
  auto target = std::make_shared<Target>();
  auto entry = quorvant->customMenuItemWithImage(image, std::nullopt, target, nullptr);
  EXPECT_EQ(entry->title(), "");
  EXPECT_EQ(entry->keyEquivalent(), "");
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_EQ(entry->target().lock(), target);
  auto grid = std::dynamic_pointer_cast<GridView>(entry->view());
  ASSERT_TRUE(grid);
  EXPECT_EQ(std::any_cast<std::shared_ptr<GridView>>(entry->representedObject()), grid);
  EXPECT_EQ(toString(grid->frame()), toString(Rect(0, 0, 180, 70)));
  EXPECT_EQ(grid->geometry().rowCount, 1);
  EXPECT_EQ(grid->geometry().columnCount, 1);
  EXPECT_EQ(grid->geometry().leftMargin, 25);
  EXPECT_EQ(grid->geometry().topMargin, 15);
  EXPECT_EQ(grid->alernateTag(), 0);
  EXPECT_EQ(grid->delegate(), quorvant);
  EXPECT_EQ(grid->owningMenuItem(), entry);
  EXPECT_FALSE(grid->userInfo().has_value());
  ASSERT_EQ(grid->items().size(), 1u);
  EXPECT_EQ(toString(grid->items()[0]->view()->frame()), toString(Rect(25, 15, 130, 40)));

  // The highlight view is a container with no fill or border; its first subview is the rounded
  // hover box.
  auto container = std::dynamic_pointer_cast<RoundedRectangleView>(grid->highlightView());
  ASSERT_TRUE(container);
  EXPECT_EQ(toString(container->frame().size), toString(Size{130, 40}));
  EXPECT_FALSE(container->renderBackground());
  EXPECT_FALSE(container->renderBorder());
  ASSERT_EQ(container->subviews().size(), 1u);
  auto hover = std::dynamic_pointer_cast<RoundedRectangleView>(container->subviews()[0]);
  ASSERT_TRUE(hover);
  EXPECT_EQ(toString(hover->frame()), toString(Rect(0, 0, 130, 40)));
  EXPECT_EQ(hover->cornerRadius(), 10);
  EXPECT_TRUE(hover->renderBackground());
  EXPECT_EQ(hover->backgroundColor(),
            Color::withCalibratedRGBA(198 / 255.0, 220 / 255.0, 235 / 255.0, 0.5));
  EXPECT_TRUE(hover->renderBorder());
  EXPECT_EQ(hover->borderWidth(), 3);
  ASSERT_TRUE(hover->borderColor());
  EXPECT_NEAR(hover->borderColor()->red, 0.0196, 1e-4);
  EXPECT_NEAR(hover->borderColor()->green, 0.6969, 1e-4);
  EXPECT_NEAR(hover->borderColor()->blue, 0.9765, 1e-4);
  EXPECT_EQ(hover->borderColor()->alpha, 1.0);

  // A label goes under the hover box.
  auto labelled = quorvant->customMenuItemWithImage(image, std::string("Label"), target, nullptr);
  auto labelledGrid = std::dynamic_pointer_cast<GridView>(labelled->view());
  EXPECT_EQ(std::any_cast<std::string>(labelledGrid->userInfo()), "Label");
  const auto& parts = labelledGrid->highlightView()->subviews();
  ASSERT_EQ(parts.size(), 2u);
  // The label sits at y 40, directly under the 40-tall hover box.
  EXPECT_EQ(toString(parts[1]->frame()), toString(Rect(0, 40, 100, 20)));
}

// The three steps first hover over "Hot Key" to open the submenu, then move onto the image cell,
// and finally record the highlight and click the cell.
TEST_F(PopUpMenuTest, ChoosingTheImageClosesTheMenuAndActsHalfASecondLater) {
  auto target = std::make_shared<Target>();
  std::vector<std::shared_ptr<MenuItem>> sent;
  auto entry = quorvant->customMenuItemWithImage(
      Image::make(Size{110, 24}), std::nullopt, target,
      [&](const std::shared_ptr<MenuItem>& sender) { sent.push_back(sender); });
  auto submenu = Menu::make();
  submenu->addItem(entry);
  auto holder = MenuItem::make("Hot Key");
  holder->setSubmenu(submenu);
  menu->addItem(holder);

  auto grid = std::dynamic_pointer_cast<GridView>(entry->view());
  bool highlighted = false;
  play({[&] {
          auto frame = sim::SimMenus::shared().globalFrameOfItem(*holder);
          ASSERT_TRUE(frame);
          sim::SimInput::shared().postMouseMove({frame->midX(), frame->midY()});
        },
        [&] {
          const Point cell = screenMiddleOf(*grid->items()[0]->view());
          sim::SimInput::shared().postMouseMove(cell);
        },
        [&] {
          highlighted = grid->highlightedItem() && !grid->highlightView()->isHidden();
          sim::SimInput::shared().postClick(screenMiddleOf(*grid->items()[0]->view()), false);
        }});
  const double start = platform::clock().now();
  quorvant->popUpMenu(menu, nullptr, Point{15, 10}, view, nullptr);
  EXPECT_TRUE(highlighted);
  // The click closes every open menu before the action is sent.
  EXPECT_TRUE(sim::SimMenus::shared().openMenus().empty()) << "the whole menu closed";
  EXPECT_TRUE(sent.empty());
  // This subtracts the time already spent inside popUpMenu, so the check lands 10 ms before half a
  // second after the pop began; the next 20 ms then crosses it.
  advance(0.5 - (platform::clock().now() - start) - 0.01);
  EXPECT_TRUE(sent.empty());
  advance(0.02);
  ASSERT_EQ(sent.size(), 1u);
  // The action runs exactly once, with the image entry as its sender.
  EXPECT_EQ(sent[0], entry);
}

}  // namespace

}  // namespace pop_ups_and_menus_tests
