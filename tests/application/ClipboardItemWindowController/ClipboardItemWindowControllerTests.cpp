// The named clipboard dialog: it edits a copy, takes the choice at each
// click and the name on OK, refuses an empty name, and answers Return,
// keypad Enter and Escape; the script reaches it by typing and choosing.
#include <gtest/gtest.h>

#include "../AppFixture.h"
#include "ClipboardItemWindowController/ClipboardItemWindowController.h"
#include "platform/KeyCodes.h"

namespace clipboard_item_window_controller_tests {

using namespace platform;

namespace {

using Controller = ClipboardItemWindowController;

// Fixture that opens the dialog on a given record and collects every configuration its completion
// hands back.
class ClipboardDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(7);  // the start-up notices go first
  }
  // Clears the main run loop's idle handler before the base fixture tears down.
  void TearDown() override {
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  // The record is passed as a value to edit. Each completion appends its edited configuration to
  // completed, so an empty list means the dialog closed without confirming.
  std::shared_ptr<Controller> open(const ClipboardItemConfiguration& record) {
    return Controller::initWithClipboardItemConfiguration(
        record, [this](const std::shared_ptr<ClipboardItemConfiguration>& edited) {
          completed.push_back(edited);
        });
  }
  static ClipboardItemConfiguration record(std::optional<std::string> name, int action) {
    ClipboardItemConfiguration r;
    r.setName(name);
    r.setDefaultActionWhenSelected(action);
    return r;
  }
  static void typeText(const std::string& text) { sim::SimInput::shared().typeText(text); }
  // Clicks 7 points in from the cell's left edge at its vertical middle. The point is converted
  // from matrix to window to screen coordinates, because the simulated click takes a screen point.
  static void clickOption(const Controller& dialog, std::size_t index) {
    auto matrix = dialog.defaultActionMatrix();
    const Rect cell = matrix->cellFrameAtIndex(index);
    sim::SimInput::shared().postClick(
        matrix->window()->convertPointToScreen(
            matrix->convertPointToWindow({cell.minX() + 7, cell.midY()})),
        false);
  }
  static long selectedTag(const Controller& dialog) {
    const auto* cell = dialog.defaultActionMatrix()->selectedCell();
    // -99 stands for no selected cell and cannot be confused with the real tags 0 and 1.
    return cell ? cell->tag : -99;
  }
  std::vector<std::shared_ptr<ClipboardItemConfiguration>> completed;
};

TEST_F(ClipboardDialogTest, OffersCopyAndPasteUnderTheirActionsAndShowsTheRecord) {
  auto dialog = open(record("Snippets", 1));
  auto window = dialog->window();
  const auto& cells = dialog->defaultActionMatrix()->cells();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].tag, 0);
  EXPECT_EQ(cells[1].tag, 1);
  // Action 1 selects the cell tagged 1, so the tag is the action value.
  EXPECT_EQ(selectedTag(*dialog), 1);
  EXPECT_EQ(dialog->clipboardItemNameTextField()->stringValue(), "Snippets");
  EXPECT_TRUE(dialog->clipboardItemNameTextField()->hasSelection()) << "typing replaces the name";

  // No name and an action without a cell: the field and choice as laid out.
  auto bare = open(record(std::nullopt, 7));
  bare->window();
  EXPECT_EQ(bare->clipboardItemNameTextField()->stringValue(), "");
  EXPECT_EQ(selectedTag(*bare), 0);
}

TEST_F(ClipboardDialogTest, OkHandsBackTheEditedCopyAndLeavesTheOriginalAlone) {
  auto original = ClipboardItemConfiguration::configuration();
  EXPECT_EQ(original->name(), "Clipboard");
  EXPECT_EQ(original->defaultActionWhenSelected(), 0);
  auto dialog = open(*original);
  long long level = -1;
  play({[&] {
          level = delegate->userInteractionLevel();
          typeText("Quotes");
        },
        [&] { clickOption(*dialog, 1); },
        [&] {
          // The choice is in the copy at the click, before OK.
          EXPECT_EQ(dialog->configuration()->defaultActionWhenSelected(), 1);
          sim::SimInput::shared().queueAnswer("OK");
        }});
  dialog->runModal();
  EXPECT_EQ(level, 1);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0]->name(), "Quotes");
  EXPECT_EQ(completed[0]->defaultActionWhenSelected(), 1);
  EXPECT_NE(completed[0], original);
  EXPECT_EQ(original->name(), "Clipboard");
  EXPECT_EQ(original->defaultActionWhenSelected(), 0);
  EXPECT_FALSE(dialog->window()->isVisible());
}

TEST_F(ClipboardDialogTest, ReturnAndEnterConfirmEscapeCancelsOtherKeysDoNothing) {
  struct Case {
    std::uint16_t key;
    bool confirms;
  };
  for (const Case c :
       {Case{kVK_Return, true}, Case{kVK_ANSI_KeypadEnter, true}, Case{kVK_Escape, false}}) {
    completed.clear();
    auto dialog = open(record("Box", 0));
    bool openAfterOtherKeys = false;
    // The click sets action 1. A, Space and Tab must leave the window open before the tested key
    // decides.
    play({[&] { clickOption(*dialog, 1); },
          [&] {
            key(kVK_ANSI_A);
            key(kVK_Space);
            key(kVK_Tab);
          },
          [&] {
            openAfterOtherKeys = dialog->window()->isVisible();
            key(c.key);
          }});
    dialog->runModal();
    EXPECT_TRUE(openAfterOtherKeys) << c.key;
    EXPECT_FALSE(dialog->window()->isVisible()) << c.key;
    // Return and keypad Enter complete once with name "Box" and action 1. Escape closes the window
    // with no completion.
    ASSERT_EQ(completed.size(), c.confirms ? 1u : 0u) << c.key;
    if (c.confirms) {
      EXPECT_EQ(completed[0]->name(), "Box") << c.key;
      EXPECT_EQ(completed[0]->defaultActionWhenSelected(), 1) << c.key;
    }
  }
}

TEST_F(ClipboardDialogTest, AnEmptyNameIsRefusedAndTheDialogStays) {
  for (const std::uint16_t confirm :
       std::vector<std::uint16_t>{0, kVK_Return, kVK_ANSI_KeypadEnter}) {
    completed.clear();
    // Clearing the recorded events makes the alert check count only this pass's alerts.
    sim::SimEvents::shared().clear();
    // A state without a name, and an action no cell stands for.
    auto dialog = open(record(std::nullopt, 7));
    auto press = [&] {
      if (confirm)
        key(confirm);
      else
        sim::SimInput::shared().queueAnswer("OK");
    };
    bool stillOpen = false;
    // The first confirm is refused and shows "Name Required". The queued OK dismisses that alert,
    // the window is checked still open, two spaces are typed, and the second confirm is accepted.
    play({press,                                              // refused: the message
          [] { sim::SimInput::shared().queueAnswer("OK"); },  // closes it
          [&] {
            stillOpen = dialog->window()->isVisible();
            typeText("  ");  // blanks are a name
          },
          press});
    dialog->runModal();
    EXPECT_TRUE(stillOpen) << confirm;
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"),
              std::vector<std::string>{"Name Required"})
        << confirm;
    ASSERT_EQ(completed.size(), 1u) << confirm;
    EXPECT_EQ(completed[0]->name(), "  ") << confirm;
    EXPECT_EQ(completed[0]->defaultActionWhenSelected(), 7) << "untouched choice, as it was";
  }
}

}  // namespace

}  // namespace clipboard_item_window_controller_tests
