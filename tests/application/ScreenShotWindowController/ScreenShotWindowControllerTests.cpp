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

class ScreenShotDialogTest : public AppTest {
 protected:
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
    install("com.apple.Preview", "Preview", {"public.jpeg", "public.png"});
    install("com.example.Paint", "Paint", {"public.tiff", "public.png"});
    install("com.example.Albums", "Albums", {"public.image"});
    install("com.example.Words", "Words", {"public.plain-text"});
    launch();
    advance(3);
    SimEvents().clear();
  }
  void TearDown() override {
    RunLoop::main().setIdleHandler(nullptr);
    AppTest::TearDown();
  }
  static sim::SimEvents& SimEvents() { return sim::SimEvents::shared(); }
  std::shared_ptr<ScreenShotWindowController> dialog(const ScreenShotConfiguration& configuration) {
    completed.reset();
    cancelled.reset();
    auto made = ScreenShotWindowController::initWithScreenShotConfiguration(
        configuration, [this](bool dismiss) { cancelled = dismiss; },
        [this](const std::shared_ptr<ScreenShotConfiguration>& edited) { completed = edited; });
    made->window();
    return made;
  }
  static Event keyEvent(std::uint16_t code) {
    Event event;
    event.type = kEventKeyDown;
    event.keyCode = code;
    return event;
  }
  std::shared_ptr<ScreenShotConfiguration> completed;
  std::optional<bool> cancelled;
};

TEST_F(ScreenShotDialogTest, MethodsAndFormatsGoByTheirIndexes) {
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

TEST_F(ScreenShotDialogTest, EachDestinationBoxOpensWithItsOwnBit) {
  using Box = std::shared_ptr<CheckBox> (ScreenShotWindowController::*)() const;
  const std::pair<std::int32_t, Box> boxes[] = {
      {0x1, &ScreenShotWindowController::copyToClipboardButton},
      {0x4, &ScreenShotWindowController::saveToDesktopButton},
      {0x8, &ScreenShotWindowController::saveToFolderButton},
      {0x10, &ScreenShotWindowController::placeInNewEmailButton},
      {0x20, &ScreenShotWindowController::showInViewerButton},
  };
  ScreenShotConfiguration configuration;
  configuration.setFolderPath(home + "/Shots");
  for (const auto& [bit, _] : boxes) {
    SCOPED_TRACE(bit);
    configuration.setDestinations(bit);
    configuration.setHideDesktopIcons(bit == 0x10);
    auto shown = dialog(configuration);
    for (const auto& [other, box] : boxes)
      EXPECT_EQ(((*shown).*box)()->isOn(), other == bit) << other;
    EXPECT_EQ(shown->hideDesktopIconsButton()->isOn(), bit == 0x10);
    // Confirmed untouched, the same bits come back.
    shown->okButtonPressed();
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->destinations(), bit);
    EXPECT_EQ(completed->hideDesktopIcons(), bit == 0x10);
  }
}

TEST_F(ScreenShotDialogTest, ViewersAreTheImageHandlersByNameAndFallBackInOrder) {
  ScreenShotConfiguration configuration;
  auto shown = dialog(configuration);
  std::vector<std::string> names;
  for (const auto& viewer : shown->viewers()) names.push_back(viewer.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Albums", "Paint", "Preview"}));
  // No viewer named: Preview.
  EXPECT_EQ(shown->configuration()->preferredViewerBundleIdentifier(), "com.apple.Preview");
  EXPECT_EQ(shown->preferredViewerButton()->titleOfSelectedItem(), "Preview");
  // One no longer offered: the last confirmed, kept as a user default.
  configuration.setPreferredViewerBundleIdentifier("com.example.Words");
  UserDefaults::standard().setString("com.example.Paint", "Preferred Viewer Bundle Identifier");
  EXPECT_EQ(dialog(configuration)->preferredViewerButton()->titleOfSelectedItem(), "Paint");
  // Choosing one implies showing the shot in it, and is kept on OK.
  configuration.setPreferredViewerBundleIdentifier("com.example.Albums");
  auto chosen = dialog(configuration);
  EXPECT_EQ(chosen->preferredViewerButton()->titleOfSelectedItem(), "Albums");
  chosen->preferredViewerButton()->chooseItem(chosen->preferredViewerButton()->itemAtIndex(2));
  EXPECT_TRUE(chosen->showInViewerButton()->isOn());
  chosen->okButtonPressed();
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed->preferredViewerBundleIdentifier(), "com.apple.Preview");
  EXPECT_EQ(completed->destinations(), 1 | 0x20);
  EXPECT_EQ(UserDefaults::standard().stringForKey("Preferred Viewer Bundle Identifier"),
            "com.apple.Preview");
}

TEST_F(ScreenShotDialogTest, ValidationsComeInOrderAndKeepTheDialog) {
  ScreenShotConfiguration configuration;
  configuration.setDestinations(0);
  auto shown = dialog(configuration);
  shown->screenShotNameTextField()->setStringValue("");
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
    sim::SimInput::shared().queueAnswer("OK");
    shown->okButtonPressed();
    EXPECT_EQ(SimEvents().textsOfKind("alert"), std::vector<std::string>{step.title});
    EXPECT_FALSE(completed);
    EXPECT_FALSE(cancelled);
  }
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
  play({[] { sim::SimInput::shared().queueAnswer("Cancel"); }});
  shown->saveToFolderButton()->performClick();
  EXPECT_FALSE(shown->saveToFolderButton()->isOn());

  const std::string folder = home + "/Pictures/Shots";
  std::filesystem::create_directories(folder);
  play({[folder] { EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen({folder}), ""); }});
  shown->saveToFolderButton()->performClick();
  EXPECT_TRUE(shown->saveToFolderButton()->isOn());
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
  EXPECT_EQ(completed->destinations(), 1 | 8);
}

TEST_F(ScreenShotDialogTest, ReturnConfirmsEscapeCancelsAndFrontWindowNeedsAccess) {
  ScreenShotConfiguration configuration;
  dialog(configuration)->keyDown(keyEvent(kVK_Return));
  EXPECT_TRUE(completed);
  dialog(configuration)->keyDown(keyEvent(kVK_ANSI_KeypadEnter));
  EXPECT_TRUE(completed);
  auto escaped = dialog(configuration);
  escaped->keyDown(keyEvent(kVK_Escape));
  EXPECT_EQ(cancelled, false);
  EXPECT_FALSE(completed);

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
