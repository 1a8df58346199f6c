// Settings pane bundles the desktop keeps: listed beside the panes on disk,
// bundles with identifiers and icons though the disk lacks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ApplicationFolders.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Image.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

namespace preference_pane_bundles_tests {

using namespace platform;

namespace {

using Paths = std::vector<std::string>;

// Gives the desktop tests the shared test environment, which supplies `home`.
class PreferencePaneBundlesTest : public QuorvantTest {};

// The system pane folder path, shared by the tests below.
const std::string kSystemPanes = "/System/Library/PreferencePanes";

// With no "preferencePanes" key, the simulated desktop lists five system panes in this fixed
// order, not sorted. Their bundles answer with identifiers, and they count as existing files.
TEST_F(PreferencePaneBundlesTest, ADesktopWithoutTheKeyKeepsTheSystemsOwnPanes) {
  ASSERT_TRUE(sim::loadDesktop("{}"));
  EXPECT_EQ(preferencePaneFolderEntries(kSystemPanes),
            (Paths{kSystemPanes + "/Displays.prefPane", kSystemPanes + "/Network.prefPane",
                   kSystemPanes + "/Security.prefPane",
                   kSystemPanes + "/UniversalAccessPref.prefPane",
                   kSystemPanes + "/Keyboard.prefPane"}));
  auto network = Bundle::bundleWithPath(kSystemPanes + "/Network.prefPane");
  ASSERT_TRUE(network);
  EXPECT_EQ(network->bundleIdentifier(), "com.apple.preference.network");
  EXPECT_EQ(network->bundlePath(), kSystemPanes + "/Network.prefPane");
  EXPECT_TRUE(fileExistsAtPath(kSystemPanes + "/Keyboard.prefPane"));
  EXPECT_FALSE(fileExistsAtPath(kSystemPanes + "/Sound.prefPane"));
  // A bundle's icon, not the blank document a missing file would get.
  auto icon = Workspace::shared().iconForFile(kSystemPanes + "/Network.prefPane");
  // A path with no pane gets the generic document icon; differing pixels show that the Network
  // pane got a bundle icon.
  auto document = Workspace::shared().iconForFile(kSystemPanes + "/Sound.prefPane");
  ASSERT_TRUE(icon && document);
  EXPECT_FALSE(icon->hasSamePixelsAs(*document));

  // An explicit empty array removes the system panes as well.
  ASSERT_TRUE(sim::loadDesktop(R"({"preferencePanes": []})"));
  EXPECT_TRUE(preferencePaneFolderEntries(kSystemPanes).empty());
  EXPECT_FALSE(Bundle::bundleWithPath(kSystemPanes + "/Network.prefPane"));
}

// Real folder contents, hidden names included, come before desktop panes for that folder. A
// desktop pane already on disk is not listed twice.
TEST_F(PreferencePaneBundlesTest, DiskEntriesComeFirstUnfilteredAndADesktopPaneOnDiskOnce) {
  const std::string folder = home + "/Library/PreferencePanes";
  std::filesystem::create_directories(folder + "/Sound.prefPane");
  std::filesystem::create_directories(folder + "/.Hidden.prefPane");
  ASSERT_TRUE(sim::loadDesktop(R"({"preferencePanes": [
      {"path": "~/Library/PreferencePanes/Sound.prefPane", "identifier": "com.example.sound"},
      {"path": "~/Library/PreferencePanes/Mouse.prefPane", "identifier": "com.example.mouse"},
      {"path": "/Library/PreferencePanes/Local.prefPane"}]})"));
  // A trailing slash on the queried folder still matches the desktop's "~/Library/PreferencePanes"
  // entries.
  auto entries = preferencePaneFolderEntries(folder + "/");
  ASSERT_EQ(entries.size(), 3u);
  // Only the disk entries are sorted, since their order is not fixed; the desktop-only pane stays
  // last.
  std::sort(entries.begin(), entries.end() - 1);
  EXPECT_EQ(entries, (Paths{folder + "/.Hidden.prefPane", folder + "/Sound.prefPane",
                            folder + "/Mouse.prefPane"}));
  EXPECT_EQ(Bundle::bundleWithPath(folder + "/Sound.prefPane")->bundleIdentifier(),
            "com.example.sound");
  // Without an identifier there is nothing to open it by.
  auto local = Bundle::bundleWithPath("/Library/PreferencePanes/Local.prefPane");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->bundleIdentifier(), "");
  EXPECT_EQ(preferencePaneFolderEntries("/Library/PreferencePanes"),
            Paths{"/Library/PreferencePanes/Local.prefPane"});
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(preferencePaneFolderEntries(home + "/Missing").empty());
}

// Each bad entry is refused, and the message names the file and the JSON location. A non-array
// gives "preferencePanes". A duplicate path is blamed on the later index. An unknown key such as
// "icon" is blamed on the entry itself.
TEST_F(PreferencePaneBundlesTest, BadPaneEntriesAreRefusedWithTheirPlace) {
  struct Case {
    const char* panes;
    const char* where;
  } cases[] = {
      {R"({})", "preferencePanes"},
      {R"([{"identifier": "a"}])", "preferencePanes[0]"},
      {R"([{"path": "Library/X.prefPane"}])", "preferencePanes[0].path"},
      {R"([{"path": "~/../X.prefPane"}])", "preferencePanes[0].path"},
      {R"([{"path": "/"}])", "preferencePanes[0].path"},
      {R"([{"path": "/A/X.prefPane"}, {"path": "/A/X.prefPane"}])", "preferencePanes[1].path"},
      {R"([{"path": "/A/X.prefPane", "identifier": 7}])", "preferencePanes[0].identifier"},
      {R"([{"path": "/A/X.prefPane", "icon": "x"}])", "preferencePanes[0]"},
  };
  for (const auto& c : cases) {
    auto loaded =
        sim::loadDesktop(std::string(R"({"preferencePanes": )") + c.panes + "}", "test.json");
    ASSERT_FALSE(loaded) << c.panes;
    // The message must contain "test.json: <place>:", so the place must be followed by a colon.
    EXPECT_NE(loaded.error().description.find(std::string("test.json: ") + c.where + ":"),
              std::string::npos)
        << loaded.error().description;
  }
}

}  // namespace

}  // namespace preference_pane_bundles_tests
