// The sidebar's favourites (the GTK bookmarks file) and volumes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LaunchServices.h"
#include "platform/Sidebar.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSidebar.h"
#include "support/TestEnvironment.h"

namespace sidebar_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Items = std::vector<SidebarItem>;

// Helpers for the sidebar tests, which read and write the bookmarks file under the test home.
class SidebarTest : public QuorvantTest {
 protected:
  // Creates the gtk-3.0 folder under the test home first, so the bookmarks file has a folder to be
  // written into, and writes in binary mode so that \r and odd bytes stay exactly as given.
  void writeBookmarks(const std::string& text) {
    fs::create_directories(home + "/.config/gtk-3.0");
    std::ofstream(sidebarBookmarksPath(), std::ios::binary) << text;
  }
};

TEST_F(SidebarTest, BookmarksLinesReadAsFileFavouritesOnly) {
  struct Case {
    std::string text;
    Items items;
  };
  // One line longer than kMaximumSidebarLineLength; it is dropped while the line after it is still
  // read.
  const std::string longLine = "file:///long " + std::string(kMaximumSidebarLineLength, 'x');
  // A line is a file URI with an optional space and label. Without a label, the last path
  // component (or "/") is used. %20 is decoded, a trailing \r is dropped, other schemes are
  // dropped, duplicates are kept, and bad UTF-8 in a label becomes U+FFFD. Other hosts, an encoded
  // NUL, an empty URI, blank lines and non-URIs are skipped. A raw NUL drops its line, so that
  // case uses an explicit length of 29 to keep the NULs. A last line without a newline is still
  // read.
  for (const Case& c : std::vector<Case>{
           {"file:///home/u/Music\n", {{"Music", "/home/u/Music"}}},
           {"file:///home/u/My%20Files Work stuff\r\n", {{"Work stuff", "/home/u/My Files"}}},
           {"sftp://server/share Server\nsmb://host/x\nhttps://example.org\n", {}},
           {"file:///\n", {{"/", "/"}}},
           {"file:///a/\nfile:///a/\n", {{"a", "/a/"}, {"a", "/a/"}}},
           {"file:///x Bad\xff\n", {{"Bad\uFFFD", "/x"}}},
           {"file://otherhost/x\nfile:///y%00z\nfile://\n\n   \nnot a uri\n", {}},
           {std::string("file:///e\0f\nfile:///g Lab\0el\n", 29), {}},
           {longLine + "\nfile:///kept\n", {{"kept", "/kept"}}},
           {"file:///no-newline-at-end", {{"no-newline-at-end", "/no-newline-at-end"}}},
       }) {
    // Only the first 60 characters are printed, which keeps the long-line case readable.
    EXPECT_EQ(parseSidebarBookmarks(c.text), c.items) << c.text.substr(0, 60);
  }
}

TEST_F(SidebarTest, FavouritesThatDoNotResolveAreLeftOutAndHugeFilesSkipped) {
  // A missing bookmarks file gives an empty list, not an error.
  EXPECT_EQ(sidebarFavoriteItems(), Items{});  // no file
  fs::create_directories(home + "/Projects");
  // The missing Gone folder and the sftp entry are left out; the same folder under two labels
  // stays twice.
  writeBookmarks("file://" + home + "/Projects\nfile://" + home +
                 "/Gone Gone\nsftp://nas/backup Backup\nfile://" + home + "/Projects Again\n");
  EXPECT_EQ(sidebarFavoriteItems(),
            (Items{{"Projects", home + "/Projects"}, {"Again", home + "/Projects"}}));
  // A file one byte over kMaximumSidebarFileSize is skipped as a whole, even though it holds only
  // newlines.
  writeBookmarks(std::string(kMaximumSidebarFileSize + 1, '\n'));
  EXPECT_EQ(sidebarFavoriteItems(), Items{});
}

TEST_F(SidebarTest, TheUserAddsAndRemovesFavourites) {
  fs::create_directories(home + "/A");
  fs::create_directories(home + "/B");
  ASSERT_TRUE(sim::addSidebarFavorite(home + "/A"));
  ASSERT_TRUE(sim::addSidebarFavorite(home + "/B"));
  // Adding a folder again appends a second entry rather than being refused, so three entries
  // result.
  ASSERT_TRUE(sim::addSidebarFavorite(home + "/A"));
  EXPECT_EQ(sidebarFavoriteItems().size(), 3u);
  // The outer value says whether the removal worked and the inner one whether anything matched;
  // both entries for A go at once.
  auto removed = sim::removeSidebarFavorite(home + "/A");
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  EXPECT_EQ(sidebarFavoriteItems(), (Items{{"B", home + "/B"}}));
  removed = sim::removeSidebarFavorite(home + "/A");
  ASSERT_TRUE(removed);
  EXPECT_FALSE(*removed);
}

TEST_F(SidebarTest, VolumesAreThoseTheDesktopDeclares) {
  // With no desktop loaded, the only volume is the startup disk at "/".
  EXPECT_EQ(mountedLocalVolumes(), (Items{{"Startup Disk", "/"}}));
  fs::create_directories(home + "/Volumes/Backup");
  // Favourites are written to the bookmarks file: a bare name becomes a file URI under the home, a
  // path with a label gets the label after a space, and a non-file URI is written as given.
  ASSERT_TRUE(sim::loadDesktop(R"({"volumes": [{"path": "/", "name": "Macintosh HD"},
      {"path": ")" + home + R"(/Volumes/Backup", "name": "Backup"}],
      "favorites": ["Documents", {"path": "/tmp", "label": "Temporary"}, "sftp://nas/x"]})"));
  EXPECT_EQ(mountedLocalVolumes(),
            (Items{{"Macintosh HD", "/"}, {"Backup", home + "/Volumes/Backup"}}));
  // A trailing slash still matches the declared volume path.
  EXPECT_TRUE(isMountedLocalVolume(home + "/Volumes/Backup/"));
  auto flags = copyItemInfoForPath(home + "/Volumes/Backup");
  ASSERT_TRUE(flags);
  EXPECT_TRUE(*flags & kLSItemInfoIsVolume);
  // The folder holding a volume is not itself a volume.
  EXPECT_FALSE(*copyItemInfoForPath(home + "/Volumes") & kLSItemInfoIsVolume);

  std::ifstream in(sidebarBookmarksPath());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "file://" + home + "/Documents\nfile:///tmp Temporary\nsftp://nas/x\n");

  // Written only when missing.
  ASSERT_TRUE(sim::loadDesktop(R"({"favorites": ["Music"]})"));
  std::ifstream again(sidebarBookmarksPath());
  std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, text);
  EXPECT_EQ(mountedLocalVolumes(), (Items{{"Startup Disk", "/"}}));

  // Refused in turn: a relative volume path, a volume without a name, a favourite leaving the
  // home, a label with a newline, a URI whose host holds a space, and a favourite that is neither
  // text nor an object.
  for (const char* bad :
       {R"({"volumes": [{"path": "relative", "name": "X"}]})", R"({"volumes": [{"path": "/"}]})",
        R"({"favorites": ["../out"]})", R"({"favorites": [{"path": "A", "label": "two\nlines"}]})",
        R"({"favorites": ["sftp://bad host/x"]})", R"({"favorites": [3]})"})
    EXPECT_FALSE(sim::loadDesktop(bad)) << bad;
}

}  // namespace

}  // namespace sidebar_tests
