// Tag discovery, the remembered tags file, a file's tag menu and its choices.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "Item/Files/FileItem.h"
#include "TagManager/TagManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileTags.h"
#include "platform/FolderMonitor.h"
#include "platform/Paths.h"
#include "platform/sim/SimWorkspace.h"

namespace tag_manager_tests {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// The seven label names after None, in the order both discovery and the menu list them.
const Names kOtherLabels{"Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"};

Names concat(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TagManagerTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // Tags are stored as extended attributes, so the fixture skips the test when the temporary
    // folder cannot hold one. The probe is removed so it never appears in discovery.
    const std::string probe = makeFile("probe");
    if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    fs::remove(probe);
  }
  // Makes a file carrying the given tag names and, when label is non-zero, that label number;
  // label 0 writes no label.
  std::string tagged(const std::string& name, const Names& tags, int label = 0) {
    const std::string path = makeFile(name);
    EXPECT_TRUE(platform::setFileTagNames(path, tags));
    if (label) {
      EXPECT_TRUE(platform::setFileLabelNumber(path, label));
    }
    return path;
  }
  static Names discovered() {
    Names names;
    // The names are read right after the call, so the completion is expected to have run by the
    // time the call returns.
    TagManager::retrieveTagsWithCompletion([&](const TagList& tags) {
      for (const auto& tag : tags) names.push_back(tag->name());
    });
    return names;
  }
  std::shared_ptr<platform::Menu> menuFor(const std::string& path) {
    // The FileItem is kept in the fixture, so it is still alive when a test later triggers one of
    // the menu's actions.
    item = FileItem::itemWithFrame(kFrame, std::nullopt, path);
    std::shared_ptr<platform::Menu> menu;
    TagManager::tagMenuForFileSystemItem(*item, [&](auto m) { menu = m; });
    return menu;
  }
  static Names titles(const platform::Menu& menu) {
    Names list;
    for (const auto& entry : menu.items())
      list.push_back(entry->isSeparatorItem() ? "-" : entry->title());
    return list;
  }
  static std::shared_ptr<TagSelection> selectionOf(const std::shared_ptr<platform::MenuItem>& e) {
    return std::any_cast<std::shared_ptr<TagSelection>>(e->representedObject());
  }
  // The entry's swatch shows the tag selected (or not).
  static bool showsSelected(const std::shared_ptr<platform::MenuItem>& entry) {
    // Compares the entry's image, pixel for pixel, with the selected swatch of the entry's own
    // tag.
    return entry->image()->hasSamePixelsAs(*selectionOf(entry)->tag->imageWithSelected(true));
  }
  static void choose(const platform::Menu& menu, const std::string& title) {
    auto entry = menu.itemWithTitle(title);
    ASSERT_TRUE(entry) << title;
    // Runs the entry's action with the entry itself, as choosing it in the menu would.
    entry->action()(entry);
  }
  std::string tagFile() const { return home + "/Library/Application Support/Finder Tags.txt"; }

  std::shared_ptr<FileItem> item;
};

TEST_F(TagManagerTest, DiscoveryOrdersLabelsAndTagsAndDropsRepeatsClashesAndTheInternalTag) {
  // With nothing tagged, only None and the labels are found.
  EXPECT_EQ(discovered(), concat({"None"}, kOtherLabels));

  tagged("one.txt", {"beta", "Alpha", "Red", QuorvantInternalKeepTag});
  tagged("two.txt", {"Alpha", "gamma", "Zed"});
  tagged("Sub/three.txt", {"Zed"});
  // Tag names come after None, sorted with capitals first: Alpha, Zed, beta, gamma. Repeats count
  // once, Red stays a label rather than becoming a tag, and the internal keep tag never appears.
  EXPECT_EQ(discovered(), concat({"None", "Alpha", "Zed", "beta", "gamma"}, kOtherLabels));

  TagManager::retrieveTagsWithCompletion([](const TagList& tags) {
    EXPECT_EQ(tags[0]->type(), kTagTypeFinderLabel);
    EXPECT_EQ(tags[1]->type(), kTagTypeNamedTag);
    EXPECT_EQ(tags[1]->labelIndex(), 0);
    EXPECT_EQ(tags[1]->color(), kNamedTagColor);
    // Each label keeps its number, Red (6) included.
    EXPECT_EQ(tags[10]->name(), "Red");
    EXPECT_EQ(tags[10]->labelIndex(), 6);
    EXPECT_EQ(tags[10]->color(), platform::fileLabels()[6].color);
  });
}

TEST_F(TagManagerTest, OnceGatheredAKeptListOfTaggedEntriesServesDiscovery) {
  tagged("one.txt", {"Alpha"});
  // The first discovery walks the home and starts the list.
  EXPECT_EQ(discovered(), concat({"None", "Alpha"}, kOtherLabels));
  EXPECT_FALSE(TagManager::sharedManager()->taggedEntriesAreGathered());
  settle();
  // The kept list is only ready after settle lets the background gathering finish.
  ASSERT_TRUE(TagManager::sharedManager()->taggedEntriesAreGathered());

  // A tag written by this program shows at once.
  tagged("Sub/two.txt", {"Beta"});
  EXPECT_EQ(discovered(), concat({"None", "Alpha", "Beta"}, kOtherLabels));

  // Another program's write shows once the folder monitor tells of it: the
  // home is not walked again.
  const std::string three = makeFile("three.txt");
  // Writing user.xdg.tags directly bypasses TagManager, so only the folder monitor can report
  // Gamma. drainAll delivers the change, and the advance lets the update run.
  ASSERT_EQ(setxattr(three.c_str(), "user.xdg.tags", "Gamma", 5, 0), 0);
  EXPECT_EQ(discovered(), concat({"None", "Alpha", "Beta"}, kOtherLabels));
  platform::FolderMonitor::drainAll();
  advance(0.3);
  EXPECT_EQ(discovered(), concat({"None", "Alpha", "Beta", "Gamma"}, kOtherLabels));

  // Another home starts over with a walk of its own.
  const std::string before = home;
  // HOME is restored afterwards, so the rest of the test and the teardown work on the original
  // home.
  setenv("HOME", (before + "/Other").c_str(), 1);
  fs::create_directories(before + "/Other");
  EXPECT_EQ(discovered(), concat({"None"}, kOtherLabels));
  setenv("HOME", before.c_str(), 1);
}

TEST_F(TagManagerTest, RememberedNamesOnlyGrowUntilForgotten) {
  const std::string file = tagged("a.txt", {"Old", "Work"});
  discovered();
  std::ifstream in(tagFile());
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's content is just the word tags; the remembered names live in the file's own tag
  // attribute, which fileTagNames reads.
  EXPECT_EQ(contents, "tags");
  EXPECT_EQ(platform::fileTagNames(tagFile()), (Names{"Old", "Work"}));

  // No file carries "Old" any more; the remembered file keeps it known.
  ASSERT_TRUE(platform::setFileTagNames(file, {"Work", "New"}));
  // Old survives because the remembered file still carries it. The file's list grows in first-seen
  // order, with New appended last.
  EXPECT_EQ(discovered(), concat({"None", "New", "Old", "Work"}, kOtherLabels));
  EXPECT_EQ(platform::fileTagNames(tagFile()), (Names{"Old", "Work", "New"}));

  // Forgetting empties the file's tag list but keeps the file. The next discovery refills it from
  // what files carry now, New then Work.
  TagManager::forgetRememberedTags();
  EXPECT_TRUE(fs::exists(tagFile()));
  EXPECT_EQ(platform::fileTagNames(tagFile()), Names{});
  EXPECT_EQ(discovered(), concat({"None", "New", "Work"}, kOtherLabels));
  EXPECT_EQ(platform::fileTagNames(tagFile()), (Names{"New", "Work"}));
}

TEST_F(TagManagerTest, TheMenuListsNoLabelThenTagsAToZThenLabelsWithTheFilesMarksSelected) {
  // No named tag anywhere: two separators meet.
  const std::string plain = makeFile("plain.txt");
  auto menu = menuFor(plain);
  EXPECT_EQ(menu->title(), "Tag Menu");
  // The menu order is None, a separator, named tags from A to Z, a separator, then the labels;
  // with no tags, the two separators are adjacent.
  EXPECT_EQ(titles(*menu), concat({"None", "-", "-"}, kOtherLabels));
  EXPECT_TRUE(showsSelected(menu->itemAtIndex(0)));  // no label: the no-label entry

  // The file has label 2, which shows Green selected. It also carries a tag named Red, which shows
  // the Red entry selected.
  const std::string file = tagged("file.txt", {"Work", "Red"}, 2);
  tagged("other.txt", {"Home"});
  menu = menuFor(file);
  EXPECT_EQ(titles(*menu), concat({"None", "-", "Home", "Work", "-"}, kOtherLabels));
  struct Expected {
    std::string title;
    bool selected;
  };
  for (const Expected& e : std::vector<Expected>{{"None", false},
                                                 {"Home", false},
                                                 {"Work", true},
                                                 {"Gray", false},
                                                 {"Green", true},   // label 2
                                                 {"Red", true}}) {  // the name "Red"
    auto entry = menu->itemWithTitle(e.title);
    ASSERT_TRUE(entry) << e.title;
    EXPECT_EQ(showsSelected(entry), e.selected) << e.title;
    EXPECT_TRUE(entry->isEnabled());
  }
  // The no-label entry keeps its flag while its swatch shows it unselected.
  const std::string unlabelled = tagged("unlabelled.txt", {"Home"});
  menu = menuFor(unlabelled);
  EXPECT_TRUE(selectionOf(menu->itemAtIndex(0))->selected);
  EXPECT_FALSE(showsSelected(menu->itemAtIndex(0)));

  // A label that cannot be read selects no label entry.
  menu = menuFor(home + "/missing.txt");
  EXPECT_FALSE(selectionOf(menu->itemAtIndex(0))->selected);
  EXPECT_FALSE(showsSelected(menu->itemWithTitle("Gray")));
}

TEST_F(TagManagerTest, ChoosingAnEntryChangesTheFilesTagsOrLabel) {
  tagged("other.txt", {"Home", "Work"});
  struct Case {
    std::string name;
    Names tags;
    int label;
    std::string choice;
    Names tagsAfter;
    int labelAfter;
  };
  // Choosing a named tag toggles it: Home is appended after Work, and Work is removed along with
  // its duplicate. Choosing Blue sets label 4, and choosing it again keeps 4. None clears the
  // label and every tag. Each choice also flips the entry's swatch.
  for (const Case& c : std::vector<Case>{
           {"add.txt", {"Work"}, 0, "Home", {"Work", "Home"}, 0},
           {"remove.txt", {"Work", "Home", "Work"}, 0, "Work", {"Home"}, 0},
           {"label.txt", {"Work"}, 0, "Blue", {"Work"}, 4},
           {"relabel.txt", {}, 4, "Blue", {}, 4},
           {"none.txt", {"Work", "Home"}, 3, "None", {}, 0},
       }) {
    SCOPED_TRACE(c.name);
    const std::string path = tagged(c.name, c.tags, c.label);
    auto menu = menuFor(path);
    const bool wasSelected = showsSelected(menu->itemWithTitle(c.choice));
    choose(*menu, c.choice);
    EXPECT_EQ(platform::fileTagNames(path), c.tagsAfter);
    EXPECT_EQ(platform::fileLabelNumber(path), c.labelAfter);
    EXPECT_EQ(showsSelected(menu->itemWithTitle(c.choice)), !wasSelected);
  }
}

TEST_F(TagManagerTest, BeforeMavericksLabelsOnlyAndNamedTagsAreLeftAlone) {
  // An older version string makes the controller work with labels only. No named tags are
  // discovered or listed, so there is one separator, and label 6 shows Red selected.
  platform::sim::SimWorkspace::shared().setOperatingSystemVersionString(
      "Version 10.8.5 (Build 12F45)");
  quorvant.reset();  // the version is read once per controller
  quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  const std::string file = tagged("file.txt", {"Work"}, 6);
  EXPECT_EQ(discovered(), concat({"None"}, kOtherLabels));
  auto menu = menuFor(file);
  EXPECT_EQ(titles(*menu), concat({"None", "-"}, kOtherLabels));
  EXPECT_TRUE(showsSelected(menu->itemWithTitle("Red")));
  // None clears only the label and leaves the Work tag alone, and no tags file is ever written.
  choose(*menu, "None");
  EXPECT_EQ(platform::fileLabelNumber(file), 0);
  EXPECT_EQ(platform::fileTagNames(file), Names{"Work"});
  EXPECT_FALSE(fs::exists(tagFile()));
}

TEST_F(TagManagerTest, AddingATagAppendsItAlsoWhenTheFileAlreadyCarriesIt) {
  const std::string path = tagged("a.txt", {"Red"});
  EXPECT_TRUE(TagManager::addTag("Keep", path));
  // addTag appends without checking for repeats, so Keep appears twice.
  EXPECT_TRUE(TagManager::addTag("Keep", path));
  EXPECT_EQ(platform::fileTagNames(path), (Names{"Red", "Keep", "Keep"}));
  // A file without tags starts a list; a path with nothing there gets none.
  const std::string plain = makeFile("b.txt");
  EXPECT_TRUE(TagManager::addTag(QuorvantInternalKeepTag, plain));
  EXPECT_EQ(platform::fileTagNames(plain), Names{QuorvantInternalKeepTag});
  // A missing path returns false, and addTag does not create the file.
  EXPECT_FALSE(TagManager::addTag("Keep", home + "/missing.txt"));
  EXPECT_FALSE(fs::exists(home + "/missing.txt"));
}

TEST_F(TagManagerTest, TagStatesRoundTripAndMissingKeysReadAsZero) {
  Tag tag(kTagTypeFinderLabel, 6, "Red", platform::Color{1, 0, 0, 1});
  auto copy = Tag::initWithState(tag.state());
  EXPECT_EQ(copy->name(), "Red");
  EXPECT_EQ(copy->type(), kTagTypeFinderLabel);
  EXPECT_EQ(copy->labelIndex(), 6);
  EXPECT_EQ(copy->color(), (platform::Color{1, 0, 0, 1}));
  // A tag's state holds four keys and rebuilds an equal tag.
  EXPECT_EQ(tag.state().size(), 4u);
  auto bare = Tag::initWithState(
      {{TagNameKey, platform::PlistValue(3)}, {TagTypeKey, platform::PlistValue("1")}});
  EXPECT_EQ(bare->name(), "");
  EXPECT_EQ(bare->type(), 0);
  EXPECT_EQ(bare->color(), (platform::Color{0, 0, 0, 0}));
  EXPECT_TRUE(bare->isNoneLabel());
  // Swatches are 18 by 18, and the selected swatch differs from the unselected one.
  EXPECT_EQ(tag.imageWithSelected(false)->size(), (platform::Size{18, 18}));
  EXPECT_FALSE(tag.imageWithSelected(true)->hasSamePixelsAs(*tag.imageWithSelected(false)));
}

}  // namespace

}  // namespace tag_manager_tests
