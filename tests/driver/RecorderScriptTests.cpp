// The script's recorder forms played against the set-hot-key dialog in this
// process: `click recorder [clear]`, `expect recorder`, `expect tooltip`, held
// keys reaching the recorder, and `answer` pressing the dialog's button.
#include <gtest/gtest.h>

#include <sstream>

#include "../application/AppFixture.h"
#include "DriverTestSupport.h"
#include "SetHotKeyWindowController/SetHotKeyWindowController.h"
#include "common/Kestrune/Kestrune.h"
#include "common/Kestrune/KestruneRegistry.h"
#include "common/Kestrune/KestruneStorage.h"
#include "driver/Driver.h"
#include "platform/KeyCodes.h"

namespace recorder_script_tests {

namespace {

class RecorderScriptTest : public AppTest {
 protected:
  // KesResetForTesting runs before launch, so launch starts from the reset state. The driver is
  // built only after the clock has moved on 7 seconds, with the delegate launch set up.
  void SetUp() override {
    AppTest::SetUp();
    KesResetForTesting();
    launch();
    advance(7);  // the start-up notices lie over the dialog until then
    driver = std::make_unique<driver::Driver>(delegate, driver::DriverOptions{}, out, err);
  }
  // The idle handler is cleared and the driver destroyed before the reset and the base teardown.
  // The next test then starts from the same state as this one.
  void TearDown() override {
    platform::RunLoop::main().setIdleHandler(nullptr);
    driver.reset();
    KesResetForTesting();
    AppTest::TearDown();
  }
  // Plays the lines; false at the first that fails.
  bool lines(std::initializer_list<const char*> script) {
    // Stops at the first failing line, so the lines after it are not played. The driver writes why
    // to err.
    for (const char* line : script)
      if (!driver->execute(scriptLine(line))) return false;
    return true;
  }
  // Posts a pointer move to the middle of the recorder's hint strip (strip true) or its field
  // (strip false). The point is taken from view to window to screen coordinates, as the simulated
  // input needs.
  static void pointerOver(const KestruneView& view, bool strip) {
    platform::Rect field, hint;
    view.getShortcutRect(&field, &hint);
    const platform::Rect r = strip ? hint : field;
    platform::sim::SimInput::shared().postMouseMove(
        view.window()->convertPointToScreen(view.convertPointToWindow({r.midX(), r.midY()})));
  }

  std::ostringstream out, err;
  std::unique_ptr<driver::Driver> driver;
};

TEST_F(RecorderScriptTest, TheRecorderFormsDriveTheDialog) {
  // Or'd together, these are the modifiers of the stored shortcut the recorder should show as
  // "⌃⌥F1".
  constexpr std::uint64_t kControl = 0x40000, kOption = 0x80000;
  Kestrune::setGlobalShortcut(Kestrune(platform::kVK_F1, kControl | kOption), "item");
  EXPECT_TRUE(lines({"expect recorder none"}));
  SetHotKeyWindowController dialog("Please define the Hot Key for Mail:", "item");
  // failedOne starts true, so a false value afterwards proves the ⌘K expectation ran and failed.
  bool shown = false, failedOne = true, tips = false, recorded = false, cleared = false;
  // The steps are played while runModal below holds the dialog up. The last one answers OK, which
  // is why runModal is expected to return true.
  play({
      [&] {
        shown = lines({"expect recorder \"⌃⌥F1\""});
        // The stored shortcut is ⌃⌥F1, so this expectation fails. What it found is checked in err
        // after the dialog closes.
        failedOne = lines({"expect recorder \"⌘K\""});
        pointerOver(*dialog.shortCutView(), true);
        tips = lines({"expect tooltip \"Delete shortcut\""});
        pointerOver(*dialog.shortCutView(), false);
        tips = tips && lines({"expect tooltip \"Click to record new shortcut\""});
      },
      [&] {
        // Control and option are held before k is tapped, so the recorder first shows "⌃⌥" alone
        // and then "⌃⌥K" once both keys are let go.
        recorded =
            lines({"click recorder", "expect recorder \"Type New Shortcut\"", "expect tooltip none",
                   "key down control", "key down option", "expect recorder \"⌃⌥\"", "tap k",
                   "key up option", "key up control", "expect recorder \"⌃⌥K\""});
      },
      [&] {
        // The clear form empties the recorder back to its prompt, but only inside the dialog.
        cleared = lines({"click recorder clear", "expect recorder \"Click to Start\""});
      },
      [&] { lines({"answer \"OK\""}); },
  });
  EXPECT_TRUE(dialog.runModal());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(failedOne);
  EXPECT_NE(err.str().find("found:    recorder \"⌃⌥F1\""), std::string::npos) << err.str();
  EXPECT_TRUE(tips) << err.str();
  EXPECT_TRUE(recorded) << err.str();
  EXPECT_TRUE(cleared) << err.str();
  // Recorded at once; the clear was not stored.
  EXPECT_TRUE(lines({"expect hotkey \"item\" control option k", "expect recorder none"}))
      << err.str();
}

TEST_F(RecorderScriptTest, WithoutADialogTheClickFailsAndBadFormsAreRefused) {
  // With no dialog up, the click form fails and says so. "expect tooltip none" still holds, since
  // no tooltip shows.
  EXPECT_FALSE(lines({"click recorder"}));
  EXPECT_NE(err.str().find("no dialog of this program shows a hot key recorder"), std::string::npos)
      << err.str();
  EXPECT_TRUE(lines({"expect tooltip none"}));
  expectRefused({
      {"click recorder twice", "usage: click X Y [right] | recorder [clear]"},
      {"click recorder clear now", "usage: click"},
      {"expect recorder", "usage: expect recorder"},
      {"expect tooltip \"a\" \"b\"", "usage: expect tooltip"},
  });
}

}  // namespace

}  // namespace recorder_script_tests
