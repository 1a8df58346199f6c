/*
 * Tests the meta folder item outside a running menu: its identity and class registration, and how
 * saved state is read. That reading covers both the older path list and the element list,
 * including malformed entries, and how elements of each kind restore and round-trip. It also
 * covers list operations, the open-all and remove prompts, move commands guarded against stale
 * menu info, voice phrases, and drag and drop. Alerts are answered by a queued run-loop step that
 * records the alert's text and then queues a button. Drops go through receiveDragOperation with a
 * dragging info that yields nothing, so only the decoded DragItems matter. Notices are read after
 * the run loop drains.
 */
#include <gtest/gtest.h>

#include "MetaFolderTestSupport.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Settings.h"
#include "platform/FileURL.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace meta_folder_item_tests {

namespace {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

// Wraps a value as a menu entry's represented object, the form in which the folder's commands
// receive their MenuInfo or element.
std::shared_ptr<platform::MenuItem> sender(std::any object) {
  auto entry = platform::MenuItem::make("x");
  entry->setRepresentedObject(std::move(object));
  return entry;
}

// Runs the due run-loop items first, so notices queued there are counted, then returns the
// recorded notice texts.
std::vector<std::string> notices() {
  platform::RunLoop::main().runDueItems();
  return platform::sim::SimEvents::shared().textsOfKind("notice");
}

// Answers the next alert with `button` once it shows; its title and message land in `seen`.
void answerAlert(const std::string& button, std::pair<std::string, std::string>* seen) {
  // If no alert is running when this step runs, nothing is recorded or answered, and `seen` keeps
  // its earlier value.
  platform::RunLoop::main().enqueue([button, seen] {
    auto running = platform::sim::SimAlerts::shared().runningAlerts();
    if (running.empty()) return;
    *seen = {running.back()->messageText(), running.back()->informativeText()};
    platform::sim::SimInput::shared().queueAnswer(button);
  });
}

TEST_F(MetaFolderTest, NewMetaFolderAnswersAsAMetaFolder) {
  auto item = metaFolder();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name(), "Meta-Folder");
  EXPECT_EQ(item->type(), 13);
  EXPECT_EQ(item->labelDecorationStyle(), 1);
  EXPECT_TRUE(item->decorateable());
  EXPECT_TRUE(item->configurable());
  EXPECT_FALSE(item->shouldDismissQuorvantWhenInvoked());
  EXPECT_EQ(item->inherentLabel(), "Meta-Folder");
  EXPECT_EQ(item->writableTypesForPasteboard(),
            std::vector<std::string>{"com.velmora.quorvant.metafolder"});
  EXPECT_TRUE(item->elements().empty());
  EXPECT_EQ(MetaFolderItem::information().name(), "Meta-Folder");
  EXPECT_EQ(itemClassNamed("MetaFolderItem"), &MetaFolderItem::itemClass());
  EXPECT_EQ(itemClassForPasteboardType("com.velmora.quorvant.metafolder"),
            &MetaFolderItem::itemClass());
  // The overlay setting is read at each call.
  quorvant->settings()->setOverlayMetaFolderNames(false);
  EXPECT_FALSE(item->mayUseInherentLabel());
  quorvant->settings()->setOverlayMetaFolderNames(true);
  EXPECT_TRUE(item->mayUseInherentLabel());
}

// When ItemPaths is a list it is used and Elements is ignored; when it is not a list, Elements is
// read. Entries of the wrong type are skipped, and the %20 in one path reads back as a space in
// the name.
TEST_F(MetaFolderTest, RestoresPathsFromEitherListAndWritesOnlyElements) {
  struct Case {
    const char* what;
    PlistDictionary state;
    std::vector<std::string> names;
  } cases[] = {
      {"older paths", {{"ItemPaths", PlistArray{"/Applications", "/Users/Shared/Notes.txt"}}},
       {"Applications", "Notes"}},
      {"older paths win",
       {{"ItemPaths", PlistArray{"/Applications"}},
        {"Elements", PlistArray{pathElement("/Users/Shared/Other.txt")}}},
       {"Applications"}},
      {"paths of another type count as missing",
       {{"ItemPaths", "/Applications"}, {"Elements", PlistArray{pathElement("/a/My%20File.txt")}}},
       {"My File"}},
      {"entries that are not text or dictionaries are skipped",
       {{"ItemPaths", PlistArray{1, "/b/Kept.app"}}}, {"Kept"}},
      {"elements of another type", {{"Elements", PlistArray{7, pathElement("/c/d.txt")}}}, {"d"}},
      {"elements not a list", {{"Elements", "x"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = MetaFolderItem::itemWithFrame(kFrame, c.state);
    ASSERT_TRUE(item);
    EXPECT_EQ(namesOf(*item), c.names);
    // Whichever list was read, the written state has no ItemPaths and one Elements entry per
    // restored element.
    const auto saved = item->state();
    EXPECT_FALSE(platform::find(saved, "ItemPaths"));
    const auto* elements = platform::find(saved, "Elements");
    ASSERT_TRUE(elements && elements->array());
    EXPECT_EQ(elements->array()->size(), c.names.size());
  }
}

// An element with no kind, or with a kind that is not a number, is read as a path. Without usable
// info, or with an unknown kind such as 4, it has no name or item and writes back only its kind.
TEST_F(MetaFolderTest, ElementStatesRestoreByKindAndInertOnesKeepOnlyTheirKind) {
  struct Case {
    const char* what;
    PlistDictionary state;
    std::int32_t type;
    std::optional<std::string> path;
    std::string name;
    PlistDictionary saved;
  } cases[] = {
      {"path", pathElement("/Applications/Safari.app"), 0, "/Applications/Safari.app", "Safari",
       pathElement("/Applications/Safari.app")},
      {"no kind is a path", {{MetaFolderElementInfoKey, "/x/y.txt"}}, 0, "/x/y.txt", "y",
       pathElement("/x/y.txt")},
      {"no info", {{MetaFolderElementTypeKey, 0}}, 0, std::nullopt, "",
       {{MetaFolderElementTypeKey, 0}}},
      {"info of another type", {{MetaFolderElementTypeKey, 0}, {MetaFolderElementInfoKey, 5}}, 0,
       std::nullopt, "", {{MetaFolderElementTypeKey, 0}}},
      {"kind of another type", {{MetaFolderElementTypeKey, "2"}, {MetaFolderElementInfoKey, "/p"}},
       0, "/p", "p", pathElement("/p")},
      {"unknown kind",
       {{MetaFolderElementTypeKey, 4}, {MetaFolderElementInfoKey, PlistDictionary{{"a", 1}}}}, 4,
       std::nullopt, "", {{MetaFolderElementTypeKey, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto element = MetaFolderElement::elementWithState(c.state);
    EXPECT_EQ(element->type(), c.type);
    EXPECT_EQ(element->filePath(), c.path);
    EXPECT_EQ(element->name(), c.name);
    EXPECT_FALSE(element->quorvantItem());
    EXPECT_EQ(element->state(), c.saved);
  }
}

TEST_F(MetaFolderTest, EmbeddedKindsWithoutTheirClassKeepTheirStateAsRead) {
  const PlistDictionary itemState = {{ItemNameKey, "Morning Login"},
                                     {"Secret Steps", PlistArray{"x", 1}},
                                     {"Nested", PlistDictionary{{"k", 2.5}}}};
  // Web pages and (hidden here) screen shots have no class.
  classes.absent("WebPageItem");
  // Kinds 1 and 3 without their classes keep the state exactly as read. The name comes from
  // ItemNameKey, every other key survives, and invoke and configure leave the state unchanged.
  for (std::int32_t type : {1, 3}) {
    SCOPED_TRACE(type);
    const PlistDictionary state = {{MetaFolderElementTypeKey, type},
                                   {MetaFolderElementInfoKey, itemState}};
    auto element = MetaFolderElement::elementWithState(state);
    EXPECT_EQ(element->name(), "Morning Login");
    EXPECT_FALSE(element->quorvantItem());
    EXPECT_EQ(element->state(), state);
    element->invoke();
    element->configure();
    EXPECT_EQ(element->state(), state);
  }
  // Through the meta folder's own round trip too.
  auto item = MetaFolderItem::itemWithFrame(
      kFrame, {{"Elements", PlistArray{PlistDictionary{{MetaFolderElementTypeKey, 1},
                                                       {MetaFolderElementInfoKey, itemState}}}}});
  // Reading the written state back gives identical element entries.
  auto again = MetaFolderItem::itemWithFrame(kFrame, item->state());
  EXPECT_EQ(again->state().at("Elements"), item->state().at("Elements"));
}

TEST_F(MetaFolderTest, EmbeddedKindsMadeRestoredAndConfiguredThroughTheirClass) {
  registerEmbeddedKinds();
  struct Case {
    std::int32_t type;
    const char* className;
    const char* name;
  } cases[] = {{1, "WebPageItem", "Web Site"},
               {2, "AutoTypeItem", "Auto Type"},
               {3, "ScreenShotItem", "Screen Shot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto element = MetaFolderElement::elementWithType(c.type, kFrame);
    ASSERT_TRUE(element->quorvantItem());
    EXPECT_EQ(element->name(), c.name);
    EXPECT_EQ(element->quorvantItem()->name(), c.name);

    // The marks go on the instance just made. After the restore below, back() is the new instance,
    // so "kept" there shows the field travelled through the saved state.
    made(c.className).back()->extra = "kept";
    made(c.className).back()->renameTo = "Renamed";
    element->configure();
    EXPECT_EQ(made(c.className).back()->configured, 1);
    EXPECT_EQ(element->name(), "Renamed");

    auto restored = MetaFolderElement::elementWithState(element->state());
    ASSERT_TRUE(restored->quorvantItem());
    // Restoring makes a new instance rather than sharing the old one.
    EXPECT_NE(restored->quorvantItem(), element->quorvantItem());
    EXPECT_EQ(restored->name(), "Renamed");
    EXPECT_EQ(made(c.className).back()->extra, "kept");
    restored->invoke();
    EXPECT_EQ(invoked().back(), "Renamed");
  }
}

// Adding a path already present moves it to the end instead of doubling it: One, Two, Three plus
// One gives Two, Three, One. addElement does not check for duplicates, and a null element adds
// nothing.
TEST_F(MetaFolderTest, ListOperationsKeepOrderMovePresentPathsAndRemoveTheLastMatch) {
  auto item = metaFolder();
  item->addFileSystemItem("/a/One.txt");
  item->addFileSystemItem("/a/Two.txt");
  item->addFileSystemItem("/a/Three.txt");
  item->addFileSystemItem("/a/One.txt");
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"Two", "Three", "One"}));

  auto twin = MetaFolderElement::elementWithState(pathElement("/a/Two.txt"));
  item->addElement(twin);
  item->addElement(nullptr);
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"Two", "Three", "One", "Two"}));
  // The last element with this path is removed. An absent path, as on the next call, removes
  // nothing.
  item->removeElementWithFilePath("/a/Two.txt");
  ASSERT_EQ(item->elements().size(), 3u);
  EXPECT_NE(item->elements()[0], twin) << "the later one goes";
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"Two", "Three", "One"}));
  item->removeElementWithFilePath("/a/None.txt");
  EXPECT_EQ(item->elements().size(), 3u);
  item->removeElement(item->elements()[1]);
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"Two", "One"}));
}

// The alert's message carries the element count, 3 here. Cancel invokes no element, and Open
// invokes each element once.
TEST_F(MetaFolderTest, OpenAllAsksWithTheCountAndCancelOpensNothing) {
  registerEmbeddedKinds();
  auto item = metaFolder();
  for (int i = 0; i < 3; ++i) item->addElement(MetaFolderElement::elementWithType(2, kFrame));
  for (const char* answer : {"Cancel", "Open"}) {
    SCOPED_TRACE(answer);
    invoked().clear();
    std::pair<std::string, std::string> seen;
    answerAlert(answer, &seen);
    item->openAllItemsSelected(nullptr);
    EXPECT_EQ(seen.first, "Open All Items");
    EXPECT_EQ(seen.second, "Are you sure you wish to open all 3 items?");
    EXPECT_EQ(invoked().size(), std::string(answer) == "Open" ? 3u : 0u);
  }
}

TEST_F(MetaFolderTest, MoveCommandsStayInsideTheList) {
  auto item = metaFolder();
  for (const char* path : {"/m/A", "/m/B", "/m/C"}) item->addFileSystemItem(path);
  // Only the element lookup is clamped; indices 7 and -1 go into the info as they are.
  auto infoFor = [&](std::int64_t index) {
    auto info = std::make_shared<MenuInfo>();
    info->element = item->elements()[std::clamp<std::int64_t>(index, 0, 2)];
    info->index = index;
    info->itemCount = 3;
    return info;
  };
  // Up at 0 and Down at 2 are already at the ends, and 7 and -1 lie outside the list, so none of
  // the four moves anything.
  item->moveUpSelected(sender(infoFor(0)));
  item->moveDownSelected(sender(infoFor(2)));
  item->moveUpSelected(sender(infoFor(7)));
  item->moveDownSelected(sender(infoFor(-1)));
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"A", "B", "C"}));
  // Up at 2 swaps B and C, giving A, C, B. Down at 0 then swaps A and C, giving C, A, B.
  item->moveUpSelected(sender(infoFor(2)));
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"A", "C", "B"}));
  item->moveDownSelected(sender(infoFor(0)));
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"C", "A", "B"}));
  // An info from before the change names another element at its index: nothing moves
  // (no element is lost or doubled).
  auto stale = std::make_shared<MenuInfo>();
  stale->element = item->elements()[0];
  stale->index = 1;
  stale->itemCount = 3;
  item->moveUpSelected(sender(stale));
  item->moveDownSelected(sender(stale));
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(MetaFolderTest, RemovalAsksByNameAndMoveToRowWithoutARowKeepsTheElement) {
  auto item = metaFolder();
  item->addFileSystemItem("/r/Report.pdf");
  auto element = item->elements()[0];
  std::pair<std::string, std::string> seen;
  answerAlert("Cancel", &seen);
  item->removeItemSelected(sender(element));
  EXPECT_EQ(item->elements().size(), 1u);
  EXPECT_EQ(seen.first, "Remove Item");
  // The question names the element without its extension.
  EXPECT_EQ(seen.second, "Are you sure you wish to remove \"Report\" from this Meta-Folder?");
  // No row took it: it stays.
  item->moveToTabRowSelected(sender(element));
  EXPECT_EQ(item->elements().size(), 1u);
  answerAlert("Remove", &seen);
  item->removeItemSelected(sender(element));
  EXPECT_TRUE(item->elements().empty());
}

TEST_F(MetaFolderTest, VoicePhrasesNameTheFolderAndEachElementAndItsOwnNameWins) {
  registerEmbeddedKinds();
  auto item = metaFolder();
  item->setName(std::string("Notes"));
  auto first = MetaFolderElement::elementWithType(2, kFrame);
  auto second = MetaFolderElement::elementWithType(3, kFrame);
  item->addElement(first);
  item->addElement(second);
  auto details = item->speechRecognitionDetails();
  // The folder's name gets both Open and Select, then each element name gets Open, in list order.
  EXPECT_EQ(details->phrases(), (std::vector<std::string>{"Open Notes", "Select Notes",
                                                          "Open Auto Type", "Open Screen Shot"}));
  item->invokeByVoiceCommand("Open Screen Shot");
  EXPECT_EQ(invoked(), std::vector<std::string>{"Screen Shot"});
  invoked().clear();
  // A phrase that names no element invokes nothing.
  item->invokeByVoiceCommand("Open Nothing");
  EXPECT_TRUE(invoked().empty());
  // An element without a name is not named by every phrase.
  auto other = metaFolder();
  auto unnamed = MetaFolderElement::elementWithType(2, kFrame);
  unnamed->quorvantItem()->setName(std::string("Hidden"));
  // The element's own name is emptied while its item keeps Hidden, so the phrase for the other
  // element must not reach it.
  unnamed->setName("");
  other->addElement(unnamed);
  other->addElement(MetaFolderElement::elementWithType(3, kFrame));
  other->invokeByVoiceCommand("Open Screen Shot");
  EXPECT_EQ(invoked(), std::vector<std::string>{"Screen Shot"});
  invoked().clear();
  // An element of the folder's own name: the folder's menu wins (no menu
  // shows without an application, and no element runs).
  made("AutoTypeItem").back()->setName(std::string("Notes"));
  first->setName("Notes");
  item->invokeByVoiceCommand("Open Notes");
  EXPECT_TRUE(invoked().empty());
}

// ---------------------------------------------------------------- drops

class MetaFolderDropTest : public MetaFolderTest {
 protected:
  static std::shared_ptr<DragItem> dragged(std::map<std::string, std::any> contents) {
    auto item = std::make_shared<DragItem>();
    item->setCommonContents(std::move(contents));
    return item;
  }
  static std::shared_ptr<DragItem> file(const std::string& path) {
    return dragged({{DragContentsFileURLKey, platform::fileURLWithPath(path)}});
  }
  static std::shared_ptr<DragItem> web(const std::string& url) {
    return dragged({{DragContentsWebURLKey, url}});
  }
  // Makes an instance of the named registered class with the given name, and wraps it under the
  // given drag key.
  std::shared_ptr<DragItem> readyMade(const std::string& key, const std::string& className,
                                      const std::string& name) {
    const ItemClass* record = itemClassNamed(className);
    auto item = record->initWithFrameSavedState(kFrame, {{ItemNameKey, name}});
    return dragged({{key, item}});
  }
  // The drop's own information is not read: its decoded items are.
  struct NoDrag : platform::DraggingInfo {
    std::shared_ptr<platform::DraggingPasteboard> draggingPasteboard() const override { return {}; }
    platform::DragOperation draggingSourceOperationMask() const override { return 0; }
    platform::Point draggingLocation() const override { return {}; }
    std::shared_ptr<platform::Window> draggingDestinationWindow() const override { return {}; }
    std::shared_ptr<platform::DraggingSource> draggingSource() const override { return {}; }
    long draggingSequenceNumber() const override { return 1; }
    std::shared_ptr<platform::Image> draggedImage() const override { return {}; }
    const std::vector<std::shared_ptr<platform::DraggingItem>>& draggingItems() const override {
      return items;
    }
    std::vector<std::shared_ptr<platform::DraggingItem>> items;
  };
  static std::shared_ptr<NoDrag> session() { return std::make_shared<NoDrag>(); }
  // A fresh session is used for each drop; only the DragItems reach the folder's decision.
  bool drop(MetaFolderItem& item, const std::vector<std::shared_ptr<DragItem>>& items) {
    return item.receiveDragOperation(*session(), items);
  }
};

// Files are added first, then auto-type, web page and screen-shot items, whatever the drag order.
// One added element posts Item Added and more than one post Items Added. When one dragged item
// holds both a file and a web address, only the address is taken, and as a lone web address it
// posts no notice.
TEST_F(MetaFolderDropTest, DropsAddInKindOrderWithTheirNoticeAndNeverDismiss) {
  registerEmbeddedKinds();
  struct Case {
    const char* what;
    std::function<std::vector<std::shared_ptr<DragItem>>()> items;
    std::vector<std::string> names;
    std::vector<std::string> notices;
  } cases[] = {
      {"one file from outside", [&] { return std::vector{file("/d/One.txt")}; }, {"One"},
       {"Item Added"}},
      {"two files", [&] { return std::vector{file("/d/One.txt"), file("/d/Two.txt")}; },
       {"One", "Two"}, {"Items Added"}},
      {"web address and file: file first",
       [&] { return std::vector{web("https://example.org/a/b"), file("/d/One.txt")}; },
       {"One", "example.org"}, {"Items Added"}},
      {"every kind, in kind order",
       [&] {
         return std::vector{readyMade(DragContentsScreenShotItemKey, "ScreenShotItem", "Shot"),
                            readyMade(DragContentsWebSiteItemKey, "WebPageItem", "Page"),
                            readyMade(DragContentsAutoTypeItemKey, "AutoTypeItem", "Typer"),
                            file("/d/One.txt")};
       },
       {"One", "Typer", "Page", "Shot"}, {"Items Added"}},
      {"the first kind present is the one taken",
       [&] {
         return std::vector{dragged({{DragContentsFileURLKey, platform::fileURLWithPath("/d/F")},
                                     {DragContentsWebURLKey, std::string("https://w.example/")}})};
       },
       {"w.example"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::SimEvents::shared().clear();
    auto item = metaFolder();
    // The drop reports false even when it adds elements.
    EXPECT_FALSE(drop(*item, c.items()));
    EXPECT_EQ(namesOf(*item), c.names);
    EXPECT_EQ(notices(), c.notices);
    // After a drop that added something, the folder asks to own the received items.
    EXPECT_TRUE(item->wantsOwnershipOfReceivedItem(nullptr));
  }
}

// A folder's URL ends in "/" (as the file manager drags it): the element is
// named after the folder, and the same folder dropped again moves last.
TEST_F(MetaFolderDropTest, DroppedFoldersAreNamedAndMatchedWithoutTheirTrailingSlash) {
  auto item = metaFolder();
  auto folder = [](const std::string& path) {
    return dragged({{DragContentsFileURLKey, platform::fileURLWithPath(path, true)}});
  };
  drop(*item, {folder("/d/Garden Project"), file("/d/One.txt")});
  drop(*item, {folder("/d/Garden Project")});
  // Dropping the same folder again moves it to the end, after One, rather than adding a second
  // copy.
  EXPECT_EQ(namesOf(*item), (std::vector<std::string>{"One", "Garden Project"}));
  EXPECT_EQ(item->elements().back()->filePath(), "/d/Garden Project");
  // The root folder keeps its single slash as its path.
  drop(*item, {folder("/")});
  EXPECT_EQ(item->elements().back()->filePath(), "/");
}

TEST_F(MetaFolderDropTest, NothingAcceptableChangesNothingAndKeepsNoOwnership) {
  classes.absent("WebPageItem");
  auto item = metaFolder();
  // Without the web page class a web address is not taken either.
  EXPECT_FALSE(drop(*item, {dragged({{DragContentsTextCubbyKey, 1}}), web("https://x.org/")}));
  EXPECT_TRUE(item->elements().empty());
  EXPECT_TRUE(notices().empty());
  // Nothing was added, so no notice is posted and the folder claims no ownership of the received
  // items.
  EXPECT_FALSE(item->wantsOwnershipOfReceivedItem(nullptr));
}

TEST_F(MetaFolderDropTest, ALoneWebAddressIsNamedAndEditedATenthOfASecondLaterWithoutNotice) {
  registerEmbeddedKinds();
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://user@www.example.com:8080/path/page.html", "www.example.com"},
      {"file:///Users/me/page.html", "page.html"},
      {"mailto:someone", "mailto:someone"},
      {"about:blank/", "Unnamed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    platform::sim::SimEvents::shared().clear();
    auto item = metaFolder();
    drop(*item, {web(c.url)});
    ASSERT_EQ(item->elements().size(), 1u);
    EXPECT_EQ(item->elements()[0]->name(), c.name);
    auto embedded = std::dynamic_pointer_cast<EmbeddedStandIn>(item->elements()[0]->quorvantItem());
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->address, c.url);
    embedded->renameTo = "Edited";
    // After 0.09 s the edit is not yet due; 0.02 s more, 0.11 s in all, is enough for configure to
    // run.
    platform::RunLoop::main().advanceBy(0.09);
    EXPECT_EQ(embedded->configured, 0);
    platform::RunLoop::main().advanceBy(0.02);
    EXPECT_EQ(embedded->configured, 1);
    EXPECT_EQ(item->elements()[0]->name(), "Edited");
    EXPECT_TRUE(notices().empty());
  }
}

TEST_F(MetaFolderDropTest, TakesFilesAlwaysAndEmbeddableKindsOnceTheirClassesExist) {
  classes.absent("WebPageItem");
  auto item = metaFolder();
  auto drag = session();
  struct Case {
    std::int32_t mask;
    bool before, after;
  } cases[] = {
      {0x1, true, true},      {0x10, false, true},  {0x20, true, true}, {0x80, false, true},
      {0x4000, false, true},  {0x4 | 0x8, false, false}, {0x40, false, false},
      {0x100 | 0x200, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(item->canReceiveDragOperation(*drag, c.mask), c.before) << c.mask;
  registerEmbeddedKinds();
  for (const auto& c : cases) EXPECT_EQ(item->canReceiveDragOperation(*drag, c.mask), c.after) << c.mask;
}

}  // namespace

}  // namespace meta_folder_item_tests
