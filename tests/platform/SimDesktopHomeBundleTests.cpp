// Application bundles a desktop file puts in the home folder lie on disk;
// the others, and the folders holding them, exist for the platform's queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ApplicationFolders.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/LaunchServices.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

namespace sim_desktop_home_bundle_tests {

using namespace platform;

namespace {

// Adds nothing to QuorvantTest, which supplies the test home used below.
class SimDesktopHomeBundleTest : public QuorvantTest {};

TEST_F(SimDesktopHomeBundleTest, ABundleInTheHomeFolderIsMadeOnDisk) {
  // Only Delta's path is under "~", so Delta is made on disk in the test home; Echo has no path.
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta",
                             "path": "~/Applications/Delta.app"},
                            {"bundleIdentifier": "com.example.Echo", "name": "Echo"}]})"));
  const std::string path = home + "/Applications/Delta.app";
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // The workspace resolves the identifier to the on-disk folder, and Bundle reads the same
  // identifier back from it.
  EXPECT_EQ(Workspace::shared().absolutePathForAppBundleWithIdentifier("com.example.Delta"), path);
  auto bundle = Bundle::bundleWithPath(path);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleIdentifier(), "com.example.Delta");
}

TEST_F(SimDesktopHomeBundleTest, AHomeBundlePathMayNotLeaveTheHomeNorLackItsExtension) {
  // Each path is refused: one climbs out of the home with "..", one lacks ".app", and "~Delta.app"
  // is not under "~/".
  for (const char* path : {"~/../Delta.app", "~/Applications/Delta", "~Delta.app"}) {
    auto loaded = sim::loadDesktop(
        std::string(
            R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta", "path": ")") +
            path + R"("}]})",
        "test.json");
    ASSERT_FALSE(loaded) << path;
    // The error names the entry field; the "test.json" passed to loadDesktop names the source.
    EXPECT_NE(loaded.error().description.find("applications[0].path"), std::string::npos) << path;
  }
  // A refused load leaves no Applications folder behind in the home.
  EXPECT_FALSE(std::filesystem::exists(home + "/Applications"));
}

// Neither "/Applications" nor its bundles are on this machine's disk; a
// declared bundle is a package folder all the same.
TEST_F(SimDesktopHomeBundleTest, DeclaredBundlesAndTheirFoldersExistWithoutTheDisk) {
  // Delta has no path, and the cases below find it as /Applications/Delta.app; Echo is declared
  // inside Utilities.
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta"},
                            {"bundleIdentifier": "com.example.Echo", "name": "Echo",
                             "path": "/Applications/Utilities/Echo.app"}]})"));
  // The real disk has no /Applications, so every success below comes from the declarations alone.
  ASSERT_FALSE(std::filesystem::exists("/Applications"));
  const LSItemInfoFlags application =
      kLSItemInfoIsApplication | kLSItemInfoIsPackage | kLSItemInfoIsContainer;
  struct Case {
    const char* path;
    bool exists;
    bool folder;
    std::optional<LSItemInfoFlags> flags;
  };
  // Declared folders and the folders holding declared bundles read as containers, with or without
  // a trailing slash. Bundles also carry the application and package flags. Undeclared names,
  // paths inside a bundle, a prefix such as "/Appl" and a relative path all read as absent, with
  // no flags.
  const Case cases[] = {
      {"/Applications", true, true, kLSItemInfoIsContainer},
      {"/Applications/", true, true, kLSItemInfoIsContainer},
      {"/Applications/Utilities", true, true, kLSItemInfoIsContainer},
      {"/Applications/Delta.app", true, true, application},
      {"/Applications/Utilities/Echo.app", true, true, application},
      {"/Applications/Echo.app", false, false, std::nullopt},
      {"/Applications/Delta.app/Contents", false, false, std::nullopt},
      {"/Applications/Other", false, false, std::nullopt},
      {"/Appl", false, false, std::nullopt},
      {"Applications", false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileExistsAtPath(c.path), c.exists) << c.path;
    EXPECT_EQ(isFolderAtPath(c.path), c.folder) << c.path;
    EXPECT_EQ(copyItemInfoForPath(c.path), c.flags) << c.path;
  }
  // Listing is per folder: Echo appears only under Utilities.
  EXPECT_EQ(installedBundleNamesInFolder("/Applications"), std::vector<std::string>{"Delta.app"});
  EXPECT_EQ(installedBundleNamesInFolder("/Applications/Utilities/"),
            std::vector<std::string>{"Echo.app"});
  // Opening works for a declared folder and fails for an undeclared one.
  EXPECT_TRUE(Workspace::shared().openFile("/Applications"));
  EXPECT_FALSE(Workspace::shared().openFile("/Applications/Other"));
}

TEST_F(SimDesktopHomeBundleTest, TheApplicationsFolderTheDesktopNamesIsAFolder) {
  ASSERT_TRUE(sim::loadDesktop(R"({"applicationsFolder": "/Programs"})"));
  EXPECT_TRUE(isFolderAtPath("/Programs"));
  EXPECT_FALSE(isFolderAtPath("/Applications"));
  EXPECT_FALSE(fileExistsAtPath("/Applications"));
}

TEST_F(SimDesktopHomeBundleTest, TheFileManagerDragsDeclaredBundlesAndTheirFolder) {
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta"}]})"));
  std::vector<std::string> skipped;
  // Builds a pasteboard as a file manager drag from outside would; paths that do not exist are
  // left out and reported in `skipped` with a reason.
  auto pasteboard = sim::outsidePasteboard(
      sim::OutsideDropKind::Files,
      {"/Applications/Delta.app", "/Applications", "/Applications/Nothing.app"}, &skipped);
  const auto items = pasteboard->pasteboardItems();
  ASSERT_EQ(items.size(), 2u);
  // The second argument marks the URL as a folder's, for the bundle and the plain folder alike.
  EXPECT_EQ(items[0]->stringForType(kPasteboardTypeFileURL),
            fileURLWithPath("/Applications/Delta.app", true));
  EXPECT_EQ(items[1]->stringForType(kPasteboardTypeFileURL), fileURLWithPath("/Applications", true));
  EXPECT_EQ(skipped, std::vector<std::string>{"/Applications/Nothing.app: no such file"});
}

}  // namespace

}  // namespace sim_desktop_home_bundle_tests
