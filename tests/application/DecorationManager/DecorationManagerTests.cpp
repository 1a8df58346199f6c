/*
 * Tests DecorationManager's handling of the decorations plist file, which stores three tables of
 * tint names, badge names and labels. Two helpers read and seed that file. Each test builds a
 * manager over it, changes one item's decorations, then checks what the manager reports and what
 * ends up on disk. Items, frames and files come from the ItemTest fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DecorationManager/DecorationManager.h"
#include "Item/Files/FileItem.h"
#include "application/Item/ItemFixture.h"
#include "platform/Paths.h"

namespace decoration_manager_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// A missing or unreadable file reads as an empty dictionary, so size checks fail cleanly instead
// of dereferencing an empty result.
PlistDictionary fileContents() {
  auto file = platform::readPlistDictionaryFile(DecorationManager::decorationsFilePath());
  return file ? *file : PlistDictionary{};
}

// The preferences directory is created first so the plist write has somewhere to go.
void writeFile(const PlistDictionary& contents) {
  ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()).ok());
  ASSERT_TRUE(platform::writePlistFile(DecorationManager::decorationsFilePath(), contents));
}

}  // namespace

class DecorationManagerTest : public ItemTest {};

// Seeds only the labels table, then checks that the next save writes all three tables with the
// labels unchanged.
TEST_F(DecorationManagerTest, ALabelsOnlyFileIsSavedWithAllThreeTables) {
  writeFile({{LabelsKey, PlistDictionary{{"/x", PlistValue("X")}}}});
  DecorationManager manager;
  auto item = FileItem::itemWithFrame(kFrame, "y", makeFile("y"));
  manager.setTintName("Nope", *item);  // unknown tints are kept but give no colour
  EXPECT_FALSE(manager.tintColorForItem(*item));
  manager.setTintName(std::nullopt, *item);  // removing nothing still writes
  PlistDictionary saved = fileContents();
  EXPECT_EQ(saved.size(), 3u);
  EXPECT_EQ(*platform::find(saved, TintNamesKey), PlistValue(PlistDictionary{}));
  EXPECT_EQ(*platform::find(saved, BadgeNamesKey), PlistValue(PlistDictionary{}));
  EXPECT_EQ(*platform::find(saved, LabelsKey),
            PlistValue(PlistDictionary{{"/x", PlistValue("X")}}));
}

// Passing kNoBadgeName clears a tint or badge that was set. An empty label falls back to the file
// name without its extension.
TEST_F(DecorationManagerTest, RemovalMarkersAndInherentLabels) {
  DecorationManager manager;
  auto item = FileItem::itemWithFrame(kFrame, "report.txt", makeFile("report.txt"));
  manager.setTintName("Green", *item);
  manager.setBadgeName("BadgeRed.png", *item);
  EXPECT_TRUE(manager.badgeImageForItem(*item));
  manager.setTintName(kNoBadgeName, *item);
  manager.setBadgeName(kNoBadgeName, *item);
  EXPECT_FALSE(manager.tintColorForItem(*item));
  EXPECT_FALSE(manager.badgeImageForItem(*item));
  manager.setLabelForItem("Custom", *item);
  EXPECT_EQ(manager.labelForItem(*item), "Custom");
  manager.setLabelForItem("", *item);
  EXPECT_EQ(manager.labelForItem(*item), "report");  // "Overlay File Names" is on by default
  EXPECT_EQ(manager.tints().size(), 5u);

  // An item built from an empty dictionary has no path key, so setting its tint must not create
  // the file.
  auto keyless = FileItem::itemWithFrame(kFrame, PlistDictionary{});
  std::filesystem::remove(DecorationManager::decorationsFilePath());
  manager.setTintName("Red", *keyless);
  EXPECT_FALSE(std::filesystem::exists(DecorationManager::decorationsFilePath()));
}

// Seeds a tint table of the wrong type, plus badge entries with a parent-directory path, a number
// and an empty label; only the plain badge name "/b" survives loading.
TEST_F(DecorationManagerTest, HostileFilesReadAsEmptyOrFiltered) {
  writeFile({{TintNamesKey, PlistValue("not a table")},
             {BadgeNamesKey, PlistDictionary{{"/a", PlistValue("../../secret.png")},
                                             {"/b", PlistValue("BadgeRed.png")},
                                             {"/c", PlistValue(7)}}},
             {LabelsKey, PlistDictionary{{"/d", PlistValue("")}}}});
  DecorationManager manager;
  const auto& d = manager.decorations();
  EXPECT_EQ(*platform::find(d, TintNamesKey), PlistValue(PlistDictionary{}));
  EXPECT_EQ(*platform::find(d, BadgeNamesKey),
            PlistValue(PlistDictionary{{"/b", PlistValue("BadgeRed.png")}}));
  EXPECT_EQ(*platform::find(d, LabelsKey), PlistValue(PlistDictionary{}));
  // What was left out is kept aside before the first save writes the rest.
  const std::string path = DecorationManager::decorationsFilePath();
  // The original bytes are captured before any save, so they can be compared with the copy kept in
  // ".damaged".
  const std::string before = *platform::readFileContents(path);
  manager.setTintName("Red", *FileItem::itemWithFrame(kFrame, "a", makeFile("a")));
  EXPECT_EQ(platform::readFileContents(path + ".damaged").valueOr(""), before);
}

// Constructing the manager over unparsable text leaves the file in place. The first save moves
// that text to ".damaged" and writes all three tables.
TEST_F(DecorationManagerTest, AnUnparsableFileIsMovedAsideBeforeTheFirstSave) {
  ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()).ok());
  const std::string path = DecorationManager::decorationsFilePath();
  std::ofstream(path) << "<plist><dict><key>broken";
  DecorationManager manager;
  EXPECT_TRUE(std::filesystem::exists(path));
  auto item = FileItem::itemWithFrame(kFrame, "a", makeFile("a"));
  manager.setTintName("Red", *item);
  std::ifstream aside(path + ".damaged");
  std::string text((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(text, "<plist><dict><key>broken");
  EXPECT_EQ(fileContents().size(), 3u);
}

}  // namespace decoration_manager_tests
