/*
 * Tests the item layer on the fixture's simulated desktop: how paths are classified into item
 * kinds, the controller's registry of live items by identifier, saving and restoring state,
 * decorations shared by path, icon caching and scaling, Finder info requests, configure menus
 * shaped by settings and neighbours, and buttons and the drag placeholder. Items appear in the
 * registry when created and leave it when released, so tests reset shared pointers to drive
 * removal. Neighbour stubs go in through a static setter that the fixture clears on tear-down.
 * Calls to advance let scheduled work, such as delayed icon updates, run before the checks that
 * follow.
 */
#include <gtest/gtest.h>

#include <thread>

#include "DecorationManager/DecorationManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/ButtonItem.h"
#include "Item/DragAndDropPlaceholderItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/ItemView.h"
#include "Item/Files/ServerItem.h"
#include "Item/Files/VolumeItem.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimEvents.h"

namespace item_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// Flattens menu entries into titles, writing "-" for separators so the expected lists show where
// sections break.
std::vector<std::string> titles(const std::vector<std::shared_ptr<platform::MenuItem>>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

}  // namespace

// Each path maps to an item kind, and the factory builds an item of that kind, or null when the
// kind is none. A folder named like a ".pages" document counts as a file, and so does a path that
// does not exist.
TEST_F(ItemTest, PathsAreClassifiedByTheirKind) {
  platform::sim::InstalledApplication app;
  app.bundleIdentifier = "com.example.editor";
  app.name = "Editor";
  // Registers a simulated installed application so "/Applications/Editor.app" resolves to an
  // application with this bundle identifier.
  platform::sim::SimWorkspace::shared().addInstalledApplication(app);
  const std::string document = makeFolder("Report.pages");
  const std::string folder = makeFolder("Plain");
  const std::string file = makeFile("notes.txt");
  struct Case {
    std::optional<std::string> path;
    int type;
  } cases[] = {
      {"/Applications/Editor.app", kItemTypeApplication},
      {document, kItemTypeFile},
      {folder, kItemTypeFolder},
      {file, kItemTypeFile},
      {"/", kItemTypeVolume},
      {home + "/missing", kItemTypeFile},
      {std::nullopt, kItemTypeNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorvant->itemTypeForFileSystemObjectAtPath(c.path), c.type)
        << c.path.value_or("(none)");
    auto item = quorvant->createFileSystemItemWithFrame(kFrame, std::nullopt, c.path);
    // A kind of none means the factory returns null rather than a typeless item.
    if (c.type == kItemTypeNone) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->type(), c.type);
    }
  }
  // An application item carries the bundle identifier of the installed application at its path.
  auto editor = std::dynamic_pointer_cast<ApplicationItem>(
      quorvant->createFileSystemItemWithFrame(kFrame, "Editor", "/Applications/Editor.app"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->bundleIdentifier(), "com.example.editor");
}

// Two items restored with the same identifier: lookup returns the earlier registered live one,
// falls through to the next when that is released, and returns null once none remain.
TEST_F(ItemTest, RegistryFindsLiveItemsOnlyAndTheFirstOfAnIdentifier) {
  PlistDictionary state{{ItemNameKey, PlistValue("a")}, {ItemUniqueIDKey, PlistValue("SAME")}};
  auto first = FileItem::itemWithFrame(kFrame, state);
  auto second = FolderItem::itemWithFrame(kFrame, state);
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), first);
  // Only the FolderItem counts as a folder, even though both items share an identifier.
  EXPECT_EQ(quorvant->registeredItemsOfType(kItemTypeFolder).size(), 1u);
  first.reset();
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), second);
  second.reset();
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), nullptr);
  EXPECT_EQ(quorvant->registeredItems().count(), 0u);
  // Invoking an identifier that no live item holds must simply return.
  quorvant->invokeItemWithUniqueID("SAME");  // nothing to invoke
}

// Lookup follows identifier changes. A duplicate takes its own identifier, an item that adopts an
// existing identifier keeps its registration position, and an item released on another thread
// stays counted until later work runs but is never returned.
TEST_F(ItemTest, RegistryLookupFollowsIdentifierChangesAndItemsReleasedElsewhere) {
  auto lookup = [](const std::string& id) { return quorvant->registeredItemWithUniqueID(id); };
  PlistDictionary state{{ItemNameKey, PlistValue("a")}, {ItemUniqueIDKey, PlistValue("SAME")}};
  // "early" registers before first and second, which matters later when it takes "SAME".
  auto early = FileItem::itemWithFrame(kFrame, PlistDictionary{{ItemUniqueIDKey, PlistValue("E")}});
  auto first = FileItem::itemWithFrame(kFrame, state);
  auto second = FolderItem::itemWithFrame(kFrame, state);

  // A copy starts with the original's identifier and then takes its own.
  auto copy = first->duplicate();
  // The duplicate's new identifier finds the copy itself, not the original.
  EXPECT_EQ(lookup(copy->uniqueID()), copy);
  first.reset();
  EXPECT_EQ(lookup("SAME"), second);

  // An item taking an identifier keeps its place in registration order.
  early->setUniqueID("SAME");
  // early was registered before second, so it wins the shared identifier.
  EXPECT_EQ(lookup("SAME"), early);
  // Its old identifier no longer finds anything.
  EXPECT_EQ(lookup("E"), nullptr);

  // Released on another thread, it leaves the registry later; meanwhile it
  // is skipped.
  std::thread([&] { early.reset(); }).join();
  // early, second and copy are still counted: 3, although early has been released.
  EXPECT_EQ(quorvant->registeredItems().count(), 3u);
  EXPECT_EQ(lookup("SAME"), second);
  // Running pending work removes the released item, leaving second and copy.
  advance(0);
  EXPECT_EQ(quorvant->registeredItems().count(), 2u);
  EXPECT_EQ(lookup("SAME"), second);
  second.reset();
  EXPECT_EQ(lookup("SAME"), nullptr);
}

TEST_F(ItemTest, RegistryKeepsOrderAndNamesakesThroughRemovals) {
  // Names and identifiers with namesakes: invoking by name walks this order.
  const std::vector<std::pair<const char*, const char*>> made = {
      {"a", "A"}, {"x", "SAME"}, {"b", "B"}, {"x", "SAME"}, {"c", "C"}, {"x", "SAME"}};
  std::vector<std::shared_ptr<Item>> items;
  for (const auto& [name, id] : made)
    items.push_back(FileItem::itemWithFrame(
        kFrame,
        PlistDictionary{{ItemNameKey, PlistValue(name)}, {ItemUniqueIDKey, PlistValue(id)}}));
  auto order = [] {
    std::vector<std::string> ids;
    for (const auto& item : quorvant->registeredItems().allObjects())
      ids.push_back(item->name().value_or("") + ":" + item->uniqueID());
    return ids;
  };
  // Releasing indices 1 and 4 drops the first "x:SAME" and "c:C", leaving a, b and the two later
  // x:SAME items in their original order.
  items[1].reset();
  items[4].reset();
  EXPECT_EQ(order(), (std::vector<std::string>{"a:A", "b:B", "x:SAME", "x:SAME"}));
  EXPECT_EQ(quorvant->registeredItems().count(), 4u);
  // items[3] is the earliest surviving holder of SAME.
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), items[3]);
  // A later namesake goes last; an identifier taken keeps the taker's place.
  auto late = FileItem::itemWithFrame(
      kFrame, PlistDictionary{{ItemNameKey, PlistValue("x")}, {ItemUniqueIDKey, PlistValue("L")}});
  // items[5] was registered before late, so it wins "L" after taking it.
  items[5]->setUniqueID("L");
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("L"), items[5]);
  // items[0] comes first in order, so taking SAME puts it ahead of items[3].
  items[0]->setUniqueID("SAME");
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), items[0]);
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("A"), nullptr);
  items[0].reset();
  items[3].reset();
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("SAME"), nullptr);
  // What remains: b, items[5] now holding L, and late, still in registration order.
  EXPECT_EQ(order(), (std::vector<std::string>{"b:B", "x:L", "x:L"}));
  items[5].reset();
  // Once items[5] is gone, late is the only item with L.
  EXPECT_EQ(quorvant->registeredItemWithUniqueID("L"), late);
  late.reset();
  items[2].reset();
  EXPECT_EQ(quorvant->registeredItems().count(), 0u);
}

// The saved state has three entries, the path among them. A duplicate is a FileItem whose state
// matches the original's in every entry except a fresh 36-character identifier.
TEST_F(ItemTest, SavedStateRoundTripsAndDuplicateGetsANewIdentifier) {
  const std::string path = makeFile("a.txt");
  auto item = FileItem::itemWithFrame(kFrame, "A", path);
  PlistDictionary state = item->state();
  EXPECT_EQ(state.size(), 3u);
  EXPECT_EQ(*platform::find(state, kFileSystemItemPathKey)->string(), path);
  auto copy = item->duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<FileItem>(copy), nullptr);
  PlistDictionary copied = copy->state();
  EXPECT_NE(copy->uniqueID(), item->uniqueID());
  // 36 is the length of the hyphenated 8-4-4-4-12 form.
  EXPECT_EQ(copy->uniqueID().size(), 36u);
  // Removing the identifier from both states shows that the duplicate copied everything else.
  copied.erase(ItemUniqueIDKey);
  state.erase(ItemUniqueIDKey);
  EXPECT_EQ(copied, state);

  // A class looked up by name rebuilds an equal item from saved state; an unknown name gives null.
  auto restored = itemClassNamed("FileItem")->initWithFrameSavedState(kFrame, item->state());
  EXPECT_EQ(restored->state(), item->state());
  EXPECT_EQ(itemClassNamed("NoSuchBuildItem"), nullptr);
  EXPECT_EQ(itemClassNamed("VolumeItem")->name, "VolumeItem");
  EXPECT_EQ(FolderItem::information().name(), "Folder");
  // ServerItem's information refers back to ServerItem's own class object.
  EXPECT_EQ(ServerItem::information().itemClass(), &ServerItem::itemClass());
}

// Malformed saved values fall back to defaults. Identifiers that are empty, contain "..", run to
// 256 characters or are not strings are replaced by fresh usable ones, and a non-string name or an
// empty or array path is dropped. Only the "OK-ID" case keeps its identifier and name.
TEST_F(ItemTest, BadSavedStatesRestoreWithDefaults) {
  struct Case {
    PlistDictionary state;
    bool keepsID;
    bool hasName;
    bool hasPath;
  } cases[] = {
      {{}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue("")}}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue("../../etc")}}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue("..")}}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue(std::string(256, 'a'))}}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue(12)}, {ItemNameKey, PlistValue(3.5)}}, false, false, false},
      {{{ItemUniqueIDKey, PlistValue("OK-ID")},
        {ItemNameKey, PlistValue("n")},
        {kFileSystemItemPathKey, PlistValue("")}},
       true,
       true,
       false},
      {{{kFileSystemItemPathKey, PlistValue(platform::PlistArray{PlistValue("/x")})}},
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    auto item = FileItem::itemWithFrame(kFrame, c.state);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->uniqueID() == "OK-ID", c.keepsID);
    EXPECT_TRUE(isUsableUniqueID(item->uniqueID()));
    EXPECT_EQ(item->name().has_value(), c.hasName);
    EXPECT_EQ(item->path().has_value(), c.hasPath);
    EXPECT_FALSE(item->decorationKey());
    // With no path, nothing is written under the path key.
    EXPECT_FALSE(platform::find(item->state(), kFileSystemItemPathKey));
    item->invoke();  // no path: nothing happens
  }
  // Invoking every one of these path-less items recorded no "open" event.
  EXPECT_TRUE(platform::sim::SimEvents::shared().ofKind("open").empty());
}

// Decorations are keyed by path. A tint set on one item shows on another item with the same path,
// and relocating an item drops the old path's tint and picks up the new path's label.
TEST_F(ItemTest, ItemsOfOnePathShareDecorationsAndRelocationTakesTheNewPaths) {
  const std::string a = makeFile("a.txt"), b = makeFile("b.txt");
  auto first = FileItem::itemWithFrame(kFrame, "a", a);
  auto second = FileItem::itemWithFrame(kFrame, "a", a);
  auto other = FileItem::itemWithFrame(kFrame, "b", b);
  auto decorations = quorvant->decorationManager();
  decorations->setTintName("Red", *first);
  decorations->setLabelForItem("Mine", *other);
  EXPECT_TRUE(decorations->tintColorForItem(*second));
  EXPECT_FALSE(decorations->tintColorForItem(*other));
  second->representFileSystemObjectAtPath(b);
  EXPECT_FALSE(decorations->tintColorForItem(*second));
  EXPECT_EQ(decorations->labelForItem(*second), "Mine");
  EXPECT_EQ(second->name(), "b");
}

// Without decoration, setImage keeps the given image object. With a badge, the item shows a new
// 128-wide decorated image while the 32-wide input stays unchanged. Clearing the badge restores
// the pass-through behaviour.
TEST_F(ItemTest, DecoratedIconsAre128AndHandedInImagesStayUnchanged) {
  const std::string path = makeFile("a.txt");
  auto icon = platform::Image::make(platform::Size{32, 32});
  auto item = FileItem::itemWithFrame(kFrame, std::nullopt, path);  // no inherent label
  ASSERT_TRUE(item->setImage(icon));
  EXPECT_EQ(item->image(), icon);
  quorvant->decorationManager()->setBadgeName("BadgeRed.png", *item);
  ASSERT_TRUE(item->setImage(icon));
  EXPECT_EQ(item->image()->size().width, 128);
  EXPECT_EQ(icon->size().width, 32);
  quorvant->decorationManager()->setBadgeName(kNoBadgeName, *item);
  // Telling the controller that the decoration changed rebuilds the item's image, which must still
  // be present afterwards.
  quorvant->itemDecorationChanged(item);
  ASSERT_TRUE(item->image());
  ASSERT_TRUE(item->setImage(icon));
  EXPECT_EQ(item->image(), icon);
}

// An undecorated 16-point icon uses ProportionallyDown, so it is centred at its own size:
// (64-16)/2 gives 24 on each axis. Once tinted, the item shows a larger decorated image that
// shrinks to fill the full 64 by 64 bounds.
TEST_F(ItemTest, AnIconIsShrunkToItsViewButASmallOneIsNeverEnlarged) {
  auto item = FileItem::itemWithFrame(kFrame, std::nullopt, makeFile("a.txt"));
  auto view = std::dynamic_pointer_cast<ItemView>(item->view());
  ASSERT_TRUE(view);
  ASSERT_TRUE(item->setImage(platform::Image::make(platform::Size{16, 16})));
  EXPECT_EQ(view->imageScaling(), platform::ImageScaling::ProportionallyDown);
  // Drawn at its own size in the middle of the 64-point view.
  EXPECT_EQ(platform::scaledImageRect({16, 16}, view->bounds(), view->imageScaling()),
            platform::Rect(24, 24, 16, 16));
  quorvant->decorationManager()->setTintName("Red", *item);
  ASSERT_TRUE(item->setImage(platform::Image::make(platform::Size{16, 16})));
  EXPECT_EQ(view->imageScaling(), platform::ImageScaling::ProportionallyDown);
  EXPECT_EQ(platform::scaledImageRect(item->image()->size(), view->bounds(), view->imageScaling()),
            platform::Rect(0, 0, 64, 64));
}

TEST_F(ItemTest, FileItemsShowTheCachedIconAndShareOneDecoratedImage) {
  const std::string path = makeFile("a.txt");
  auto images = quorvant->imageManager();
  auto first = FileItem::itemWithFrame(kFrame, std::nullopt, path);
  // The icon is fetched into the cache when the item's image is first needed.
  const auto shownFirst = first->image();
  auto cached = images->iconCache().find(path);
  ASSERT_NE(cached, images->iconCache().end());
  EXPECT_EQ(shownFirst, cached->second->image);
  EXPECT_EQ(first->getBaseIconImage(), cached->second->image);

  // Both items of the path decorate the one cached icon the same way: the
  // image manager hands both the same picture.
  quorvant->decorationManager()->setTintName("Red", *first);
  auto second = FileItem::itemWithFrame(kFrame, std::nullopt, path);
  // The second item of the same path, after scheduled work runs, shows the same 128-wide decorated
  // object as the first.
  advance(0.2);
  ASSERT_EQ(second->image()->size().width, 128);
  EXPECT_EQ(first->image(), second->image());

  // A file that has gone shows the missing-file image once validated.
  const auto icon = cached->second->image;
  std::filesystem::remove(path);
  // Invoking the item notices the missing file, removes the cache entry and switches the base icon
  // to a different image.
  first->invoke();
  EXPECT_EQ(images->iconCache().count(path), 0u);
  ASSERT_TRUE(first->getBaseIconImage());
  EXPECT_NE(first->getBaseIconImage(), icon);
}

// updateIcon applies its result after a delay: 0.05 seconds in, the 16-wide image remains, and by
// 0.15 the 128-wide decorated one shows. A pending update does not keep a released item alive or
// put it back in the registry.
TEST_F(ItemTest, UpdateIconSetsTheImageLaterAndNeverRevivesAGoneItem) {
  const std::string path = makeFile("a.txt");
  auto item = FileItem::itemWithFrame(kFrame, std::nullopt, path);
  item->setImage(platform::Image::make(platform::Size{16, 16}));
  quorvant->decorationManager()->setTintName("Blue", *item);
  item->updateIcon();
  advance(0.05);
  EXPECT_EQ(item->image()->size().width, 16);
  advance(0.1);
  EXPECT_EQ(item->image()->size().width, 128);
  item->updateIcon();
  std::weak_ptr<Item> weak = item;
  item.reset();
  advance(0.2);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(quorvant->registeredItems().allObjects().size(), 0u);
}

TEST_F(ItemTest, GetInfoOpensTheInformationWindowOfExactlyThePath) {
  platform::sim::InstalledApplication finder;
  finder.bundleIdentifier = "com.apple.finder";
  finder.name = "Finder";
  platform::sim::SimWorkspace::shared().addInstalledApplication(finder);
  for (const std::string name : {"plain.txt", "say \"hi\".txt", "back\\slash", "two\nlines"}) {
    const std::string path = makeFile(name);
    auto item = FileItem::itemWithFrame(kFrame, std::nullopt, path);
    // Clearing the events on each pass means the check sees only this name's request.
    platform::sim::SimEvents::shared().clear();
    item->getInfoInFinder();
    advance(0.2);
    // Names containing quotes, a backslash or a newline must arrive as exactly one "info" event
    // carrying the path unchanged.
    EXPECT_EQ(platform::sim::SimEvents::shared().textsOfKind("info"),
              std::vector<std::string>{path})
        << name;
  }
}

namespace {

// Neighbour stub with a settable Dock answer and cloud folder path. It records each requested Dock
// section, using -1 for a plain addItemToDock.
class Neighbours : public FileSystemItemNeighbours {
 public:
  std::optional<bool> inDock;
  std::optional<std::string> dropbox;
  std::vector<int> sections;
  std::optional<bool> isItemInDock(const FileSystemItem&) override { return inDock; }
  std::optional<std::string> dropboxFolderPath() override { return dropbox; }
  void addItemToDockSection(FileSystemItem&, int section) override { sections.push_back(section); }
  void addItemToDock(FileSystemItem&) override { sections.push_back(-1); }
};

}  // namespace

// Configure menus change with the Dock and Dropbox settings, the trashable and removable flags,
// and whether the neighbour reports the item in the Dock. A Finder application item gets only the
// base entries plus its own.
TEST_F(ItemTest, ConfigureMenusFollowSettingsNeighboursAndFlags) {
  auto neighbours = std::make_shared<Neighbours>();
  FileSystemItem::setNeighbours(neighbours);
  platform::sim::InstalledApplication finder;
  finder.bundleIdentifier = "com.apple.finder";
  finder.name = "Finder";
  platform::sim::SimWorkspace::shared().addInstalledApplication(finder);
  const std::string file = makeFile("a.txt");
  auto settings = quorvant->settings();
  struct Case {
    // dock and dropboxSetting are the two menu settings, app picks the Finder application item,
    // and inDock is the neighbour's answer.
    bool dock, dropboxSetting, trashable, removable, app, inDock;
    std::vector<std::string> expected;
  } cases[] = {
      {false,
       false,
       false,
       false,
       false,
       false,
       {"Show in Finder...", "Get Info in Finder...", "-", "Decorate", "Finder Tags", "-",
        "Set Hot Key...", "Copy Contents to Clipboard...", "Share via Email..."}},
      {true,
       true,
       true,
       true,
       false,
       false,
       {"Show in Finder...", "Get Info in Finder...", "-", "Decorate", "Finder Tags", "Add to Dock",
        "Move to Dropbox", "-", "Set Hot Key...", "Remove from Tab Row....", "Move to Trash...",
        "Copy Contents to Clipboard...", "Share via Email..."}},
      {true,
       false,
       true,
       false,
       false,
       true,
       {"Show in Finder...", "Get Info in Finder...", "-", "Decorate", "Finder Tags",
        "Remove From Dock", "-", "Set Hot Key...", "Move to Trash...",
        "Copy Contents to Clipboard...", "Share via Email..."}},
      // The Finder: only the base entries, then its own (not running here).
      {true,
       true,
       true,
       true,
       true,
       false,
       {"Set Hot Key...", "Remove from Tab Row....", "Auto Hide When in Background", "-",
        "Bring Windows Forward Together", "Prevent Sleep When in Front"}},
  };
  for (const auto& c : cases) {
    settings->setIncludeDockConfigureMenuOptions(c.dock);
    settings->setIncludeDropBoxConfigureMenuOptions(c.dropboxSetting);
    neighbours->inDock = c.inDock;
    // The cloud folder is set in every case, and home/a.txt lies outside it, so Move to Dropbox
    // depends only on the setting.
    neighbours->dropbox = home + "/Dropbox";
    std::shared_ptr<FileSystemItem> item;
    if (c.app)
      item = ApplicationItem::itemWithFrame(kFrame, "Finder", "/Applications/Finder.app");
    else
      item = FileItem::itemWithFrame(kFrame, "a", file);
    item->setTrashable(c.trashable);
    item->setRemovable(c.removable);
    auto entries = item->configureMenuItems();
    EXPECT_EQ(titles(entries), c.expected);
    // The Finder Tags entry carries a submenu titled "Tag Menu" whose first entry is "None".
    for (const auto& e : entries)
      if (e->tag() == kFinderTagsMenuItemTag) {
        // The tag manager's menu for the file, its no-label entry first.
        ASSERT_TRUE(e->submenu());
        EXPECT_EQ(e->submenu()->title(), "Tag Menu");
        EXPECT_EQ(e->submenu()->itemAtIndex(0)->title(), "None");
      }
  }
}

// The cloud folder's path is compared as a path: a trailing "/" on either
// side changes nothing, and only the folder's own top level is inside it.
TEST_F(ItemTest, TheCloudFolderIsComparedAsAPath) {
  auto neighbours = std::make_shared<Neighbours>();
  FileSystemItem::setNeighbours(neighbours);
  const std::string cloud = home + "/Dropbox";
  const struct {
    std::string folder, item;
    // inside means a direct child of the folder; itself means the folder's own path. "Sub/" is
    // inside, "Sub/a.txt" is not, and "Dropboxes" is a different folder.
    bool inside, itself;
  } cases[] = {
      {cloud, cloud + "/a.txt", true, false},
      {cloud + "/", cloud + "/a.txt", true, false},
      {cloud + "//", cloud + "/a.txt", true, false},
      {cloud + "/", cloud + "/Sub/", true, false},
      {cloud + "/", cloud, false, true},
      {cloud, cloud + "/", false, true},
      {cloud + "/", cloud + "/Sub/a.txt", false, false},
      {cloud + "/", home + "/Dropboxes/a.txt", false, false},
      {cloud + "/", home + "/a.txt", false, false},
  };
  for (const auto& c : cases) {
    neighbours->dropbox = c.folder;
    auto item = FileItem::itemWithFrame(kFrame, "a", c.item);
    EXPECT_EQ(item->isInDropboxFolder(), c.inside) << c.folder << " " << c.item;
    EXPECT_EQ(item->isDropboxFolder(), c.itself) << c.folder << " " << c.item;
  }
  neighbours->dropbox.reset();
  // With no cloud folder path, no item counts as inside one.
  EXPECT_FALSE(FileItem::itemWithFrame(kFrame, "a", cloud + "/a.txt")->isInDropboxFolder());
}

// Holding Option during menu tracking retitles the Add to Dock entry to "Add to Dock Files", and
// addToDock then asks for section 1. After Option is released, the title reverts and addToDock
// makes a plain addition, recorded as -1.
TEST_F(ItemTest, OptionRetitlesTheDockEntryAndPicksTheSection) {
  auto neighbours = std::make_shared<Neighbours>();
  neighbours->inDock = false;
  FileSystemItem::setNeighbours(neighbours);
  quorvant->settings()->setIncludeDockConfigureMenuOptions(true);
  auto item = FileItem::itemWithFrame(kFrame, "a", makeFile("a.txt"));
  auto menu = platform::Menu::make();
  for (const auto& e : item->configureMenuItems()) menu->addItem(e);
  auto dock = menu->itemWithTag(kAddToDockTag);
  ASSERT_TRUE(dock);
  // Tracking has to begin before the continuing updates can retitle the entry.
  item->menuTrackingWillBegin(menu);
  platform::sim::SimInput::shared().postKey(platform::kVK_Option, true);
  item->menuTrackingIsContinuing(menu);
  EXPECT_EQ(dock->title(), "Add to Dock Files");
  item->addToDock();
  platform::sim::SimInput::shared().postKey(platform::kVK_Option, false);
  item->menuTrackingIsContinuing(menu);
  EXPECT_EQ(dock->title(), "Add to Dock");
  item->addToDock();
  EXPECT_EQ(neighbours->sections, (std::vector<int>{1, -1}));
}

// Add buttons share one image, start hidden, refuse setImage and keep a null image. sendAction
// reaches the closure while the target is alive and returns false once it is released. The
// placeholder accepts setImage yet shows no image, cannot be invoked and is named after its class.
TEST_F(ItemTest, ButtonsAndPlaceholder) {
  int sent = 0;
  auto target = std::make_shared<int>(0);
  auto one = AddButtonItem::itemWithFrame(kFrame, "Add", target, [&](auto&) { ++sent; });
  auto two = AddButtonItem::itemWithFrame(kFrame, "Add", target, nullptr);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->button()->image(), two->button()->image());
  EXPECT_EQ(one->type(), kItemTypeButton);
  EXPECT_TRUE(one->button()->isHidden());
  EXPECT_FALSE(one->setImage(platform::Image::make(platform::Size{8, 8})));
  EXPECT_EQ(one->image(), nullptr);
  EXPECT_TRUE(one->button()->sendAction());
  EXPECT_EQ(sent, 1);
  // With the target released, the next sendAction must report failure.
  target.reset();
  EXPECT_FALSE(one->button()->sendAction());

  auto placeholder = DragAndDropPlaceholderItem::itemWithFrame(kFrame);
  EXPECT_TRUE(placeholder->setImage(platform::Image::make(platform::Size{8, 8})));
  EXPECT_EQ(placeholder->image(), nullptr);
  EXPECT_FALSE(placeholder->invokable());
  EXPECT_EQ(placeholder->name(), "DragAndDropPlaceholderItem");
  EXPECT_EQ(placeholder->type(), kItemTypeDragAndDropPlaceholder);
}

}  // namespace item_tests
