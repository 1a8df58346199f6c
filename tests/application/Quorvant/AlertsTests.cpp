/*
 * Drives the app's modal alerts through run-loop callbacks. Each whenAlertShows call reserves a
 * Seen slot and queues a task that, after a delay, records the newest running alert's texts,
 * buttons, accessory field and the delegate's interaction level, then answers the alert by a
 * queued button, key presses or typed text. The alert calls block while the run loop turns, so
 * each callback must be scheduled before the call it answers, and the slots fill in the order they
 * were scheduled. The tests then compare what was seen with the button order, the defaults and the
 * results of confirmations, options and the name prompt.
 */
#include <gtest/gtest.h>

#include "application/AppFixture.h"
#include "platform/KeyCodes.h"
#include "platform/TextField.h"
#include "platform/sim/SimAlerts.h"

namespace alerts_tests {

using namespace platform;

namespace {

// What the user saw of one alert, and what the user did.
struct Seen {
  std::string message, informative;
  std::vector<std::string> buttons;
  std::string field;  // the accessory text field's text, when there is one
  // Stays -1 when the callback never ran, so an alert that did not appear fails the check for 1
  // instead of passing by accident.
  long long interactionLevel = -1;
};

class AlertsTest : public AppTest {
 protected:
  // Launches the app and lets 3 seconds of run-loop time pass before any alert is requested.
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(3);
  }
  // Acts on the innermost running alert `after` seconds from now: looks at
  // it, then does `act` (answers it somehow).
  void whenAlertShows(double after, std::function<void()> act) {
    // The slot is reserved now and captured by index, not by reference, because a later
    // emplace_back may reallocate the vector before the callback runs.
    auto index = seen.size();
    seen.emplace_back();
    RunLoop::main().enqueue(
        [this, index, act] {
          // back() is taken as the alert to inspect and answer, the most recent one still running.
          auto alerts = sim::SimAlerts::shared().runningAlerts();
          // A failed ASSERT inside the lambda returns from the lambda only, so act is skipped and
          // the alert is left unanswered.
          ASSERT_FALSE(alerts.empty());
          auto alert = alerts.back();
          Seen& s = seen[index];
          s.message = alert->messageText();
          s.informative = alert->informativeText();
          s.buttons = alert->buttonTitles();
          if (auto field = std::dynamic_pointer_cast<TextField>(alert->accessoryView()))
            s.field = field->stringValue();
          // Read while the alert is up; the tests expect 1 here and 0 once the alert call has
          // returned.
          s.interactionLevel = delegate->userInteractionLevel();
          act();
        },
        after);
  }
  static void answer(const std::string& button) { sim::SimInput::shared().queueAnswer(button); }
  static void pressKey(std::uint16_t key) {
    sim::SimInput::shared().postKey(key, true);
    sim::SimInput::shared().postKey(key, false);
  }
  static void type(const std::string& text) { sim::SimInput::shared().typeText(text); }
  std::vector<Seen> seen;
};

TEST_F(AlertsTest, MessagesAreShownLiterallyWithTheButtonsOfEachQuestion) {
  // The % sequences would be altered by any formatting step, so an unchanged match proves the text
  // is passed through literally.
  const std::string message = "100% of %@ and %ld stay as they are";
  whenAlertShows(0.1, [] { answer("OK"); });
  // The second argument becomes the message text and the first the informative text, as seen[0]
  // shows.
  quorvant->displayMessage(message, "Title %@");
  whenAlertShows(0.1, [] { answer("Delete"); });
  EXPECT_TRUE(quorvant->getConfirmationWithTitle("Delete?", message, "Delete"));
  whenAlertShows(0.1, [] { answer("Keep"); });
  EXPECT_FALSE(quorvant->getConfirmationWithTitle("Delete?", message, "Delete", "Keep"));
  whenAlertShows(0.1, [] { answer("Copy"); });
  // The option buttons appear as Move, Cancel, Copy, and answering Copy, the second title given,
  // returns 2.
  EXPECT_EQ(quorvant->getOptionWithTitle("Move?", message, "Move", "Copy", "Cancel"), 2);

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, "Title %@");
  EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
  // A confirmation with one title gets Cancel added before it; with two titles, both are shown in
  // the given order.
  EXPECT_EQ(seen[1].buttons, (std::vector<std::string>{"Cancel", "Delete"}));
  EXPECT_EQ(seen[2].buttons, (std::vector<std::string>{"Delete", "Keep"}));
  EXPECT_EQ(seen[3].buttons, (std::vector<std::string>{"Move", "Cancel", "Copy"}));
  for (const auto& s : seen) {
    EXPECT_EQ(s.informative, message);
    EXPECT_EQ(s.interactionLevel, 1) << "alerts run inside a user interaction";
  }
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
}

// Return answers with the default: Cancel (false) for a one-title confirmation, the first title
// (true) for a two-title one, and the first title (1) for an option; Cancel on an option gives 0.
TEST_F(AlertsTest, ReturnPressesTheDefaultOfEachQuestion) {
  auto pressReturn = [] { pressKey(kVK_Return); };
  whenAlertShows(0.1, pressReturn);
  EXPECT_FALSE(quorvant->getConfirmationWithTitle("Empty the Trash?", "", "Empty"))
      << "Cancel is the safe default";
  whenAlertShows(0.1, pressReturn);
  EXPECT_TRUE(quorvant->getConfirmationWithTitle("Replace?", "", "Replace", "Cancel"));
  whenAlertShows(0.1, pressReturn);
  EXPECT_EQ(quorvant->getOptionWithTitle("Move?", "", "Move", "Copy", "Cancel"), 1);
  whenAlertShows(0.1, [] { answer("Cancel"); });
  EXPECT_EQ(quorvant->getOptionWithTitle("Move?", "", "Move", "Copy", "Cancel"), 0);
}

// Three alerts come in turn: the prompt with its field emptied, the Name Required alert, and the
// prompt again, now cancelled.
TEST_F(AlertsTest, TheNamePromptRefusesAnEmptyName) {
  // Empty the field, press OK: a name is required, then the prompt comes back empty.
  whenAlertShows(0.1, [] {
    // A single Delete press is expected to leave the field empty, as seen[2].field shows
    // afterwards.
    pressKey(kVK_Delete);
    answer("OK");
  });
  // Delays of 0.1, 0.2 and 0.3 seconds place each callback after the previous alert has been
  // answered.
  whenAlertShows(0.2, [] { answer("OK"); });
  whenAlertShows(0.3, [] { answer("Cancel"); });
  // Cancelling the last prompt returns the name that was passed in, unchanged.
  EXPECT_EQ(quorvant->changeNameOfObject("Tab Row", "Applications"), "Applications");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, "Change Tab Row Name");
  EXPECT_EQ(seen[0].informative, "Please enter the new name for this Tab Row:");
  EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(seen[0].field, "Applications");
  EXPECT_EQ(seen[1].message, "Name Required");
  EXPECT_EQ(seen[1].informative, "Please enter a name for this Tab Row.");
  EXPECT_EQ(seen[2].message, "Change Tab Row Name");
  EXPECT_EQ(seen[2].field, "");
  EXPECT_EQ(delegate->userInteractionLevel(), 0);

  // A typed name, blanks included, is taken as it is.
  seen.clear();
  whenAlertShows(0.1, [] {
    // Leading and trailing blanks and the % sign must all survive; Return here takes the place of
    // the OK button.
    type("  My 50% Row ");
    pressKey(kVK_Return);
  });
  EXPECT_EQ(quorvant->changeNameOfObject("Meta-Folder", "Old"), "  My 50% Row ");
  EXPECT_EQ(seen[0].message, "Change Meta-Folder Name");
}

}  // namespace

}  // namespace alerts_tests
