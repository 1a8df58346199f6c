// What dialogs are built from: push buttons that the user presses (or the
// script answers by title), pop-up buttons, check boxes and tab views,
// tool-tip rectangles, the key window's resign notice and the button cell's
// drawing.
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/ButtonCell.h"
#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/PopUpButton.h"
#include "platform/TabView.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimMenus.h"
#include "support/SimDesktopTest.h"

namespace dialog_controls_tests {

using namespace platform;

namespace {

// Each test starts with a 300 by 120 titled window at (200, 300) that holds Cancel at x 100 and OK
// at x 200, each 80 by 28. buttons[0] is Cancel and buttons[1] is OK, in the order added. Any
// press appends the title to pressed and calls stopModal, so a modal run ends on a press.
class DialogControlsTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    // The shared pipeline is reset before any window is made, so events left by an earlier test do
    // not reach these controls.
    sim::SimEventPipeline::shared().reset();
    window = Window::make(Rect(200, 300, 300, 120), kTitledWindowMask);
    window->setTitle("Dialog");
    for (const char* title : {"Cancel", "OK"}) {
      auto button =
          PushButton::buttonWithTitle(title, Rect(title[0] == 'O' ? 200 : 100, 10, 80, 28),
                                      [this, title](const std::shared_ptr<Button>&) {
                                        pressed.push_back(title);
                                        Application::shared().stopModal();
                                      });
      window->contentView()->addSubview(button);
      buttons.push_back(button);
    }
  }
  Point global(const View& view, Point p) const {
    // Turns a point in the view's own coordinates into the screen coordinates that SimInput's post
    // calls take.
    return window->convertPointToScreen(view.convertPointToWindow(p));
  }
  std::shared_ptr<Window> window;
  std::vector<std::shared_ptr<PushButton>> buttons;
  std::vector<std::string> pressed;
};

TEST_F(DialogControlsTest, APushButtonActsOnAReleaseOverIt) {
  window->makeKeyAndOrderFront();
  auto& input = sim::SimInput::shared();
  input.postClick(global(*buttons[1], {40, 14}), false);
  EXPECT_EQ(pressed, std::vector<std::string>{"OK"});
  // Pressed, then let go elsewhere: nothing.
  input.postMouseDown(global(*buttons[1], {40, 14}), false);
  // x 140 lies past the button's 80-point width.
  input.postMouseUp(global(*buttons[1], {140, 14}), false);
  buttons[1]->setEnabled(false);
  input.postClick(global(*buttons[1], {40, 14}), false);
  // While the button is disabled, neither a click nor performClick acts, and performClick returns
  // false.
  EXPECT_FALSE(buttons[1]->performClick());
  EXPECT_EQ(pressed.size(), 1u);
}

// An image button acts the same way; a transparent one still takes clicks.
TEST_F(DialogControlsTest, AnImageButtonActsOnAReleaseOverIt) {
  window->makeKeyAndOrderFront();
  auto button = std::make_shared<Button>(Rect(20, 60, 24, 24));
  // Unlike setHidden below, alpha 0 leaves the button still taking clicks.
  button->setAlphaValue(0);
  int sent = 0;
  button->setAction([&](const std::shared_ptr<Button>&) { ++sent; });
  window->contentView()->addSubview(button);
  auto& input = sim::SimInput::shared();
  input.postClick(global(*button, {12, 12}), false);
  EXPECT_EQ(sent, 1);
  input.postMouseDown(global(*button, {12, 12}), false);
  input.postMouseUp(global(*button, {60, 12}), false);
  EXPECT_EQ(sent, 1);
  button->setHidden(true);
  input.postClick(global(*button, {12, 12}), false);
  EXPECT_EQ(sent, 1);
}

TEST_F(DialogControlsTest, ADialogRunModallyTakesAnswersByButtonTitle) {
  // Given before it runs, in any case; one naming no button is an error.
  sim::SimInput::shared().queueAnswer("Help");
  sim::SimInput::shared().queueAnswer("cancel");
  EXPECT_EQ(Application::shared().runModalForWindow(window), kModalResponseStop);
  EXPECT_EQ(pressed, std::vector<std::string>{"Cancel"});
  auto errors = sim::SimEvents::shared().textsOfKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      errors[0],
      "answer \"Help\" names no button of the dialog \"Dialog\" (buttons: \"Cancel\", \"OK\")");
  // Given while it runs.
  play({[] { sim::SimInput::shared().queueAnswer("OK"); }});
  EXPECT_EQ(Application::shared().runModalForWindow(window), kModalResponseStop);
  EXPECT_EQ(pressed, (std::vector<std::string>{"Cancel", "OK"}));
  RunLoop::main().setIdleHandler(nullptr);
}

class Tips : public ToolTipOwner {
 public:
  // userData 0 gives an empty string, which toolTipAtPoint reports as no tip.
  std::string viewStringForToolTip(View&, long, Point, std::intptr_t userData) override {
    return userData == 0 ? std::string() : "tip " + std::to_string(userData);
  }
};

// The rectangle added last wins. (60, 10) lies in the first two and answers the second. (5, 45)
// lies in the first and third and answers nothing, because the third has no text and the first is
// not tried instead.
TEST_F(DialogControlsTest, ToolTipsAnswerTheLastRectangleHoldingThePoint) {
  auto view = std::make_shared<View>(Rect(0, 0, 100, 50));
  auto owner = std::make_shared<Tips>();
  const long first = view->addToolTipRect(Rect(0, 0, 100, 50), owner, 1);
  const long second = view->addToolTipRect(Rect(50, 0, 50, 50), owner, 2);
  view->addToolTipRect(Rect(0, 40, 10, 10), owner, 0);
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(view->toolTipAtPoint({60, 10}), "tip 2");
  EXPECT_EQ(view->toolTipAtPoint({10, 10}), "tip 1");
  EXPECT_EQ(view->toolTipAtPoint({5, 45}), std::nullopt);  // no text
  EXPECT_EQ(view->toolTipAtPoint({150, 10}), std::nullopt);
  view->removeToolTip(second);
  EXPECT_EQ(view->toolTipAtPoint({60, 10}), "tip 1");
  // The test held the only other reference, and afterwards the rectangles answer nothing, so the
  // view does not keep its owner alive.
  owner.reset();
  EXPECT_EQ(view->toolTipAtPoint({10, 10}), std::nullopt);
  view->removeAllToolTips();
  EXPECT_EQ(view->toolTipCount(), 0u);
}

TEST_F(DialogControlsTest, AWindowThatLosesKeyIsAnnounced) {
  std::vector<long> resigned;
  long second = 0;
  // The first observer removes the second on its first notice, so -1 is never recorded.
  const long token = Window::addDidResignKeyObserver([&](long number) {
    resigned.push_back(number);
    Window::removeDidResignKeyObserver(second);  // removing another while told is safe
  });
  second = Window::addDidResignKeyObserver([&](long) { resigned.push_back(-1); });
  auto other = Window::make(Rect(600, 300, 100, 100), kTitledWindowMask);
  window->makeKeyAndOrderFront();
  window->makeKeyWindow();  // no change, no notice
  EXPECT_TRUE(resigned.empty());
  // Making other key resigns window, and ordering other out while it is key resigns other, which
  // gives the two numbers in that order.
  other->makeKeyAndOrderFront();
  other->orderOut();
  EXPECT_EQ(resigned, (std::vector<long>{window->windowNumber(), other->windowNumber()}));
  Window::removeDidResignKeyObserver(token);
  window->makeKeyAndOrderFront();
  window->orderOut();
  EXPECT_EQ(resigned.size(), 2u);
}

TEST_F(DialogControlsTest, TheButtonCellDrawsItsStateAndEnabledLook) {
  // Each call draws a fresh cell titled "W" into its own 60 by 22 image, so states, enabled flags
  // and styles can be compared pixel by pixel.
  auto draw = [](int state, bool enabled, BezelStyle style) {
    ButtonCell cell;
    cell.setTitle("W");
    cell.setState(state);
    cell.setEnabled(enabled);
    cell.setBezelStyle(style);
    auto image = Image::make({60, 22});
    image->draw([&](GraphicsContext& gc) { cell.drawWithFrame(gc, Rect(0, 0, 60, 22)); });
    return image;
  };
  for (auto style : {BezelStyle::RoundRect, BezelStyle::TexturedRounded, BezelStyle::Rounded}) {
    auto off = draw(kCellStateOff, true, style);
    auto on = draw(kCellStateOn, true, style);
    // The bezel fills the middle; pressed in, it is darker.
    EXPECT_GT(off->colorAt({8, 11}).alpha, 0.9);
    // Pressed in, the bezel's red must be more than 0.2 lower at the same point.
    EXPECT_LT(on->colorAt({8, 11}).red, off->colorAt({8, 11}).red - 0.2);
    EXPECT_FALSE(off->hasSamePixelsAs(*draw(kCellStateOff, false, style)));
  }
  // Corners: the round rect is a capsule, the others have small radii.
  EXPECT_LT(draw(kCellStateOff, true, BezelStyle::RoundRect)->colorAt({2.5, 2.5}).alpha, 0.1);
  EXPECT_GT(draw(kCellStateOff, true, BezelStyle::Rounded)->colorAt({3.5, 3.5}).alpha, 0.5);
}

// ------------------------------------------------------------ pop-up buttons

std::shared_ptr<PopUpButton> agesPopUp() {
  // A 160 by 24 pop-up with five entries. The empty title becomes the separator at index 2, and
  // the other entries are tagged with their minutes: 1, 5, 60 and 120.
  auto popUp = std::make_shared<PopUpButton>(Rect(20, 60, 160, 24));
  const std::pair<const char*, long> entries[] = {
      {"1 Minute", 1}, {"5 Minutes", 5}, {"", 0}, {"1 Hour", 60}, {"2 Hours", 120}};
  for (const auto& [title, tag] : entries) {
    if (!*title) {
      popUp->addSeparator();
      continue;
    }
    popUp->addItemWithTitle(title)->setTag(tag);
  }
  return popUp;
}

TEST_F(DialogControlsTest, APopUpSelectsByTagOrTitleAndKeepsItsSelectionOtherwise) {
  auto popUp = std::make_shared<PopUpButton>();
  EXPECT_EQ(popUp->selectedTag(), -1);
  EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
  popUp = agesPopUp();
  // The first entry added is selected; separators count as entries, not titles.
  EXPECT_EQ(popUp->numberOfItems(), 5);
  EXPECT_TRUE(popUp->itemAtIndex(2)->isSeparatorItem());
  EXPECT_EQ(popUp->itemTitles(),
            (std::vector<std::string>{"1 Minute", "5 Minutes", "1 Hour", "2 Hours"}));
  EXPECT_EQ(popUp->titleOfSelectedItem(), "1 Minute");
  EXPECT_TRUE(popUp->selectItemWithTag(120));
  EXPECT_EQ(popUp->indexOfSelectedItem(), 4);
  EXPECT_EQ(popUp->titleOfSelectedItem(), "2 Hours");
  // No entry with the tag: the selection stays. The separator's tag 0 is no entry's.
  EXPECT_FALSE(popUp->selectItemWithTag(7));
  // The separator's own tag is 0, yet selecting tag 0 fails, so separators are never matched by
  // tag.
  EXPECT_FALSE(popUp->selectItemWithTag(0));
  EXPECT_EQ(popUp->selectedTag(), 120);
  EXPECT_TRUE(popUp->selectItemWithTitle("5 Minutes"));
  EXPECT_FALSE(popUp->selectItemWithTitle("3 Weeks"));
  EXPECT_EQ(popUp->selectedTag(), 5);
  // Emptying the pop-up resets the selection to -1, and the next item added becomes selected.
  popUp->removeAllItems();
  EXPECT_EQ(popUp->selectedTag(), -1);
  popUp->addItemWithTitle("Name")->setTag(0);
  EXPECT_EQ(popUp->titleOfSelectedItem(), "Name");
}

TEST_F(DialogControlsTest, AClickOpensThePopUpsMenuAndAChoiceSelectsAndActs) {
  window->makeKeyAndOrderFront();
  auto popUp = agesPopUp();
  // A selection that is not the first entry lets the placement check below tell where the menu
  // opens.
  popUp->selectItemWithTag(5);
  std::vector<long> sent;
  popUp->setAction([&](const std::shared_ptr<Button>& sender) {
    sent.push_back(std::static_pointer_cast<PopUpButton>(sender)->selectedTag());
  });
  window->contentView()->addSubview(popUp);
  std::vector<std::string> shown;
  std::optional<Rect> selectedRow, popUpFrame;
  // This step runs while the pop-up's menu is open. It records every item title, with the
  // separator as "", notes the selected row's screen frame, and clicks the middle of item 3, "1
  // Hour".
  play({[&] {
    auto open = sim::SimMenus::shared().openMenus();
    ASSERT_EQ(open.size(), 1u);
    for (const auto& item : open[0]->items()) shown.push_back(item->title());
    selectedRow = sim::SimMenus::shared().globalFrameOfItem(*popUp->selectedItem());
    auto target = sim::SimMenus::shared().globalFrameOfItem(*popUp->itemAtIndex(3));
    sim::SimInput::shared().postClick({target->midX(), target->midY()}, false);
  }});
  sim::SimInput::shared().postClick(global(*popUp, {60, 12}), false);
  RunLoop::main().setIdleHandler(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"1 Minute", "5 Minutes", "", "1 Hour", "2 Hours"}));
  // The selected entry opens over the button.
  ASSERT_TRUE(selectedRow);
  const Rect button = window->convertRectToScreen(popUp->convertRectToWindow(popUp->bounds()));
  // The selected row's maxY lines up with the button's maxY within one point.
  EXPECT_NEAR(selectedRow->maxY(), button.maxY(), 1);
  // When the action runs, the new selection, tag 60, is already set.
  EXPECT_EQ(sent, std::vector<long>{60});
  EXPECT_EQ(popUp->titleOfSelectedItem(), "1 Hour");
  // Disabled, a click opens nothing.
  popUp->setEnabled(false);
  sim::SimInput::shared().postClick(global(*popUp, {60, 12}), false);
  EXPECT_TRUE(sim::SimMenus::shared().openMenus().empty());
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(DialogControlsTest, APopUpDrawsItsSelectedTitle) {
  auto popUp = agesPopUp();
  auto draw = [&] {
    auto image = Image::make({160, 24});
    image->draw([&](GraphicsContext& gc) { popUp->drawRect(gc, popUp->bounds()); });
    return image;
  };
  auto first = draw();
  EXPECT_GT(first->colorAt({150, 12}).alpha, 0.9);  // the arrows' well
  popUp->selectItemWithTag(120);
  // The drawing shows the selected title, so choosing "2 Hours" must change the pixels.
  EXPECT_FALSE(first->hasSamePixelsAs(*draw()));
}

// ------------------------------------------------------------ check boxes

TEST_F(DialogControlsTest, ACheckBoxFlipsOnAReleaseOverItThenActs) {
  window->makeKeyAndOrderFront();
  std::vector<int> states;
  // The action reads the state after it has flipped, so the first click records On and the second
  // Off.
  auto box = CheckBox::checkBoxWithTitle(
      "Manage Files", Rect(20, 60, 160, 18), [&](const std::shared_ptr<Button>& sender) {
        states.push_back(std::static_pointer_cast<CheckBox>(sender)->state());
      });
  window->contentView()->addSubview(box);
  EXPECT_EQ(box->state(), kCellStateOff);
  auto& input = sim::SimInput::shared();
  input.postClick(global(*box, {100, 9}), false);  // on the title
  input.postClick(global(*box, {7, 9}), false);    // on the box
  EXPECT_EQ(states, (std::vector<int>{kCellStateOn, kCellStateOff}));
  // The box is pressed and then let go at y 40, outside its 18-point height, so there is no flip
  // and no action.
  input.postMouseDown(global(*box, {7, 9}), false);
  input.postMouseUp(global(*box, {7, 40}), false);
  box->setEnabled(false);
  input.postClick(global(*box, {7, 9}), false);
  EXPECT_EQ(states.size(), 2u);
  EXPECT_FALSE(box->isOn());
  // Set by the program: no action.
  box->setState(kCellStateOn);
  EXPECT_TRUE(box->isOn());
  EXPECT_EQ(states.size(), 2u);
  // The accessibility label starts as the title and follows setAccessibilityLabel afterwards.
  EXPECT_EQ(box->accessibilityLabel(), "Manage Files");
  box->setAccessibilityLabel("Files");
  EXPECT_EQ(box->accessibilityLabel(), "Files");
}

TEST_F(DialogControlsTest, ACheckBoxDrawsItsTick) {
  auto box = CheckBox::checkBoxWithTitle("W", Rect(0, 0, 40, 18));
  auto draw = [&] {
    auto image = Image::make({40, 18});
    image->draw([&](GraphicsContext& gc) { box->drawRect(gc, box->bounds()); });
    return image;
  };
  auto off = draw();
  box->setState(kCellStateOn);
  auto on = draw();
  EXPECT_GT(off->colorAt({7, 9}).red, 0.95);  // a white box
  EXPECT_LT(on->colorAt({4, 12}).red, 0.5);   // filled with the highlight
  EXPECT_FALSE(on->hasSamePixelsAs(*off));
}

// ------------------------------------------------------------ tab views

class Selections : public TabViewDelegate {
 public:
  // Records each item it is told of and whether the tab view already reports that item as
  // selected, which shows the notice comes after the change.
  void tabView(TabView& view, const std::shared_ptr<TabViewItem>& item) override {
    told.push_back(item->identifier());
    selectedWhenTold = view.selectedTabViewItem() == item;
  }
  std::vector<std::string> told;
  bool selectedWhenTold = false;
};

TEST_F(DialogControlsTest, AClickOnATabSelectsItShowsItsViewAndTellsTheDelegate) {
  window->setFrame(Rect(200, 300, 400, 300), false);
  window->makeKeyAndOrderFront();
  auto tabs = std::make_shared<TabView>(Rect(10, 10, 380, 260));
  window->contentView()->addSubview(tabs);
  std::vector<std::shared_ptr<View>> views;
  for (const char* id : {"1", "2"}) {
    auto item = TabViewItem::make(id);
    item->setLabel(id[0] == '1' ? "Menu" : "Clean Up");
    views.push_back(std::make_shared<View>());
    item->setView(views.back());
    tabs->addTabViewItem(item);
  }
  auto delegate = std::make_shared<Selections>();
  tabs->setDelegate(delegate);
  // The first tab is selected and only its view is shown, inside the box.
  EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "1");
  EXPECT_EQ(views[0]->superview(), tabs);
  // Only the selected tab's view sits in the tab view; the other has no superview until its tab is
  // chosen.
  EXPECT_EQ(views[1]->superview(), nullptr);
  EXPECT_GE(views[0]->frame().minY(), TabView::kTabHeight);
  const Rect second = tabs->tabRectAtIndex(1);
  EXPECT_GT(second.minX(), tabs->tabRectAtIndex(0).minX());
  // A click in the middle of the second tab's rectangle selects that tab, swaps the views and
  // tells the delegate once.
  sim::SimInput::shared().postClick(global(*tabs, {second.midX(), second.midY()}), false);
  EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "2");
  EXPECT_EQ(delegate->told, std::vector<std::string>{"2"});
  EXPECT_TRUE(delegate->selectedWhenTold);
  EXPECT_EQ(views[1]->superview(), tabs);
  EXPECT_EQ(views[0]->superview(), nullptr);
  // The selected tab again, or an unknown identifier: no change, no notice.
  sim::SimInput::shared().postClick(global(*tabs, {second.midX(), second.midY()}), false);
  EXPECT_FALSE(tabs->selectTabViewItemWithIdentifier("3"));
  EXPECT_TRUE(tabs->selectTabViewItemWithIdentifier("1"));
  EXPECT_EQ(delegate->told, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(tabs->indexOfTabViewItemWithIdentifier("2"), 1);
  // The delegate is held weakly.
  delegate.reset();
  // Selecting still works once the delegate has ended, with no one left to tell.
  tabs->selectTabViewItemAtIndex(1);
  EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "2");
}

}  // namespace

}  // namespace dialog_controls_tests
