/*
 * Loads desktop descriptions into the simulated platform and checks what the simulated screens,
 * workspace, window server, menus, hot keys and home folder report afterwards. Descriptions come
 * either from the example file in the source tree or from inline JSON passed to `loadDesktop` with
 * a name that prefixes every error. Failures are checked through the error's domain, code and a
 * one-line description that names the offending key path. Refused descriptions are also checked to
 * leave the previously loaded desktop in place and to write nothing outside the home folder. The
 * fixture resets the simulated desktop on both sides of each test, so every test starts from an
 * empty desktop.
 */
#include <filesystem>
#include <fstream>

#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/HotKeys.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/Workspace.h"
#include "platform/sim/SimApplicationMenus.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "support/TestEnvironment.h"

namespace sim_desktop_tests {

using namespace platform;

namespace {

// The first test pins this file's exact screens, applications, Dock tiles and seeded files, so
// editing the example means updating those expectations too.
const std::string kExampleDesktop = std::string(QUORVANT_SOURCE_DIR) + "/examples/desktop.json";

// Fixture for the tests in this file; `home` is inherited from the base test environment and is
// the folder that descriptions seed files and preferences into.
class SimDesktopTest : public QuorvantTest {
 protected:
  // The reset comes after the base set-up, so whatever an earlier test loaded is gone before this
  // test loads its own description.
  void SetUp() override {
    QuorvantTest::SetUp();
    sim::resetDesktop();
  }
  // The reset comes before the base tear-down, mirroring the set-up order.
  void TearDown() override {
    sim::resetDesktop();
    QuorvantTest::TearDown();
  }
  // Yields the first running instance, or null when none runs; callers that dereference the result
  // rely on the description having started that application.
  static std::shared_ptr<RunningApplication> running(const std::string& id) {
    auto apps = RunningApplication::runningApplicationsWithBundleIdentifier(id);
    return apps.empty() ? nullptr : apps.front();
  }
  // A missing file makes the stream fail, so the iterator range is empty and the result is an
  // empty string rather than an error.
  std::string readHomeFile(const std::string& relative) {
    std::ifstream in(home + "/" + relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SimDesktopTest, TheExampleDesktopLoads) {
  auto loaded = sim::loadDesktopFile(kExampleDesktop);
  // The error description is streamed into the failure message, so a broken example file shows why
  // it was refused.
  ASSERT_TRUE(loaded) << loaded.error().description;

  auto frames = sim::SimScreens::shared().screenFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], Rect(0, 0, 1440, 900));
  // With the primary screen 900 tall and this one 1080 tall, a y of 900 - 1080 = -180 puts both
  // tops at the same height.
  EXPECT_EQ(frames[1], Rect(1440, -180, 1920, 1080));  // tops aligned
  EXPECT_EQ(sim::SimScreens::shared().dockSide(), sim::DockSide::Bottom);
  EXPECT_EQ(sim::SimScreens::shared().dockThickness(), 64);

  // The declared thirteen and the capture companion.
  EXPECT_EQ(sim::SimWorkspace::shared().installedApplications().size(), 14u);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.Safari");
  // Preview is running but hidden, while iCal is declared but not running, so `running` returns
  // null for it.
  EXPECT_TRUE(running("com.apple.Preview")->isHidden());
  EXPECT_FALSE(running("com.apple.iCal"));
  // Accessibility trust, the system version string and the main bundle's version all come from the
  // example file rather than the host system.
  EXPECT_TRUE(isProcessTrusted());
  EXPECT_EQ(operatingSystemVersionString(), "Version 10.12.6 (Build 16G29)");
  EXPECT_EQ(*Bundle::main().objectForInfoDictionaryKey("CFBundleVersion")->string(), "100");

  // Safari's two windows are in front; the hidden application's are off screen.
  auto list = sim::SimWindowServer::shared().windowList();
  // Guards the two indexed reads below.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].ownerName, "Safari");
  EXPECT_EQ(list[1].ownerName, "Safari");
  // A hidden application's windows are absent from the list altogether, not merely ordered behind
  // the others.
  for (auto& window : list) EXPECT_NE(window.ownerName, "Preview");

  // The Dock's preferences and the seeded files are in the home folder.
  auto dock = readPlistDictionaryFile(home + "/Library/Preferences/com.apple.dock.plist");
  ASSERT_TRUE(dock);
  // `find` returns a pointer to the value and `array()` yields null for a non-array, so the
  // asserts stop the test before a null dereference.
  auto apps = find(*dock, "persistent-apps")->array();
  ASSERT_TRUE(apps);
  EXPECT_EQ(apps->size(), 11u);  // the Finder's tile is the Dock's own
  // Reaches into the tenth tile's `tile-data` then `file-data` dictionaries; its URL
  // percent-encodes the space in the application's folder name, as file URLs require.
  const auto& vscode =
      *find(*find(*apps->at(9).dictionary(), "tile-data")->dictionary(), "file-data")->dictionary();
  EXPECT_EQ(*find(vscode, "_CFURLString")->string(),
            "file:///Applications/Visual%20Studio%20Code.app/");
  // `persistent-others` holds the non-application tiles on the Dock's far side.
  EXPECT_EQ(find(*dock, "persistent-others")->array()->size(), 2u);
  EXPECT_EQ(readHomeFile("Documents/Projects/Roadmap.md"),
            "# Roadmap\n\n- Tab rows\n- Clipboard history\n");
  // Folders listed in the description are created even when empty.
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Downloads"));
}

// Frames in a description are measured from the top-left of the primary screen with y growing
// downwards, and come back in the platform's bottom-up coordinates.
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
  // Flipped against the 800-tall primary screen: 800 - 100 - 400 = 300.
  EXPECT_EQ(frames[1], Rect(-600, 300, 600, 400));
  auto list = sim::SimWindowServer::shared().windowList();
  ASSERT_EQ(list.size(), 1u);
  // The window flips the same way: 800 - 50 - 300 = 450.
  EXPECT_EQ(list[0].frame, Rect(100, 450, 400, 300));
  EXPECT_EQ(list[0].title, "One");
  EXPECT_EQ(sim::SimScreens::shared().dockSide(), sim::DockSide::Left);
  // The Dock narrows the primary screen's visible frame from the left.
  auto main = Screen::mainScreen();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->frame(), Rect(0, 0, 1000, 800));
  // A left Dock of size 48 moves the visible frame's left edge from 0 to 48.
  EXPECT_EQ(main->visibleFrame().minX(), 48);
  EXPECT_FALSE(isProcessTrusted());
  EXPECT_EQ(operatingSystemVersionString(), "Version 11.0 (Build 20A2411)");
  // No Dock items given: no Dock preferences written.
  EXPECT_FALSE(std::filesystem::exists(home + "/Library/Preferences/com.apple.dock.plist"));
}

// Each malformed description must be refused with the desktop error domain, the expected code and
// a message naming the problem, leaving the earlier desktop untouched.
TEST_F(SimDesktopTest, BadDesktopsAreRefusedWithAClearErrorAndChangeNothing) {
  // A valid desktop is loaded first so the end of the test can show that every refused load kept
  // it.
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Kept", "name": "Kept"}]})"));
  struct Case {
    const char* json;
    long code;
    const char* message;
  };
  // Messages are matched as substrings, so some cases check only their tail. `{"screens": [` is 13
  // bytes long, so the parser reports byte 14, one past the end; in `{"applications": [}]` the
  // stray brace is byte 19. `1e999` is valid JSON syntax but overflows a double. A first screen at
  // [10, 0] fails because one screen must have its origin at [0, 0].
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
    // The JSON is streamed into each failure so the failing case can be told apart from the
    // others.
    ASSERT_FALSE(result) << c.json;
    EXPECT_EQ(result.error().domain, sim::kSimDesktopErrorDomain) << c.json;
    EXPECT_EQ(result.error().code, c.code) << c.json;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.json << "\n  gave: " << result.error().description;
    // Every description must fit on one line.
    EXPECT_EQ(result.error().description.find('\n'), std::string::npos);
  }
  // The application from the first load survives all the refused loads.
  EXPECT_TRUE(sim::SimWorkspace::shared().installedApplication("com.example.Kept"));
  // The escaping paths were refused before any file was written above the home folder.
  EXPECT_FALSE(std::filesystem::exists(home + "/../outside.txt"));

  // A file that cannot be read gets its own code, separate from invalid JSON or invalid values.
  auto missing = sim::loadDesktopFile(home + "/none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, sim::kSimDesktopErrorUnreadable);
}

// Titles of a menu bar, a submenu written as "Title>[...]".
std::string menuTitles(const std::vector<sim::ApplicationMenuEntry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += ", ";
    out += e.title;
    // Recurses into submenus, so the string shows the whole tree; an empty submenu prints as
    // `Title>[]`.
    if (e.hasSubmenu) out += ">[" + menuTitles(e.items) + "]";
  }
  return out;
}

// Declared menus follow the application menu. When none is declared with the application's name, a
// default one is built from that name; when one is, it moves to the front and replaces the
// default.
TEST_F(SimDesktopTest, ApplicationsDeclareTheirMenusAfterTheirApplicationMenu) {
  ASSERT_TRUE(sim::loadDesktop(R"({"applications": [
      {"bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit", "running": true,
       "menus": [{"title": "Format", "items": [{"title": "Font", "items": ["Bold", "-"]}, "-",
                                              "Make Plain Text"]},
                 {"title": "Empty", "items": []}]},
      {"bundleIdentifier": "com.apple.Preview", "name": "Preview",
       "menus": [{"title": "File", "items": ["Open"]},
                 {"title": "Preview", "items": ["About Preview", "Quit Preview"]}]}]})"));
  auto& menus = sim::SimApplicationMenus::shared();
  EXPECT_EQ(menuTitles(menus.menuBar("com.apple.TextEdit", "TextEdit")),
            "TextEdit>[About TextEdit, -, Hide TextEdit, Hide Others, Show All, -, Quit TextEdit], "
            "Format>[Font>[Bold, -], -, Make Plain Text], Empty>[]");
  // A declared menu named after the application is its application menu.
  EXPECT_EQ(menuTitles(menus.menuBar("com.apple.Preview", "Preview")),
            "Preview>[About Preview, Quit Preview], File>[Open]");
  // An application the desktop does not know still gets a default application menu built from the
  // name passed in.
  EXPECT_EQ(menuTitles(menus.menuBar("com.example.None", "None")),
            "None>[About None, -, Hide None, Hide Others, Show All, -, Quit None]");

  // Each case is spliced into the `menus` value of the first application, so every expected path
  // starts with `applications[0]`.
  const struct {
    const char* menus;
    const char* message;
  } cases[] = {
      {R"("File")", "applications[0].menus: expected a list"},
      {R"(["File"])", "applications[0].menus[0]: expected an object"},
      {R"([{"title": "File"}])", "applications[0].menus[0]: missing \"items\""},
      {R"([{"items": []}])", "applications[0].menus[0]: missing \"title\""},
      {R"([{"title": "", "items": []}])", "applications[0].menus[0].title: expected a title"},
      {R"([{"title": "File", "items": [""]}])",
       "applications[0].menus[0].items[0]: expected a title"},
      {R"([{"title": "File", "items": [3]}])",
       "applications[0].menus[0].items[0]: expected an object"},
      {R"([{"title": "File", "items": [{"title": "Sub", "items": "x"}]}])",
       "applications[0].menus[0].items[0].items: expected a list"},
      {R"([{"title": "File", "items": [], "key": "x"}])",
       "applications[0].menus[0]: unknown key \"key\""},
  };
  for (const auto& c : cases) {
    std::string json = R"({"applications": [{"bundleIdentifier": "a.b", "name": "B", "menus": )" +
                       std::string(c.menus) + "}]}";
    auto result = sim::loadDesktop(json, "test.json");
    ASSERT_FALSE(result) << json;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << json << "\n  gave: " << result.error().description;
  }
  // One menu wrapped 20 more times gives 21 nested menus, deeper than the loader accepts.
  std::string deep = R"({"title": "M", "items": ["x"]})";
  for (int i = 0; i < 20; ++i) deep = R"({"title": "M", "items": [)" + deep + "]}";
  auto tooDeep = sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "a.b", "name": "B", "menus": [)" + deep + "]}]}",
      "test.json");
  ASSERT_FALSE(tooDeep);
  EXPECT_NE(tooDeep.error().description.find("menus nest too deep"), std::string::npos);

  // A reset desktop forgets them.
  sim::resetDesktop();
  // After the reset, Preview's declared menus are gone and it falls back to the default
  // application menu.
  EXPECT_EQ(menuTitles(menus.menuBar("com.apple.Preview", "Preview")),
            "Preview>[About Preview, -, Hide Preview, Hide Others, Show All, -, Quit Preview]");
}

// Applications opening a scheme or content type are listed in the order they appear in the
// description, not by their own `opens` order: Safari lists `https` before `http` yet comes after
// Browser.
TEST_F(SimDesktopTest, ApplicationsSayWhatTheyOpenInTheDesktopsOrder) {
  ASSERT_TRUE(sim::loadDesktop(R"({"applications": [
      {"bundleIdentifier": "org.example.Browser", "name": "Browser", "opens": ["http", "https"]},
      {"bundleIdentifier": "com.apple.Preview", "name": "Preview", "opens": ["public.png"]},
      {"bundleIdentifier": "com.apple.Safari", "name": "Safari",
       "opens": ["https", "http", "public.png"]}]})"));
  auto& workspace = Workspace::shared();
  using Ids = std::vector<std::string>;
  EXPECT_EQ(workspace.applicationIdentifiersOpening("http"),
            (Ids{"org.example.Browser", "com.apple.Safari"}));
  EXPECT_EQ(workspace.applicationIdentifiersOpening("public.png"),
            (Ids{"com.apple.Preview", "com.apple.Safari"}));
  // Matching is exact and case-sensitive, so `HTTP` and the empty string match nothing.
  for (const char* none : {"", "HTTP", "public.jpeg"})
    EXPECT_TRUE(workspace.applicationIdentifiersOpening(none).empty()) << none;

  // Each bad `opens` value is spliced into an application entry and must be refused with a message
  // naming it.
  for (const auto& [opens, message] :
       std::vector<std::pair<std::string, std::string>>{
           {R"("http")", "applications[0].opens: expected a list"},
           {R"([""])", "applications[0].opens[0]: expected a content type"},
           {R"([7])", "applications[0].opens[0]"}}) {
    auto result = sim::loadDesktop(
        R"({"applications": [{"bundleIdentifier": "a.b", "name": "B", "opens": )" + opens + "}]}",
        "test.json");
    ASSERT_FALSE(result) << opens;
    EXPECT_NE(result.error().description.find(message), std::string::npos)
        << opens << "\n  gave: " << result.error().description;
  }
}

// Seeding writes new files, leaves files already in the home folder as they are, and refuses paths
// that pass through a symbolic link out of the home folder.
TEST_F(SimDesktopTest, SeedingNeverReplacesFilesNorFollowsLinksOutOfHome) {
  std::filesystem::create_directories(home + "/Documents");
  // A file the user already has, which the description below also lists.
  std::ofstream(home + "/Documents/Mine.txt") << "the user's own";
  ASSERT_TRUE(sim::loadDesktop(
      R"({"home": {"files": [{"path": "Documents/Mine.txt", "contents": "seeded"},
                             {"path": "Documents/New.txt", "contents": "seeded"}]}})"));
  EXPECT_EQ(readHomeFile("Documents/Mine.txt"), "the user's own");
  EXPECT_EQ(readHomeFile("Documents/New.txt"), "seeded");

  std::string outside = home + "-outside";
  std::filesystem::create_directories(outside);
  // A link inside the home folder pointing at a folder beside it, outside the home folder.
  std::filesystem::create_directory_symlink(outside, home + "/Link");
  auto linked =
      sim::loadDesktop(R"({"home": {"files": [{"path": "Link/escaped.txt"}]}})", "test.json");
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().description.find("symbolic link"), std::string::npos);
  // The refusal comes before anything is written through the link.
  EXPECT_FALSE(std::filesystem::exists(outside + "/escaped.txt"));
  // The folder beside `home` was made by this test, so the test removes it itself.
  std::filesystem::remove_all(outside);
}

}  // namespace

namespace {

// Hot keys, system shortcuts and the keyboard layout are all set from the description; an empty
// description brings back the US layout and no shortcuts.
TEST_F(SimDesktopTest, SystemShortcutsLayoutAndHotKeysComeFromTheDesktop) {
  std::vector<sim::DesktopHotKey> written;
  // The writer hook captures the hot keys a description sets; with the hook cleared at the end,
  // any `hotKeys` entry is refused.
  sim::setDesktopHotKeysWriter([&](const std::vector<sim::DesktopHotKey>& hotKeys) {
    written = hotKeys;
    return Result<void>();
  });
  // Each hot key string lists its modifiers first and the key last, so `control option f` gives F
  // with Control and Option.
  ASSERT_TRUE(sim::loadDesktop(R"({"hotKeys": {"/Applications/Safari.app": "control option f"},
      "systemShortcuts": ["command f5", {"keys": "control f3", "enabled": false}],
      "keyboardLayout": "none"})"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].identifier, "/Applications/Safari.app");
  EXPECT_EQ(written[0].keyCode, kVK_ANSI_F);
  EXPECT_EQ(written[0].modifiers, controlKey | optionKey);
  auto system = copySymbolicHotKeys();
  ASSERT_TRUE(system);
  EXPECT_EQ(*system,
            (std::vector<SymbolicHotKey>{{kVK_F5, cmdKey, true}, {kVK_F3, controlKey, false}}));
  // An enabled system shortcut is held; a switched-off one is free.
  EXPECT_FALSE(registerEventHotKey(kVK_F5, cmdKey, {fourCharCode("TEST"), 1}));
  EXPECT_TRUE(registerEventHotKey(kVK_F3, controlKey, {fourCharCode("TEST"), 2}));
  // With the `none` layout no key has display text, so the result is an empty optional.
  EXPECT_FALSE(keyDisplayText(kVK_ANSI_A));

  ASSERT_TRUE(sim::loadDesktop("{}"));
  EXPECT_EQ(keyDisplayText(kVK_ANSI_A), "a");
  // F1 has display text under the US layout, but it is the empty string, which differs from having
  // no value.
  EXPECT_EQ(keyDisplayText(kVK_F1), "");
  EXPECT_TRUE(copySymbolicHotKeys()->empty());

  // An empty message marks a case that must load rather than fail.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"hotKeys": {"x": "hyper f"}})", "test.json: hotKeys.x: unknown modifier 'hyper'"},
      {R"({"hotKeys": {"x": "control"}})", ""},  // a modifier key alone is a key, as in `hold`
      {R"({"hotKeys": {"x": "control fn"}})", "test.json: hotKeys.x: unknown key 'fn'"},
      {R"({"hotKeys": {"x": ""}})", "test.json: hotKeys.x: expected \"[MODIFIER...] KEY\""},
      {R"({"hotKeys": ["x"]})", "test.json: hotKeys: expected an object"},
      {R"({"systemShortcuts": [{"enabled": false}]})",
       "test.json: systemShortcuts[0]: missing \"keys\""},
      {R"({"systemShortcuts": [{"keys": "f1", "on": true}]})",
       "test.json: systemShortcuts[0]: unknown key \"on\""},
      {R"({"systemShortcuts": [3]})", "test.json: systemShortcuts[0]: expected a string"},
      {R"({"keyboardLayout": "fr"})", "test.json: keyboardLayout: expected \"us\" or \"none\""},
  };
  for (const auto& [json, message] : bad) {
    auto result = sim::loadDesktop(json, "test.json");
    // `!*message` is true only for the empty message, the case expected to succeed.
    if (!*message) {
      EXPECT_TRUE(result) << json;
      continue;
    }
    ASSERT_FALSE(result) << json;
    EXPECT_NE(result.error().description.find(message), std::string::npos)
        << json << "\n  gave: " << result.error().description;
  }
  // With no writer installed, hot keys cannot be set and descriptions that set them are refused.
  sim::setDesktopHotKeysWriter(nullptr);
  auto refused = sim::loadDesktop(R"({"hotKeys": {"x": "f1"}})", "test.json");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().description.find("hotKeys: hot keys cannot be set here"),
            std::string::npos);
}

}  // namespace

}  // namespace sim_desktop_tests
