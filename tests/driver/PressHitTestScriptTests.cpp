// A press meets the item under the pointer even when the pointer has not
// moved since the panel came up, or since a dialog opened from the panel
// closed: the rows look at the pointer at the press, not only at its moves.
#include <gtest/gtest.h>

#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace press_hit_test_script_tests {

namespace {

class PressHitTestScriptTest : public QuorvantTest {
 protected:
  RunOutcome play(const std::string& name, const std::string& script) {
    return playInOwnHome(home, name, std::string(QUORVANT_SOURCE_DIR) + "/examples/returning.json",
                         script);
  }
};

// The pointer rests on the third item, the panel goes and comes back under
// it: nothing is selected until the press.
const char* const kPanelBackUnderAStillPointer =
    "wait 3\n"
    "tell quorvant activate\n"
    "wait 0.5\n"
    "move row 1 item 3\n"
    "wait 0.2\n"
    "expect selected \"TextEdit\"\n"
    "tap escape\n"
    "wait 0.5\n"
    "expect panel hidden\n"
    "tell quorvant activate\n"
    "wait 0.5\n"
    "expect selected none\n";

TEST_F(PressHitTestScriptTest, ClicksOnAPanelShownUnderAStillPointerMeetTheItem) {
  // A right click opens the item's menu, not the row's; a click invokes it.
  auto run = play("still",
                  std::string(kPanelBackUnderAStillPointer) +
                      "click row 1 item 3 right\n"
                      "expect menu \"Do Not Show TextEdit in Active Applications\"\n"
                      "tap escape\n"
                      "wait 0.6\n"
                      "click row 1 item 3\n"
                      "wait 0.5\n"
                      "expect front com.apple.TextEdit\n"
                      "expect panel hidden\n");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(PressHitTestScriptTest, AClickAfterADialogFromThePanelMeetsTheItem) {
  auto run = play("dialog",
                  "wait 3\n"
                  "tell quorvant activate\n"
                  "wait 0.5\n"
                  "move row 1 item 3\n"
                  "wait 0.2\n"
                  "click row 1 item 3 right\n"
                  "choose menu \"Set Hot Key...\"\n"
                  "answer \"Cancel\"\n"
                  "wait 0.6\n"
                  "expect panel visible\n"
                  "click row 1 item 3\n"
                  "wait 0.5\n"
                  "expect front com.apple.TextEdit\n");
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace

}  // namespace press_hit_test_script_tests
