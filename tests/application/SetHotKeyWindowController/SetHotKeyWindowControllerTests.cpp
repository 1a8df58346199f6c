// The set-hot-key dialog in a running application: the stored shortcut
// shown, what each way out answers and keeps, and other items' hot keys
// switched off for exactly the modal run.
#include <gtest/gtest.h>

#include "../AppFixture.h"
#include "SetHotKeyWindowController/SetHotKeyWindowController.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"
#include "platform/Application.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimAlerts.h"
#include "support/Chords.h"

namespace set_hot_key_window_controller_tests {

using namespace platform;
using platform::Application;

namespace {

// Modifier flags as Kestrune stores them; ⌃⌥ is recorded as kControl | kOption.
constexpr std::uint64_t kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;

class SetHotKeyDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The reset runs before launch and again in TearDown, so shortcuts and registrations from one
    // test never reach the next.
    KesResetForTesting();
    launch();
    // The start-up notices go away first: they lie over the dialog.
    advance(7);
  }
  void TearDown() override {
    RunLoop::main().setIdleHandler(nullptr);
    KesResetForTesting();
    AppTest::TearDown();
  }

  static void press(std::initializer_list<std::uint16_t> modifiers, std::uint16_t code) {
    pressChord(modifiers, code);
  }
  // Takes the centre of the recorder's shortcut field, converts it from view to window to screen
  // coordinates, and posts a click there so the recorder starts taking keys.
  static void clickRecorder(const SetHotKeyWindowController& dialog) {
    auto view = dialog.shortCutView();
    Rect field;
    view->getShortcutRect(&field, nullptr);
    const Point global = view->window()->convertPointToScreen(
        view->convertPointToWindow({field.midX(), field.midY()}));
    sim::SimInput::shared().postClick(global, false);
  }
  // Empty when nothing is stored under the identifier; otherwise the decoded shortcut.
  static std::optional<Kestrune> stored(const std::string& identifier) {
    auto data = KestruneStorage::sharedStorage().dataForKey(identifier);
    return data ? Kestrune::shortcutWithData(&*data) : std::nullopt;
  }
};

// Recording stores ⌃⌥K at once, so it stays stored although the dialog is cancelled and runModal
// answers false.
TEST_F(SetHotKeyDialogTest, ShowsTheStoredShortcutAndCancelKeepsANewOne) {
  Kestrune::setGlobalShortcut(Kestrune(kVK_F1, kControl | kOption), "item");
  SetHotKeyWindowController dialog("Please define the Hot Key for Mail:", "item");
  std::string shownFirst, prompt;
  long long level = -1;
  play({
      [&] {
        shownFirst = dialog.shortCutView()->shortcutTitle();
        prompt = dialog.promptTextField()->stringValue();
        // Read inside the modal run, where it is expected to be 1; after runModal it must be back
        // to 0.
        level = delegate->userInteractionLevel();
        clickRecorder(dialog);
      },
      [&] {
        press({kVK_Control, kVK_Option}, kVK_ANSI_K);
      },
      [&] { sim::SimInput::shared().queueAnswer("Cancel"); },
  });
  EXPECT_FALSE(dialog.runModal());
  EXPECT_EQ(shownFirst, "⌃⌥F1");
  EXPECT_EQ(prompt, "Please define the Hot Key for Mail:");
  EXPECT_EQ(level, 1);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  EXPECT_EQ(stored("item"), Kestrune(kVK_ANSI_K, kControl | kOption));
  EXPECT_FALSE(dialog.window()->isVisible());
}

TEST_F(SetHotKeyDialogTest, ReturnEnterAndEscapeCloseItOtherKeysDoNothing) {
  struct Case {
    std::uint16_t key;
    bool ok;
  };
  // A plain A is pressed first and must leave the dialog modal. Then Return or Enter answers true
  // and Escape false.
  for (const Case& c :
       {Case{kVK_Return, true}, Case{kVK_ANSI_KeypadEnter, true}, Case{kVK_Escape, false}}) {
    SetHotKeyWindowController dialog("", "item");
    bool openAfterOtherKey = false;
    play({
        [&] { press({}, kVK_ANSI_A); },
        [&] {
          openAfterOtherKey = Application::shared().modalWindow() == dialog.window();
          press({}, c.key);
        },
    });
    EXPECT_EQ(dialog.runModal(), c.ok) << c.key;
    EXPECT_TRUE(openAfterOtherKey);
    EXPECT_EQ(dialog.promptTextField()->stringValue(), "");
  }
  // The script's answer presses the push button of that title.
  SetHotKeyWindowController dialog("", "item");
  play({[&] { sim::SimInput::shared().queueAnswer("OK"); }});
  EXPECT_TRUE(dialog.runModal());
}

// While the dialog runs, the other item's ⌘⌥G is taken off. Pressing it gives a "Hot Key Taken"
// alert and one beep, invokes nothing, and stores nothing for "item".
TEST_F(SetHotKeyDialogTest, AnotherItemsHotKeyIsTakenWhileOpenAndWorksAfterwards) {
  Kestrune::setGlobalShortcut(Kestrune(kVK_ANSI_G, kCommand | kOption), "other");
  std::vector<std::string> invoked;
  Kestrune::registerGlobalShortcutWithUserDefaultsKey(
      "other", [&](const std::string& identifier) { invoked.push_back(identifier); });
  sim::SimEvents::shared().clear();
  SetHotKeyWindowController dialog("Please define the Hot Key for Notes:", "item");
  std::vector<std::string> alerts;
  play({
      [&] { clickRecorder(dialog); },
      [&] {
        press({kVK_Command, kVK_Option}, kVK_ANSI_G);
      },
      [&] {
        for (const auto& alert : sim::SimAlerts::shared().runningAlerts())
          alerts.push_back(alert->messageText() + " / " + alert->informativeText());
        // This answer dismisses the alert; the next step's answer confirms the dialog itself.
        sim::SimInput::shared().queueAnswer("OK");
      },
      [&] { sim::SimInput::shared().queueAnswer("OK"); },
  });
  EXPECT_TRUE(dialog.runModal());
  EXPECT_EQ(alerts, std::vector<std::string>{"Hot Key Taken / That Hot Key is already in use."});
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("beep").size(), 1u);
  EXPECT_TRUE(invoked.empty());
  // Nothing was stored for the dialog's item.
  EXPECT_FALSE(stored("item"));
  EXPECT_EQ(delegate->userInteractionLevel(), 0);

  // After the modal run the same chord reaches the other item's handler again.
  press({kVK_Command, kVK_Option}, kVK_ANSI_G);
  EXPECT_EQ(invoked, std::vector<std::string>{"other"});
}

}  // namespace

}  // namespace set_hot_key_window_controller_tests
