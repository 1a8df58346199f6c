#include <filesystem>
#include <fstream>

#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

using namespace platform;

namespace {

const std::string kExampleDesktop =
    (std::filesystem::path(QUORVANT_TESTS_DIR) / "../examples/desktop.json")
        .lexically_normal()
        .string();

class SimDesktopTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
  }
  void TearDown() override {
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  static std::shared_ptr<RunningApplication> running(const std::string& id) {
    auto apps = RunningApplication::runningApplicationsWithBundleIdentifier(id);
    return apps.empty() ? nullptr : apps.front();
  }
  std::string readHomeFile(const std::string& relative) {
    std::ifstream in(home + "/" + relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SimDesktopTest, TheExampleDesktopLoads) {
  auto loaded = sim::loadDesktopFile(kExampleDesktop);
  ASSERT_TRUE(loaded) << loaded.error().description;

  auto frames = sim::SimScreens::shared().screenFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], Rect(0, 0, 1440, 900));
  EXPECT_EQ(frames[1], Rect(1440, -180, 1920, 1080));  // tops aligned
  EXPECT_EQ(sim::SimScreens::shared().dockSide(), sim::DockSide::Bottom);
  EXPECT_EQ(sim::SimScreens::shared().dockThickness(), 64);

  EXPECT_EQ(sim::SimWorkspace::shared().installedApplications().size(), 13u);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.Safari");
  EXPECT_TRUE(running("com.apple.Preview")->isHidden());
  EXPECT_FALSE(running("com.apple.iCal"));
  EXPECT_TRUE(isProcessTrusted());
  EXPECT_EQ(operatingSystemVersionString(), "Version 10.12.6 (Build 16G29)");
  EXPECT_EQ(*Bundle::main().objectForInfoDictionaryKey("CFBundleVersion")->string(), "100");

  // Safari's two windows are in front; the hidden application's are off screen.
  auto list = sim::SimWindowServer::shared().windowList();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].ownerName, "Safari");
  EXPECT_EQ(list[1].ownerName, "Safari");
  for (auto& window : list) EXPECT_NE(window.ownerName, "Preview");

  // The Dock's preferences and the seeded files are in the home folder.
  auto dock = readPlistDictionaryFile(home + "/Library/Preferences/com.apple.dock.plist");
  ASSERT_TRUE(dock);
  auto apps = find(*dock, "persistent-apps")->array();
  ASSERT_TRUE(apps);
  EXPECT_EQ(apps->size(), 11u);  // the Finder's tile is the Dock's own
  const auto& vscode =
      *find(*find(*apps->at(9).dictionary(), "tile-data")->dictionary(), "file-data")->dictionary();
  EXPECT_EQ(*find(vscode, "_CFURLString")->string(),
            "file:///Applications/Visual%20Studio%20Code.app/");
  EXPECT_EQ(find(*dock, "persistent-others")->array()->size(), 2u);
  EXPECT_EQ(readHomeFile("Documents/Projects/Roadmap.md"),
            "# Roadmap\n\n- Tab rows\n- Clipboard history\n");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Downloads"));
}

TEST_F(SimDesktopTest, FramesAreGivenFromTheTopLeftOfThePrimaryScreen) {
  auto loaded = sim::loadDesktop(R"json({
    "screens": [{"frame": [0, 0, 1000, 800]}, {"frame": [-600, 100, 600, 400]}],
    "dock": {"side": "left", "size": 48},
    "applications": [{"bundleIdentifier": "com.example.A", "name": "A", "running": true,
                      "windows": [{"title": "One", "frame": [100, 50, 400, 300]}]}],
    "front": "com.example.A", "accessibilityTrusted": false, "osVersion": "Version 11.0 (Build 20A2411)"
  })json");
  ASSERT_TRUE(loaded) << loaded.error().description;
  auto frames = sim::SimScreens::shared().screenFrames();
  EXPECT_EQ(frames[1], Rect(-600, 300, 600, 400));
  auto list = sim::SimWindowServer::shared().windowList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].frame, Rect(100, 450, 400, 300));
  EXPECT_EQ(list[0].title, "One");
  EXPECT_EQ(sim::SimScreens::shared().dockSide(), sim::DockSide::Left);
  // The Dock narrows the primary screen's visible frame from the left.
  auto main = Screen::mainScreen();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->frame(), Rect(0, 0, 1000, 800));
  EXPECT_EQ(main->visibleFrame().minX(), 48);
  EXPECT_FALSE(isProcessTrusted());
  EXPECT_EQ(operatingSystemVersionString(), "Version 11.0 (Build 20A2411)");
  // No Dock items given: no Dock preferences written.
  EXPECT_FALSE(std::filesystem::exists(home + "/Library/Preferences/com.apple.dock.plist"));
}

TEST_F(SimDesktopTest, BadDesktopsAreRefusedWithAClearErrorAndChangeNothing) {
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Kept", "name": "Kept"}]})"));
  struct Case {
    const char* json;
    long code;
    const char* message;
  };
  const Case cases[] = {
      {R"({"screens": [)", sim::kSimDesktopErrorInvalidJSON, "test.json: invalid JSON at byte 14"},
      {R"({"applications": [}])", sim::kSimDesktopErrorInvalidJSON,
       "test.json: invalid JSON at byte 19: parse error at line 1, column 19"},
      {R"({"screens": [{"frame": [0, 0, 1e999, 900]}]})", sim::kSimDesktopErrorInvalidJSON,
       "test.json: invalid JSON: number overflow parsing '1e999'"},
      {R"({"colour": "red"})", sim::kSimDesktopErrorInvalidValue,
       "test.json: unknown key \"colour\""},
      {R"({"applications": [{"bundleIdentifier": "a.b", "name": "B", "runing": true}]})",
       sim::kSimDesktopErrorInvalidValue, "test.json: applications[0]: unknown key \"runing\""},
      {R"({"accessibilityTrusted": "yes"})", sim::kSimDesktopErrorInvalidValue,
       "test.json: accessibilityTrusted: expected true or false"},
      {R"({"screens": [{"frame": [0, 0, 100]}]})", sim::kSimDesktopErrorInvalidValue,
       "test.json: screens[0].frame: expected [x, y, width, height]"},
      {R"({"screens": [{"frame": [10, 0, 100, 100]}]})", sim::kSimDesktopErrorInvalidValue,
       "test.json: screens: no screen at [0, 0]"},
      {R"({"dock": {"side": "top"}})", sim::kSimDesktopErrorInvalidValue,
       "test.json: dock.side: expected"},
      {R"({"applications": [{"bundleIdentifier": "a.b", "name": "B", "windows": [{"frame": [0, 0, 9, 9]}]}]})",
       sim::kSimDesktopErrorInvalidValue,
       "test.json: applications[0].windows: only a running application"},
      {R"({"applications": [{"bundleIdentifier": "a.b", "name": "B"}], "front": "a.b"})",
       sim::kSimDesktopErrorInvalidValue, "test.json: front: \"a.b\" is not running"},
      {R"({"home": {"files": [{"path": "../outside.txt"}]}})", sim::kSimDesktopErrorInvalidValue,
       "test.json: home.files[0].path: \"../outside.txt\" leaves the home folder"},
      {R"({"home": {"files": [{"path": "Documents/../../outside.txt"}]}})",
       sim::kSimDesktopErrorInvalidValue, "leaves the home folder"},
      {R"({"home": {"folders": ["/etc/quorvant"]}})", sim::kSimDesktopErrorInvalidValue,
       "test.json: home.folders[0]: \"/etc/quorvant\" must be relative to the home folder"},
      {R"({"home": {"folders": ["~/x"]}})", sim::kSimDesktopErrorInvalidValue, "must be relative"},
  };
  for (const Case& c : cases) {
    auto result = sim::loadDesktop(c.json, "test.json");
    ASSERT_FALSE(result) << c.json;
    EXPECT_EQ(result.error().domain, sim::kSimDesktopErrorDomain) << c.json;
    EXPECT_EQ(result.error().code, c.code) << c.json;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.json << "\n  gave: " << result.error().description;
    EXPECT_EQ(result.error().description.find('\n'), std::string::npos);
  }
  EXPECT_TRUE(sim::SimWorkspace::shared().installedApplication("com.example.Kept"));
  EXPECT_FALSE(std::filesystem::exists(home + "/../outside.txt"));

  auto missing = sim::loadDesktopFile(home + "/none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, sim::kSimDesktopErrorUnreadable);
}

TEST_F(SimDesktopTest, SeedingNeverReplacesFilesNorFollowsLinksOutOfHome) {
  std::filesystem::create_directories(home + "/Documents");
  std::ofstream(home + "/Documents/Mine.txt") << "the user's own";
  ASSERT_TRUE(sim::loadDesktop(
      R"({"home": {"files": [{"path": "Documents/Mine.txt", "contents": "seeded"},
                             {"path": "Documents/New.txt", "contents": "seeded"}]}})"));
  EXPECT_EQ(readHomeFile("Documents/Mine.txt"), "the user's own");
  EXPECT_EQ(readHomeFile("Documents/New.txt"), "seeded");

  std::string outside = home + "-outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, home + "/Link");
  auto linked =
      sim::loadDesktop(R"({"home": {"files": [{"path": "Link/escaped.txt"}]}})", "test.json");
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().description.find("symbolic link"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(outside + "/escaped.txt"));
  std::filesystem::remove_all(outside);
}

}  // namespace
