// The text input dialog: keypad Enter and OK confirm, Escape and Cancel
// cancel, Return types a line break, other keys are dropped, and the text is
// read after either outcome.
#include <gtest/gtest.h>

#include "../AppFixture.h"
#include "TextInputWindowController/TextInputWindowController.h"
#include "platform/KeyCodes.h"

namespace text_input_window_controller_tests {

using namespace platform;

namespace {

using Controller = TextInputWindowController;

// Each test starts with the app launched and the clock moved on by 7, so the dialog opens after
// the start-up notices have gone.
class TextInputDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices go first
  }
  void TearDown() override {
    // The main run loop's idle handler is cleared before the base teardown, so no handler set
    // during a test outlives it.
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  static void typeText(const std::string& text) { sim::SimInput::shared().typeText(text); }
};

TEST_F(TextInputDialogTest, ShowsTheTitleAndPromptOrKeepsTheLaidOutTexts) {
  auto dialog = Controller::initWithTitle("Add Text to Cubbyhole",
                                          "Enter the text to add to this Cubbyhole...");
  // window() is called before the fields are read, so the title and prompt come from the laid-out
  // window.
  dialog->window();
  EXPECT_EQ(dialog->titleTextField()->stringValue(), "Add Text to Cubbyhole");
  EXPECT_EQ(dialog->promptTextField()->stringValue(),
            "Enter the text to add to this Cubbyhole...");
  EXPECT_FALSE(dialog->text()) << "nothing before the first run";

  // A nullopt prompt leaves the prompt field showing Controller::kDefaultPrompt.
  auto bare = Controller::initWithTitle("Title", std::nullopt);
  bare->window();
  EXPECT_EQ(bare->titleTextField()->stringValue(), "Title");
  EXPECT_EQ(bare->promptTextField()->stringValue(), Controller::kDefaultPrompt);
}

TEST_F(TextInputDialogTest, EnterAndOkConfirmEscapeAndCancelCancelTheTextStaysEitherWay) {
  // Each case ends the dialog in its own way and states whether runModal should return true.
  struct Case {
    const char* name;
    std::function<void(Controller&)> end;
    bool confirmed;
  };
  const std::vector<Case> cases = {
      {"keypad Enter", [](Controller&) { key(kVK_ANSI_KeypadEnter); }, true},
      {"OK", [](Controller&) { sim::SimInput::shared().queueAnswer("OK"); }, true},
      {"Escape", [](Controller&) { key(kVK_Escape); }, false},
      {"Cancel", [](Controller&) { sim::SimInput::shared().queueAnswer("Cancel"); }, false},
  };
  for (const auto& c : cases) {
    auto dialog = Controller::initWithTitle("T", "P");
    // Stays -1 unless the first step runs; that step records the delegate's interaction level
    // while the dialog is up.
    long long level = -1;
    bool openAfterOtherKeys = false;
    // The steps are queued here and run in order while runModal below blocks; the third checks the
    // window is still open after the dropped keys, then ends the dialog the case's way.
    play({[&] {
            level = delegate->userInteractionLevel();
            typeText("first");
          },
          [&] {
            key(kVK_Return);  // a line break, not OK
            typeText("second");
            for (std::uint16_t code : {kVK_ANSI_A, kVK_Tab, kVK_Space}) key(code);  // dropped
          },
          [&] {
            openAfterOtherKeys = dialog->window()->isVisible();
            c.end(*dialog);
          }});
    // Enter and OK give true, Escape and Cancel false; the interaction level was 1 during the run
    // and is 0 again afterwards.
    EXPECT_EQ(dialog->runModal(), c.confirmed) << c.name;
    EXPECT_EQ(level, 1) << c.name;
    EXPECT_EQ(delegate->userInteractionLevel(), 0) << c.name;
    EXPECT_TRUE(openAfterOtherKeys) << c.name;
    EXPECT_FALSE(dialog->window()->isVisible()) << c.name;
    // The text is kept on both outcomes: Return became a newline, and A, Tab and Space were left
    // out.
    ASSERT_TRUE(dialog->text()) << c.name;
    EXPECT_EQ(dialog->text()->string(), "first\nsecond") << c.name;
  }
}

TEST_F(TextInputDialogTest, ConfirmingAnEmptyViewGivesAnEmptyText) {
  auto dialog = Controller::initWithTitle("T", "P");
  // Confirming with nothing typed still gives a text object, holding an empty string.
  play({[] { key(kVK_ANSI_KeypadEnter); }});
  EXPECT_TRUE(dialog->runModal());
  ASSERT_TRUE(dialog->text());
  EXPECT_EQ(dialog->text()->string(), "");
}

}  // namespace

}  // namespace text_input_window_controller_tests
