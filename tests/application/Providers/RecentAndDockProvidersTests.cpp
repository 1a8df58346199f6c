// The recent applications, recent documents, recent folders and Dock rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "ApplicationManager/ApplicationManager.h"
#include "DockManager/DockManager.h"
#include "DocumentManager/DocumentManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Providers/DockItemsProvider.h"
#include "Providers/RecentApplicationsProvider.h"
#include "Providers/RecentDocumentsProvider.h"
#include "Providers/RecentFoldersProvider.h"
#include "Providers/RecentServersProvider.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "TabRow/TabRowServices.h"
#include "application/Item/ItemFixture.h"
#include "platform/FileURL.h"
#include "platform/FolderMonitor.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimRecentDocuments.h"

namespace recent_and_dock_providers_tests {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
namespace fs = std::filesystem;

namespace {

// Counts change reports so that tests can tell whether an action made the row refresh.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override {
    ++changes;
    row->numberOfItems();
  }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
  int changes = 0;
};

class RowsTest : public ItemTest {
 protected:
  void TearDown() override {
    row.reset();
    ItemTest::TearDown();
  }
  template <class P>
  std::shared_ptr<TabRow> show(const std::shared_ptr<P>& provider) {
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    return row;
  }
  std::vector<std::string> itemNames() const {
    std::vector<std::string> names;
    for (auto& item : row->items()) names.push_back(item ? item->name().value_or("") : "(none)");
    return names;
  }
  // Uses the visible title, so entries with attributed titles compare by their displayed text.
  static std::vector<std::string> titles(const MenuItems& entries) {
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->visibleTitle());
    return out;
  }
  // Runs an entry's action with the entry itself as the argument, as a chosen menu entry would be
  // run. The assertion first checks that an action is set.
  static void choose(const std::shared_ptr<platform::MenuItem>& entry) {
    ASSERT_TRUE(entry->action());
    entry->action()(entry);
  }
  static std::vector<int> states(const MenuItems& entries) {
    std::vector<int> out;
    // Separators record -1 so that the states line up with the titles by position.
    for (auto& e : entries) out.push_back(e->isSeparatorItem() ? -1 : e->state());
    return out;
  }
  // An application whose bundle lies on disk in the home folder.
  std::string installOnDisk(const std::string& id, const std::string& name) {
    // Creates a real bundle folder under the home folder, then registers an installed application
    // pointing at it.
    const std::string path = makeFolder("Applications/" + name + ".app");
    platform::sim::InstalledApplication app;
    app.bundleIdentifier = id;
    app.name = name;
    app.bundlePath = path;
    platform::sim::SimWorkspace::shared().addInstalledApplication(app);
    return path;
  }
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<TabRow> row;
};

// ---------------------------------------------------------------- recent applications

class RecentApplicationsTest : public RowsTest {
 protected:
  // Installs three bundles on disk. The recent order Gamma, Beta, Alpha is what the rows show
  // first.
  void SetUp() override {
    RowsTest::SetUp();
    alpha = installOnDisk("com.example.a", "Alpha");
    beta = installOnDisk("com.example.b", "Beta");
    gamma = installOnDisk("com.example.c", "Gamma");
    platform::sim::SimWorkspace::shared().setRecentApplications(
        {"com.example.c", "com.example.b", "com.example.a"});
    quorvant->applicationManager()->updateRecentApplications();
    settle();
  }
  std::string alpha, beta, gamma;
};

TEST_F(RecentApplicationsTest, DoNotShowIsTheRowsOwnListAlwaysStored) {
  auto provider = RecentApplicationsProvider::make();
  EXPECT_TRUE(provider->canBeConfigured());
  // The state holds the exempt key with an empty array even before anything is excluded.
  EXPECT_EQ(provider->state(),
            (PlistDictionary{{"ExemptApplicationsKey", PlistValue(PlistArray{})}}));
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
  auto entries = provider->menuItemsForItemConfigure(row->items()[1], {});
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_TRUE(entries[0]->attributedTitle());
  EXPECT_EQ(entries[0]->visibleTitle(), "Do Not Show Beta in Recent Applications");
  const auto& title = *entries[0]->attributedTitle();
  // Only the application's name is bold in the attributed title. The offset just after "Do Not
  // Show " lands on "B" of Beta, and the final character is plain.
  EXPECT_FALSE(title.fontAt(0)->isBold());
  EXPECT_TRUE(title.fontAt(std::string("Do Not Show ").size())->isBold());
  EXPECT_FALSE(title.fontAt(title.string().size() - 1)->isBold());
  // Choosing the entry drops Beta from the row and stores its bundle identifier.
  choose(entries[0]);
  advance(0.1);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Gamma", "Alpha"}));
  EXPECT_EQ(provider->state(),
            (PlistDictionary{
                {"ExemptApplicationsKey", PlistValue(PlistArray{PlistValue("com.example.b")})}}));
  // A new row reads the list back; the running applications row keeps its own.
  auto restored = RecentApplicationsProvider::make();
  restored->restoreState(provider->state());
  EXPECT_EQ(restored->numberOfItems(), 2u);
  // Wrong types read as missing.
  restored->restoreState({{"ExemptApplicationsKey", PlistValue("com.example.b")}});
  EXPECT_EQ(restored->numberOfItems(), 3u);
}

TEST_F(RecentApplicationsTest, ClearIsAlwaysOfferedAndAlwaysRefreshes) {
  auto provider = RecentApplicationsProvider::make();
  show(provider);
  auto menu = provider->menuItemsForConfigure();
  // The clear entry is the only entry and is offered even while the list is empty.
  ASSERT_EQ(titles(menu), (std::vector<std::string>{"Clear Do Not Show List"}));
  const int before = host->changes;
  // Even with nothing to clear, choosing the entry notifies the host.
  choose(menu[0]);
  advance(0.1);
  EXPECT_GT(host->changes, before);
  // Excluding Gamma leaves 2 items. Clearing afterwards empties the list and restores all three in
  // order.
  provider->excludeItem(row->items()[0]);
  advance(0.1);
  EXPECT_EQ(provider->numberOfItems(), 2u);
  choose(provider->menuItemsForConfigure()[0]);
  advance(0.1);
  EXPECT_TRUE(provider->exemptApplicationBundleIdentifiers().empty());
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
}

TEST_F(RecentApplicationsTest, AGoneBundleIsCountedButGetsNoItem) {
  auto provider = RecentApplicationsProvider::make();
  // Beta moves elsewhere: the recent list still names its old place.
  fs::remove_all(beta);
  installOnDisk("com.example.b", "Beta Moved");
  EXPECT_EQ(provider->numberOfItems(), 3u);
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Gamma", "Alpha"}));
  // A bundle without an identifier records nothing.
  const std::string plain = makeFolder("Plain.app");
  // An item built from a bundle folder with no registered identifier adds nothing to the exempt
  // list when excluded.
  auto item = ApplicationItem::itemWithFrame(kFrame, "Plain", plain);
  provider->excludeItem(item);
  EXPECT_TRUE(provider->exemptApplicationBundleIdentifiers().empty());
}

TEST_F(RecentApplicationsTest, BundlesTheDesktopKeepsOffTheDiskAreShown) {
  // Delta is registered without a bundle on disk, yet the row still shows it.
  installApplication("com.example.d", "Delta");
  platform::sim::SimWorkspace::shared().setRecentApplications({"com.example.d", "com.example.a"});
  settle();
  auto provider = RecentApplicationsProvider::make();
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Delta", "Alpha"}));
}

TEST_F(RecentApplicationsTest, ALaunchElsewhereRefreshesTheRow) {
  auto provider = RecentApplicationsProvider::make();
  show(provider);
  // A launch made outside the row moves Alpha to the front of the row after a short advance.
  ASSERT_TRUE(platform::sim::SimWorkspace::shared().launch("com.example.a"));
  advance(0.1);
  EXPECT_EQ(itemNames().front(), "Alpha");
}

// ---------------------------------------------------------------- recent documents and folders

TEST_F(RowsTest, RecentDocumentsFollowTheListAndKeepNoState) {
  // Two documents and a target folder are seeded as recent documents, in the order a, b.
  const std::string a = makeFile("Docs/a.txt"), b = makeFile("Docs/b.txt");
  const std::string target = makeFolder("Archive");
  ASSERT_TRUE(platform::sim::seedRecentDocuments({a, b}).ok());
  quorvant->documentManager()->updateRecentDocuments();
  settle();
  auto provider = RecentDocumentsProvider::make();
  // This row offers no configuration, no saved state and no menu.
  EXPECT_FALSE(provider->canBeConfigured());
  EXPECT_TRUE(provider->state().empty());
  EXPECT_TRUE(provider->menuItemsForConfigure().empty());
  show(provider);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  for (auto& item : row->items()) {
    EXPECT_EQ(item->type(), kItemTypeFile);
    EXPECT_EQ(item->dragability(), 2);
  }
  // Another application opens b: it comes first half a second after the list changed.
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(b, "TextEdit").ok());
  // The folder monitor's pending events are delivered. The row still shows the old order at 0.4 s
  // and the new order by 0.6 s, which matches the half-second delay.
  platform::FolderMonitor::drainAll();
  advance(0.4);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  advance(0.2);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"b.txt", "a.txt"}));
  // A document moved into a folder: the row takes the manager's list at
  // once, before the broadcast of the list's last rebuild arrives.
  fs::remove(a);
  quorvant->documentManager()->updateRecentDocuments();
  EXPECT_EQ(provider->numberOfItems(), 2u);
  // Moving a document into the folder it already lies in returns false and changes nothing. Moving
  // it into Archive succeeds, and the count drops to 1 at once.
  EXPECT_FALSE(provider->moveItem(row->items()[0], home + "/Docs"));
  EXPECT_EQ(provider->numberOfItems(), 2u);
  ASSERT_TRUE(provider->moveItem(row->items()[0], target));
  EXPECT_EQ(provider->numberOfItems(), 1u);
}

TEST_F(RowsTest, RecentFoldersIsAlwaysEmptyAndServersAreNotInTheCatalogue) {
  auto folders = RecentFoldersProvider::make();
  EXPECT_EQ(folders->name(), "Recent Folders");
  EXPECT_EQ(folders->numberOfItems(), 0u);
  EXPECT_TRUE(folders->state().empty());
  show(folders);
  EXPECT_TRUE(row->items().empty());
  auto servers = RecentServersProvider::make();
  EXPECT_EQ(servers->numberOfItems(), 0u);
  // The servers row reports a change although it has no items. It is the only one of the five that
  // the provider catalogue does not know by name.
  EXPECT_TRUE(servers->haveItemsChanged());
  EXPECT_FALSE(tabRowProviderClassNamed("RecentServersProvider"));
  for (const auto* name : {"RecentApplicationsProvider", "RecentDocumentsProvider",
                           "RecentFoldersProvider", "DockItemsProvider"})
    EXPECT_TRUE(tabRowProviderClassNamed(name)) << name;
}

// ---------------------------------------------------------------- the Dock row

class DockRowTest : public RowsTest {
 protected:
  // The Dock holds two applications followed by a folder and a file. A .Trash folder is made so
  // that the Trash item has a real path.
  void SetUp() override {
    RowsTest::SetUp();
    mail = installOnDisk("com.example.Mail", "Mail");
    notes = installOnDisk("com.example.Notes", "Notes");
    downloads = makeFolder("Downloads");
    report = makeFile("Report.pdf");
    makeFolder(".Trash");
    writeDock({tile("Mail", mail), tile("Notes", notes)},
              {tile("Downloads", downloads), tile("Report", report)});
  }
  // Builds one Dock tile entry: a label and a file URL nested under tile data.
  static PlistValue tile(const std::string& label, const std::string& path) {
    return PlistValue(PlistDictionary{
        {"tile-data", PlistValue(PlistDictionary{
                          {"file-label", PlistValue(label)},
                          {"file-data", PlistValue(PlistDictionary{
                                            {"_CFURLString",
                                             PlistValue(platform::fileURLWithPath(path))}})}})}});
  }
  void writeDock(PlistArray apps, PlistArray others) {
    // The Dock's preference file is written inside the test's home folder, so the manager reads
    // this one.
    const std::string file = home + "/Library/Preferences/com.apple.dock.plist";
    fs::create_directories(fs::path(file).parent_path());
    ASSERT_TRUE(platform::writePlistFile(
                    file, PlistValue(PlistDictionary{{"persistent-apps", PlistValue(apps)},
                                                     {"persistent-others", PlistValue(others)}}))
                    .ok());
    // Another size, so the change is seen whatever the clock says.
    std::ofstream(file, std::ios::app) << std::string(++writes, ' ');
  }
  // The panel is prepared: the manager reads the Dock file, then the row shows.
  void prepare(const std::shared_ptr<DockItemsProvider>& provider) {
    // The manager reads the Dock file when the panel is about to show. The first time, the row is
    // created. Later, it is rebuilt only if the provider reports a change.
    quorvant->dockManager()->windowWillBeDisplayed(nullptr);
    if (!row) {
      // As the host view does, the row asks before it shows.
      provider->haveItemsChanged();
      show(provider);
    } else {
      if (provider->haveItemsChanged()) row->itemsHaveChangedWithMaintainSelection(false, false);
      advance(0.1);
    }
  }
  std::string mail, notes, downloads, report;
  int writes = 0;
};

TEST_F(DockRowTest, TilesInDockOrderThenTheTrash) {
  auto provider = DockItemsProvider::make();
  EXPECT_EQ(provider->name(), "Dock Items");
  EXPECT_TRUE(provider->canBeConfigured());
  // Before the panel ever showed the manager knows no tiles.
  EXPECT_EQ(provider->numberOfItems(), 1u);
  prepare(provider);
  // The count is 4 tiles plus the Trash, for 5.
  EXPECT_EQ(provider->numberOfItems(), 5u);
  EXPECT_EQ(itemNames(),
            (std::vector<std::string>{"Mail", "Notes", "Downloads", "Report", "Trash"}));
  const auto& items = row->items();
  EXPECT_EQ(items[0]->type(), kItemTypeApplication);
  // Application tiles differ in dragability from folder and file tiles, which both report 2.
  EXPECT_NE(items[0]->dragability(), 2);
  EXPECT_EQ(items[2]->type(), kItemTypeFolder);
  EXPECT_EQ(items[2]->dragability(), 2);
  EXPECT_EQ(items[3]->type(), kItemTypeFile);
  EXPECT_EQ(items[3]->dragability(), 2);
  auto trash = items.back();
  // The Trash points at home/.Trash and cannot be removed, arranged, trashed or dragged.
  EXPECT_EQ(std::dynamic_pointer_cast<FileSystemItem>(trash)->path(), home + "/.Trash");
  EXPECT_FALSE(trash->removable());
  EXPECT_FALSE(trash->arrangeable());
  EXPECT_FALSE(trash->trashable());
  EXPECT_EQ(trash->dragability(), 0);
  // The dismissal pairs with the display call made in prepare().
  quorvant->dockManager()->windowWillBeDismissed(nullptr);
}

TEST_F(DockRowTest, TheMenuChoosesKindsAndTheTrash) {
  auto provider = DockItemsProvider::make();
  prepare(provider);
  auto menu = provider->menuItemsForConfigure();
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"All Dock Items", "Applications Only",
                                                    "Files & Folders Only", "-", "Include Trash"}));
  // By default, all kinds are chosen and the Trash is included.
  EXPECT_EQ(states(menu), (std::vector<int>{1, 0, 0, -1, 1}));
  // The cases run in order on one provider. Entry 4 turns the Trash off, so the final return to
  // all kinds shows the four tiles without the Trash.
  struct Case {
    std::size_t entry;
    std::string name;
    std::vector<std::string> items;
  } cases[] = {
      {1, "Dock Applications", {"Mail", "Notes", "Trash"}},
      {2, "Dock Files & Folders", {"Downloads", "Report", "Trash"}},
      {4, "Dock Files & Folders", {"Downloads", "Report"}},
      {0, "Dock Items", {"Mail", "Notes", "Downloads", "Report"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choose(provider->menuItemsForConfigure()[c.entry]);
    // The row's title follows the choice at once, before its rebuild.
    EXPECT_EQ(row->providerSelector()->text(), tabrow::displayableName(c.name));
    advance(0.1);
    EXPECT_EQ(provider->name(), c.name);
    EXPECT_EQ(itemNames(), c.items);
    EXPECT_EQ(provider->numberOfItems(), c.items.size());
  }
  // At the end, all kinds are chosen and the Trash is off.
  EXPECT_EQ(states(provider->menuItemsForConfigure()), (std::vector<int>{1, 0, 0, -1, 0}));
  // Choosing the kind already shown does nothing.
  const int before = host->changes;
  choose(provider->menuItemsForConfigure()[0]);
  advance(0.1);
  EXPECT_EQ(host->changes, before);
  EXPECT_EQ(provider->state(), (PlistDictionary{{"DockItemsToDisplay", PlistValue(0)},
                                                {"IncludeTrashItem", PlistValue(false)}}));
  quorvant->dockManager()->windowWillBeDismissed(nullptr);
}

TEST_F(DockRowTest, StateIsReadByTypeAbsentKeysMeaningAllWithoutTrash) {
  auto provider = DockItemsProvider::make();
  // The cases run in order on one provider. Keys that are missing or have the wrong type fall back
  // to 0 and false instead of keeping the previous case's values, and an unlisted kind such as 7
  // is stored as given.
  struct Case {
    PlistDictionary state;
    std::int32_t types;
    bool trash;
    std::string name;
  } cases[] = {
      {{}, 0, false, "Dock Items"},
      {{{"DockItemsToDisplay", PlistValue(1)}, {"IncludeTrashItem", PlistValue(true)}},
       1,
       true,
       "Dock Applications"},
      {{{"DockItemsToDisplay", PlistValue("2")}, {"IncludeTrashItem", PlistValue(1)}},
       0,
       false,
       "Dock Items"},
      {{{"DockItemsToDisplay", PlistValue(7)}}, 7, false, "Dock Items"},
  };
  for (const auto& c : cases) {
    provider->restoreState(c.state);
    EXPECT_EQ(provider->itemTypesToDisplay(), c.types);
    EXPECT_EQ(provider->includeTrashItem(), c.trash);
    EXPECT_EQ(provider->name(), c.name);
  }
  // An unknown kind shows no tiles.
  prepare(provider);
  EXPECT_TRUE(row->items().empty());
  quorvant->dockManager()->windowWillBeDismissed(nullptr);
}

TEST_F(DockRowTest, ChangesWhileHiddenWaitForTheNextShowWhileShownRefreshAtOnce) {
  auto provider = DockItemsProvider::make();
  prepare(provider);
  // Both the manager and the row are told the panel is dismissed, so the file is not watched.
  quorvant->dockManager()->windowWillBeDismissed(nullptr);
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  // While hidden: the file is read when the panel is next prepared.
  writeDock({tile("Mail", mail)}, {});
  advance(2);
  EXPECT_FALSE(provider->haveItemsChanged());
  quorvant->dockManager()->windowWillBeDisplayed(nullptr);
  EXPECT_TRUE(provider->haveItemsChanged());
  EXPECT_FALSE(provider->haveItemsChanged());
  row->itemsHaveChangedWithMaintainSelection(false, false);
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  advance(0.1);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Mail", "Trash"}));
  // While shown: the next poll sees the Dock file and the row follows.
  writeDock({tile("Mail", mail), tile("Notes", notes)}, {});
  advance(0.5);
  advance(0.1);
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"Mail", "Notes", "Trash"}));
  EXPECT_FALSE(provider->haveItemsChanged());
  quorvant->dockManager()->windowWillBeDismissed(nullptr);
}

}  // namespace

}  // namespace recent_and_dock_providers_tests
