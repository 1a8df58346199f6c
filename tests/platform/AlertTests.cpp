/*
 * Tests the modal Alert against the simulated desktop. Alerts are answered with queued answers,
 * keys, clicks and typed text, usually scheduled with play so they take effect while runModal
 * waits. The tests check the code runModal returns and that the window is shown as the
 * application's modal window and hidden afterwards. They also check the recorded events, and how
 * the alert sizes and places itself and its buttons.
 */
#include <gtest/gtest.h>

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Font.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/SimDesktopTest.h"

namespace alert_tests {

using namespace platform;

namespace {

class AlertTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
  }
  // A message, an informative text and three buttons whose titles fit the standard width, which
  // the layout test's last check relies on.
  static std::shared_ptr<Alert> threeButtons() {
    auto alert = Alert::make();
    alert->setMessageText("Replace \"Notes\"?");
    alert->setInformativeText("100% of it");
    alert->addButtonWithTitle("Replace");
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Keep Both");
    return alert;
  }
};

TEST_F(AlertTest, AQueuedAnswerPressesTheButtonItNames) {
  struct Case {
    std::string answer;
    long code;
  };
  // An answer names a button by title, matched ignoring case as the last case shows; 1001 and 1002
  // are the same codes as the second and third button returns.
  for (const Case& c : {Case{"Replace", kAlertFirstButtonReturn}, Case{"Cancel", 1001},
                        Case{"Keep Both", kAlertThirdButtonReturn}, Case{"keep both", 1002}}) {
    auto alert = threeButtons();
    sim::SimInput::shared().queueAnswer(c.answer);
    EXPECT_EQ(alert->runModal(), c.code) << c.answer;
    EXPECT_FALSE(alert->window()->isVisible());
    EXPECT_FALSE(alert->isRunning());
  }
  // Each of the four runs records one alert event carrying the message text.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"), std::vector<std::string>(4, "Replace \"Notes\"?"));
}

TEST_F(AlertTest, AnAnswerQueuedWhileOpenClosesIt) {
  auto alert = threeButtons();
  bool shown = false;
  // The step runs while runModal waits, so the alert is running, visible and the application's
  // modal window; the answer queued there closes it.
  play({[&] {
    shown = alert->isRunning() && alert->window()->isVisible() &&
            Application::shared().modalWindow() == alert->window();
    sim::SimInput::shared().queueAnswer("Cancel");
  }});
  EXPECT_EQ(alert->runModal(), kAlertSecondButtonReturn);
  EXPECT_TRUE(shown);
}

TEST_F(AlertTest, AnUnansweredAlertStaysOpenUntilATimerAbortsIt) {
  auto alert = threeButtons();
  int ticks = 0;
  bool openAt2 = false;
  // A repeating 0.5-second timer: tick 4 falls at 2 seconds, when the alert should still be open,
  // and tick 6 at 3 seconds aborts the modal loop.
  auto tick = RunLoopTimer::make(0.5, true, [&](RunLoopTimer&) {
    ++ticks;
    if (ticks == 4) openAt2 = alert->window()->isVisible();
    if (ticks == 6) Application::shared().abortModal();
  });
  // Common modes let the timer fire while the modal loop is running.
  RunLoop::main().addTimer(tick, kRunLoopCommonModes);
  EXPECT_EQ(alert->runModal(), kModalResponseAbort);
  tick->invalidate();
  EXPECT_TRUE(openAt2);
  // The clock stops at 3, the time of the sixth tick, because nothing else ended the alert
  // earlier.
  EXPECT_DOUBLE_EQ(now(), 3);
  EXPECT_FALSE(alert->window()->isVisible());
}

TEST_F(AlertTest, AnAnswerNamingNoButtonIsAnErrorAndTheAlertStaysOpen) {
  auto alert = threeButtons();
  // Maybe and Never name no button, so each logs an error and leaves the alert open until Replace
  // arrives; two errors are logged in all.
  sim::SimInput::shared().queueAnswer("Maybe");
  play({[] { sim::SimInput::shared().queueAnswer("Never"); },
        [] { sim::SimInput::shared().queueAnswer("Replace"); }});
  EXPECT_EQ(alert->runModal(), kAlertFirstButtonReturn);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 2u);
}

TEST_F(AlertTest, TheStandardAlertAnswersDefaultAlternateAndOther) {
  struct Case {
    std::function<void()> act;
    long code;
  };
  // In the standard alert, Return gives the default code, Escape the alternate code, and naming
  // the third title the other code.
  const std::vector<Case> cases = {
      {[] { key(kVK_Return); }, kAlertDefaultReturn},
      {[] { key(kVK_Escape); }, kAlertAlternateReturn},
      {[] { sim::SimInput::shared().queueAnswer("Later"); }, kAlertOtherReturn},
  };
  for (const auto& c : cases) {
    auto alert = Alert::alertWithMessageText("Delete?", "Delete", "Cancel", "Later", "%@ stays");
    play({c.act});
    EXPECT_EQ(alert->runModal(), c.code);
  }
  // Without an alternate button the other one still answers "other".
  auto alert = Alert::alertWithMessageText("Pick", "", "", "Second", "");
  // With empty default and alternate titles, the default becomes OK, no alternate button is made,
  // and the remaining button still answers other.
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"OK", "Second"}));
  sim::SimInput::shared().queueAnswer("Second");
  EXPECT_EQ(alert->runModal(), kAlertOtherReturn);
}

TEST_F(AlertTest, AClickOnAButtonPressesIt) {
  auto alert = threeButtons();
  play({[&] {
    // Index 2 is the third button; a click at its centre in global coordinates presses it.
    auto frame = sim::SimAlerts::shared().globalFrameOfButton(*alert, 2);
    ASSERT_TRUE(frame);
    sim::SimInput::shared().postClick({frame->midX(), frame->midY()}, false);
  }});
  EXPECT_EQ(alert->runModal(), kAlertThirdButtonReturn);
}

TEST_F(AlertTest, EveryButtonShowsItsWholeTitleInsideTheAlert) {
  // Three long titles need more than the standard width.
  const std::vector<std::string> titles = {"Delete This Event", "Cancel",
                                           "Delete This And Future Events"};
  auto alert = Alert::alertWithMessageText("Delete Event", titles[0], titles[1], titles[2],
                                           "Are you sure you want to permanently delete it?");
  auto window = alert->window();
  const Rect face = window->frame();
  // The long titles force the window wider than minimumWidth.
  EXPECT_GT(face.width(), alert->minimumWidth());
  const Font font = Font::systemFontOfSize(13);
  std::vector<Rect> frames;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto frame = sim::SimAlerts::shared().globalFrameOfButton(*alert, i);
    ASSERT_TRUE(frame) << titles[i];
    // Each button must be at least its title's width in the 13-point system font plus 20, lie
    // wholly inside the window, start at least 20 from the window's left edge and overlap no
    // earlier button.
    EXPECT_GE(frame->width(), measureText(titles[i], font).width + 20) << titles[i];
    EXPECT_EQ(face.intersection(*frame), *frame) << titles[i] << " reaches out of the alert";
    EXPECT_GE(frame->minX() - face.minX(), 20) << titles[i];
    for (const Rect& other : frames) EXPECT_TRUE(other.intersection(*frame).isEmpty());
    frames.push_back(*frame);
  }
  // Short titles keep the standard width.
  EXPECT_EQ(threeButtons()->window()->frame().width(), alert->minimumWidth());
}

TEST_F(AlertTest, TypedTextGoesIntoTheAccessoryTextField) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 240, 22));
  field->setStringValue("Old Name");
  auto alert = Alert::make();
  alert->setMessageText("Change Tab Row Name");
  alert->addButtonWithTitle("OK");
  alert->addButtonWithTitle("Cancel");
  alert->setAccessoryView(field);
  // The field's old text does not survive: Mail and then ers give Mailers, the delete key removes
  // the final s, and Return presses OK.
  play({[] { sim::SimInput::shared().typeText("Mail"); },
        [] { sim::SimInput::shared().typeText("ers"); }, [] { key(kVK_Delete); },
        [] { key(kVK_Return); }});
  EXPECT_EQ(alert->runModal(), kAlertFirstButtonReturn);
  EXPECT_EQ(field->stringValue(), "Mailer");
  // Both typeText calls are logged as type events even though the text went into the field.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("type").size(), 2u);

  // Without a field the text goes to the front application as before.
  auto plain = threeButtons();
  play({[] { sim::SimInput::shared().typeText("x"); }, [] { key(kVK_Return); }});
  plain->runModal();
  // The one extra typeText takes the count from 2 to 3.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("type").size(), 3u);
}

TEST_F(AlertTest, TheAlertIsLaidOutAroundItsAccessoryAndCentred) {
  auto alert = threeButtons();
  alert->setAccessoryView(std::make_shared<View>(Rect(0, 0, 460, 20)));
  auto window = alert->window();
  // The window is at least 105 wider than the 460-wide accessory.
  EXPECT_GE(window->frame().width(), 460 + 105);
  EXPECT_EQ(window->level(), kModalPanelWindowLevel);
  play({[&] {
    const Rect screen = Screen::mainScreen()->frame();
    // Once shown, the window is centred horizontally to within one point and sits above the
    // screen's middle.
    EXPECT_NEAR(window->frame().midX(), screen.midX(), 1);
    EXPECT_GT(window->frame().midY(), screen.midY());
    auto picture = window->renderImage();
    // The default button is drawn in the highlight colour.
    auto frame = *sim::SimAlerts::shared().globalFrameOfButton(*alert, 0);
    // The sample point lies 30 to the left of the default button's centre, with y measured down
    // from the window's top edge.
    Point inWindow{frame.midX() - window->frame().minX() - 30,
                   window->frame().maxY() - frame.midY()};
    EXPECT_LT(picture->colorAt(inWindow).red, 0.5);
    sim::SimInput::shared().queueAnswer("Replace");
  }});
  alert->runModal();
}

}  // namespace

}  // namespace alert_tests
