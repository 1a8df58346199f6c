// What dialogs are built from: push buttons that the user presses (or the
// script answers by title), tool-tip rectangles, the key window's resign
// notice and the button cell's drawing.
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/ButtonCell.h"
#include "platform/Image.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimEventPipeline.h"
#include "support/SimDesktopTest.h"

using namespace platform;

namespace {

class DialogControlsTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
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
  input.postMouseUp(global(*buttons[1], {140, 14}), false);
  buttons[1]->setEnabled(false);
  input.postClick(global(*buttons[1], {40, 14}), false);
  EXPECT_FALSE(buttons[1]->performClick());
  EXPECT_EQ(pressed.size(), 1u);
}

// An image button acts the same way; a transparent one still takes clicks.
TEST_F(DialogControlsTest, AnImageButtonActsOnAReleaseOverIt) {
  window->makeKeyAndOrderFront();
  auto button = std::make_shared<Button>(Rect(20, 60, 24, 24));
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
  std::string viewStringForToolTip(View&, long, Point, std::intptr_t userData) override {
    return userData == 0 ? std::string() : "tip " + std::to_string(userData);
  }
};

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
  owner.reset();
  EXPECT_EQ(view->toolTipAtPoint({10, 10}), std::nullopt);
  view->removeAllToolTips();
  EXPECT_EQ(view->toolTipCount(), 0u);
}

TEST_F(DialogControlsTest, AWindowThatLosesKeyIsAnnounced) {
  std::vector<long> resigned;
  long second = 0;
  const long token = Window::addDidResignKeyObserver([&](long number) {
    resigned.push_back(number);
    Window::removeDidResignKeyObserver(second);  // removing another while told is safe
  });
  second = Window::addDidResignKeyObserver([&](long) { resigned.push_back(-1); });
  auto other = Window::make(Rect(600, 300, 100, 100), kTitledWindowMask);
  window->makeKeyAndOrderFront();
  window->makeKeyWindow();  // no change, no notice
  EXPECT_TRUE(resigned.empty());
  other->makeKeyAndOrderFront();
  other->orderOut();
  EXPECT_EQ(resigned, (std::vector<long>{window->windowNumber(), other->windowNumber()}));
  Window::removeDidResignKeyObserver(token);
  window->makeKeyAndOrderFront();
  window->orderOut();
  EXPECT_EQ(resigned.size(), 2u);
}

TEST_F(DialogControlsTest, TheButtonCellDrawsItsStateAndEnabledLook) {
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
    EXPECT_LT(on->colorAt({8, 11}).red, off->colorAt({8, 11}).red - 0.2);
    EXPECT_FALSE(off->hasSamePixelsAs(*draw(kCellStateOff, false, style)));
  }
  // Corners: the round rect is a capsule, the others have small radii.
  EXPECT_LT(draw(kCellStateOff, true, BezelStyle::RoundRect)->colorAt({2.5, 2.5}).alpha, 0.1);
  EXPECT_GT(draw(kCellStateOff, true, BezelStyle::Rounded)->colorAt({3.5, 3.5}).alpha, 0.5);
}

}  // namespace
