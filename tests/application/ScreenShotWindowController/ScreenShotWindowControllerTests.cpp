// The screen shot dialog: its method and format indexes, the viewers it
// offers and which one it selects, the folder check box with its panel, the
// validations in their order, and how it ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "../AppFixture.h"
#include "ScreenShotWindowController/ScreenShotWindowController.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimOpenPanels.h"

namespace screen_shot_window_controller_tests {

using namespace platform;

namespace {

// Fixture that installs four simulated applications, launches, and then records how each dialog
// ends through the two callback results.
class ScreenShotDialogTest : public AppTest {
 protected:
  // Applications are added to the simulated workspace before launch() so the running application
  // sees them. advance(3) lets start-up run, and the events are then cleared so each test's alert
  // and open lists hold only its own.
  void SetUp() override {
    AppTest::SetUp();
    auto install = [](const std::string& id, const std::string& name,
                      std::vector<std::string> opens) {
      sim::InstalledApplication app;
      app.bundleIdentifier = id;
      app.name = name;
      app.opens = std::move(opens);
      sim::SimWorkspace::shared().addInstalledApplication(app);
    };
    // Words handles only plain text and no image type, so the viewers test expects it to be absent
    // from the list and to be replaced when a configuration names it.
    install("com.apple.Preview", "Preview", {"public.jpeg", "public.png"});
    install("com.example.Paint", "Paint", {"public.tiff", "public.png"});
    install("com.example.Albums", "Albums", {"public.image"});
    install("com.example.Words", "Words", {"public.plain-text"});
    launch();
    advance(3);
    SimEvents().clear();
  }
  void TearDown() override {
    // Clears any idle handler left on the main run loop before the base fixture tears down.
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  static sim::SimEvents& SimEvents() { return sim::SimEvents::shared(); }
  // Both results are reset first, so an earlier dialog's outcome cannot satisfy a later check. The
  // cancel callback stores the bool it is given, and the completion callback stores the edited
  // configuration. window() is requested before the dialog is returned.
  std::shared_ptr<ScreenShotWindowController> dialog(const ScreenShotConfiguration& configuration) {
    completed.reset();
    cancelled.reset();
    auto made = ScreenShotWindowController::initWithScreenShotConfiguration(
        configuration, [this](bool dismiss) { cancelled = dismiss; },
        [this](const std::shared_ptr<ScreenShotConfiguration>& edited) { completed = edited; });
    made->window();
    return made;
  }
  // Builds a bare key-down event carrying only a key code, with no modifiers, for the Return,
  // Enter and Escape checks.
  static Event keyEvent(std::uint16_t code) {
    Event event;
    event.type = kEventKeyDown;
    event.keyCode = code;
    return event;
  }
  // Null until the completion callback runs, so a null value means OK never got through. cancelled
  // stays empty until the cancel callback runs and then holds its argument: false from Escape,
  // true from Help's "Open Help".
  std::shared_ptr<ScreenShotConfiguration> completed;
  std::optional<bool> cancelled;
};

// The method popup is not in stored-code order, while the format popup is. Method code 6 shows at
// index 3, "Selection After Delay", and format 3 shows at index 3, "PDF".
TEST_F(ScreenShotDialogTest, MethodsAndFormatsGoByTheirIndexes) {
  // codes[i] is the method stored when popup item i is chosen. For example, index 4, "Front
  // Window", stores 3, and index 3 stores 6.
  const std::int32_t codes[] = {0, 1, 2, 6, 3, 4, 7, 5};
  ScreenShotConfiguration configuration;
  configuration.setMethod(6);
  configuration.setOutputFormat(3);
  auto shown = dialog(configuration);
  EXPECT_EQ(shown->methodPopUpButton()->itemTitles(),
            (std::vector<std::string>{"Screen", "Screen After Delay", "Selection",
                                      "Selection After Delay", "Front Window", "Selected Window",
                                      "Selected Window After Delay", "Ask Me"}));
  EXPECT_EQ(shown->methodPopUpButton()->indexOfSelectedItem(), 3);
  EXPECT_EQ(shown->outputFormatPopUpButton()->itemTitles(),
            (std::vector<std::string>{"JPEG", "PNG", "TIFF", "PDF", "BMP"}));
  EXPECT_EQ(shown->outputFormatPopUpButton()->indexOfSelectedItem(), 3);
  // Each pass opens a fresh dialog. Format indexes wrap with index % 5, so index 6 must yield
  // method 7 and format 1.
  for (long index = 0; index < 8; ++index) {
    auto edited = dialog(configuration);
    edited->methodPopUpButton()->selectItemAtIndex(index);
    edited->outputFormatPopUpButton()->selectItemAtIndex(index % 5);
    edited->okButtonPressed();
    ASSERT_TRUE(completed) << index;
    EXPECT_EQ(completed->method(), codes[index]);
    EXPECT_EQ(completed->outputFormat(), index % 5);
  }
}

TEST_F(ScreenShotDialogTest, EachBoxOpensWithItsOwnSettingAndGivesItBack) {
  using Box = std::shared_ptr<CheckBox> (ScreenShotWindowController::*)() const;
  struct Destination {
    std::int32_t bit;
    Box box;
    const char* title;
  };
  const Destination boxes[] = {
      {0x1, &ScreenShotWindowController::copyToClipboardButton, "Copy to Clipboard"},
      {0x4, &ScreenShotWindowController::saveToDesktopButton, "Save to Desktop"},
      {0x8, &ScreenShotWindowController::saveToFolderButton, "Save to Folder"},
      {0x10, &ScreenShotWindowController::placeInNewEmailButton, "Place in New Email"},
      {0x20, &ScreenShotWindowController::showInViewerButton, "Show in"},
  };
  ScreenShotConfiguration configuration;
  configuration.setFolderPath(home + "/Shots");
  // Every destination alone, with the desktop icons hidden and not: no two
  // boxes follow one setting.
  for (const bool hide : {false, true}) {
    for (const auto& destination : boxes) {
      SCOPED_TRACE(std::to_string(destination.bit) + (hide ? " hiding icons" : ""));
      configuration.setDestinations(destination.bit);
      configuration.setHideDesktopIcons(hide);
      auto shown = dialog(configuration);
      for (const auto& other : boxes) {
        // A box is on only when its own bit is the one set; 0x1 must not light the folder box, and
        // so on.
        EXPECT_EQ(((*shown).*other.box)()->isOn(), other.bit == destination.bit) << other.title;
        // The folder box's title goes on with the folder's name.
        EXPECT_TRUE(((*shown).*other.box)()->title().starts_with(other.title)) << other.title;
      }
      EXPECT_EQ(shown->hideDesktopIconsButton()->isOn(), hide);
      EXPECT_EQ(shown->hideDesktopIconsButton()->title(), "Hide Desktop Icons During Capture");
      // Confirmed untouched, the same settings come back.
      shown->okButtonPressed();
      ASSERT_TRUE(completed);
      EXPECT_EQ(completed->destinations(), destination.bit);
      EXPECT_EQ(completed->hideDesktopIcons(), hide);
    }
  }
  // The user turns on only the e-mail box, then only the icons box.
  configuration.setDestinations(0x1);
  // The loop above left hiding on, so it is reset before the single-change checks.
  configuration.setHideDesktopIcons(false);
  auto email = dialog(configuration);
  email->placeInNewEmailButton()->setState(1);
  email->okButtonPressed();
  ASSERT_TRUE(completed);
  // Turning a box on ORs its bit into the ones already set: 0x1 | 0x10 is 0x11, and the clipboard
  // bit survives.
  EXPECT_EQ(completed->destinations(), 0x1 | 0x10);
  EXPECT_FALSE(completed->hideDesktopIcons());
  auto icons = dialog(configuration);
  icons->hideDesktopIconsButton()->setState(1);
  icons->okButtonPressed();
  ASSERT_TRUE(completed);
  // The icons box changes only hideDesktopIcons; the destinations stay exactly 0x1.
  EXPECT_EQ(completed->destinations(), 0x1);
  EXPECT_TRUE(completed->hideDesktopIcons());
}

TEST_F(ScreenShotDialogTest, ViewersAreTheImageHandlersByNameAndFallBackInOrder) {
  ScreenShotConfiguration configuration;
  auto shown = dialog(configuration);
  std::vector<std::string> names;
  for (const auto& viewer : shown->viewers()) names.push_back(viewer.name);
  // Listed by name rather than install order (Preview, Paint, Albums), with Words left out because
  // it opens no image type.
  EXPECT_EQ(names, (std::vector<std::string>{"Albums", "Paint", "Preview"}));
  // No viewer named: Preview.
  EXPECT_EQ(shown->configuration()->preferredViewerBundleIdentifier(), "com.apple.Preview");
  EXPECT_EQ(shown->preferredViewerButton()->titleOfSelectedItem(), "Preview");
  // One no longer offered: the last confirmed, kept as a user default.
  configuration.setPreferredViewerBundleIdentifier("com.example.Words");
  // Words is not offered, so the selection falls back to this stored default, Paint, instead of
  // Preview.
  UserDefaults::standard().setString("com.example.Paint", "Preferred Viewer Bundle Identifier");
  EXPECT_EQ(dialog(configuration)->preferredViewerButton()->titleOfSelectedItem(), "Paint");
  // Choosing one implies showing the shot in it, and is kept on OK.
  configuration.setPreferredViewerBundleIdentifier("com.example.Albums");
  auto chosen = dialog(configuration);
  EXPECT_EQ(chosen->preferredViewerButton()->titleOfSelectedItem(), "Albums");
  // Item 2 of the sorted list is Preview. Choosing it turns the show-in box on as well.
  chosen->preferredViewerButton()->chooseItem(chosen->preferredViewerButton()->itemAtIndex(2));
  EXPECT_TRUE(chosen->showInViewerButton()->isOn());
  chosen->okButtonPressed();
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed->preferredViewerBundleIdentifier(), "com.apple.Preview");
  // 1 is the clipboard bit the default configuration carries; 0x20 is added by choosing a viewer.
  EXPECT_EQ(completed->destinations(), 1 | 0x20);
  // OK writes the chosen viewer back to the same default that the fallback reads.
  EXPECT_EQ(UserDefaults::standard().stringForKey("Preferred Viewer Bundle Identifier"),
            "com.apple.Preview");
}

TEST_F(ScreenShotDialogTest, ValidationsComeInOrderAndKeepTheDialog) {
  ScreenShotConfiguration configuration;
  // No destinations, an empty name and the folder box on without a folder make all three checks
  // fail at once. Each step then fixes one failure so the next check's alert shows.
  configuration.setDestinations(0);
  auto shown = dialog(configuration);
  shown->screenShotNameTextField()->setStringValue("");
  // setState is used rather than performClick, so no folder panel runs and the box is on with no
  // folder chosen.
  shown->saveToFolderButton()->setState(1);
  struct Step {
    std::function<void()> change;
    const char* title;
  } steps[] = {
      {[] {}, "Name Required"},
      {[&] { shown->screenShotNameTextField()->setStringValue("Shots"); },
       "Folder Selection Required"},
      {[&] { shown->saveToFolderButton()->setState(0); }, "Destination Required"},
  };
  for (const auto& step : steps) {
    step.change();
    SimEvents().clear();
    // The queued answer dismisses the alert, so okButtonPressed returns with the dialog still
    // open.
    sim::SimInput::shared().queueAnswer("OK");
    shown->okButtonPressed();
    // Exactly one alert per press, titled by the first check still failing: name, then folder,
    // then destinations.
    EXPECT_EQ(SimEvents().textsOfKind("alert"), std::vector<std::string>{step.title});
    EXPECT_FALSE(completed);
    EXPECT_FALSE(cancelled);
  }
  // With only the desktop box on, every check passes. The result is 4 alone because the folder box
  // was turned off in the last step.
  shown->hideDesktopIconsButton()->setState(0);
  shown->saveToDesktopButton()->setState(1);
  shown->okButtonPressed();
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed->baseFileName(), "Shots");
  EXPECT_EQ(completed->destinations(), 4);
  EXPECT_FALSE(completed->hideDesktopIcons());
}

TEST_F(ScreenShotDialogTest, TheFolderCheckBoxAsksForAFolderAndACancelTurnsItOff) {
  ScreenShotConfiguration configuration;
  auto shown = dialog(configuration);
  EXPECT_EQ(shown->saveToFolderButton()->title(), "Save to Folder");
  EXPECT_TRUE(shown->chooseFolderButton()->isHidden());
  // The answer is queued from play so it reaches the folder panel that the click opens. Cancelling
  // the panel turns the box back off.
  play({[] { sim::SimInput::shared().queueAnswer("Cancel"); }});
  shown->saveToFolderButton()->performClick();
  EXPECT_FALSE(shown->saveToFolderButton()->isOn());

  const std::string folder = home + "/Pictures/Shots";
  std::filesystem::create_directories(folder);
  // The panel chooses the created folder, and chooseAndOpen is expected to report an empty string.
  play({[folder] { EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen({folder}), ""); }});
  shown->saveToFolderButton()->performClick();
  EXPECT_TRUE(shown->saveToFolderButton()->isOn());
  // Once a folder is chosen, the title gains the folder's last path component, and the choose
  // button appears.
  EXPECT_EQ(shown->saveToFolderButton()->title(), "Save to Folder: Shots");
  EXPECT_FALSE(shown->chooseFolderButton()->isHidden());
  // Off and on again: the folder is kept, no panel.
  shown->saveToFolderButton()->performClick();
  EXPECT_EQ(shown->saveToFolderButton()->title(), "Save to Folder");
  shown->saveToFolderButton()->performClick();
  EXPECT_TRUE(shown->saveToFolderButton()->isOn());
  shown->okButtonPressed();
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed->folderPath(), folder);
  // 1 is the default clipboard bit, and 8 comes from the folder box, which kept its folder through
  // the off and on.
  EXPECT_EQ(completed->destinations(), 1 | 8);
}

TEST_F(ScreenShotDialogTest, ReturnConfirmsEscapeCancelsAndFrontWindowNeedsAccess) {
  ScreenShotConfiguration configuration;
  // Return and keypad Enter both confirm as OK does.
  dialog(configuration)->keyDown(keyEvent(kVK_Return));
  EXPECT_TRUE(completed);
  dialog(configuration)->keyDown(keyEvent(kVK_ANSI_KeypadEnter));
  EXPECT_TRUE(completed);
  auto escaped = dialog(configuration);
  escaped->keyDown(keyEvent(kVK_Escape));
  // Escape calls the cancel callback with false, unlike Help's true, and nothing is completed.
  EXPECT_EQ(cancelled, false);
  EXPECT_FALSE(completed);

  // Method 3 is "Front Window" (popup index 4). Without accessibility trust, OK raises "Access
  // Required" instead of completing.
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  configuration.setMethod(3);
  auto front = dialog(configuration);
  SimEvents().clear();
  sim::SimInput::shared().queueAnswer("Cancel");
  front->okButtonPressed();
  EXPECT_EQ(SimEvents().textsOfKind("alert"), std::vector<std::string>{"Access Required"});
  EXPECT_FALSE(completed);
  EXPECT_FALSE(cancelled);
}

TEST_F(ScreenShotDialogTest, HelpLeavesTheDialogAndThePanel) {
  ScreenShotConfiguration configuration;
  auto shown = dialog(configuration);
  // Cancelling the help alert leaves the dialog open. "Open Help" ends it through the cancel
  // callback with true and opens the help page.
  sim::SimInput::shared().queueAnswer("Cancel");
  shown->helpButtonPressed();
  EXPECT_FALSE(cancelled);
  sim::SimInput::shared().queueAnswer("Open Help");
  shown->helpButtonPressed();
  EXPECT_EQ(cancelled, true);
  EXPECT_EQ(SimEvents().textsOfKind("open"),
            std::vector<std::string>{"https://www.velmora.com/quorvant/ScreenShots.html"});
}

}  // namespace

}  // namespace screen_shot_window_controller_tests
