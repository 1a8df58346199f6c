// Application bundles a desktop file puts in the home folder lie on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

using namespace platform;

namespace {

class SimDesktopHomeBundleTest : public QuorvantTest {};

TEST_F(SimDesktopHomeBundleTest, ABundleInTheHomeFolderIsMadeOnDisk) {
  ASSERT_TRUE(sim::loadDesktop(
      R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta",
                             "path": "~/Applications/Delta.app"},
                            {"bundleIdentifier": "com.example.Echo", "name": "Echo"}]})"));
  const std::string path = home + "/Applications/Delta.app";
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Workspace::shared().absolutePathForAppBundleWithIdentifier("com.example.Delta"), path);
  auto bundle = Bundle::bundleWithPath(path);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleIdentifier(), "com.example.Delta");
}

TEST_F(SimDesktopHomeBundleTest, AHomeBundlePathMayNotLeaveTheHomeNorLackItsExtension) {
  for (const char* path : {"~/../Delta.app", "~/Applications/Delta", "~Delta.app"}) {
    auto loaded = sim::loadDesktop(
        std::string(
            R"({"applications": [{"bundleIdentifier": "com.example.Delta", "name": "Delta", "path": ")") +
            path + R"("}]})",
        "test.json");
    ASSERT_FALSE(loaded) << path;
    EXPECT_NE(loaded.error().description.find("applications[0].path"), std::string::npos) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/Applications"));
}

}  // namespace
