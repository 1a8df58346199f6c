// The tagged items row (chosen tags, live results, messages, the tag
// selector) and the sidebar items row (volumes, then favourites).
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "Item/ButtonItem.h"
#include "Providers/FavoriteItemsProvider.h"
#include "Providers/TaggedItemsProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "TagManager/TagManager.h"
#include "Views/LabelView.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileTags.h"
#include "platform/FolderMonitor.h"
#include "platform/Sidebar.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimSidebar.h"

namespace tagged_and_sidebar_providers_tests {

namespace fs = std::filesystem;
using platform::PlistDictionary;
using Names = std::vector<std::string>;

namespace {

// Test host: answers each reported change by asking the row for its item count again, and has no
// window to hand out.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// Shared fixture for both rows: shows a row for a provider, reads back item names and the
// instructional message, and lets folder events and the clock run.
class RowTest : public ItemTest {
 protected:
  // The row is released before the base teardown, so it is gone while the fixture it depends on
  // still exists.
  void TearDown() override {
    row.reset();
    ItemTest::TearDown();
  }
  // The order matters: the row is made on a small placeholder frame, the provider's saved state is
  // restored, and only then is the real 1200x137 frame with 85x85 cells set and the row counted
  // and told it is displayed.
  void showRow(const std::shared_ptr<TabRowProvider>& provider, const PlistDictionary& state = {}) {
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    provider->restoreState(state);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // An item with no name reads as an empty string, so the list keeps one entry per item and
  // indexes line up with the row's items.
  Names rowNames() const {
    Names names;
    for (const auto& item : row->items()) names.push_back(item->name().value_or(""));
    return names;
  }
  // Reads "none" when there is no label or the label is not in a view, so a detached label left
  // from an earlier state does not count as shown.
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    return label && label->superview() ? label->text() : "none";
  }
  // Pending folder-monitor events are delivered before the clock moves, so changes already made on
  // disk reach the provider before the timers due within `seconds` fire.
  void settleFor(double seconds) {
    platform::FolderMonitor::drainAll();
    advance(seconds);
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<TabRow> row;
};

class TaggedItemsProviderTest : public RowTest {
 protected:
  void SetUp() override {
    RowTest::SetUp();
    // A probe attribute is written on a scratch file; where the temporary folder keeps no user
    // extended attributes, every test of this fixture is skipped, since the tag tests need them.
    const std::string probe = makeFile("probe");
    if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    fs::remove(probe);
    provider = TaggedItemsProvider::make();
  }
  void TearDown() override {
    provider.reset();
    RowTest::TearDown();
  }
  // Makes a file carrying the given tag names; a label number is set only when `label` is nonzero,
  // so 0 means no label.
  std::string tagged(const std::string& name, const Names& tags, int label = 0) {
    const std::string path = makeFile(name);
    EXPECT_TRUE(platform::setFileTagNames(path, tags));
    if (label) {
      EXPECT_TRUE(platform::setFileLabelNumber(path, label));
    }
    return path;
  }
  static std::shared_ptr<Tag> named(const std::string& name) {
    return std::make_shared<Tag>(kTagTypeNamedTag, 0, name, kNamedTagColor);
  }
  // Label tags take their name and colour from the platform label table at `index`; `operator[]`
  // is unchecked, so `index` must be inside the table.
  static std::shared_ptr<Tag> label(int index) {
    const auto& l = platform::fileLabels()[static_cast<std::size_t>(index)];
    return std::make_shared<Tag>(kTagTypeFinderLabel, index, l.name, l.color);
  }
  // Wraps the tag in a menu item as its represented object and hands it to the provider, then
  // waits for the background search and the row rebuild 0.1 s later.
  void choose(const std::shared_ptr<Tag>& tag) {
    auto entry = platform::MenuItem::make(tag->name());
    entry->setRepresentedObject(tag);
    provider->tagSelected(entry);
    settle();      // the first results, from the background
    advance(0.1);  // the row's rebuild
  }
  // The state holds one entry per tag under TagStatesKey, in the order given, which is the order
  // restore reads them back.
  static PlistDictionary stateWith(const std::vector<std::shared_ptr<Tag>>& tags) {
    platform::PlistArray states;
    for (const auto& tag : tags) states.push_back(platform::PlistValue(tag->state()));
    return {{TagStatesKey, platform::PlistValue(std::move(states))}};
  }
  std::shared_ptr<TaggedItemsProvider> provider;
};

TEST_F(TaggedItemsProviderTest, TitlesJoinWithPlusAndTheMessageWithOr) {
  showRow(provider);
  EXPECT_EQ(provider->name(), "Tagged Items");
  EXPECT_EQ(rowNames(), Names{"Select Tags"});
  EXPECT_EQ(message(), "Use the Tag Button to specify Tags.");
  EXPECT_EQ(provider->searchForTaggedItems(), nullptr);

  choose(named("First"));
  choose(named("Second"));
  EXPECT_EQ(provider->name(), "First + Second");
  EXPECT_EQ(message(), "No files tagged with \"First or Second\"");
  EXPECT_EQ(rowNames(), Names{"Select Tags"});

  // A file with both tags shows once, after the button.
  tagged("both.txt", {"Second", "First"});
  tagged("b-first.txt", {"First"});
  // The 0.1 s lets the row rebuild; results follow the button, and here "b-first.txt" comes before
  // "both.txt".
  advance(0.1);
  EXPECT_EQ(rowNames(), (Names{"Select Tags", "b-first.txt", "both.txt"}));
  EXPECT_EQ(message(), "none");
  // The Select Tags entry is a button item and cannot be rearranged.
  EXPECT_FALSE(row->items()[0]->arrangeable());
  EXPECT_TRUE(std::dynamic_pointer_cast<ButtonItem>(row->items()[0]));
}

TEST_F(TaggedItemsProviderTest, ChoosingAChosenNameAgainRemovesTheLastAndNoneRemovesAll) {
  showRow(provider);
  choose(named("Work"));
  choose(label(6));
  choose(named("Home"));
  choose(named("Red"));  // the label's name: the label goes, whatever its type
  EXPECT_EQ(provider->name(), "Work + Home");
  // Choosing a chosen name again removes it: with Work and Home chosen, Work goes and the name is
  // just "Home".
  choose(named("Work"));
  EXPECT_EQ(provider->name(), "Home");
  ASSERT_NE(provider->searchForTaggedItems(), nullptr);
  // Label 0 acts as the None choice: every chosen tag is cleared, the search is dropped and the
  // instructions return.
  choose(label(0));
  EXPECT_EQ(provider->name(), "Tagged Items");
  EXPECT_EQ(provider->searchForTaggedItems(), nullptr);
  EXPECT_EQ(message(), "Use the Tag Button to specify Tags.");
}

TEST_F(TaggedItemsProviderTest, TheRememberedTagsFileIsNoResultSoTheMessageCanShow) {
  const std::string file = tagged("a.txt", {"Work"});
  showRow(provider);
  choose(named("Work"));
  TagManager::retrieveTagsWithCompletion(nullptr);  // remembers "Work" on its file
  ASSERT_EQ(platform::fileTagNames(*TagManager::tagFilePath()), Names{"Work"});
  // With the only real file's tags cleared, no result is left except the manager's own tag file,
  // which must not count.
  ASSERT_TRUE(platform::setFileTagNames(file, {}));
  advance(0.1);
  EXPECT_EQ(rowNames(), Names{"Select Tags"});
  EXPECT_EQ(message(), "No files tagged with \"Work\"");
}

TEST_F(TaggedItemsProviderTest, ARestoredRowQueriesBeforeItIsFirstShown) {
  tagged("red.txt", {}, 6);
  tagged("quote.txt", {"it's \"q\""});
  tagged("plain.txt", {"Other"});
  // The row is made but never shown; restoring the state alone starts the query.
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  provider->restoreState(stateWith({label(6), named("it's \"q\"")}));
  EXPECT_EQ(provider->name(), "Red + it's \"q\"");
  // Gathering in the background: no message claims there are no files yet.
  EXPECT_EQ(provider->numberOfItems(), 1u);
  EXPECT_EQ(message(), "none");
  settle();
  // Two results: quote.txt before red.txt; the count of 3 is the button plus those two.
  ASSERT_EQ(provider->taggedItems().size(), 2u);
  EXPECT_EQ(provider->taggedItems()[0].name, "quote.txt");
  EXPECT_EQ(provider->taggedItems()[1].name, "red.txt");
  EXPECT_EQ(provider->numberOfItems(), 3u);
  // The state keeps the chosen tags in their order.
  auto again = TaggedItemsProvider::make();
  again->restoreState(provider->state());
  EXPECT_EQ(again->name(), "Red + it's \"q\"");
  // Wrong kinds read as missing.
  again->restoreState({{TagStatesKey, platform::PlistValue("Red")}});
  EXPECT_EQ(again->name(), "Tagged Items");
}

TEST_F(TaggedItemsProviderTest, TaggingElsewhereWhileShownAddsTheFile) {
  showRow(provider);
  choose(named("Work"));
  const std::string file = makeFile("Docs/new.txt");
  // The attribute is written directly under its extended-attribute key, bypassing setFileTagNames,
  // as an outside program would.
  ASSERT_EQ(setxattr(file.c_str(), "user.xdg.tags", "Work", 4, 0), 0);  // another program
  settleFor(0.2);
  // After the first 0.2 s the file has not yet reached the row; it shows only after the second.
  EXPECT_EQ(rowNames(), Names{"Select Tags"});
  settleFor(0.2);
  EXPECT_EQ(rowNames(), (Names{"Select Tags", "new.txt"}));
}

TEST_F(TaggedItemsProviderTest, TheTagSelectorListsTagsWithTheChosenOnesMarked) {
  tagged("a.txt", {"Work", QuorvantInternalKeepTag});
  showRow(provider);
  choose(named("Work"));
  TagList tags;
  TagManager::retrieveTagsWithCompletion([&](const TagList& t) { tags = t; });
  // The internal tag reaches the selector only if someone hands it over.
  tags.insert(tags.begin() + 1, named(QuorvantInternalKeepTag));
  auto menu = provider->tagSelectorMenu(tags);
  EXPECT_EQ(menu->title(), "Tag Selector");
  Names titles;
  for (const auto& e : menu->items()) titles.push_back(e->isSeparatorItem() ? "-" : e->title());
  EXPECT_EQ(titles, (Names{"None", "-", "Work", "-", "Gray", "Green", "Purple", "Blue", "Yellow",
                           "Red", "Orange", "-", "Info..."}));
  auto work = menu->itemWithTitle("Work");
  // A chosen tag is drawn with its selected image, an unchosen label with its unselected one.
  EXPECT_TRUE(work->image()->hasSamePixelsAs(*named("Work")->imageWithSelected(true)));
  EXPECT_TRUE(
      menu->itemWithTitle("Gray")->image()->hasSamePixelsAs(*label(1)->imageWithSelected(false)));
  // Choosing from it toggles the tag off.
  work->action()(work);
  EXPECT_EQ(provider->name(), "Tagged Items");
}

TEST_F(TaggedItemsProviderTest, InformationCanForgetTheRememberedTags) {
  tagged("a.txt", {"Work"});
  TagManager::retrieveTagsWithCompletion(nullptr);
  ASSERT_EQ(platform::fileTagNames(*TagManager::tagFilePath()), Names{"Work"});
  // Each queued answer is the button the information alert returns: "OK" keeps the remembered
  // tags, "Forget Tags" empties the tag file.
  platform::sim::SimInput::shared().queueAnswer("OK");
  provider->aboutSelected(nullptr);
  EXPECT_EQ(platform::fileTagNames(*TagManager::tagFilePath()), Names{"Work"});
  platform::sim::SimInput::shared().queueAnswer("Forget Tags");
  provider->aboutSelected(nullptr);
  EXPECT_EQ(platform::fileTagNames(*TagManager::tagFilePath()), Names{});
}

class FavoriteItemsProviderTest : public RowTest {};

TEST_F(FavoriteItemsProviderTest, VolumesThenFavouritesReadAgainAtEachCount) {
  makeFolder("Projects");
  makeFolder("Library/Mobile Documents/com-apple-CloudDocs");
  platform::sim::SimVolumes::shared().setVolumes({{"/", "Startup Disk"}, {home, "Home Disk"}});
  fs::create_directories(home + "/.config/gtk-3.0");
  // One bookmark per line, a URL with an optional label after a space; the sftp line and the
  // missing Gone folder are dropped, the escaped iCloud path shows as "iCloud Drive", and the
  // labelled home line shows "Home Again".
  std::ofstream(platform::sidebarBookmarksPath())
      << "file://" << home << "/Projects\n"
      << "sftp://nas/share NAS\n"
      << "file://" << home << "/Library/Mobile%20Documents/com-apple-CloudDocs\n"
      << "file://" << home << " Home Again\n"
      << "file://" << home << "/Gone\n";
  auto provider = FavoriteItemsProvider::make();
  showRow(provider);
  EXPECT_EQ(provider->name(), "Sidebar Items");
  EXPECT_EQ(rowNames(),
            (Names{"Startup Disk", "Home Disk", "Projects", "iCloud Drive", "Home Again"}));
  EXPECT_EQ(row->items()[1]->type(), kItemTypeVolume);
  EXPECT_TRUE(provider->haveItemsChanged());
  EXPECT_FALSE(provider->wantsInvocationTabEvent());

  // Counting again rereads the sidebar: 2 volumes plus 2 favourites is 4, and favoriteItems
  // includes the volumes, so index 2 is the first favourite left.
  ASSERT_TRUE(platform::sim::removeSidebarFavorite(home + "/Projects"));
  EXPECT_EQ(provider->numberOfItems(), 4u);
  EXPECT_EQ(provider->favoriteItems()[2].name, "iCloud Drive");
}

}  // namespace

}  // namespace tagged_and_sidebar_providers_tests
