// The custom items row: the user's own items, kept in the row's state, added
// by drops, removed with or without a question, trashed, renamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "HostView/HostView.h"
#include "Item/ButtonItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Providers/CustomProvider.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowHost.h"
#include "Views/LabelView.h"
#include "application/AppFixture.h"
#include "application/Item/ItemFixture.h"
#include "platform/Alert.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimWorkspace.h"
#include "support/FakeDrag.h"

namespace custom_provider_tests {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Names = std::vector<std::string>;

namespace {

// A minimal row host with no window behind it. A change notice only makes the row count its items
// again, and hostWindow offers no window, so any alert runs without one.
class Host : public TabRowHost {
 public:
  void tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) override { row->numberOfItems(); }
  std::shared_ptr<platform::Window> hostWindow() const override { return nullptr; }
};

// Builds one saved item entry as restoreState reads it from the kItemDetailsKey array: the class
// name under kItemClassNameKey and the item's own state dictionary under kItemStateKey.
PlistValue entry(const std::string& className, PlistDictionary itemState) {
  return PlistDictionary{{kItemClassNameKey, className}, {kItemStateKey, std::move(itemState)}};
}

// A FileItem entry whose state carries the display name and the path. The tests read the restored
// item's name back, so "a" here shows up as "a" in customNames.
PlistValue fileEntry(const std::string& path, const std::string& name) {
  return entry("FileItem", {{"Item Name", name}, {"Path", path}});
}

class CustomProviderTest : public ItemTest {
 protected:
  // Simulated input is reset first, so a queued answer or a held key cannot reach the next test.
  // The row is released before its provider, and both go before the base fixture tears down the
  // simulated system.
  void TearDown() override {
    platform::sim::SimInput::shared().reset();
    row.reset();
    provider.reset();
    ItemTest::TearDown();
  }
  // A provider restored from `state`, shown in a row.
  void show(const PlistDictionary& state) {
    // Each call makes a fresh provider and row, so tests that call show once per case start clean
    // every time. The row is built with the empty provider, and only then is the state restored.
    provider = CustomProvider::make();
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    provider->restoreState(state);
    // The frame, item count and display calls that follow make the row lay out and list the
    // restored items, so row->items() is filled when show returns.
    row->setFrame(platform::Rect(0, 0, 1200, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
  }
  // Five files "a" to "e" in the row.
  void showFiveFiles() {
    PlistArray details;
    // Each file is created on disk by makeFile and named by its bare letter, so both name lists
    // read "a" to "e" in this order.
    for (std::string name : {"a", "b", "c", "d", "e"})
      details.push_back(fileEntry(makeFile(name + ".txt"), name));
    show({{kItemDetailsKey, details}});
  }
  // Lets a pending refresh run.
  void refresh() { advance(0.1); }
  // The names the row shows, including the "Add Item" button when it is displayed. A missing name
  // reads as an empty string.
  Names rowNames() const {
    Names names;
    for (const auto& item : row->items()) names.push_back(item->name().value_or(""));
    return names;
  }
  // Only the provider's own list, without the add button. This is what removal, drops and restore
  // change directly.
  Names customNames() const {
    Names names;
    for (const auto& item : provider->customItems()) names.push_back(item->name().value_or(""));
    return names;
  }
  // "none" stands for no message: either the label does not exist or it has been taken out of the
  // view tree.
  std::string message() const {
    auto label = row->instructionalMessageLabel();
    return label && label->superview() ? label->text() : "none";
  }
  // A drag item flagged only as a file URL and carrying the URL of `path`, the same shape a real
  // file drag produces.
  static std::shared_ptr<DragItem> fileDragItem(const std::string& path) {
    auto item = std::make_shared<DragItem>();
    item->setDragTypes(kDragFlagFileURL);
    item->setCommonContents({{DragContentsFileURLKey, platform::fileURLWithPath(path)}});
    return item;
  }
  // Each alert that runs is read, then answered with the next answer.
  struct Shown {
    std::string title, message;
    std::vector<std::string> buttons;
  };
  // Each answer becomes one act handed to play, in the given order. When an act runs, it first
  // records the title, message and buttons of the topmost running alert, if any, and then queues
  // its answer. If no alert is running, nothing is recorded, but the answer is still queued.
  void answerWith(std::vector<std::string> answers) {
    std::vector<std::function<void()>> acts;
    for (const auto& answer : answers)
      acts.push_back([this, answer] {
        auto running = platform::sim::SimAlerts::shared().runningAlerts();
        if (!running.empty())
          shown.push_back({running.back()->messageText(), running.back()->informativeText(),
                           running.back()->buttonTitles()});
        platform::sim::SimInput::shared().queueAnswer(answer);
      });
    play(std::move(acts));
  }
  // Filled by answerWith in the order alerts appear. Tests clear it between phases so indexes
  // start again at 0.
  std::vector<Shown> shown;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<CustomProvider> provider;
  std::shared_ptr<TabRow> row;
};

}  // namespace

// With the add button hidden and no items, the provider still reports one place, the one the row
// uses for its instructional message, and the row itself has no items.
TEST_F(CustomProviderTest, AnEmptyRowCountsTheAddButtonsPlaceAndAsksForItems) {
  show({{kShowAddButtonKey, false}});
  EXPECT_EQ(provider->numberOfItems(), 1u);
  EXPECT_TRUE(row->items().empty());
  EXPECT_EQ(message(), "Use the + button to add items.");

  // The first item takes the message away; the add button comes back last.
  ASSERT_TRUE(provider->addFileSystemItemAtPath(makeFile("one.txt")));
  // Passing nullptr calls the menu action with no sender. The button then appears after the custom
  // items as the last row item, and it cannot be arranged.
  provider->showAddButton(nullptr);
  refresh();
  EXPECT_EQ(provider->numberOfItems(), 2u);
  EXPECT_EQ(message(), "none");
  EXPECT_EQ(rowNames(), (Names{"one", "Add Item"}));
  EXPECT_FALSE(row->items().back()->arrangeable());
  EXPECT_EQ(row->items().back(), provider->addButtonItem());
}

// Items created by the provider receive the row's settings: they can be trashed, removed and
// arranged, and they are dragged out of the row rather than copied.
TEST_F(CustomProviderTest, EveryItemGetsTheRowsAttributesAndTheTrashIsNotTrashable) {
  show({});
  auto folder = provider->createFileSystemItemAtPath(makeFolder("Stuff"));
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->trashable());
  EXPECT_TRUE(folder->removable());
  EXPECT_TRUE(folder->arrangeable());
  EXPECT_EQ(folder->dragability(), kDragabilityTakeOut);

  // The simulated Trash folder is created so it can become an item. It turns into a folder named
  // "Trash" that can be removed from the row but not moved to the Trash.
  const std::string trashPath = platform::trashDirectory();
  std::filesystem::create_directories(trashPath);
  auto trash = provider->createFileSystemItemAtPath(trashPath);
  ASSERT_TRUE(trash);
  EXPECT_EQ(trash->type(), kItemTypeFolder);
  EXPECT_EQ(trash->name(), "Trash");
  EXPECT_FALSE(trash->trashable());
  EXPECT_TRUE(trash->removable());

  // A dropped Trash is the same.
  FakeDrag drag;
  // The dropped path ends in a slash and is still recognised as the Trash, so the dropped item is
  // also not trashable.
  provider->receiveDragOperation(drag, {fileDragItem(trashPath + "/")}, 0);
  ASSERT_EQ(provider->customItems().size(), 1u);
  EXPECT_EQ(provider->customItems()[0]->name(), "Trash");
  EXPECT_FALSE(provider->customItems()[0]->trashable());
}

// Every dragged item is inserted at the same drop index, so each one pushes the earlier ones
// right. For index 2 over a..e, x goes in at 2, then y at 2, then z at 2, giving a,b,z,y,x,c,d,e.
// An index past the end is clamped to just after the last custom item, and a negative index is
// clamped to 0.
TEST_F(CustomProviderTest, DroppedItemsLandAtTheOneDropIndexInReverse) {
  struct Case {
    std::int64_t dropIndex;
    Names expected;
  } cases[] = {
      {2, {"a", "b", "z", "y", "x", "c", "d", "e"}},
      // Past the end: after the last custom item, before the add button.
      {6, {"a", "b", "c", "d", "e", "z", "y", "x"}},
      {99, {"a", "b", "c", "d", "e", "z", "y", "x"}},
      {-3, {"z", "y", "x", "a", "b", "c", "d", "e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropIndex);
    showFiveFiles();
    FakeDrag drag;
    std::vector<std::shared_ptr<DragItem>> dragged;
    for (std::string name : {"x", "y", "z"}) dragged.push_back(fileDragItem(makeFile(name)));
    // The expected result is false here even though all three items are added, as both name checks
    // below show.
    EXPECT_FALSE(provider->receiveDragOperation(drag, dragged, c.dropIndex));
    EXPECT_EQ(customNames(), c.expected);
    // The row shows the same order once it refreshes, with the add button still last.
    refresh();
    auto names = c.expected;
    names.push_back("Add Item");
    EXPECT_EQ(rowNames(), names);
  }
}

// A mask is taken when at least one of its flags is accepted. Cubbyhole alone and an empty mask
// are refused, but cubbyhole combined with file URL is taken because of the file URL part.
TEST_F(CustomProviderTest, DropsAreTakenOnlyOfKindsWhoseClassesExist) {
  show({});
  FakeDrag drag;
  struct Case {
    std::int32_t mask;
    bool taken;
  } cases[] = {
      {kDragFlagFileURL, true},
      {kDragFlagSeparator, true},
      {kDragFlagCubbyhole, false},
      {0, false},
      // Named clipboards take texts, images, clips and other clipboards...
      {kDragFlagText, true},
      {kDragFlagImage, true},
      {kDragFlagClip, true},
      {kDragFlagClipboard, true},
      {kDragFlagAutoType, true},
      {kDragFlagDisplayConfiguration, true},
      {kDragFlagScreenShot, true},
      // ...and web page items take dropped addresses.
      {kDragFlagWebURL, true},
      {kDragFlagCubbyhole | kDragFlagFileURL, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(provider->canReceiveDragOperation(drag, c.mask), c.taken) << c.mask;
  // The static set is compared in full. It contains kinds, such as meta folders and preference
  // panes, that the loop above does not check one by one, and it does not contain the cubbyhole
  // flag.
  EXPECT_EQ(CustomProvider::acceptedDragTypes(),
            kDragFlagFileURL | kDragFlagSeparator | kDragFlagText | kDragFlagImage | kDragFlagClip |
                kDragFlagClipboard | kDragFlagAutoType | kDragFlagMetaFolder |
                kDragFlagDisplayConfiguration | kDragFlagPreferencePane | kDragFlagScreenShot |
                kDragFlagWebSite | kDragFlagWebURL);

  // A dragged separator comes as a ready-made item; nothing usable adds nothing.
  auto separator = itemClassNamed("SeparatorItem")->initWithFrameSavedState(kFrame, {});
  auto separatorItem = std::make_shared<DragItem>();
  separatorItem->setCommonContents({{DragContentsSeparatorItemKey, separator}});
  // This item's file URL key holds a plain string rather than a file URL, so it yields no item.
  // The drop adds only the separator.
  auto nothing = std::make_shared<DragItem>();
  nothing->setCommonContents({{DragContentsFileURLKey, std::string("https://example.com/")}});
  EXPECT_FALSE(provider->receiveDragOperation(drag, {separatorItem, nothing}, 0));
  ASSERT_EQ(provider->customItems().size(), 1u);
  EXPECT_EQ(provider->customItems()[0], separator);
  // The ready-made separator is also given the row's take-out dragability when it is added.
  EXPECT_EQ(separator->dragability(), kDragabilityTakeOut);
}

// With confirmation asked for, the first answer, Cancel, returns false and changes nothing. The
// second, Remove, returns true and removes "b" from the list.
TEST_F(CustomProviderTest, RemovalAsksUnlessOptionIsHeld) {
  showFiveFiles();
  auto b = provider->customItems()[1];
  answerWith({"Cancel", "Remove"});
  EXPECT_FALSE(provider->removeItemFromTabRow(b, true));
  EXPECT_EQ(customNames(), (Names{"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(provider->removeItemFromTabRow(b, true));
  EXPECT_EQ(customNames(), (Names{"a", "c", "d", "e"}));
  ASSERT_EQ(shown.size(), 2u);
  // The alert's message quotes the item's name, and its buttons come in the order Cancel, Remove.
  EXPECT_EQ(shown[0].title, "Remove Item");
  EXPECT_EQ(shown[0].message, "Are you sure you want to remove 'b' from this Tab Row?");
  EXPECT_EQ(shown[0].buttons, (Names{"Cancel", "Remove"}));

  // Unnamed: the message says "this item".
  shown.clear();
  // An empty name is handled like no name: the message says "this item" instead of a quoted name.
  provider->customItems()[0]->setName(std::string());
  answerWith({"Cancel"});
  EXPECT_FALSE(provider->removeItemFromTabRow(provider->customItems()[0], true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "Are you sure you want to remove this item from this Tab Row?");

  // Option held: no question.
  shown.clear();
  // While Option is held down, removal skips the question even though confirmation was requested.
  // No alert is recorded and none is left running. This removes "c", at index 1 after "b" has
  // gone, leaving "", d, e.
  platform::sim::SimInput::shared().postKey(platform::kVK_Option, true);
  EXPECT_TRUE(provider->removeItemFromTabRow(provider->customItems()[1], true));
  platform::sim::SimInput::shared().postKey(platform::kVK_Option, false);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(platform::sim::SimAlerts::shared().runningAlerts().empty());
  EXPECT_EQ(customNames(), (Names{"", "d", "e"}));
  // Without confirmation (a drag out) at once.
  EXPECT_TRUE(provider->removeItemFromTabRow(provider->customItems()[1], false));
  EXPECT_EQ(customNames(), (Names{"", "e"}));
}

// Three items: two files and the home folder. Trashing asks first. Cancel returns false and keeps
// every item.
TEST_F(CustomProviderTest, TrashingAsksThenRecyclesAndAFailedRecyclePutsTheItemBack) {
  PlistArray details{fileEntry(makeFile("a.txt"), "a"), fileEntry(makeFile("b.txt"), "b"),
                     // The home folder holds the Trash: it cannot be recycled.
                     entry("FolderItem", {{"Item Name", "Home"}, {"Path", home}})};
  show({{kItemDetailsKey, details}});
  auto a = provider->customItems()[0];
  answerWith({"Cancel", "Move to Trash"});
  EXPECT_FALSE(provider->moveItemToTrash(a));
  EXPECT_EQ(customNames(), (Names{"a", "b", "Home"}));
  // After a confirmed move, the item has left the list once background work settles, and its file
  // is no longer in the home folder.
  EXPECT_TRUE(provider->moveItemToTrash(a));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Move Item to Trash");
  EXPECT_EQ(shown[0].message, "Are you sure you want to move 'a' to the Trash?");
  EXPECT_EQ(shown[0].buttons, (Names{"Cancel", "Move to Trash"}));
  settle();
  EXPECT_EQ(customNames(), (Names{"b", "Home"}));
  EXPECT_FALSE(std::filesystem::exists(home + "/a.txt"));

  shown.clear();
  // The second answer, OK, dismisses the error alert that the failed recycle raises.
  answerWith({"Move to Trash", "OK"});
  EXPECT_TRUE(provider->moveItemToTrash(provider->customItems()[1]));
  // The item leaves the list as soon as the move is confirmed, before the outcome of the recycle
  // is known.
  EXPECT_EQ(customNames(), (Names{"b"}));
  settle();
  refresh();
  ASSERT_EQ(shown.size(), 2u);
  // When recycling fails, an "Error" alert is shown and the item is put back at its former index,
  // after "b". After a refresh the row shows it again before the add button.
  EXPECT_EQ(shown[1].title, "Error");
  EXPECT_EQ(customNames(), (Names{"b", "Home"}));
  EXPECT_EQ(rowNames(), (Names{"b", "Home", "Add Item"}));
}

// While the row is empty, both confirmations return true and no alert runs.
TEST_F(CustomProviderTest, ChangingTypeOrDeletingAsksOnlyWhenTheRowHasItems) {
  show({{kCustomProviderNameKey, "My Row"}});
  EXPECT_TRUE(provider->confirmProviderChange());
  EXPECT_TRUE(provider->confirmDeletion());
  EXPECT_TRUE(platform::sim::SimAlerts::shared().runningAlerts().empty());

  ASSERT_TRUE(provider->addFileSystemItemAtPath(makeFile("one.txt")));
  // Three answers for three questions. Cancel refuses the type change, Change Type accepts it, and
  // Cancel refuses deletion.
  answerWith({"Cancel", "Change Type", "Cancel"});
  EXPECT_FALSE(provider->confirmProviderChange());
  EXPECT_TRUE(provider->confirmProviderChange());
  EXPECT_FALSE(provider->confirmDeletion());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Change Type");
  EXPECT_EQ(shown[0].message,
            "If you change this Tab Row's type of items displayed, you will lose all its current "
            "items and their custom configuration.  Do you wish to make this change?");
  EXPECT_EQ(shown[0].buttons, (Names{"Cancel", "Change Type"}));
  // The deletion alert's title quotes the row's own name, set here through kCustomProviderNameKey.
  EXPECT_EQ(shown[2].title, "Delete \"My Row\"");
  EXPECT_EQ(shown[2].message,
            "If you delete this Tab Row you will lose all its current items and their custom "
            "configuration.  Do you wish to delete it?");
  EXPECT_EQ(shown[2].buttons, (Names{"Cancel", "Delete"}));
}

TEST_F(CustomProviderTest, StateKeepsItsKeysAndBadValuesReadAsMissing) {
  const std::string path = makeFile("a.txt");
  show({{kItemDetailsKey, PlistArray{fileEntry(path, "a")}},
        {kCustomProviderNameKey, "Mine"},
        {kShowAddButtonKey, false}});
  // The saved state has exactly three keys: the name, the add-button switch and the item details.
  // Each detail keeps its class name and the item's state, including its path.
  auto state = provider->state();
  EXPECT_EQ(state.size(), 3u);
  EXPECT_EQ(state[kCustomProviderNameKey], PlistValue("Mine"));
  EXPECT_EQ(state[kShowAddButtonKey], PlistValue(false));
  const auto* details = state[kItemDetailsKey].array();
  ASSERT_TRUE(details && details->size() == 1u);
  const auto* first = (*details)[0].dictionary();
  ASSERT_TRUE(first);
  EXPECT_EQ(*platform::find(*first, kItemClassNameKey), PlistValue("FileItem"));
  EXPECT_EQ(*platform::find(*platform::find(*first, kItemStateKey)->dictionary(), "Path"),
            PlistValue(path));

  struct Case {
    PlistDictionary state;
    std::string name;
    bool addButton;
    std::size_t items;
  } cases[] = {
      {{}, "Custom Items", true, 0},
      {{{kCustomProviderNameKey, ""}}, "Custom Items", true, 0},
      {{{kCustomProviderNameKey, 7}, {kShowAddButtonKey, 0}}, "Custom Items", true, 0},
      {{{kShowAddButtonKey, "NO"}, {kItemDetailsKey, "x"}}, "Custom Items", true, 0},
      {{{kItemDetailsKey,
         PlistArray{7, fileEntry(path, "a"), entry("fileitem", {}), entry("Bogus", {}),
                    PlistDictionary{{kItemClassNameKey, 3}},
                    PlistDictionary{{kItemClassNameKey, "FileItem"}, {kItemStateKey, "x"}}}}},
       "Custom Items",
       true,
       2},
  };
  for (const auto& c : cases) {
    show(c.state);
    EXPECT_EQ(provider->name(), c.name);
    // The row's provider selector shows the same name as the provider, or "" when the row has no
    // selector.
    EXPECT_EQ(row->providerSelector() ? row->providerSelector()->text() : "", c.name);
    EXPECT_EQ(provider->showsAddButton(), c.addButton);
    EXPECT_EQ(provider->customItems().size(), c.items);
  }
}

TEST_F(CustomProviderTest, EntriesOfMissingKindsAreKeptInTheirPlaceAndVolumesRestored) {
  // As a build without these two kinds would have it.
  struct Hidden {
    Hidden() {
      hideItemClass("WebPageItem");
      hideItemClass("CubbyholeItem");
    }
    ~Hidden() {
      unregisterItemClass("WebPageItem");
      unregisterItemClass("CubbyholeItem");
    }
  } hidden;
  const PlistValue webPage = entry("WebPageItem", {{"Item Name", "Site"}, {"Address", "x"}});
  const PlistValue cubby = PlistDictionary{{kItemClassNameKey, "CubbyholeItem"}, {"Extra", 1}};
  const PlistValue volume = entry("VolumeItem", {{"Item Name", "Disk"}, {"Path", "/"}});
  const PlistValue a = fileEntry(makeFile("a.txt"), "a");
  const PlistValue b = fileEntry(makeFile("b.txt"), "b");
  // The entries for the two hidden classes are kept as raw entries, each in its own place. The
  // ServerItem entry is neither restored nor kept, and it does not appear in the saved state
  // below. The volume entry is restored as a volume item.
  show({{kItemDetailsKey, PlistArray{webPage, a, cubby, entry("ServerItem", {}), b, volume}}});
  EXPECT_EQ(customNames(), (Names{"a", "b", "Disk"}));
  EXPECT_EQ(provider->customItems()[2]->type(), kItemTypeVolume);
  EXPECT_EQ(provider->numberOfKeptEntries(), 2u);

  // Lists the class name of each saved entry, in saved order.
  auto classes = [](const PlistDictionary& state) {
    Names names;
    for (const auto& e : *platform::find(state, kItemDetailsKey)->array())
      names.push_back(*platform::find(*e.dictionary(), kItemClassNameKey)->string());
    return names;
  };
  auto state = provider->state();
  EXPECT_EQ(classes(state),
            (Names{"WebPageItem", "FileItem", "CubbyholeItem", "FileItem", "VolumeItem"}));
  // A kept entry is saved back exactly as it was read, including its "Extra" key.
  EXPECT_EQ((*platform::find(state, kItemDetailsKey)->array())[2], cubby);

  // Restored again: the same; the kept entry follows "a" out when it goes.
  show(state);
  // Restoring the saved state and saving again gives the same state.
  EXPECT_EQ(provider->state(), state);
  // Removing "a" closes its gap, so the kept cubbyhole entry now follows the web page entry
  // directly.
  provider->removeItemFromTabRow(provider->customItems()[0], false);
  EXPECT_EQ(classes(provider->state()),
            (Names{"WebPageItem", "CubbyholeItem", "FileItem", "VolumeItem"}));
  // An item dropped at the start goes before nothing kept after it.
  FakeDrag drag;
  // A drop at index 0 places the new item after both kept entries, just before "b", rather than at
  // the very front of the saved list.
  provider->receiveDragOperation(drag, {fileDragItem(makeFile("c.txt"))}, 0);
  EXPECT_EQ(classes(provider->state()),
            (Names{"WebPageItem", "CubbyholeItem", "FileItem", "FileItem", "VolumeItem"}));
}

TEST_F(CustomProviderTest, NothingIsAddedWithoutAnItemAndInsertionsStayInTheList) {
  show({});
  // A null item and an empty path both return false and leave the list empty. Inserting null is
  // ignored.
  EXPECT_FALSE(provider->addCustomItem(nullptr));
  EXPECT_FALSE(provider->addFileSystemItemAtPath(""));
  EXPECT_TRUE(provider->customItems().empty());
  provider->insertItem(nullptr, 0);
  EXPECT_TRUE(provider->customItems().empty());

  auto a = provider->createFileSystemItemAtPath(makeFile("a"));
  auto b = provider->createFileSystemItemAtPath(makeFile("b"));
  auto c = provider->createFileSystemItemAtPath(makeFile("c"));
  // Insertion indexes are clamped into the list. "a" at 5 in an empty list goes first, "b" at -2
  // goes to the front, and "c" at 1 goes between them, giving b,c,a.
  provider->insertItem(a, 5);
  provider->insertItem(b, -2);
  provider->insertItem(c, 1);
  EXPECT_EQ(customNames(), (Names{"b", "c", "a"}));
}

TEST_F(CustomProviderTest, MenusOfferRenamingAndTheAddButtonSwitch) {
  show({});
  auto providerMenu = provider->menuItemsForProviderMenu();
  ASSERT_EQ(providerMenu.size(), 1u);
  EXPECT_EQ(providerMenu[0]->title(), "Change Tab Row Name...");
  EXPECT_TRUE(providerMenu[0]->isEnabled());

  // The configure menu starts with the add-button switch, checked while the button is shown,
  // followed by a separator. More entries may come after these.
  auto configure = provider->menuItemsForConfigure();
  ASSERT_GE(configure.size(), 2u);
  EXPECT_EQ(configure[0]->title(), "Show Add Button");
  EXPECT_EQ(configure[0]->state(), platform::kOnState);
  EXPECT_TRUE(configure[1]->isSeparatorItem());
  // Calling the switch's action hides the button. After a refresh the row is empty, the switch
  // reads off, and the provider still counts the single place for its message.
  configure[0]->action()(configure[0]);
  refresh();
  EXPECT_FALSE(provider->showsAddButton());
  EXPECT_TRUE(row->items().empty());
  EXPECT_EQ(provider->menuItemsForConfigure()[0]->state(), platform::kOffState);
  EXPECT_EQ(provider->numberOfItems(), 1u);
}

// ---------------------------------------------------------------- in the application

class CustomRowAppTest : public AppTest {
 protected:
  // Other suites leave stand-ins of the class registered: the real one for
  // this test's length, then whatever was there before.
  void SetUp() override {
    // The base setup runs first so the registry exists. Any class already registered under the
    // name is saved before the real one replaces it.
    AppTest::SetUp();
    if (const auto* current = tabRowProviderClassNamed(kCustomProviderClassName))
      previous = *current;
    unregisterTabRowProviderClass(kCustomProviderClassName);
    registerCustomProvider();
  }
  // The application is torn down before the registration is swapped back, so no row is still using
  // the class at that point.
  void TearDown() override {
    AppTest::TearDown();
    if (previous)
      registerTabRowProviderClass(*previous);
    else
      unregisterTabRowProviderClass(kCustomProviderClassName);
  }
  std::optional<TabRowProviderClass> previous;
  // Returns the first row whose provider says it is a custom provider, or null if no row has one.
  std::shared_ptr<TabRow> customRow() const {
    for (const auto& row : delegate->hostView()->tabRows())
      if (row->provider() && row->provider()->isCustomProvider()) return row;
    return nullptr;
  }
};

// On a first launch, one simulated second is enough for the example row to appear, and it is the
// last row.
TEST_F(CustomRowAppTest, TheFirstStartEndsWithARowOfExampleItems) {
  launch();
  advance(1);
  auto rows = delegate->hostView()->tabRows();
  ASSERT_FALSE(rows.empty());
  auto row = rows.back();
  ASSERT_EQ(row, customRow());
  auto provider = std::static_pointer_cast<CustomProvider>(row->provider());
  EXPECT_EQ(provider->name(), "Example Custom Items");
  Names names, classNames;
  for (const auto& item : provider->customItems()) {
    names.push_back(item->name().value_or(""));
    classNames.push_back(item->classRecord().name);
  }
  // The four web pages, no pane class here: one separator after the pages, the
  // folders, the meta folder and the screen shots, none doubled, then the
  // example clipboard.
  EXPECT_EQ(names, (Names{"Intro to Quorvant", "Quorvant QuickStart Guide",
                          "Latest Quorvant Features", "About this \"Custom Items\" Tab Row",
                          "Visual Separator", "Applications", "Documents", "Desktop", "Downloads",
                          "Visual Separator", "Example Meta-Folder", "Visual Separator",
                          "Selection Screen Shot", "Window Screen Shot",
                          "Delayed Full-Screen Screen Shot", "\"Ask Me\" Screen Shot",
                          "Visual Separator",
                          "Example Clipboard (Click to Copy)"}));
  // Indexes follow the expected names above: 0 is the first web page, 10 the meta folder, and 12
  // to 15 the four screen shots.
  EXPECT_EQ(classNames[0], "WebPageItem");
  EXPECT_EQ(classNames[10], "MetaFolderItem");
  EXPECT_EQ(classNames.back(), "ClipboardItem");
  // Every example item can be removed from the row.
  for (const auto& item : provider->customItems()) EXPECT_TRUE(item->removable());
  // Clipboard and a folder on the Desktop, which is not made.
  const std::string folder = platform::homeDirectory() + "/Desktop/Quorvant Screen Shots";
  // The expected capture method for each of the four screen shots, in row order.
  const std::int32_t methods[] = {2, 4, 1, 5};
  for (int i = 0; i < 4; ++i) {
    auto shot = std::dynamic_pointer_cast<ScreenShotItem>(provider->customItems()[12 + i]);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->configuration()->method(), methods[i]);
    EXPECT_EQ(shot->configuration()->destinations(), 9);
    EXPECT_EQ(shot->configuration()->folderPath(), folder);
    // Each screen shot is set up with the same destinations and the same Desktop folder, and it
    // uses its own item name as the base file name.
    EXPECT_EQ(shot->configuration()->baseFileName(), names[12 + i]);
  }
  // Only the configuration names the folder. Launching does not create it.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(CustomRowAppTest, TheOwnSettingsPaneJoinsTheExamplesWhenTheDesktopKeepsIt) {
  // Kept by the desktop, not on this disk.
  const std::string pane = "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
  // The simulated desktop reports the preference pane's path and identifier, although no file
  // exists at that path.
  platform::sim::SimWorkspace::shared().setPreferencePanes({{pane, "com.velmora.quorvantPreferences"}});
  launch();
  advance(1);
  auto row = customRow();
  ASSERT_TRUE(row);
  auto items = std::static_pointer_cast<CustomProvider>(row->provider())->customItems();
  // After the four web pages.
  ASSERT_GE(items.size(), 7u);
  // The pane item comes directly after the four web pages, stores its path in its state, and is
  // followed by a separator and then the folders.
  EXPECT_EQ(items[4]->classRecord().name, "PreferencePaneItem");
  EXPECT_EQ(items[4]->name(), "Quorvant Settings");
  EXPECT_EQ(*platform::find(items[4]->state(), "Path")->string(), pane);
  EXPECT_TRUE(items[4]->removable());
  EXPECT_EQ(items[5]->name(), "Visual Separator");
  EXPECT_EQ(items[6]->name(), "Applications");
}

TEST_F(CustomRowAppTest, TheExampleApplicationsItemIsTheFolderTheDesktopNames) {
  const std::string applications = platform::homeDirectory() + "/Programs";
  std::filesystem::create_directories(applications);
  // The simulated desktop names a custom Applications folder, which exists on disk.
  platform::sim::SimWorkspace::shared().setApplicationsFolderPath(applications);
  launch();
  advance(1);
  auto row = customRow();
  ASSERT_TRUE(row);
  auto items = std::static_pointer_cast<CustomProvider>(row->provider())->customItems();
  // The first of the example folders, after the web pages.
  std::shared_ptr<FileSystemItem> folder;
  for (const auto& item : items)
    if (!folder) folder = std::dynamic_pointer_cast<FileSystemItem>(item);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path(), applications);
  // Because the folder exists, it is restored as a folder item named after the last part of its
  // path.
  EXPECT_EQ(folder->classRecord().name, "FolderItem") << "a folder, not a missing document";
  EXPECT_EQ(folder->name(), "Programs");
}

TEST_F(CustomRowAppTest, ANewTitleIsStoredByTheCoalescedSave) {
  launch();
  advance(1);
  auto row = customRow();
  ASSERT_TRUE(row);
  auto provider = std::static_pointer_cast<CustomProvider>(row->provider());
  // The queued act types the new title into the rename prompt and confirms it with OK.
  play({[] {
    platform::sim::SimInput::shared().typeText("Work Things");
    platform::sim::SimInput::shared().queueAnswer("OK");
  }});
  provider->changeTabRowName(nullptr);
  // The new name takes effect at once, both in the provider and in the row's selector. Saving is
  // delayed, so five simulated seconds pass before the file is read.
  EXPECT_EQ(provider->name(), "Work Things");
  EXPECT_EQ(row->providerSelector()->text(), "Work Things");
  advance(5);
  auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
  ASSERT_TRUE(root);
  bool found = false;
  for (const auto& rowEntry : *platform::find(*root, kTabRowProviderStatesKey)->array()) {
    const auto* state = platform::find(*rowEntry.dictionary(), kTabRowProviderStateKey);
    // Rows whose saved state is missing or not a dictionary are skipped, and any row that holds
    // the name counts.
    if (!state || !state->dictionary()) continue;
    if (const auto* name = platform::find(*state->dictionary(), kCustomProviderNameKey))
      found = found || *name == PlistValue("Work Things");
  }
  EXPECT_TRUE(found);
}

namespace {

TEST_F(CustomRowAppTest, MetaFolderChangesAreSavedAndOnlyElementsTheRowTakesLeaveIt) {
  launch();
  advance(1);
  auto row = customRow();
  ASSERT_TRUE(row);
  auto provider = std::static_pointer_cast<CustomProvider>(row->provider());
  std::shared_ptr<MetaFolderItem> meta;
  for (const auto& item : provider->customItems())
    if (auto found = std::dynamic_pointer_cast<MetaFolderItem>(item)) meta = found;
  ASSERT_TRUE(meta);
  const std::string file = platform::homeDirectory() + "/Kept Notes.txt";
  std::ofstream(file) << "x";
  meta->addFileSystemItem(file);
  // The saved state as XML text. It is an empty string when there is no file or the conversion
  // fails, so every search in it finds nothing.
  auto saved = [] {
    auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
    if (!root) return std::string();
    auto xml = platform::plistToXML(platform::PlistValue(*root));
    return xml ? *xml : std::string();
  };
  // Adding a file to the meta folder is saved at once, with its path stored as a string and
  // without an "ItemPaths" key.
  EXPECT_NE(saved().find("<string>" + file + "</string>"), std::string::npos);
  EXPECT_EQ(saved().find("ItemPaths"), std::string::npos);

  auto element = meta->elements().back();
  auto menu = meta->menuForFileElement(element, nullptr);
  auto move = menu->itemWithTitle("Move to \"Example Custom Items\"Tab Row...");
  ASSERT_TRUE(move);

  // An element the row does not take (no path to make an item of) stays.
  auto pathless = MetaFolderElement::elementWithState({{MetaFolderElementTypeKey, 0}});
  meta->addElement(pathless);
  auto refused = platform::MenuItem::make("x");
  refused->setRepresentedObject(pathless);
  const auto count = provider->customItems().size();
  // Moving the pathless element is refused: it stays in the meta folder and the row's list keeps
  // its size.
  meta->moveToTabRowSelected(refused);
  EXPECT_EQ(meta->elements().back(), pathless);
  EXPECT_EQ(provider->customItems().size(), count);

  // The real move appends a file system item for the file to the end of the row's list and takes
  // the element out of the meta folder.
  move->action()(move);
  ASSERT_EQ(provider->customItems().size(), count + 1);
  auto moved = std::dynamic_pointer_cast<FileSystemItem>(provider->customItems().back());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->path(), file);
  // The example page stays with the element the row refused.
  EXPECT_EQ(meta->elements().back(), pathless);
  for (const auto& kept : meta->elements()) EXPECT_NE(kept->filePath(), file);
  // When the first and last positions are equal, the path text occurs at most once in the saved
  // state.
  EXPECT_EQ(saved().find("<string>" + file + "</string>"), saved().rfind("<string>" + file + "</string>"))
      << "the path is saved once: the row's item";
}

}  // namespace

}  // namespace custom_provider_tests
