// Screen shot items: the configuration record, the capture command and its
// escaping, free names, restoring, the watch and delivery through the
// simulated capture companion, series, covers and the hourly clean-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Item/ItemView.h"
#include "Item/Custom/ScreenShotItem.h"
#include "ItemFixture.h"
#include "application/AppFixture.h"
#include "ItemChooserWindowController/ItemChooserWindowController.h"
#include "common/Timer.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/ImageReader.h"
#include "platform/KeyCodes.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/DesktopWindowLevels.h"
#include "platform/Window.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"

namespace screen_shot_item_tests {

namespace fs = std::filesystem;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::sim::SimEvents;

namespace {

// Destination bits as these tests name them; destinations is a mask of them, so kClipboard |
// kDesktop | kFolder asks for all three at once.
constexpr std::int32_t kClipboard = 1, kDesktop = 4, kFolder = 8, kEmail = 0x10, kViewer = 0x20;

class ScreenShotItemTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // The capture simulator is reset and the companion installed before each test, so every test
    // starts with no capture.
    platform::sim::SimScreenCapture::shared().reset();
    platform::sim::installCaptureCompanion();
    // Preview and Mail are installed so the viewer and email destinations find an application to
    // open.
    installApplication("com.apple.Preview", "Preview");
    installApplication("com.apple.mail", "Mail");
    fs::create_directories(home + "/Desktop");
    // Fixes the random source so that creating an item is repeatable; the easter egg test swaps in
    // its own numbers.
    ScreenShotItem::setRandomSource([] { return 5u; });
  }
  void TearDown() override {
    platform::sim::SimScreenCapture::shared().reset();
    platform::sim::SimInput::shared().reset();
    // Clearing the fixed source keeps it from leaking into later tests.
    ScreenShotItem::setRandomSource(nullptr);
    ItemTest::TearDown();
  }
  std::shared_ptr<ScreenShotItem> item(std::int32_t method, std::int32_t destinations,
                                       std::int32_t format = kScreenShotOutputFormatPNG) {
    auto made = ScreenShotItem::itemWithFrame(kFrame);
    EXPECT_TRUE(made);
    auto configuration = made->configuration()->copy();
    configuration->setMethod(method);
    configuration->setDestinations(destinations);
    configuration->setOutputFormat(format);
    made->setConfiguration(configuration, false);
    return made;
  }
  // The work folder is where a capture is written before it is delivered.
  static std::string work() { return ScreenShotItem::screenShotsFolderPath(); }
  static std::vector<std::string> captures() { return SimEvents::shared().textsOfKind("capture"); }
  static std::vector<std::string> notices() { return SimEvents::shared().textsOfKind("notice"); }
  static std::vector<std::string> opens() { return SimEvents::shared().textsOfKind("open"); }
  // The capture command is placed on a pasteboard named ScreenShotCommand; nullopt when that
  // pasteboard does not exist lets a test see that no command was issued.
  static std::optional<std::string> commandOnPasteboard() {
    auto pasteboard = platform::Pasteboard::withName("ScreenShotCommand");
    if (!pasteboard) return std::nullopt;
    return (*pasteboard)->stringForType(platform::kPasteboardTypeString);
  }
  static std::vector<std::string> clipboardTypes() {
    return platform::Pasteboard::general()->types();
  }
  // Whether the notice of that text shows at full opacity (not yet fading).
  static bool noticeShows(const std::string& text) {
    // Notices are the program's own windows at screen saver level, titled with their text; the
    // first visible match from the front decides, and an alpha above 0.99 counts as not yet
    // fading.
    for (const auto& w : platform::sim::SimWindowServer::shared().ownWindowsFrontToBack())
      if (w->isVisible() && w->level() == platform::kScreenSaverWindowLevel && w->title() == text)
        return w->contentView()->alphaValue() > 0.99;
    return false;
  }
};

TEST_F(ScreenShotItemTest, ConfigurationDefaultsTablesAndCopies) {
  auto configuration = ScreenShotConfiguration::configuration();
  // The defaults are method 2 (Selection in the table below), destination 1 (the clipboard) and
  // format 0, whose extension is jpg.
  EXPECT_EQ(configuration->method(), 2);
  EXPECT_EQ(configuration->destinations(), 1);
  EXPECT_FALSE(configuration->hideDesktopIcons());
  EXPECT_EQ(configuration->baseFileName(), "ScreenShot");
  EXPECT_EQ(configuration->outputFormat(), 0);
  EXPECT_FALSE(configuration->folderPath());
  EXPECT_FALSE(configuration->preferredViewerBundleIdentifier());

  // Changing the copy must leave the original as it was.
  auto copy = configuration->copy();
  copy->setMethod(4);
  copy->setFolderPath("/x");
  EXPECT_EQ(configuration->method(), 2);
  EXPECT_FALSE(configuration->folderPath());
  // A copy of a copy compares equal, so equality goes by value.
  EXPECT_EQ(*copy->copy(), *copy);

  // Indexed by method number, 0 through 7: the display name and the bundle image name.
  const std::pair<const char*, const char*> methods[] = {
      {"Screen", "Screen"},
      {"Screen After Delay", "DelayedScreen"},
      {"Selection", "Selection"},
      {"Front Window", "FrontWindow"},
      {"Selected Window", "SelectedWindow"},
      {"My Choice", "AskMe"},
      {"Selection After Delay", "SelectionDelayed"},
      {"Selected Window After Delay", "SelectedWidnowDelayed"}};
  for (std::int32_t m = 0; m < 8; ++m) {
    EXPECT_EQ(screenShotMethodName(m), methods[m].first);
    EXPECT_EQ(screenShotMethodIconImageName(m), methods[m].second);
    // Every method's picture is drawn large: an item never enlarges one.
    auto icon = platform::Bundle::main().imageNamed(methods[m].second);
    ASSERT_TRUE(icon) << m;
    EXPECT_EQ(icon->size(), (platform::Size{128, 128})) << methods[m].second;
  }
  // A method outside 0 to 7 is named "Unknown" and has no icon name.
  for (std::int32_t m : {8, -1}) {
    EXPECT_EQ(screenShotMethodName(m), "Unknown");
    EXPECT_FALSE(screenShotMethodIconImageName(m));
  }
  // Formats 9 and -1, which are out of range, both fall back to jpg.
  const char* extensions[] = {"jpg", "png", "tiff", "pdf", "bmp", "jpg", "jpg"};
  const std::int32_t formats[] = {0, 1, 2, 3, 4, 9, -1};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(screenShotOutputFormatExtension(formats[i]), extensions[i]) << formats[i];
}

TEST_F(ScreenShotItemTest, CommandTextsKeepEveryPathOneWord) {
  // The path is single-quoted inside the double-quoted shell script; method 2 adds -i, method 3
  // adds -l with the window number, and method 4 adds -i -W.
  EXPECT_EQ(ScreenShotItem::commandText(0, "/w/ScreenShot1.png", "png"),
            R"(do shell script "screencapture -t png '/w/ScreenShot1.png'")");
  EXPECT_EQ(ScreenShotItem::commandText(2, "/w/a.jpg", "jpg"),
            R"(do shell script "screencapture -t jpg -i '/w/a.jpg'")");
  EXPECT_EQ(ScreenShotItem::commandText(3, "/w/a.jpg", "jpg", 7),
            R"(do shell script "screencapture -t jpg -l 7 '/w/a.jpg'")");
  EXPECT_EQ(ScreenShotItem::commandText(4, "/w/a.jpg", "jpg"),
            R"(do shell script "screencapture -t jpg -i -W '/w/a.jpg'")");
  // Methods 1, 5, 6, 7 and 8 produce no direct command; the delayed ones issue theirs later, as
  // the seven-second test shows.
  for (std::int32_t method : {1, 5, 6, 7, 8})
    EXPECT_FALSE(ScreenShotItem::commandText(method, "/w/a.jpg", "jpg")) << method;

  // The modes are indexed by method; index 1 only holds a place, since the loop below never uses
  // method 1.
  const platform::CaptureMode modes[] = {platform::CaptureMode::Screen, {},
                                         platform::CaptureMode::Selection,
                                         platform::CaptureMode::Window,
                                         platform::CaptureMode::InteractiveWindow};
  // Names with a single quote, a backslash, shell substitutions, a double quote and two quotes:
  // parsing the text back must give exactly the same path and mode, so none of them breaks out of
  // the quoted word.
  for (const std::string name : {"it's", "back\\slash", "$(touch /tmp/x); `id`", "a\"b", "''"}) {
    const std::string path = "/w/" + name + "1.png";
    for (std::int32_t method : {0, 2, 3, 4}) {
      auto text = ScreenShotItem::commandText(method, path, "png", 9);
      ASSERT_TRUE(text);
      auto parsed = platform::sim::parseScreenShotCommand(*text);
      ASSERT_TRUE(parsed) << *text;
      EXPECT_EQ(parsed->path, path) << *text;
      EXPECT_EQ(parsed->mode, modes[method]) << *text;
    }
  }
}

TEST_F(ScreenShotItemTest, FreeNamesCountFromOneInTheFormatsExtension) {
  auto shot = item(0, kClipboard);
  const std::string folder = makeFolder("Shots");
  makeFile("Shots/ScreenShot1.png");
  makeFile("Shots/ScreenShot2.png");
  // Numbering starts at 1 and skips the taken names, so with 1 and 2 present the free name is 3.
  EXPECT_EQ(shot->availableScreenShotFileNameInFolder(folder, false), "ScreenShot3.png");
  fs::remove(folder + "/ScreenShot1.png");
  // Once ScreenShot1 is removed, that gap is reused; true puts a leading slash on the name so it
  // can be appended to a folder path.
  EXPECT_EQ(shot->availableScreenShotFileNameInFolder(folder, true), "/ScreenShot1.png");
  auto jpeg = item(0, kClipboard, kScreenShotOutputFormatJPEG);
  // The extension follows the item's format, so no jpg name is taken yet and 1 is free.
  EXPECT_EQ(jpeg->availableScreenShotFileNameInFolder(folder, false), "ScreenShot1.jpg");
}

TEST_F(ScreenShotItemTest, QuotesAndSlashesNeverLeaveTheWorkFolder) {
  auto shot = item(0, 0);
  auto configuration = shot->configuration()->copy();
  // A base name holding "..", a double quote and slashes.
  configuration->setBaseFileName("../a\"b/c");
  shot->setConfiguration(configuration, false);
  ASSERT_TRUE(ScreenShotItem::ensureScreenShotsFolderExists());
  // The name the capture writes is the one tested for freeness.
  std::ofstream(work() + "/..-ab-c1.png") << "old";
  shot->invokeWithMethod(0);
  const std::string expected = work() + "/..-ab-c2.png";
  EXPECT_EQ(captures(), std::vector<std::string>{expected + " screen"});
  auto command = commandOnPasteboard();
  ASSERT_TRUE(command);
  EXPECT_EQ(platform::sim::parseScreenShotCommand(*command)->path, expected);
  // The work folder is created with owner-only permissions.
  EXPECT_EQ(fs::status(work()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ScreenShotItemTest, RestoringReadsMissingAndWrongKindsAsNothing) {
  // An empty state reads method 0, destinations 0 and jpg. A string or bool where a number belongs
  // reads as 0. Format 9 keeps destinations 0x21 but gives jpg. A method beyond 32 bits reads as
  // -1.
  struct Case {
    PlistDictionary state;
    std::int32_t method, destinations;
    std::string extension;
  } cases[] = {
      {{}, 0, 0, "jpg"},
      {{{"OutputFormat", PlistValue(3)}}, 0, 0, "pdf"},
      {{{"Method", PlistValue("4")}, {"Destinations", PlistValue(true)}}, 0, 0, "jpg"},
      {{{"Method", PlistValue(4)}, {"Destinations", PlistValue(0x21)}, {"OutputFormat", PlistValue(9)}},
       4, 0x21, "jpg"},
      {{{"Method", PlistValue(std::int64_t{1} << 40)}}, -1, 0, "jpg"},
  };
  for (auto& c : cases) {
    // The saved item name becomes the base file name in every case.
    c.state["Item Name"] = PlistValue("Shots");
    auto restored = ScreenShotItem::itemWithFrame(kFrame, c.state);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->configuration()->method(), c.method);
    EXPECT_EQ(restored->configuration()->destinations(), c.destinations);
    EXPECT_EQ(restored->screenShotOutputFormat(), c.extension);
    EXPECT_EQ(restored->configuration()->baseFileName(), "Shots");
    EXPECT_FALSE(restored->configuration()->folderPath());
  }
  auto shot = item(3, kFolder);
  // Optional fields that are unset are left out of the saved state entirely.
  EXPECT_FALSE(platform::find(shot->state(), "FolderPath"));
  EXPECT_FALSE(platform::find(shot->state(), "ViewerIdentifier"));
  auto configuration = shot->configuration()->copy();
  configuration->setFolderPath("/f");
  configuration->setPreferredViewerBundleIdentifier("com.v");
  configuration->setHideDesktopIcons(true);
  shot->setConfiguration(configuration, false);
  auto again = ScreenShotItem::itemWithFrame(kFrame, shot->state());
  ASSERT_TRUE(again);
  // The round trip keeps every field but the base name, which restoring takes from the saved item
  // name, here "Screen Shot".
  auto expected = *configuration;
  expected.setBaseFileName("Screen Shot");
  EXPECT_EQ(*again->configuration(), expected);
}

TEST_F(ScreenShotItemTest, AShotIsDeliveredToEveryDestinationItReached) {
  const std::string shots = makeFolder("Pictures/Shots");
  // Clipboard, desktop and folder give three copies and a 1.5 s notice. The viewer alone gives no
  // notice. Email with the clipboard counts only the clipboard, so 0.5 s. The work file is kept
  // only when the viewer or Mail opens it.
  struct Case {
    std::int32_t destinations;
    std::int32_t format;
    std::vector<std::string> files;  // relative to the home
    std::optional<std::string> clipboardType;
    std::string notice;  // empty: none
    double duration;
    bool workFileKept;
    std::vector<std::string> opened;
  } cases[] = {
      {kClipboard | kDesktop | kFolder, kScreenShotOutputFormatPNG,
       {"Desktop/ScreenShot1.png", "Pictures/Shots/ScreenShot1.png"}, "public.png",
       "Saved to: Clipboard, Desktop, Shots", 1.5, false, {}},
      {kViewer, kScreenShotOutputFormatPNG, {}, std::nullopt, "", 0, true,
       {"ScreenShot1.png with Preview"}},
      {kEmail | kClipboard, kScreenShotOutputFormatTIFF, {}, "public.tiff", "Saved to: Clipboard",
       0.5, true, {"ScreenShot1.tiff with Mail"}},
      {kClipboard, kScreenShotOutputFormatJPEG, {}, "public.jpeg", "Saved to: Clipboard", 0.5,
       false, {}},
      {kClipboard, kScreenShotOutputFormatPDF, {}, "com.adobe.pdf", "Saved to: Clipboard", 0.5,
       false, {}},
      {kClipboard, kScreenShotOutputFormatBMP, {}, "com.microsoft.bmp", "Saved to: Clipboard", 0.5,
       false, {}},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty work folder, Desktop, shots folder, clipboard and event list,
    // so names count from 1 again.
    fs::remove_all(work());
    fs::remove_all(home + "/Desktop");
    fs::create_directories(home + "/Desktop");
    fs::remove_all(shots);
    platform::Pasteboard::general()->clearContents();
    SimEvents::shared().clear();
    auto shot = item(0, c.destinations, c.format);
    auto configuration = shot->configuration()->copy();
    configuration->setFolderPath(shots);
    shot->setConfiguration(configuration, false);
    shot->invokeWithMethod(0);
    // The work file's extension follows the case's format.
    const std::string workFile = work() + "/ScreenShot1." + shot->screenShotOutputFormat();
    ASSERT_TRUE(fs::exists(workFile)) << c.destinations;
    // Found at the first tick; the notice shows for half a second per copy.
    advance(0.5);
    if (!c.notice.empty()) {
      // Checks just before and just after the notice's duration ends.
      advance(c.duration - 0.05);
      EXPECT_TRUE(noticeShows(c.notice)) << c.destinations;
      advance(0.1);
      EXPECT_FALSE(noticeShows(c.notice)) << c.destinations;
    }
    // Three more seconds let every delivery finish before the results are checked.
    advance(3);
    for (const auto& file : c.files) EXPECT_TRUE(fs::exists(home + "/" + file)) << file;
    if (c.clipboardType)
      EXPECT_EQ(clipboardTypes(), std::vector<std::string>{*c.clipboardType}) << c.destinations;
    else
      EXPECT_TRUE(clipboardTypes().empty()) << c.destinations;
    EXPECT_EQ(fs::exists(workFile), c.workFileKept) << c.destinations;
    std::vector<std::string> opened;
    // Strips the work folder and its slash, so the opened names are bare file names.
    for (const auto& text : opens()) opened.push_back(text.substr(work().size() + 1));
    EXPECT_EQ(opened, c.opened) << c.destinations;
    if (c.notice.empty()) {
      EXPECT_TRUE(notices().empty()) << c.destinations;
    } else {
      ASSERT_FALSE(notices().empty()) << c.destinations;
      EXPECT_EQ(notices().front(), c.notice);
    }
  }
}

TEST_F(ScreenShotItemTest, FailedCopiesAreLeftOutAndTheShotKept) {
  // The folder is a file: the copy fails, the user is told, the notice
  // leaves it out and the shot stays in the work folder.
  const std::string notAFolder = makeFile("Shots");
  auto shot = item(0, kFolder);
  auto configuration = shot->configuration()->copy();
  configuration->setFolderPath(notAFolder);
  shot->setConfiguration(configuration, false);
  // "OK" dismisses the error alert that the failed copy raises.
  platform::sim::SimInput::shared().queueAnswer("OK");
  shot->invokeWithMethod(0);
  advance(1);
  EXPECT_EQ(SimEvents::shared().textsOfKind("alert"), std::vector<std::string>{"Screen Shot Error"});
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(fs::exists(work() + "/ScreenShot1.png"));

  // No folder, or one relative to wherever the program runs: no copy.
  for (const std::optional<std::string>& folder :
       {std::optional<std::string>(), std::optional<std::string>("Shots")}) {
    // With no folder, or a relative one, only the Desktop copy is made and named in the notice; a
    // relative folder is not resolved against the home folder, and no alert is raised.
    SimEvents::shared().clear();
    fs::remove_all(work());
    configuration = shot->configuration()->copy();
    configuration->setFolderPath(folder);
    configuration->setDestinations(kFolder | kDesktop);
    shot->setConfiguration(configuration, false);
    shot->invokeWithMethod(0);
    advance(1);
    EXPECT_EQ(notices(), std::vector<std::string>{"Saved to: Desktop"});
    EXPECT_FALSE(fs::exists(home + "/ScreenShot1.png"));
    EXPECT_TRUE(SimEvents::shared().textsOfKind("alert").empty());
    // Removing the Desktop copy lets the next pass reuse ScreenShot1.
    fs::remove_all(home + "/Desktop/ScreenShot1.png");
  }
}

TEST_F(ScreenShotItemTest, AnUnreadableShotLeavesTheClipboardAlone) {
  platform::Pasteboard::general()->clearContents();
  platform::Pasteboard::general()->setString("kept", platform::kPasteboardTypeString);
  auto shot = item(0, kClipboard);
  // Both the free function and the member return false for a missing file, and the string already
  // on the clipboard stays.
  EXPECT_FALSE(copyScreenShotFileToClipboard(home + "/missing.png"));
  EXPECT_FALSE(shot->copyScreenShotAtPathToClipboard(home + "/missing.png"));
  EXPECT_EQ(platform::Pasteboard::general()->stringForType(platform::kPasteboardTypeString), "kept");
  advance(0.1);
  // One notice appears after both calls.
  EXPECT_EQ(notices(), std::vector<std::string>{"Unable to Copy to Clipboard"});
}

TEST_F(ScreenShotItemTest, DelayedMethodsShootSevenSecondsLaterUnderAFreshName) {
  // Each delayed method plays its own capture: the window picker for 7.
  const std::pair<std::int32_t, platform::CaptureMode> cases[] = {
      {1, platform::CaptureMode::Screen},
      {6, platform::CaptureMode::Selection},
      {7, platform::CaptureMode::InteractiveWindow}};
  for (const auto& [method, mode] : cases) {
    fs::remove_all(work());
    SimEvents::shared().clear();
    auto shot = item(method, 0);
    shot->invokeWithMethod(method);
    // Invoking a delayed method captures nothing yet.
    EXPECT_TRUE(captures().empty());
    // Passes unless a command is on the pasteboard and a launch event was also seen.
    EXPECT_FALSE(commandOnPasteboard() && SimEvents::shared().textsOfKind("launch").size());
    // A file made during the wait takes ScreenShot1, so ScreenShot2 shows that the name is chosen
    // when the delay ends.
    std::ofstream(work() + "/ScreenShot1.png") << "taken meanwhile";
    // At 6.9 s nothing has been captured; by 7.1 s the command has been issued.
    advance(6.9);
    EXPECT_TRUE(captures().empty()) << method;
    advance(0.2);
    auto command = commandOnPasteboard();
    ASSERT_TRUE(command);
    auto parsed = platform::sim::parseScreenShotCommand(*command);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, work() + "/ScreenShot2.png") << method;
    EXPECT_EQ(parsed->mode, mode) << method;
    // Only screen mode completes without further input; selection and the window picker keep
    // waiting.
    if (method == 1) EXPECT_EQ(captures(), std::vector<std::string>{parsed->path + " screen"});
    // Resetting drops the still-waiting capture so it cannot carry into the next case.
    platform::sim::SimScreenCapture::shared().reset();
  }
}

TEST_F(ScreenShotItemTest, FrontWindowAsksForAccessAndNeedsAWindow) {
  auto& ws = platform::sim::SimWorkspace::shared();
  installApplication("com.example.Notes", "Notes");
  ASSERT_TRUE(ws.launch("com.example.Notes"));
  auto shot = item(kScreenShotMethodFrontWindow, kClipboard);
  // Shared check that no command, no watch and no companion launch came from an invoke.
  auto nothingTaken = [&] {
    EXPECT_FALSE(commandOnPasteboard());
    EXPECT_FALSE(shot->screenShotMonitor());
    EXPECT_TRUE(SimEvents::shared().textsOfKind("launch").empty());
  };

  // Without access: the confirmation, no command and no watch.
  ws.setAccessibilityTrusted(false);
  // "Cancel" answers the access confirmation.
  SimEvents::shared().clear();
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  shot->invokeWithMethod(kScreenShotMethodFrontWindow);
  EXPECT_EQ(SimEvents::shared().textsOfKind("alert"), std::vector<std::string>{"Access Required"});
  nothingTaken();

  // With access but no window in front: the error, and again nothing taken.
  ws.setAccessibilityTrusted(true);
  SimEvents::shared().clear();
  // "OK" dismisses the error about the missing front window.
  platform::sim::SimInput::shared().queueAnswer("OK");
  shot->invokeWithMethod(kScreenShotMethodFrontWindow);
  EXPECT_EQ(SimEvents::shared().textsOfKind("alert"),
            std::vector<std::string>{"Screen Shot Error"});
  nothingTaken();

  // A window: that window, at once, watched.
  const long window = *ws.addWindow("com.example.Notes", "Memo", platform::Rect(80, 80, 300, 200));
  // The newly added window is the front window for the next invoke.
  SimEvents::shared().clear();
  shot->invokeWithMethod(kScreenShotMethodFrontWindow);
  EXPECT_TRUE(SimEvents::shared().textsOfKind("alert").empty());
  auto command = commandOnPasteboard();
  ASSERT_TRUE(command);
  auto parsed = platform::sim::parseScreenShotCommand(*command);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->mode, platform::CaptureMode::Window);
  // The window number that addWindow returned is passed in the command.
  EXPECT_EQ(parsed->windowNumber, window);
  EXPECT_TRUE(shot->screenShotMonitor());
}

TEST_F(ScreenShotItemTest, TheWatchWaitsForTheCaptureThenGivesUp) {
  // The screen with a desktop picture is covered with it; the one showing
  // the desktop's own background is not.
  const std::string picture = home + "/desk.png";
  auto image = platform::Image::make(platform::Size{720, 300});
  ASSERT_TRUE(image->writePNG(picture));
  // Display 1 has a desktop picture file; display 2 has an empty picture path.
  platform::sim::SimScreens::shared().setDisplays(
      {platform::sim::SimDisplay{1, platform::Rect(0, 0, 1440, 900), {}, picture, true},
       platform::sim::SimDisplay{2, platform::Rect(1440, 0, 800, 600), {}, "", true}});
  auto shot = item(2, kClipboard);
  auto configuration = shot->configuration()->copy();
  // Hiding desktop icons is what makes the item put up covers.
  configuration->setHideDesktopIcons(true);
  shot->setConfiguration(configuration, false);
  shot->invokeWithMethod(2);
  // Only display 1 gets a cover, at the display's own frame.
  ASSERT_EQ(shot->desktopCoverWindows().size(), 1u);
  auto cover = shot->desktopCoverWindows().front();
  EXPECT_EQ(cover->level(), platform::kBackstopMenuWindowLevel);
  EXPECT_EQ(cover->frame(), platform::Rect(0, 0, 1440, 900));
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(ScreenShotItem::screenCaptureIsInProgress());
  // The selection is still being made: the covers stay.
  advance(3);
  EXPECT_EQ(shot->desktopCoverWindows().size(), 1u);
  // Escape cancels the selection, and the capture reports "cancelled".
  key(platform::kVK_Escape);
  EXPECT_EQ(captures(), std::vector<std::string>{"cancelled"});
  advance(0.5);
  // The covers go within half a second of the cancel.
  EXPECT_TRUE(shot->desktopCoverWindows().empty());
  EXPECT_FALSE(cover->isVisible());
  ASSERT_TRUE(shot->screenShotMonitor());
  // The watch outlives the cancel and gives up about a minute after the invoke: 3 + 0.5 + 57 =
  // 60.5 s.
  advance(57);
  EXPECT_FALSE(shot->screenShotMonitor());
}

TEST_F(ScreenShotItemTest, ANewShotReplacesTheWatchOfTheLastOne) {
  auto shot = item(2, kClipboard);
  shot->invokeWithMethod(2);
  auto first = shot->screenShotMonitor();
  shot->invokeWithMethod(2);
  EXPECT_NE(shot->screenShotMonitor(), first);
  // The earlier watch is stopped, not merely replaced.
  EXPECT_FALSE(first->isRunning());
}

TEST_F(ScreenShotItemTest, CommandHeldTakesASeriesAndHoldsTheViewingsBack) {
  auto shot = item(0, kViewer);
  auto configuration = shot->configuration()->copy();
  configuration->setMethod(0);
  shot->setConfiguration(configuration, false);
  auto& input = platform::sim::SimInput::shared();
  // Command is held from the invoke through the first delivery.
  input.postKey(platform::kVK_Command, true);
  shot->invokeWithMethod(0);
  advance(0.5);  // found: held back, the next one in 0.25 s
  EXPECT_TRUE(opens().empty());
  EXPECT_EQ(shot->delayedScreenShots().size(), 1u);
  // The second shot follows after 0.3 s plus kInvokeDelay; releasing Command afterwards ends the
  // series at two captures.
  advance(0.3 + ScreenShotItem::kInvokeDelay);
  input.postKey(platform::kVK_Command, false);
  EXPECT_EQ(captures().size(), 2u);
  advance(0.5);
  std::vector<std::string> opened;
  for (const auto& text : opens()) opened.push_back(text.substr(work().size() + 1));
  // The held-back viewings are opened newest first once the series ends.
  EXPECT_EQ(opened, (std::vector<std::string>{"ScreenShot2.png with Preview",
                                              "ScreenShot1.png with Preview"}));
}

TEST_F(ScreenShotItemTest, CleanUpDeletesDayOldEntriesButNeverDotsOrLinkTargets) {
  ASSERT_TRUE(ScreenShotItem::ensureScreenShotsFolderExists());
  const double now = platform::Date::now().secondsSince1970;
  // Writes a file and backdates its creation date by the given number of hours, each counted as
  // 3600 s.
  auto made = [&](const std::string& relative, double hoursAgo) {
    const std::string path = work() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    EXPECT_FALSE(platform::setCreationDateOfItemAtPath(path, platform::Date{now - hoursAgo * 3600}));
    return path;
  };
  // 23 hours is kept and 25 hours is deleted, even inside a subfolder; a dot folder and a dot file
  // survive even at 48 hours.
  const std::string young = made("young.png", 23);
  const std::string old = made("old.png", 25);
  const std::string nested = made("sub/old.png", 25);
  const std::string dotted = made(".keep/old.png", 48);
  const std::string dotFile = made(".old.png", 48);
  // A link is deleted as a link: what it points to stays.
  const std::string target = makeFile("Documents/precious.txt");
  // A link in the work folder points at Documents; the file it leads to must survive the clean-up.
  fs::create_symlink(home + "/Documents", work() + "/link");
  ScreenShotItem::collectGarbage();
  EXPECT_TRUE(fs::exists(young));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_TRUE(fs::exists(dotted));
  EXPECT_TRUE(fs::exists(dotFile));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(ScreenShotItemTest, TheCleanUpRunsHourly) {
  ScreenShotItem::load();
  auto timer = ScreenShotItem::garbageCollector();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->name(), "Screen Shot Garbage Collector");
  EXPECT_EQ(timer->timeInterval(), 3600.0);
  // A second load keeps the same timer instead of making a new one.
  ScreenShotItem::load();
  EXPECT_EQ(ScreenShotItem::garbageCollector(), timer);
}

TEST_F(ScreenShotItemTest, TheViewerFallsBackToPreviewThenToNone) {
  auto shot = item(0, kViewer);
  // With no preferred viewer, the item falls back to Preview.
  EXPECT_EQ(shot->viewer()->name, "Preview");
  auto configuration = shot->configuration()->copy();
  configuration->setPreferredViewerBundleIdentifier("com.apple.mail");
  shot->setConfiguration(configuration);
  EXPECT_EQ(shot->viewer()->name, "Preview");  // cached until replaced with a drop
  // Passing false replaces the cached viewer, so the preferred Mail takes effect.
  shot->setConfiguration(configuration, false);
  EXPECT_EQ(shot->viewer()->name, "Mail");
  // An unknown bundle identifier yields no viewer at all.
  EXPECT_FALSE(ScreenShotItem::viewerWithBundleIdentifier("com.example.none"));
}

TEST_F(ScreenShotItemTest, OneNewItemInTenStartsWithTheEasterEggAndFadesToItsIcon) {
  // Each of these random numbers starts a new item with the easter egg image.
  for (std::uint32_t number : {0u, 1u, 20u, 41u}) {
    ScreenShotItem::setRandomSource([number] { return number; });
    auto shot = ScreenShotItem::itemWithFrame(kFrame);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(platform::Bundle::main().imageNamed("ScreenShotEasterEgg")->hasSamePixelsAs(
        *shot->itemView()->image()))
        << number;
    if (number != 0) continue;
    // The egg stays through 29.9 s and, by 30.9 s, has faded to the icon of the default method,
    // Selection.
    advance(29.9);
    EXPECT_TRUE(platform::Bundle::main().imageNamed("ScreenShotEasterEgg")->hasSamePixelsAs(
        *shot->itemView()->image()));
    advance(1);
    EXPECT_TRUE(platform::Bundle::main().imageNamed("Selection")->hasSamePixelsAs(
        *shot->itemView()->image()));
  }
  // These numbers start a new item without the egg.
  for (std::uint32_t number : {2u, 19u, 22u}) {
    ScreenShotItem::setRandomSource([number] { return number; });
    auto shot = ScreenShotItem::itemWithFrame(kFrame);
    EXPECT_FALSE(platform::Bundle::main().imageNamed("ScreenShotEasterEgg")->hasSamePixelsAs(
        *shot->itemView()->image()))
        << number;
  }
}

}  // namespace

namespace {

// With the application running: the Ask Me chooser and the voice command.
class ScreenShotChooserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::sim::SimScreenCapture::shared().reset();
    platform::sim::installCaptureCompanion();
    std::filesystem::create_directories(platform::homeDirectory() + "/Desktop");
    launch();
    advance(7);  // the start-up notices go first
    SimEvents::shared().clear();
  }
  void TearDown() override {
    // Clears any idle handler left over from played actions before the application is torn down.
    platform::RunLoop::main().setIdleHandler(nullptr);
    platform::sim::SimScreenCapture::shared().reset();
    AppTest::TearDown();
  }
  // The chooser's entries as shown, and a pick of the one named (none: Escape).
  std::function<void()> pick(std::optional<std::string> name) {
    // Records the chooser's title and entry names, selects the named entry, and confirms with
    // Return; with no name it closes the chooser with Escape.
    return [this, name] {
      auto chooser = quorvant->itemChooser();
      ASSERT_TRUE(chooser);
      shownTitle = chooser->title();
      shownNames.clear();
      for (const auto& item : chooser->items()) {
        shownNames.push_back(item->name().value_or(""));
        // Compares the optional names, so an entry without a name never matches.
        if (name && item->name() == name) chooser->setSelectedItem(item, 2);
      }
      key(name ? platform::kVK_Return : platform::kVK_Escape);
    };
  }
  static std::vector<std::string> captures() { return SimEvents::shared().textsOfKind("capture"); }
  std::string shownTitle;
  std::vector<std::string> shownNames;
};

TEST_F(ScreenShotChooserTest, AskMeOffersTheMethodsAndTakesThePickedOne) {
  auto shot = ScreenShotItem::itemWithFrame(platform::Rect(0, 0, 64, 64));
  ASSERT_TRUE(shot);
  // No pick and "Cancel" start nothing; "Screen" captures at once; "Selection" is not waiting
  // straight away but is waiting by 0.1 s.
  struct Case {
    std::optional<std::string> picked;
    double delay;  // until the capture starts; negative: none
    std::string mode;
  } cases[] = {
      {std::nullopt, -1, ""},
      {"Cancel", -1, ""},
      {"Screen", 0, "screen"},
      {"Selection", 0.1, ""},  // waits for the drag
  };
  for (const auto& c : cases) {
    SimEvents::shared().clear();
    play({pick(c.picked)});
    // The queued pick runs while this call shows the chooser.
    shot->askUserForScreenShotMethod();
    EXPECT_EQ(shownTitle, "Screen Shot Method");
    EXPECT_EQ(shownNames, (std::vector<std::string>{
                              "Selection", "Selection After Delay", "Selected Window",
                              "Selected Window After Delay", "Front Window", "Screen",
                              "Screen After Delay", "Cancel"}));
    // Right after the chooser closes, no capture is waiting yet, whatever was picked.
    EXPECT_FALSE(platform::sim::SimScreenCapture::shared().isWaiting());
    if (c.delay > 0) {
      advance(c.delay - 0.05);
      EXPECT_FALSE(platform::sim::SimScreenCapture::shared().isWaiting()) << *c.picked;
    }
    advance(0.1);
    if (c.delay < 0) {
      EXPECT_FALSE(shot->screenShotMonitor()) << c.picked.value_or("none");
      EXPECT_TRUE(captures().empty());
    } else if (c.mode.empty()) {
      EXPECT_TRUE(platform::sim::SimScreenCapture::shared().isWaiting()) << *c.picked;
    } else {
      ASSERT_EQ(captures().size(), 1u);
      EXPECT_TRUE(captures().front().ends_with(" " + c.mode));
    }
    platform::sim::SimScreenCapture::shared().reset();
    // done ends a watch that is still running, so the next case starts without one.
    if (shot->screenShotMonitor()) shot->screenShotMonitor()->done();
  }
}

TEST_F(ScreenShotChooserTest, TheVoiceCommandAsksThenSavesToClipboardAndDesktop) {
  play({pick("Screen")});
  quorvant->invokeByVoiceCommand("Take a Screen Shot");
  // The voice command first brings up the chooser, which the queued pick answers with "Screen".
  advance(0.2);  // the panel goes, the chooser comes
  EXPECT_EQ(shownTitle, "Screen Shot Method");
  advance(1);
  // The default format's jpg extension is used, and the shot goes to both the clipboard and the
  // Desktop.
  EXPECT_TRUE(std::filesystem::exists(platform::homeDirectory() + "/Desktop/ScreenShot1.jpg"));
  EXPECT_EQ(platform::Pasteboard::general()->types(), std::vector<std::string>{"public.jpeg"});
  EXPECT_EQ(SimEvents::shared().textsOfKind("notice"),
            std::vector<std::string>{"Saved to: Clipboard, Desktop"});
}

}  // namespace

}  // namespace screen_shot_item_tests
