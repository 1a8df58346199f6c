// Events reaching views: hit testing, the press that keeps the pointer, the
// responder chain, the first responder and tracking areas.
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/sim/SimEventPipeline.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWindowServer.h"
#include "support/SimDesktopTest.h"

namespace view_event_tests {

using namespace platform;

namespace {

// Records every event it takes, as "NAME KIND".
class Recorder : public View {
 public:
  Recorder(std::string name, Rect frame, std::vector<std::string>& log)
      : View(frame), name_(std::move(name)), log_(log) {}
  void mouseDown(const Event&) override { note("down"); }
  void mouseDragged(const Event&) override { note("dragged"); }
  void mouseUp(const Event&) override { note("up"); }
  void rightMouseDown(const Event&) override { note("rightdown"); }
  void rightMouseUp(const Event&) override { note("rightup"); }
  void mouseMoved(const Event&) override { note("moved"); }
  void scrollWheel(const Event&) override { note("scroll"); }
  void keyDown(const Event& e) override { note("key " + e.characters); }
  void mouseEntered(const Event& e) override {
    note("entered " + std::any_cast<std::string>(e.trackingArea->userInfo()));
  }
  void mouseExited(const Event& e) override {
    note("exited " + std::any_cast<std::string>(e.trackingArea->userInfo()));
  }
  bool acceptsFirstResponder() const override { return accepts; }
  bool resignFirstResponder() override { return resigns; }
  bool validateProposedFirstResponder(const std::shared_ptr<View>& responder,
                                      const Event& event) override {
    return allowsSubviewsToBeFirstResponder &&
           View::validateProposedFirstResponder(responder, event);
  }

  bool accepts = false;
  bool resigns = true;
  bool allowsSubviewsToBeFirstResponder = true;

 private:
  void note(const std::string& what) { log_.push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>& log_;
};

class ViewEventTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    sim::SimEventPipeline::shared().reset();
    Application::setShared(nullptr);
    // A titled window at global (100, 100), 400 x 300; its content view is
    // the window's base space. Two children side by side, and a third
    // covering the right one but hidden.
    window = Window::make(Rect(100, 100, 400, 300), kTitledWindowMask);
    root = std::make_shared<Recorder>("root", Rect(), log);
    window->setContentView(root);
    left = std::make_shared<Recorder>("left", Rect(10, 10, 100, 100), log);
    right = std::make_shared<Recorder>("right", Rect(200, 10, 100, 100), log);
    hidden = std::make_shared<Recorder>("hidden", Rect(200, 10, 100, 100), log);
    hidden->setHidden(true);
    root->addSubview(left);
    root->addSubview(right);
    root->addSubview(hidden);
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    sim::SimEventPipeline::shared().reset();
    SimDesktopTest::TearDown();
  }

  // A point in the window's base space, made global.
  static Point at(double x, double y) { return {100 + x, 100 + y}; }

  std::vector<std::string> log;
  std::shared_ptr<Window> window;
  std::shared_ptr<Recorder> root, left, right, hidden;
};

TEST_F(ViewEventTest, PointerEventsGoToTheDeepestVisibleViewUnderThem) {
  auto& input = sim::SimInput::shared();
  input.postClick(at(50, 50), false);    // left
  input.postClick(at(250, 50), true);    // right (the hidden one above is passed over)
  input.postClick(at(150, 200), false);  // no child: the content view
  input.postMouseMove(at(20, 20));
  input.postScroll(0, 3);
  EXPECT_EQ(log,
            (std::vector<std::string>{"left down", "left up", "right rightdown", "right rightup",
                                      "root down", "root up", "left moved", "left scroll"}));
}

TEST_F(ViewEventTest, DragsAndTheReleaseFollowThePressEvenOutsideTheWindow) {
  auto& input = sim::SimInput::shared();
  input.postMouseDown(at(50, 50), false);
  input.postMouseDragged(at(250, 50), false);   // over `right`
  input.postMouseDragged(at(900, 700), false);  // off the window
  input.postMouseUp(at(900, 700), false);
  input.postMouseDragged(at(50, 50), false);  // no press any more: goes nowhere
  EXPECT_EQ(log,
            (std::vector<std::string>{"left down", "left dragged", "left dragged", "left up"}));
}

TEST_F(ViewEventTest, WhatAViewLeavesAloneGoesToItsSuperview) {
  auto plain = std::make_shared<View>(Rect(5, 5, 20, 20));
  left->addSubview(plain);
  sim::SimInput::shared().postClick(at(20, 20), false);
  sim::SimInput::shared().postScroll(1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"left down", "left up", "left scroll"}));
}

TEST_F(ViewEventTest, KeysGoToTheFirstResponderOfTheKeyWindow) {
  // Nobody takes keys until a view accepts.
  EXPECT_FALSE(window->makeFirstResponder(left));
  EXPECT_EQ(window->firstResponder(), nullptr);
  key(kVK_ANSI_A);
  EXPECT_TRUE(log.empty());

  left->accepts = true;
  ASSERT_TRUE(window->makeFirstResponder(left));
  key(kVK_ANSI_B);
  EXPECT_EQ(log, std::vector<std::string>{"left key b"});

  // A view of another window is refused; one that will not resign stays.
  auto other = Window::make(Rect(600, 100, 100, 100), kTitledWindowMask);
  EXPECT_FALSE(window->makeFirstResponder(other->contentView()));
  right->accepts = true;
  left->resigns = false;
  EXPECT_FALSE(window->makeFirstResponder(right));
  EXPECT_EQ(window->firstResponder(), left);

  // A responder taken out of the window no longer gets keys.
  left->removeFromSuperview();
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(ViewEventTest, AKeyWindowThatAcceptsPointerMovesGivesThemToItsFirstResponder) {
  auto& input = sim::SimInput::shared();
  right->accepts = true;
  ASSERT_TRUE(window->makeFirstResponder(right));
  input.postMouseMove(at(20, 20));  // not asked for: the view under the pointer
  window->setAcceptsMouseMovedEvents(true);
  input.postMouseMove(at(20, 20));    // over `left`, yet the responder's
  input.postMouseMove(at(900, 700));  // off the window, still the key window's
  auto other = Window::make(Rect(600, 100, 100, 100), kTitledWindowMask);
  other->makeKeyAndOrderFront();  // no longer key: the pointer's window again
  input.postMouseMove(at(20, 20));
  EXPECT_EQ(log,
            (std::vector<std::string>{"left moved", "right moved", "right moved", "left moved"}));
}

TEST_F(ViewEventTest, AClickMakesAnAcceptingViewFirstResponderUnlessAnAncestorSaysNo) {
  left->accepts = true;
  right->accepts = true;
  sim::SimInput::shared().postClick(at(50, 50), false);
  EXPECT_EQ(window->firstResponder(), left);

  root->allowsSubviewsToBeFirstResponder = false;
  sim::SimInput::shared().postClick(at(250, 50), false);
  EXPECT_EQ(window->firstResponder(), left);
}

TEST_F(ViewEventTest, TrackingAreasHearThePointerEnterAndLeave) {
  left->addTrackingArea(std::make_shared<TrackingArea>(
      Rect(0, 0, 50, 100), kTrackingMouseEnteredAndExited, left, std::string("a")));
  left->addTrackingArea(std::make_shared<TrackingArea>(
      Rect(50, 0, 50, 100), kTrackingMouseEnteredAndExited, left, std::string("b")));
  auto& input = sim::SimInput::shared();
  input.postMouseMove(at(20, 20));   // into a
  input.postMouseMove(at(30, 20));   // still a
  input.postMouseMove(at(80, 20));   // a to b
  input.postMouseMove(at(80, 500));  // off our window: b's owner still hears it
  std::erase(log, "left moved");
  std::erase(log, "root moved");
  EXPECT_EQ(log, (std::vector<std::string>{"left entered a", "left exited a", "left entered b",
                                           "left exited b"}));
}

TEST_F(ViewEventTest, AnotherProgramsWindowInFrontEndsTheTracking) {
  left->addTrackingArea(std::make_shared<TrackingArea>(
      Rect(0, 0, 100, 100), kTrackingMouseEnteredAndExited, left, std::string("a")));
  auto& input = sim::SimInput::shared();
  input.postMouseMove(at(20, 20));
  sim::ForeignWindow cover;
  cover.ownerPid = 4242;
  cover.ownerName = "Other";
  cover.frame = Rect(at(0, 0), Size{60, 60});
  cover.level = kFloatingWindowLevel;
  sim::SimWindowServer::shared().addWindow(cover);
  input.postMouseMove(at(25, 25));  // same spot in our view, but under the cover
  std::erase(log, "left moved");
  EXPECT_EQ(log, (std::vector<std::string>{"left entered a", "left exited a"}));
}

TEST_F(ViewEventTest, AnAreaAssumedInsideHearsTheFirstExit) {
  left->addTrackingArea(std::make_shared<TrackingArea>(
      Rect(0, 0, 100, 100), kTrackingMouseEnteredAndExited | kTrackingAssumeInside, left,
      std::string("a")));
  sim::SimInput::shared().postMouseMove(at(150, 200));
  std::erase(log, "root moved");
  EXPECT_EQ(log, std::vector<std::string>{"left exited a"});
}

}  // namespace

}  // namespace view_event_tests
