/*
 * Checks TabRowProvider's base behaviour through a provider class with no overrides. It covers
 * default answers, item list edits, creation by registered class name and invokeAllItems. It also
 * covers moving file system items into folders, with the replace question answered through
 * SimInput, and recycling to the trash. Files are made under the fixture's home folder, and alerts
 * are read back from SimEvents as texts of kind alert.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../TabRow/TabRowFixture.h"
#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "support/ScopedRegistrations.h"

namespace tab_row_provider_tests {

namespace fs = std::filesystem;

namespace {

class PlainProvider : public TabRowProvider {};

// Reads the whole file; a missing file gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reports the given path as the Dropbox folder to FileSystemItem.
struct DropboxAt : FileSystemItemNeighbours {
  explicit DropboxAt(std::string p) : path(std::move(p)) {}
  std::optional<std::string> dropboxFolderPath() override { return path; }
  std::string path;
};

}  // namespace

class TabRowProviderTest : public TabRowTest {
 protected:
  void TearDown() override {
    // The neighbours are shared across FileSystemItems, so they are cleared before the fixture's
    // teardown.
    FileSystemItem::setNeighbours(nullptr);
    TabRowTest::TearDown();
  }
  std::string makeFile(const std::string& relative, const std::string& text) {
    const std::string path = home + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
  }
  std::shared_ptr<Item> fileItem(const std::string& path) {
    return quorvant->createFileSystemItemWithFrame(platform::Rect(0, 0, 77, 77), std::nullopt,
                                                   path);
  }
  std::vector<std::string> alerts() {
    return platform::sim::SimEvents::shared().textsOfKind("alert");
  }
};

TEST_F(TabRowProviderTest, DefaultsDescribeAnEmptyUnnamedRowThatTakesNoDrags) {
  auto p = std::make_shared<PlainProvider>();
  EXPECT_EQ(p->name(), "Unnamed");
  EXPECT_TRUE(p->state().empty());
  EXPECT_EQ(p->initiallySelectedItem(), nullptr);
  EXPECT_EQ(TabRowProvider::information(), nullptr);
  EXPECT_TRUE(p->confirmDeletion());
  EXPECT_TRUE(p->confirmProviderChange());
  EXPECT_FALSE(p->shouldHiliteTabRowOnDragEnter());
  EXPECT_EQ(p->itemForIndex(0), nullptr);

  // Null items are ignored by both addItem and insertItem.
  p->addItem(nullptr);
  auto a = TestItem::named("a"), b = TestItem::named("b"), c = TestItem::named("c");
  p->addItem(a);
  // Insert indices clamp: 7 appends b after a, and -4 puts c first, giving c, a, b.
  p->insertItem(b, 7);   // past the end: appended
  p->insertItem(c, -4);  // before the start: first
  p->insertItem(nullptr, 0);
  ASSERT_EQ(p->numberOfItems(), 3u);
  EXPECT_EQ(p->itemForIndex(0), c);
  EXPECT_EQ(p->itemForIndex(2), b);
  // After prepareForDeallocation the list is empty and further adds are dropped.
  p->prepareForDeallocation();
  p->addItem(a);
  EXPECT_EQ(p->numberOfItems(), 0u);
}

TEST_F(TabRowProviderTest, ProvidersAreMadeFromTheirExactClassName) {
  // ScopedProviderClasses keeps a registration only for the test's lifetime.
  ScopedProviderClasses classes;
  classes.stand({"PlainProvider", [] { return std::make_shared<PlainProvider>(); }});
  TabRowProviderInformation information("Plain", "PlainProvider");
  EXPECT_TRUE(information.shouldAppearInProviderSelector());
  EXPECT_TRUE(information.makeProvider());
  // Lookup is case-sensitive. UnspecifiedProviderClassName never makes a provider, even after it
  // is registered.
  EXPECT_FALSE(makeTabRowProviderWithClassName("plainprovider"));
  EXPECT_FALSE(makeTabRowProviderWithClassName(UnspecifiedProviderClassName));
  classes.stand({UnspecifiedProviderClassName, [] { return std::make_shared<PlainProvider>(); }});
  EXPECT_FALSE(makeTabRowProviderWithClassName(UnspecifiedProviderClassName));
}

TEST_F(TabRowProviderTest, InvokeAllItemsRunsOnlyInvokableKindsInOrder) {
  auto p = std::make_shared<PlainProvider>();
  for (auto [name, type] : std::vector<std::pair<std::string, std::int32_t>>{
           {"file", kItemTypeFile},
           {"sep", kItemTypeSeparator},
           {"meta", kItemTypeMetaFolder},
           {"button", kItemTypeButton},
           {"window", kItemTypeWindow},
           {"clip", kItemTypeClipboard},
           {"placeholder", kItemTypeDragAndDropPlaceholder},
           {"app", kItemTypeApplication}})
    p->addItem(TestItem::named(name, type));
  // Of the eight kinds added, only file, window, clipboard and application items are invoked, in
  // the order they were added. Separator, meta folder, button and drag placeholder items are
  // skipped.
  p->invokeAllItems();
  EXPECT_EQ(recording(), (std::vector<std::string>{"invoke file", "invoke window", "invoke clip",
                                                   "invoke app"}));
}

TEST_F(TabRowProviderTest, FolderMovesRefuseWhatWouldLoseOrMisplaceFiles) {
  auto p = std::make_shared<PlainProvider>();
  const std::string file = makeFile("Docs/report.txt", "new");
  const std::string other = makeFile("Other/report.txt", "old");
  fs::create_directories(home + "/Docs/Sub");
  auto item = fileItem(file);
  ASSERT_TRUE(item);

  // These refusals need no question and raise no alert: a non-file item, a move into the item's
  // own folder, a folder into its own subfolder, and a folder onto itself.
  EXPECT_FALSE(p->moveItem(TestItem::named("w", kItemTypeWindow), home + "/Other"));
  EXPECT_FALSE(p->moveItem(item, home + "/Docs"));  // its own folder
  auto folder = fileItem(home + "/Docs");
  EXPECT_FALSE(p->moveItem(folder, home + "/Docs/Sub"));  // inside itself
  EXPECT_FALSE(p->moveItem(folder, home + "/Docs"));      // itself
  EXPECT_TRUE(alerts().empty());

  // Other holds a same-named file, so the user is asked, and Cancel leaves both files as they
  // were.
  platform::sim::SimInput::shared().queueAnswer("Cancel");
  EXPECT_FALSE(p->moveItem(item, home + "/Other"));
  EXPECT_EQ(readFile(file), "new");
  EXPECT_EQ(readFile(other), "old");
  EXPECT_EQ(alerts().back(), "Move to Folder");

  platform::sim::SimInput::shared().queueAnswer("Replace");
  // Replace overwrites old with new, removes the source, repoints the item's path and leaves
  // exactly one entry in Other.
  ASSERT_TRUE(p->moveItem(item, home + "/Other"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(readFile(other), "new");
  EXPECT_EQ(std::static_pointer_cast<FileSystemItem>(item)->path(), other);
  EXPECT_EQ(std::distance(fs::directory_iterator(home + "/Other"), fs::directory_iterator()), 1);

  // A link is moved itself, never the folder it points to.
  fs::create_directory_symlink(home + "/Other", home + "/Docs/shortcut");
  auto link = fileItem(home + "/Docs/shortcut");
  ASSERT_TRUE(link);
  // The moves are checked only when the link item comes out as a folder or a file.
  if (link->type() == kItemTypeFolder || link->type() == kItemTypeFile) {
    EXPECT_TRUE(p->moveItem(link, home + "/Other"));
    EXPECT_TRUE(fs::is_symlink(home + "/Other/shortcut"));
    EXPECT_TRUE(fs::is_directory(home + "/Other"));
  }
}

TEST_F(TabRowProviderTest, AFailedReplaceRestoresTheExistingObject) {
  auto p = std::make_shared<PlainProvider>();
  const std::string file = makeFile("Docs/a.txt", "new");
  const std::string existing = makeFile("Box/a.txt", "old");
  FileSystemItem::setNeighbours(std::make_shared<DropboxAt>(home + "/Box"));
  auto item = fileItem(file);
  // Removing the source makes the move fail only after the user has agreed to replace.
  fs::remove(file);  // the move itself will fail
  platform::sim::SimInput::shared().queueAnswer("Replace");
  EXPECT_FALSE(p->moveItem(item, home + "/Box"));
  EXPECT_EQ(alerts().back(), "Move to Dropbox");
  // The existing file comes back with its old contents, and the one-entry count shows no set-aside
  // copy is left beside it.
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(home + "/Box"), fs::directory_iterator()), 1);
}

TEST_F(TabRowProviderTest, RecyclingMovesFilesIntoTheTrashUnderFreeNamesAndRefreshes) {
  makeRow({"a"});
  const std::string first = makeFile("one/note.txt", "1");
  const std::string second = makeFile("two/note.txt", "2");
  platform::sim::SimInput::shared().queueAnswer("OK");
  // Two files named note.txt plus a missing path. The first takes note.txt in the trash and the
  // second the next free name, note 2.txt. The missing path raises an Error alert, answered with
  // OK.
  provider->recycleURLs({first, second, home + "/missing.txt"});
  // waitUntilIdle lets the dispatched recycle work finish, then the short advance lets timed
  // follow-ups run, such as telling the row its items changed.
  platform::waitUntilIdle();
  advance(0.01);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(readFile(platform::trashDirectory() + "/note.txt"), "1");
  EXPECT_EQ(readFile(platform::trashDirectory() + "/note 2.txt"), "2");
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back(), "Error");
  EXPECT_TRUE(row->respondingToChangedItems());
}

}  // namespace tab_row_provider_tests
