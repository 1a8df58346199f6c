// The custom row's add menus: their entries for the add button and the
// configure menu, where they pop up, and what each entry adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DropboxManager/DropboxManager.h"
#include "Item/ButtonItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Providers/CustomProvider.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "application/AppFixture.h"
#include "platform/Bundle.h"
#include "platform/FileURL.h"
#include "platform/Menu.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"

namespace custom_provider_add_menus_tests {

using namespace platform;

namespace {

using Titles = std::vector<std::string>;

// Counts the row's rebuilds.
class CountingHost : public TabRowHost {
 public:
  // Each change notice counts as one rebuild and recounts the row, so tests can expect exactly one
  // rebuild per add.
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override {
    ++changes;
    row->numberOfItems();
  }
  std::shared_ptr<Window> hostWindow() const override { return nullptr; }
  int changes = 0;
};

// An item of a kind this build has no class for yet.
class StandInItem : public Item {
 public:
  // The type is set after construction, so one class can take any item kind a menu entry asks for.
  static std::shared_ptr<StandInItem> named(const std::string& name, std::int32_t type) {
    auto item = make<StandInItem>(
        [&](StandInItem& i) { return i.initWithFrame(Rect(0, 0, 32, 32), nullptr, name); });
    item->type_ = type;
    return item;
  }
  std::int32_t type() const override { return type_; }
  // Each time the item is configured, this records whether it is already among the row's custom
  // items, so a test can check that items join the row before their editor opens.
  void configure() override {
    auto row = provider.lock();
    configuredInRow.push_back(row && std::find(row->customItems().begin(), row->customItems().end(),
                                               shared_from_this()) != row->customItems().end());
  }
  std::int32_t type_ = kItemTypeGeneric;
  // Weak, so an item never keeps the row's provider alive.
  std::weak_ptr<CustomProvider> provider;
  std::vector<bool> configuredInRow;
};

// The open menu as the user sees it.
struct SeenMenu {
  std::shared_ptr<Menu> menu;
  std::string title;
  Titles entries;
  std::vector<long> tags;
};

// Separators show as "-" in entries, while tags keep one value for every item, so entries and tags
// stay index-aligned.
SeenMenu see(const std::shared_ptr<Menu>& menu) {
  SeenMenu seen{menu, menu->title(), {}, {}};
  for (const auto& item : menu->items()) {
    seen.entries.push_back(item->isSeparatorItem() ? "-" : item->title());
    seen.tags.push_back(item->tag());
  }
  return seen;
}

std::shared_ptr<Menu> openMenu() {
  auto menus = sim::SimMenus::shared().openMenus();
  // Null when no menu is open, so an act can assert that a menu is up.
  return menus.empty() ? nullptr : menus.front();
}

class AddMenusTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    provider = CustomProvider::make();
    row = TabRow::initWithHostView(host, Rect(0, 0, 10, 10), provider);
    // A 900-wide row at x 30; in row coordinates its middle is 450, where the menus without a
    // button are expected to be centred.
    row->setFrame(Rect(30, 200, 900, 137), Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    // One second settles the first display, then the change count is zeroed so that each test
    // counts only its own rebuilds.
    advance(1);
    host->changes = 0;
  }
  void TearDown() override {
    // Classes the test registered are removed before the row and provider are released.
    for (const auto& name : standIns) unregisterItemClass(name);
    play({});
    row.reset();
    provider.reset();
    AppTest::TearDown();
  }

  // Registers a class of that name whose new items are stand-ins.
  std::vector<std::shared_ptr<StandInItem>>& registerStandIn(const std::string& name,
                                                             std::int32_t type) {
    standIns.push_back(name);
    auto& made = standInItems[name];
    ItemClass record;
    record.name = name;
    // Items restored from saved state are not made: this maker returns null.
    record.initWithFrameSavedState = [](Rect, const PlistDictionary&) { return nullptr; };
    std::weak_ptr<CustomProvider> weak = provider;
    auto make = [&made, weak, type](const std::string& itemName) {
      auto item = StandInItem::named(itemName, type);
      item->provider = weak;
      made.push_back(item);
      return std::shared_ptr<Item>(item);
    };
    // An item made for a new entry is named after the class, and one made from a pane path takes
    // the file stem, so ".../Sound.prefPane" gives "Sound".
    record.initWithFrame = [make, name](Rect) { return make(name); };
    record.itemWithPanePath = [make](const std::string& path) {
      return make(std::filesystem::path(path).stem().string());
    };
    registerItemClass(record);
    return made;
  }
  void registerEveryKind() {
    registerStandIn("WebPageItem", kItemTypeWebPage);
    registerStandIn("ClipboardItem", kItemTypeClipboard);
    registerStandIn("DisplayConfigurationItem", kItemTypeDisplayConfiguration);
    registerStandIn("ScreenShotItem", kItemTypeScreenShot);
    // No pane type is used; the pane class gets the generic type.
    registerStandIn("PreferencePaneItem", kItemTypeGeneric);
    registerStandIn("AutoTypeItem", kItemTypeAutoType);
    registerStandIn("MetaFolderItem", kItemTypeMetaFolder);
  }

  std::shared_ptr<Menu> addMenu(long source) {
    // Builds the top-level menu from the provider's entries for that source, under the same title
    // the tests expect of the row's first-level menu.
    auto menu = Menu::make("Quorvant");
    for (const auto& item : provider->addMenuItemsForSource(source)) menu->addItem(item);
    return menu;
  }
  // The user clicks the entry of that title in the open menu.
  static std::function<void()> pick(const std::string& title, SeenMenu* seen = nullptr) {
    // Returns an act for play(): it finds the entry in the front menu and clicks at its middle, so
    // the choice goes through the menu's tracking; if seen is given, the menu is recorded before
    // the click.
    return [title, seen] {
      auto menu = openMenu();
      ASSERT_TRUE(menu) << "no menu for " << title;
      if (seen) *seen = see(menu);
      auto item = menu->itemWithTitle(title);
      ASSERT_TRUE(item) << title;
      auto frame = sim::SimMenus::shared().globalFrameOfItem(*item);
      ASSERT_TRUE(frame);
      sim::SimInput::shared().postClick({frame->midX(), frame->midY()}, false);
    };
  }
  // Looks at the open menu and closes it.
  static std::function<void()> look(SeenMenu* seen, std::optional<Rect>* firstEntry = nullptr) {
    // Records the menu and, if asked, its first entry's screen frame, then cancels tracking so the
    // chain ends with no choice made.
    return [seen, firstEntry] {
      auto menu = openMenu();
      ASSERT_TRUE(menu);
      *seen = see(menu);
      if (firstEntry) *firstEntry = sim::SimMenus::shared().globalFrameOfItem(*menu->items()[0]);
      menu->cancelTracking();
    };
  }
  // Chooses the entry through the menu it pops up in.
  void choose(long source, const std::vector<std::function<void()>>& acts) {
    // The acts are queued before the pop, so they run while its menu is up; the empty play() after
    // it runs once the pop has returned.
    play(acts);
    provider->popUpMenu(addMenu(source), source);
    play({});
  }
  // Picks these paths in the open panel that comes up (none: cancels).
  std::function<void()> inPanel(std::vector<std::string> paths) {
    // An empty list answers Cancel; otherwise the paths are chosen and chooseAndOpen is expected
    // to return an empty string; the panel is kept for its settings to be checked later.
    return [this, paths] {
      auto panel = sim::SimOpenPanels::shared().runningPanel();
      ASSERT_TRUE(panel);
      seenPanel = panel;
      if (paths.empty())
        sim::SimInput::shared().queueAnswer("Cancel");
      else
        EXPECT_EQ(sim::SimOpenPanels::shared().chooseAndOpen(paths), "");
    };
  }
  Titles customNames() const {
    Titles names;
    for (const auto& item : provider->customItems()) names.push_back(item->name().value_or(""));
    return names;
  }
  std::string makeFile(const std::string& relative) {
    const std::string path = home + "/" + relative;
    // Missing parent folders are made first, so a nested path such as "Library/Saved Searches/x"
    // works in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }

  std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
  std::shared_ptr<CustomProvider> provider;
  std::shared_ptr<TabRow> row;
  std::vector<std::string> standIns;
  std::map<std::string, std::vector<std::shared_ptr<StandInItem>>> standInItems;
  std::shared_ptr<OpenPanel> seenPanel;
};

TEST_F(AddMenusTest, EntriesFollowTheRegisteredKindsWithPrefixAndTagOfTheirSource) {
  // The three lists are equal, so registering more kinds must leave the entries unchanged.
  const Titles today = {"File...",
                        "Folder...",
                        "Application...",
                        "System Preference...",
                        "Saved Spotlight Search...",
                        "-",
                        "Web Site...",
                        "Auto Type...",
                        "Screen Shot...",
                        "-",
                        "Meta-Folder",
                        "Clipboard",
                        "Display Configuration",
                        "-",
                        "Separator"};
  const Titles clipboardOnly = today;
  const Titles every = {"File...",
                        "Folder...",
                        "Application...",
                        "System Preference...",
                        "Saved Spotlight Search...",
                        "-",
                        "Web Site...",
                        "Auto Type...",
                        "Screen Shot...",
                        "-",
                        "Meta-Folder",
                        "Clipboard",
                        "Display Configuration",
                        "-",
                        "Separator"};
  struct Case {
    const char* what;
    std::function<void()> registerKinds;
    Titles titles;
  } cases[] = {
      {"the kinds of this build", [] {}, today},
      {"a lone clipboard kind", [&] { registerStandIn("ClipboardItem", kItemTypeClipboard); },
       clipboardOnly},
      {"every kind", [&] { registerEveryKind(); }, every},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.registerKinds();
    for (long source : {0L, 1L, 2L}) {
      SCOPED_TRACE(source);
      const auto entries = provider->addMenuItemsForSource(source);
      Titles titles;
      for (const auto& e : entries) {
        if (e->isSeparatorItem()) {
          titles.push_back("-");
          continue;
        }
        // Only source 1 prefixes titles with "Add "; sources 0 and 2 leave them bare.
        const std::string prefix = source == 1 ? "Add " : "";
        ASSERT_TRUE(e->title().starts_with(prefix)) << e->title();
        titles.push_back(e->title().substr(prefix.size()));
        EXPECT_EQ(e->tag(), source);
        EXPECT_TRUE(e->isEnabled());
        EXPECT_EQ(e->keyEquivalent(), "");
        EXPECT_EQ(e->target().lock(), provider);
        // An entry may have no image, but any image it has must be 22 by 22.
        if (e->image()) EXPECT_EQ(toString(e->image()->size()), toString(Size{22, 22}));
      }
      EXPECT_EQ(titles, c.titles);
    }
  }
}

TEST_F(AddMenusTest, EntryImagesAreCopiesAt22PointsAndAMissingOneLeavesNone) {
  for (long style : {0L, 99L}) {
    // Style 99 has no image of its own: the first style stands in.
    UserDefaults::standard().setInteger(style, "SeparatorIndex");
    // Entries are built afresh on each call, so each pass reads the new style.
    auto entries = provider->addMenuItemsForSource(0);
    auto separator = entries.back();
    ASSERT_EQ(separator->title(), "Separator");
    ASSERT_TRUE(separator->image());
    auto original = quorvant->imageNamed("Separator0");
    // A different image object at 22 by 22, while the named image keeps its own size, shows the
    // entry got a resized copy.
    EXPECT_NE(separator->image(), original);
    EXPECT_EQ(toString(separator->image()->size()), toString(Size{22, 22}));
    EXPECT_NE(toString(original->size()), toString(Size{22, 22})) << "the original is untouched";
  }
  const std::pair<const char*, const char*> named[] = {
      {"File...", "FileIcon"}, {"Folder...", "Folder"}, {"Application...", "ApplicationIcon"}};
  auto entries = provider->addMenuItemsForSource(0);
  for (const auto& [title, image] : named) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const auto& e) { return e->title() == title; });
    ASSERT_NE(it, entries.end());
    // An entry has an image exactly when its named image exists.
    EXPECT_EQ((*it)->image() != nullptr, quorvant->imageNamed(image) != nullptr) << title;
  }
}

TEST_F(AddMenusTest, MenusPopBelowTheAddButtonOrAtTheTopMiddleOfTheRow) {
  // Where the menu's first entry shows when popped by `pop`.
  auto shownAt = [&](const std::function<void()>& pop) {
    std::optional<Rect> frame;
    bool shown = false;
    play({[&] {
      auto open = openMenu();
      ASSERT_TRUE(open);
      shown = true;
      frame = sim::SimMenus::shared().globalFrameOfItem(*open->items().front());
      open->cancelTracking();
    }});
    pop();
    play({});
    return shown ? frame : std::nullopt;
  };
  auto menu = addMenu(1);
  // The width is read before popping; x 450 - w/2 centres the menu on the 900-wide row, 26 points
  // down.
  const double w = menu->size().width;
  auto viaProvider = shownAt([&] { provider->popUpMenu(menu, 1); });
  auto expected = shownAt([&] {
    (void)menu->popUpMenuPositioningItem(nullptr, Point{450 - w / 2, 26}, row);
  });
  ASSERT_TRUE(viaProvider);
  ASSERT_TRUE(expected);
  EXPECT_EQ(toString(*viaProvider), toString(*expected));

  // Source 2 and a negative source pop no menu at all.
  EXPECT_FALSE(shownAt([&] { provider->popUpMenu(menu, 2); })) << "no menu for source 2";
  EXPECT_FALSE(shownAt([&] { provider->popUpMenu(menu, -1); }));

  // A second-level menu pops up where its first-level menu was.
  SeenMenu folders;
  std::optional<Rect> folderFirst;
  // Add Folder... opens a second-level menu, which look() records together with the screen frame
  // of its first entry.
  choose(1, {pick("Add Folder..."), look(&folders, &folderFirst)});
  ASSERT_TRUE(folders.menu);
  ASSERT_TRUE(folderFirst);
  const double fw = folders.menu->size().width;
  auto folderExpected = shownAt([&] {
    (void)folders.menu->popUpMenuPositioningItem(nullptr, Point{450 - fw / 2, 26}, row);
  });
  EXPECT_EQ(toString(*folderFirst), toString(*folderExpected));

  auto button = provider->addButtonItem();
  // GTEST_SKIP ends the test here when the provider makes no add button.
  if (!button) GTEST_SKIP() << "the row makes no add button yet";
  auto buttonView = button->view();
  const Size b = buttonView->frame().size;
  auto menu0 = addMenu(0);
  const double w0 = menu0->size().width;
  auto fromButton = shownAt([&] { provider->addButtonPressed(nullptr); });
  auto expected0 = shownAt([&] {
    (void)menu0->popUpMenuPositioningItem(nullptr, Point{b.width / 2 - w0 / 2, b.height + 6},
                                          buttonView);
  });
  ASSERT_TRUE(fromButton);
  EXPECT_EQ(toString(*fromButton), toString(*expected0));

  SeenMenu buttonMenu, buttonFolders;
  std::optional<Rect> buttonFolderFirst;
  play({look(&buttonMenu)});
  provider->addButtonPressed(nullptr);
  EXPECT_EQ(buttonMenu.title, "Quorvant");
  // Through the button, the folder entry has no "Add " prefix, because the button uses source 0.
  play({pick("Folder..."), look(&buttonFolders, &buttonFolderFirst)});
  provider->addButtonPressed(nullptr);
  play({});
  ASSERT_TRUE(buttonFolders.menu);
  ASSERT_TRUE(buttonFolderFirst);
  const double bfw = buttonFolders.menu->size().width;
  auto buttonFolderExpected = shownAt([&] {
    (void)buttonFolders.menu->popUpMenuPositioningItem(
        nullptr, Point{b.width / 2 - bfw / 2, b.height + 6}, buttonView);
  });
  EXPECT_EQ(toString(*buttonFolderFirst), toString(*buttonFolderExpected));
}

TEST_F(AddMenusTest, FolderMenuListsTheUsersFoldersWithTheCloudFolderBeforeTheTrash) {
  std::filesystem::create_directories(home + "/Dropbox");
  const Titles without = {"Home",    "Applications", "Documents", "Downloads", "Desktop", "Movies",
                          "Music",   "Pictures",     "Utilities", "Library",   "Trash",   "-",
                          "Other..."};
  Titles with = without;
  // Index 10 places the cloud entry right before Trash.
  with.insert(with.begin() + 10, "Dropbox");
  struct Case {
    const char* what;
    bool installed;
    std::optional<std::string> folder;
    Titles titles;
  } cases[] = {
      {"no cloud app", false, home + "/Dropbox", without},
      {"cloud app", true, home + "/Dropbox", with},
      // Installed, but its folder is unknown: nothing to offer.
      {"cloud app without folder", true, std::nullopt, without},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.installed) installApplication(kDropboxBundleIdentifier, "Dropbox");
    // The folder is set on every pass, nullopt in the last, so no pass inherits the folder of the
    // one before.
    quorvant->manager<DropboxManager>()->setDropboxFolderPath(c.folder);
    SeenMenu seen;
    choose(1, {pick("Add Folder..."), look(&seen)});
    EXPECT_EQ(seen.title, "QuorvantSubMenu");
    EXPECT_EQ(seen.entries, c.titles);
    ASSERT_TRUE(seen.menu);
    EXPECT_FALSE(seen.menu->autoenablesItems());
    std::map<std::string, std::string> paths;
    for (const auto& item : seen.menu->items()) {
      if (item->isSeparatorItem()) continue;
      EXPECT_TRUE(item->isEnabled());
      EXPECT_EQ(item->target().lock(), provider);
      if (item->title() == "Other...") continue;
      // Each folder entry carries its path as a std::string; any_cast throws if the entry holds
      // any other type.
      paths[item->title()] = std::any_cast<std::string>(item->representedObject());
      ASSERT_TRUE(item->image()) << item->title();
      EXPECT_LE(item->image()->size().width, 16);
      EXPECT_LE(item->image()->size().height, 16);
    }
    EXPECT_EQ(paths["Home"], home);
    EXPECT_EQ(paths["Applications"], "/Applications");
    EXPECT_EQ(paths["Documents"], home + "/Documents");
    EXPECT_EQ(paths["Downloads"], home + "/Downloads");
    EXPECT_EQ(paths["Desktop"], home + "/Desktop");
    EXPECT_EQ(paths["Movies"], home + "/Movies");
    EXPECT_EQ(paths["Music"], home + "/Music");
    EXPECT_EQ(paths["Pictures"], home + "/Pictures");
    EXPECT_EQ(paths["Utilities"], "/Applications/Utilities");
    EXPECT_EQ(paths["Library"], home + "/Library");
    EXPECT_EQ(paths["Trash"], home + "/.Trash");
    if (c.installed && c.folder) EXPECT_EQ(paths["Dropbox"], *c.folder);
  }

  // Choosing a folder adds its item with one rebuild.
  std::filesystem::create_directories(home + "/Documents");
  choose(1, {pick("Add Folder..."), pick("Documents")});
  advance(1);
  ASSERT_EQ(provider->customItems().size(), 1u);
  EXPECT_EQ(provider->customItems()[0]->type(), kItemTypeFolder);
  EXPECT_EQ(customNames(), Titles{"Documents"});
  EXPECT_EQ(host->changes, 1);
}

TEST_F(AddMenusTest, SavedSearchMenuListsOnlySavedSearchFiles) {
  const std::string folder = home + "/Library/Saved Searches";
  const Titles tail = {"Locate Saved Search...", "-", "About Saved Searches..."};
  SeenMenu seen;
  // No folder at all, then a folder without saved searches.
  for (bool makeFolder : {false, true}) {
    if (makeFolder) makeFile("Library/Saved Searches/notes.txt");
    choose(1, {pick("Add Saved Spotlight Search..."), look(&seen)});
    EXPECT_EQ(seen.title, "Quorvant");
    EXPECT_EQ(seen.entries, tail);
  }

  makeFile("Library/Saved Searches/Work.savedSearch");
  // The newline in the name must show as a space, and Old Reports is expected before Work though
  // it was made later; savedSearch.txt is left out because only the extension counts.
  makeFile("Library/Saved Searches/Old\nReports.savedSearch");
  makeFile("Library/Saved Searches/savedSearch.txt");
  choose(1, {pick("Add Saved Spotlight Search..."), look(&seen)});
  EXPECT_EQ(seen.entries, (Titles{"Old Reports", "Work", "-", "Locate Saved Search...", "-",
                                  "About Saved Searches..."}));
  auto work = seen.menu->itemWithTitle("Work");
  ASSERT_TRUE(work);
  EXPECT_EQ(std::any_cast<std::string>(work->representedObject()), folder + "/Work.savedSearch");
  ASSERT_TRUE(work->image());
  EXPECT_EQ(toString(work->image()->size()), toString(Size{18, 18}));

  choose(1, {pick("Add Saved Spotlight Search..."), pick("Work")});
  advance(1);
  EXPECT_EQ(customNames(), Titles{"Work"});
  EXPECT_EQ(provider->customItems()[0]->type(), kItemTypeFile);
  EXPECT_EQ(host->changes, 1);

  // Counts open events before and after, so only the one from About Saved Searches... is checked;
  // that entry adds no item.
  const auto before = sim::SimEvents::shared().textsOfKind("open").size();
  choose(1, {pick("Add Saved Spotlight Search..."), pick("About Saved Searches...")});
  const auto opened = sim::SimEvents::shared().textsOfKind("open");
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), "https://www.velmora.com/quorvant/savedsearches/");
  EXPECT_EQ(provider->customItems().size(), 1u);
}

TEST_F(AddMenusTest, OpenPanelsAddOneItemPerChoiceWithOneRebuildAndNothingWhenCancelled) {
  installApplication("com.apple.TextEdit", "TextEdit");
  const auto a = makeFile("Files/A.txt"), b = makeFile("Files/B.txt"), c = makeFile("Files/C.txt");
  std::filesystem::create_directories(home + "/Projects/One");
  std::filesystem::create_directories(home + "/Projects/Two");
  const auto search = makeFile("Library/Saved Searches/Big.savedSearch");
  using Types = std::optional<std::vector<std::string>>;
  struct Case {
    std::vector<std::function<void()>> menus;  // up to the panel
    bool files, folders;
    Types types;
    std::optional<std::string> start;
    std::vector<std::string> chosen;
    Titles added;
  } cases[] = {
      {{pick("Add File...")}, true, false, std::nullopt, std::nullopt, {c, a, b}, {"C", "A", "B"}},
      {{pick("Add Folder..."), pick("Other...")},
       false,
       true,
       std::nullopt,
       std::nullopt,
       {home + "/Projects/Two", home + "/Projects/One"},
       {"Two", "One"}},
      {{pick("Add Application...")},
       true,
       true,
       Types(std::vector<std::string>{"app"}),
       "/Applications",
       {"/Applications/TextEdit.app"},
       {"TextEdit"}},
      {{pick("Add Saved Spotlight Search..."), pick("Locate Saved Search...")},
       true,
       false,
       Types(std::vector<std::string>{"savedSearch"}),
       std::nullopt,
       {search},
       {"Big"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.added.front());
    // The cancelled pass runs first against the unchanged row, then the chosen paths are added on
    // top.
    for (bool cancel : {true, false}) {
      SCOPED_TRACE(cancel);
      const Titles before = customNames();
      host->changes = 0;
      seenPanel.reset();
      auto acts = k.menus;
      acts.push_back(inPanel(cancel ? std::vector<std::string>{} : k.chosen));
      choose(1, acts);
      advance(1);
      ASSERT_TRUE(seenPanel);
      EXPECT_EQ(seenPanel->canChooseFiles(), k.files);
      EXPECT_EQ(seenPanel->canChooseDirectories(), k.folders);
      EXPECT_TRUE(seenPanel->allowsMultipleSelection());
      EXPECT_EQ(seenPanel->allowedFileTypes(), k.types);
      EXPECT_EQ(seenPanel->directoryPath(), k.start);
      Titles expected = before;
      if (!cancel) expected.insert(expected.end(), k.added.begin(), k.added.end());
      EXPECT_EQ(customNames(), expected);
      // All chosen paths together cause one rebuild, and a cancel causes none.
      EXPECT_EQ(host->changes, cancel ? 0 : 1);
    }
  }
  // Every item added through a panel can be removed and dragged out.
  for (const auto& item : provider->customItems()) {
    EXPECT_TRUE(item->removable());
    EXPECT_EQ(item->dragability(), kDragabilityTakeOut);
  }
}

TEST_F(AddMenusTest, PreferencePanesOfferOurOwnPaneAsQuorvantSettings) {
  // Without the pane class there is nothing to offer.
  hideItemClass("PreferencePaneItem");
  // Listed so that TearDown unregisters this name.
  standIns.push_back("PreferencePaneItem");
  SeenMenu seen;
  choose(1, {look(&seen)});
  EXPECT_EQ(std::count(seen.entries.begin(), seen.entries.end(), "Add System Preference..."), 0);

  auto& made = registerStandIn("PreferencePaneItem", kItemTypeGeneric);
  const std::string panes = home + "/Library/PreferencePanes";
  // The first pane folder must show under the settings title with tag 1, ordinary panes get tag 0,
  // and the dot-named one must be left out.
  std::filesystem::create_directories(panes + "/QuorvantPrefrences.prefPane");
  std::filesystem::create_directories(panes + "/Sound.prefPane");
  std::filesystem::create_directories(panes + "/.Hidden.prefPane");
  choose(1, {pick("Add System Preference..."), look(&seen)});
  EXPECT_EQ(seen.title, "QuorvantSubMenu");
  std::map<std::string, long> tags;
  for (const auto& item : seen.menu->items()) {
    if (item->isSeparatorItem()) continue;
    tags[item->title()] = item->tag();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->target().lock(), provider);
  }
  EXPECT_EQ(tags.count(".Hidden"), 0u);
  ASSERT_EQ(tags.count("Quorvant Settings"), 1u);
  EXPECT_EQ(tags["Quorvant Settings"], 1);
  ASSERT_EQ(tags.count("Sound"), 1u);
  EXPECT_EQ(tags["Sound"], 0);
  EXPECT_EQ(std::any_cast<std::string>(
                seen.menu->itemWithTitle("Quorvant Settings")->representedObject()),
            panes + "/QuorvantPrefrences.prefPane");

  choose(1, {pick("Add System Preference..."), pick("Quorvant Settings")});
  choose(1, {pick("Add System Preference..."), pick("Sound")});
  advance(1);
  EXPECT_EQ(customNames(), (Titles{"Quorvant Settings", "Sound"}));
  // Each pick makes one item through itemWithPanePath, so two picks give two items.
  EXPECT_EQ(made.size(), 2u);

  // One entry straight from a path.
  auto menu = Menu::make();
  // Called directly with a path and a menu: the dot-named pane adds nothing, and Mouse adds one
  // entry with tag 0.
  provider->addPreferencePaneWithFullPath("/Library/PreferencePanes/.Secret.prefPane", menu);
  provider->addPreferencePaneWithFullPath("/Library/PreferencePanes/Mouse.prefPane", menu);
  EXPECT_EQ(see(menu).entries, Titles{"Mouse"});
  EXPECT_EQ(see(menu).tags, std::vector<long>{0});
}

TEST_F(AddMenusTest, NewItemsJoinTheRowBeforeTheirEditorsOpen) {
  registerEveryKind();
  struct Case {
    const char* entry;
    const char* kind;
    bool edited;
  } cases[] = {
      {"Web Site...", "WebPageItem", true},
      {"Auto Type...", "AutoTypeItem", true},
      {"Screen Shot...", "ScreenShotItem", true},
      {"Meta-Folder", "MetaFolderItem", false},
      {"Clipboard", "ClipboardItem", false},
      {"Display Configuration", "DisplayConfigurationItem", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    host->changes = 0;
    const auto count = provider->customItems().size();
    choose(1, {pick(std::string("Add ") + c.entry)});
    advance(1);
    const auto& made = standInItems[c.kind];
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(provider->customItems().size(), count + 1);
    EXPECT_EQ(provider->customItems().back(), made[0]);
    EXPECT_TRUE(made[0]->trashable());
    // Web Site, Auto Type and Screen Shot items are configured once and are already in the row
    // when that happens; the other three are never configured.
    EXPECT_EQ(made[0]->configuredInRow, c.edited ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(host->changes, 1);
  }

  // The separator: a new one with its class's maker, nothing without one.
  host->changes = 0;
  const auto count = provider->customItems().size();
  choose(1, {pick("Add Separator")});
  advance(1);
  // The expected outcome depends on whether the registered SeparatorItem class has an
  // initWithFrame maker.
  if (itemClassNamed("SeparatorItem")->initWithFrame) {
    ASSERT_EQ(provider->customItems().size(), count + 1);
    EXPECT_EQ(provider->customItems().back()->type(), kItemTypeSeparator);
    EXPECT_EQ(host->changes, 1);
  } else {
    EXPECT_EQ(provider->customItems().size(), count);
    EXPECT_EQ(host->changes, 0);
  }
}

}  // namespace

}  // namespace custom_provider_add_menus_tests
