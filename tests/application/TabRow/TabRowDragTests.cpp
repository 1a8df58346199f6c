// The drag registry with rows of test items: what a drag's types make of its
// mask, how the rows and items are prepared and restored around it, what a
// dragged pasteboard item decodes into, and what the item that was dragged
// out of a row hears at the end.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/ItemView.h"
#include "Item/Custom/SeparatorItem.h"
#include "Quorvant/DragRegistry.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRowFixture.h"
#include "platform/FileURL.h"
#include "platform/Pasteboard.h"
#include "support/FakeDrag.h"

namespace tab_row_drag_tests {

namespace {

using platform::PasteboardItem;
using platform::PlistDictionary;
using platform::PlistValue;

// A test item that takes drags carrying any of `accepted` and logs its
// set-up and tear-down.
class DragTestItem : public TestItem {
 public:
  // Every item is 77 by 77 with no image; accepted is the mask of drag types it will take.
  static std::shared_ptr<DragTestItem> named(const std::string& name, std::int32_t accepted) {
    auto item = make<DragTestItem>([&](DragTestItem& i) {
      return i.initWithFrame(platform::Rect(0, 0, 77, 77), nullptr, name);
    });
    item->accepted_ = accepted;
    return item;
  }
  // Accepts a drag when any of its type bits overlap accepted_, so a mask of 0 never accepts.
  bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) override {
    return (dragTypes & accepted_) != 0;
  }
  // Logs first and then runs the base set-up, so the real preparation still happens and the log
  // shows the order in which the registry reaches the items.
  void setupForDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override {
    recording().push_back("setup " + name().value_or(""));
    Item::setupForDragOperation(drag, dragTypes);
  }
  void tearDownAfterDragOperation(platform::DraggingInfo& drag) override {
    recording().push_back("teardown " + name().value_or(""));
    Item::tearDownAfterDragOperation(drag);
  }

 private:
  std::int32_t accepted_ = 0;
};

// Keeps each item and receiver pair in the order it was told; the receiver is null when nothing
// took the item.
class RecordingSource : public DragAndDropSource {
 public:
  void draggedItem(const std::shared_ptr<Item>& item,
                   const std::shared_ptr<DragAndDropReceiver>& receiver) override {
    told.push_back({item, receiver});
  }
  std::vector<std::pair<std::shared_ptr<Item>, std::shared_ptr<DragAndDropReceiver>>> told;
};

// A receiver that always claims ownership of what it is given.
class Receiver : public DragAndDropReceiver {
 public:
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override { return true; }
};

// Adds the pasteboard items in the given order. Drag items decoded later follow that same order.
std::shared_ptr<platform::DraggingPasteboard> pasteboardOf(
    std::vector<std::shared_ptr<PasteboardItem>> items) {
  auto pasteboard = std::make_shared<platform::DraggingPasteboard>();
  for (auto& item : items) pasteboard->addItem(item);
  return pasteboard;
}

// One pasteboard item carrying several representations; setString takes the text first and the
// type second.
std::shared_ptr<PasteboardItem> itemWith(
    std::vector<std::pair<std::string, std::string>> typedStrings) {
  auto item = std::make_shared<PasteboardItem>();
  for (auto& [type, text] : typedStrings) item->setString(text, type);
  return item;
}

}  // namespace

class TabRowDragTest : public TabRowTest {
 protected:
  // The registry gets two callbacks that read this fixture: the current list of rows, and a rect
  // the size of the first row's items, or zero by zero with no rows. Because they capture this,
  // rows added after SetUp are seen.
  void SetUp() override {
    TabRowTest::SetUp();
    registry = std::make_unique<DragRegistry>(
        [this] { return rows; },
        [this] {
          const auto size = rows.empty() ? platform::Size{0, 0} : rows.front()->itemSize();
          return platform::Rect(0, 0, size.width, size.height);
        });
  }
  void TearDown() override {
    // The registry, whose callbacks read rows, is destroyed before rows is cleared and before the
    // base fixture tears down.
    registry.reset();
    rows.clear();
    TabRowTest::TearDown();
  }
  // A shown row of items taking the drags of `accepted` masks.
  std::shared_ptr<TabRow> dragRow(std::vector<std::pair<std::string, std::int32_t>> entries) {
    // Each row gets its own provider, and the items are added before setFrame and numberOfItems so
    // the load sees them.
    auto provider = std::make_shared<RecordingProvider>();
    auto made = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    for (auto& [name, accepted] : entries) provider->addItem(DragTestItem::named(name, accepted));
    made->setFrame(platform::Rect(0, 0, 600, 137), platform::Size{85, 85}, false);
    made->numberOfItems();
    made->hostViewWillBeDisplayed();
    made->hostViewWasDisplayed();
    // Rows are kept in creation order, and the registry sets them up in that order.
    rows.push_back(made);
    return made;
  }
  // Keeps only the drag set-up and tear-down lines. rfind with a start position of 0 is a
  // starts-with test.
  std::vector<std::string> log() const {
    std::vector<std::string> kept;
    for (const auto& line : recording())
      if (line.rfind("setup", 0) == 0 || line.rfind("teardown", 0) == 0) kept.push_back(line);
    return kept;
  }

  std::vector<std::shared_ptr<TabRow>> rows;
  std::unique_ptr<DragRegistry> registry;
};

// Each case lists a drag's types and the mask they should produce. Every type adds its bit,
// repeated bits collapse, and unknown or empty lists give 0. For example, public.url with
// public.file-url gives 0x4000 | 0x1.
TEST_F(TabRowDragTest, TheMaskIsTheUnionOfTheBitsOfEveryType) {
  struct Case {
    std::vector<std::string> types;
    std::int32_t mask;
  };
  const std::vector<Case> cases = {
      // The file manager's drag, a browser's link (with and without a file).
      {{"public.file-url", "NSFilenamesPboardType"}, 0x1},
      {{"public.url", "public.utf8-plain-text"}, 0x4000 | 0x4},
      {{"public.url", "public.file-url"}, 0x4000 | 0x1},
      {{"com.example.unknown"}, 0},
      {{}, 0},
      {{"public.rtf"}, 0x4},
      {{"public.utf16-external-plain-text"}, 0x4},
      {{"NSStringPboardType"}, 0x4},
      {{"public.tiff"}, 0x8},
      {{"NeXT TIFF v4.0 pasteboard type"}, 0x8},
      {{"public.png"}, 0},
      {{DragTypeWebSiteItem}, 0x10},
      {{DragTypeAutoTypeItem}, 0x20},
      {{DragTypeMetaFolderItem}, 0x40},
      {{DragTypeScreenShotItem}, 0x80},
      {{DragTypeClipboardItem}, 0x100},
      {{DragTypeSeparatorItem}, 0x200},
      {{DragTypeClipItem}, 0x400},
      {{DragTypeDisplayConfigurationItem}, 0x800},
      {{DragTypePreferencePaneItem}, 0x1000},
      {{DragTypeCubbyholeItem}, 0x2000},
      // Type strings are compared whole.
      {{"public.file-url ", "PUBLIC.URL", "public.url.extra"}, 0},
  };
  // joined only labels a failing case with its types.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& t : c.types) joined += t + ",";
    EXPECT_EQ(DragRegistry::determineDragTypes(c.types), c.mask) << joined;
  }
  // Pins the exact strings of three custom types, which matters because the table above shows
  // types are compared as whole strings.
  EXPECT_EQ(DragTypeSeparatorItem, "com.velmora.quorvant.separator");
  EXPECT_EQ(DragTypeDisplayConfigurationItem, "com.velmora.quorvant.displayconfiguration");
  EXPECT_EQ(DragTypeCubbyholeItem, "com.velmora.quorvant.cubbyhole");
}

// Three rows, the first with two items. None of them accepts anything, yet every item is still set
// up.
TEST_F(TabRowDragTest, ADragIsSetUpOnceInEveryRowTopToBottomAndAnsweredEveryOperation) {
  dragRow({{"a1", 0}, {"a2", 0}});
  dragRow({{"b1", 0}});
  dragRow({{"c1", 0}});
  recording().clear();
  // A drag of public.url alone, whose mask is 0x4000 per the table above.
  auto drag = std::make_shared<FakeDrag>(pasteboardOf({itemWith({{"public.url", "https://x/"}})}));
  EXPECT_FALSE(registry->dragOperationIsInProgress());
  // Entering a row, an item view and another row: one registration.
  for (int view = 0; view < 3; ++view)
    EXPECT_EQ(registry->registerDragOperation(drag), platform::kDragOperationEvery);
  // Three registrations of the same drag set up each item once, row by row in creation order and
  // item by item within a row.
  EXPECT_EQ(log(), (std::vector<std::string>{"setup a1", "setup a2", "setup b1", "setup c1"}));
  EXPECT_TRUE(registry->dragOperationIsInProgress());
  EXPECT_EQ(registry->currentDragOperation(), drag);
  EXPECT_EQ(registry->getCurrentDragTypes(), 0x4000);

  // Another drag replaces it and sets the rows up again.
  recording().clear();
  // A different drag replaces the current one. The items are set up again, four lines in all, and
  // the mask becomes that of a file URL.
  auto second =
      std::make_shared<FakeDrag>(pasteboardOf({itemWith({{"public.file-url", "file:///a"}})}));
  EXPECT_EQ(registry->registerDragOperation(second), platform::kDragOperationEvery);
  EXPECT_EQ(log().size(), 4u);
  EXPECT_EQ(registry->getCurrentDragTypes(), 0x1);

  recording().clear();
  // Ending tears the items down in the same order as the set-up.
  registry->deregisterDragOperation();
  EXPECT_EQ(log(),
            (std::vector<std::string>{"teardown a1", "teardown a2", "teardown b1", "teardown c1"}));
  EXPECT_FALSE(registry->dragOperationIsInProgress());
  EXPECT_EQ(registry->currentDragOperation(), nullptr);
  // The mask stays until the next registration; a second end does nothing.
  EXPECT_EQ(registry->getCurrentDragTypes(), 0x1);
  // A second end has nothing registered, so it logs no tear-down.
  recording().clear();
  registry->deregisterDragOperation();
  EXPECT_TRUE(log().empty());
}

// The item dragged out stands apart from the rows; its source is told only once a registered drag
// ends.
TEST_F(TabRowDragTest, TheSourceOfAnItemDragLearnsWhoTookTheItemOnlyWhenTheDragEnds) {
  dragRow({{"a", 0}});
  auto source = std::make_shared<RecordingSource>();
  auto dragged = TestItem::named("dragged");
  // Starts an item drag before any drag operation is registered.
  registry->startDragWithItem(dragged, source);
  // Nothing registered: the end changes nothing and keeps the record.
  registry->deregisterDragOperation();
  // With nothing registered, the end does not notify the source, and the dragged item stays
  // recorded.
  EXPECT_TRUE(source->told.empty());
  EXPECT_EQ(registry->dragAndDropItem(), dragged);

  // Nobody accepted it: the source hears of no receiver.
  auto drag = std::make_shared<FakeDrag>();
  // A drag with nobody accepting: at its end the source hears of the item with a null receiver,
  // and both the item and the source are cleared.
  registry->registerDragOperation(drag);
  registry->deregisterDragOperation();
  ASSERT_EQ(source->told.size(), 1u);
  EXPECT_EQ(source->told[0].first, dragged);
  EXPECT_EQ(source->told[0].second, nullptr);
  EXPECT_EQ(registry->dragAndDropItem(), nullptr);
  EXPECT_EQ(registry->dragAndDropSource(), nullptr);

  // A receiver took it; a new item drag clears an earlier receiver.
  auto receiver = std::make_shared<Receiver>();
  // A receiver set before startDragWithItem is cleared by it. Only a receiver set during the
  // registered drag reaches the source at the end, and it is cleared afterwards.
  registry->setDragAndDropReceiver(receiver);
  registry->startDragWithItem(dragged, source);
  EXPECT_EQ(registry->dragAndDropReceiver(), nullptr);
  registry->registerDragOperation(drag);
  registry->setDragAndDropReceiver(receiver);
  registry->deregisterDragOperation();
  ASSERT_EQ(source->told.size(), 2u);
  EXPECT_EQ(source->told[1].second, receiver);
  EXPECT_EQ(registry->dragAndDropReceiver(), nullptr);
}

TEST_F(TabRowDragTest, ItemsThatCannotTakeTheDragDimAtOnceAndComeBackAnimated) {
  // The first item takes file URL drags and the second takes text; a file URL drag follows.
  auto made = dragRow({{"files", kDragFlagFileURL}, {"text", kDragFlagText}});
  auto files = made->items().at(0), text = made->items().at(1);
  // Selection and highlight are set before the drag to show that registering it clears the
  // selection.
  made->setSelectedItem(text, kSelectionMethodKeyboard);
  made->setHilited(true);
  auto drag =
      std::make_shared<FakeDrag>(pasteboardOf({itemWith({{"public.file-url", "file:///tmp/a"}})}));
  registry->registerDragOperation(drag);
  EXPECT_TRUE(files->canReceiveCurrentDragOperation());
  EXPECT_FALSE(text->canReceiveCurrentDragOperation());
  EXPECT_EQ(files->view()->presentationAlphaValue(), 1.0);
  // The refusing item is dimmed at once: both its model alpha and its presentation alpha are 0.25
  // right after registering.
  EXPECT_FLOAT_EQ(text->view()->presentationAlphaValue(), 0.25);
  EXPECT_FLOAT_EQ(text->view()->alphaValue(), 0.25);
  // No selection while the drag lasts; the row's buttons fade out.
  EXPECT_EQ(made->selectedItem(), nullptr);
  // The row's add button is faded to zero while the drag lasts.
  EXPECT_EQ(made->addButton()->alphaValue(), 0);

  registry->deregisterDragOperation();
  // After the end the row draws no border.
  EXPECT_FALSE(made->renderBorder());
  // The model alpha is back to 1 at once, but the shown alpha stays at 0.25 until the animation
  // clock advances.
  EXPECT_EQ(text->view()->alphaValue(), 1.0);
  EXPECT_FLOAT_EQ(text->view()->presentationAlphaValue(), 0.25);
  // At 0.125 s the shown alpha lies between 0.3 and 0.95; by 0.325 s it has reached 1. The item
  // that could take the drag never moved.
  advance(0.125);
  const double midway = text->view()->presentationAlphaValue();
  EXPECT_GT(midway, 0.3);
  EXPECT_LT(midway, 0.95);
  advance(0.2);
  EXPECT_EQ(text->view()->presentationAlphaValue(), 1.0);
  EXPECT_EQ(files->view()->presentationAlphaValue(), 1.0);
  // The answer stays until the next drag.
  EXPECT_FALSE(text->canReceiveCurrentDragOperation());
}

TEST_F(TabRowDragTest, ARefreshAskedDuringTheDragRunsWhenItEnds) {
  auto made = dragRow({{"a", 0}});
  // Gives the row code its way of asking whether a drag is in progress, backed by this fixture's
  // registry.
  tabrow::setDragOperationQuery([this] { return registry->dragOperationIsInProgress(); });
  registry->registerDragOperation(std::make_shared<FakeDrag>());
  recording().clear();
  // A refresh asked for mid-drag. The host change it causes is held back while the drag lasts and
  // happens exactly once after the end.
  made->itemsHaveChangedWithMaintainSelection(false, true);
  advance(0.1);
  EXPECT_EQ(std::count(recording().begin(), recording().end(), "host changed"), 0);
  registry->deregisterDragOperation();
  advance(0.1);
  EXPECT_EQ(std::count(recording().begin(), recording().end(), "host changed"), 1);
}

TEST_F(TabRowDragTest, DragItemsFollowThePasteboardOrderWithTheirOwnMasksAndContents) {
  dragRow({{"a", 0}});
  // A separator's saved name and identifier, stored as a property list under the separator type.
  auto separatorState = std::make_shared<PasteboardItem>();
  separatorState->setPropertyList(
      PlistValue(PlistDictionary{{ItemNameKey, PlistValue(std::string("Gap"))},
                                 {ItemUniqueIDKey, PlistValue(std::string("SEP-1"))}}),
      DragTypeSeparatorItem);
  FakeDrag drag(pasteboardOf({itemWith({{"public.file-url", "file:///tmp/a%20b.txt"},
                                        {"public.url", "https://example.com/"}}),
                              itemWith({{"com.example.unknown", "x"}}), separatorState}));
  auto dragItems = registry->getDragItemsOfDragOperation(drag);
  ASSERT_EQ(dragItems.size(), 3u);
  // The two types on the first pasteboard item combine: 0x4001 is public.file-url's 0x1 with
  // public.url's 0x4000.
  EXPECT_EQ(dragItems[0]->dragTypes(), 0x4001);
  const auto& first = dragItems[0]->commonContents();
  // The file URL is kept as the escaped string it arrived as.
  EXPECT_EQ(std::any_cast<std::string>(first.at(DragContentsFileURLKey)), "file:///tmp/a%20b.txt");
  EXPECT_EQ(std::any_cast<std::string>(first.at(DragContentsWebURLKey)), "https://example.com/");
  // Each drag item keeps the pasteboard item it came from.
  EXPECT_EQ(dragItems[0]->pasteboardItem(), drag.draggingPasteboard()->pasteboardItems()[0]);
  // Unknown types: mask 0 and nothing decoded.
  EXPECT_EQ(dragItems[1]->dragTypes(), 0);
  EXPECT_TRUE(dragItems[1]->commonContents().empty());
  // A separator's state makes a separator the size of the first row's items.
  EXPECT_EQ(dragItems[2]->dragTypes(), 0x200);
  auto separator = std::dynamic_pointer_cast<SeparatorItem>(std::any_cast<std::shared_ptr<Item>>(
      dragItems[2]->commonContents().at(DragContentsSeparatorItemKey)));
  ASSERT_TRUE(separator);
  EXPECT_EQ(separator->name(), "Gap");
  // A dropped separator is a new one: it takes an identifier of its own.
  EXPECT_NE(separator->uniqueID(), "SEP-1");
  EXPECT_EQ(separator->view()->frame().size, rows.front()->itemSize());
  EXPECT_EQ(quorvant->registeredItemWithUniqueID(separator->uniqueID()), separator);
}

TEST_F(TabRowDragTest, OtherProgramsPasteboardsDecodeOnlyWhatIsSound) {
  struct Case {
    std::string type;
    std::string data;
    std::string key;  // empty: nothing decoded
  };
  // Each case stores raw bytes under one type, and only a sound value yields a key. The string
  // built with an explicit length of 12 keeps its embedded NUL, which the plain char pointer
  // constructor would stop at.
  const std::vector<Case> cases = {
      {"public.file-url", std::string("file:///tmp/\xff\xfe"), ""},
      {"public.file-url", "relative/path.txt", ""},
      {"public.file-url", "file:///a b", ""},
      {"public.file-url", "", ""},
      {"public.url", "https://example.com/x", DragContentsWebURLKey},
      {"public.url", "not a url", ""},
      {"public.url", "https:", ""},
      {"public.url", std::string("https://a/\0b", 12), ""},
      {DragTypeSeparatorItem, "not a property list", ""},
      // Text and pictures travel as payloads, whatever their bytes.
      {"public.rtf", "{\\rtf1 x}", DragContentsTextCubbyKey},
      {"public.utf8-plain-text", "", DragContentsTextCubbyKey},
      {"public.png", "not a picture", DragContentsImageCubbyKey},
      // Classes not built leave their keys out.
      {DragTypeWebSiteItem, "", ""},
  };
  for (const auto& c : cases) {
    // Labels every expectation in this pass with the type and data, since the loop has no other
    // name for its case.
    SCOPED_TRACE(c.type + " " + c.data);
    auto item = std::make_shared<PasteboardItem>();
    // setData stores the bytes unparsed, so even the separator type is given bytes that are not a
    // property list.
    item->setData(platform::PlistData(c.data.begin(), c.data.end()), c.type);
    auto contents = registry->dragContentsOfPasteboardItem(*item);
    if (c.key.empty())
      EXPECT_TRUE(contents.empty());
    else
      EXPECT_EQ(contents.count(c.key), 1u);
  }
  // A saved state of the wrong shape, or with an identifier that cannot key
  // files, is read as the class reads any state.
  for (const PlistValue& state :
       {PlistValue(std::string("text")), PlistValue(platform::PlistArray{})}) {
    // A string or an array where a dictionary of state is expected decodes to nothing.
    auto item = std::make_shared<PasteboardItem>();
    item->setPropertyList(state, DragTypeSeparatorItem);
    EXPECT_TRUE(registry->dragContentsOfPasteboardItem(*item).empty());
  }
  auto item = std::make_shared<PasteboardItem>();
  // A dictionary with a path-like identifier and a number for a name still makes a separator. It
  // is given a usable identifier of its own, never the one supplied.
  item->setPropertyList(
      PlistValue(PlistDictionary{{ItemUniqueIDKey, PlistValue(std::string("../../x"))},
                                 {ItemNameKey, PlistValue(std::int64_t{7})}}),
      DragTypeSeparatorItem);
  auto contents = registry->dragContentsOfPasteboardItem(*item);
  ASSERT_EQ(contents.count(DragContentsSeparatorItemKey), 1u);
  auto made = std::any_cast<std::shared_ptr<Item>>(contents.at(DragContentsSeparatorItemKey));
  EXPECT_TRUE(isUsableUniqueID(made->uniqueID()));
  EXPECT_NE(made->uniqueID(), "../../x");
}

TEST_F(TabRowDragTest, FileSystemItemsGoOnPasteboardsAsTheirFileURLAlone) {
  // A folder name with non-ASCII letters, a space and a percent sign, to check the escaping on a
  // directory.
  const std::string folder = home + "/Ünïcødé 100% Folder";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string name;
    bool directory;
    std::string url;
  };
  // Expected escaping: a space becomes %20, a percent sign becomes %25, and non-ASCII letters
  // become their percent-escaped UTF-8 bytes.
  const std::vector<Case> cases = {
      {"a b.txt", false, "file://" + home + "/a%20b.txt"},
      {"100%.txt", false, "file://" + home + "/100%25.txt"},
      {"Ünï.txt", false, "file://" + home + "/%C3%9Cn%C3%AF.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home + "/" + c.name;
    // Writes the file, so the item is made for a path that exists.
    std::ofstream(path) << "x";
    auto item = FileItem::itemWithFrame(platform::Rect(0, 0, 77, 77), c.name, path);
    ASSERT_TRUE(item);
    // A file item offers only the file URL type. Converting the URL back gives the same path, and
    // any other type gives nothing.
    EXPECT_EQ(item->writableTypesForPasteboard(),
              std::vector<std::string>{platform::kPasteboardTypeFileURL});
    auto value = item->pasteboardPropertyListForType(platform::kPasteboardTypeFileURL);
    ASSERT_TRUE(value && value->string());
    EXPECT_EQ(*value->string(), c.url);
    EXPECT_EQ(platform::pathOfFileURL(*value->string()), path);
    EXPECT_FALSE(item->pasteboardPropertyListForType(DragTypeSeparatorItem));
  }
  auto folderItem = FolderItem::itemWithFrame(platform::Rect(0, 0, 77, 77), "F", folder);
  ASSERT_TRUE(folderItem);
  auto value = folderItem->pasteboardPropertyListForType(platform::kPasteboardTypeFileURL);
  ASSERT_TRUE(value && value->string());
  // A folder's URL ends with a slash, and so does the path it converts back to.
  EXPECT_EQ(value->string()->back(), '/');
  EXPECT_EQ(platform::pathOfFileURL(*value->string()), folder + "/");

  // Without a path it writes nothing.
  auto pathless = FileItem::itemWithFrame(
      platform::Rect(0, 0, 77, 77), PlistDictionary{{ItemNameKey, PlistValue(std::string("x"))}});
  // An item made from saved state with only a name has no path, so it offers no types and writes
  // no URL.
  ASSERT_TRUE(pathless);
  EXPECT_TRUE(pathless->writableTypesForPasteboard().empty());
  EXPECT_FALSE(pathless->pasteboardPropertyListForType(platform::kPasteboardTypeFileURL));

  // Dragged, it becomes one pasteboard item that decodes back to its URL.
  const std::string path = home + "/a b.txt";
  auto file = FileItem::itemWithFrame(platform::Rect(0, 0, 77, 77), "a b.txt", path);
  // The dragging item refers back to its file item and uses the item view's current frame.
  auto dragging = file->draggingItem();
  EXPECT_EQ(dragging->item(), file);
  EXPECT_EQ(dragging->draggingFrame(), file->view()->frame());
}

TEST_F(TabRowDragTest, APlainItemWritesNoTypesAndItsStateUnderAny) {
  auto plain = Item::itemWithFrame(platform::Rect(0, 0, 77, 77), nullptr, std::string("Plain"));
  EXPECT_TRUE(plain->writableTypesForPasteboard().empty());
  // No types and no writing options, yet asked for any type it returns its state as a name and
  // identifier dictionary.
  EXPECT_EQ(plain->writingOptionsForType("any"), 0u);
  auto value = plain->pasteboardPropertyListForType("any");
  ASSERT_TRUE(value && value->dictionary());
  EXPECT_EQ(*value->dictionary(),
            (PlistDictionary{{ItemNameKey, PlistValue(std::string("Plain"))},
                             {ItemUniqueIDKey, PlistValue(plain->uniqueID())}}));
  // Its drop goes to its row, which takes nothing yet.
  auto made = dragRow({{"a", 0}});
  FakeDrag drag;
  // Both drops are refused: the row's item and the plain item each report false.
  EXPECT_FALSE(made->items().at(0)->receiveDragOperation(drag, {}));
  EXPECT_FALSE(plain->receiveDragOperation(drag, {}));
}

TEST_F(TabRowDragTest, ANewViewFrameIsShownAtOnceWithTheImageFittedToIt) {
  auto item = Item::itemWithFrame(platform::Rect(0, 0, 77, 77),
                                  platform::Image::make(platform::Size{32, 32}), std::string("i"));
  // needsDisplay is cleared first, so the true seen afterwards can only come from setViewFrame.
  item->itemView()->setNeedsDisplay(false);
  // With false as its second argument the new frame is in place immediately.
  item->setViewFrame(platform::Rect(10, 0, 50, 50), false);
  EXPECT_EQ(item->view()->frame(), platform::Rect(10, 0, 50, 50));
  EXPECT_TRUE(item->itemView()->needsDisplay());
}

TEST_F(TabRowDragTest, RowsAndItemViewsRegisterTheDragTheyMeetAndEndItOnce) {
  auto made = dragRow({{"a", 0}});
  auto pasteboard = pasteboardOf({itemWith({{"public.file-url", "file:///tmp/a"}})});
  // A real session begun from outside at a point far off screen, going through the views rather
  // than the registry directly.
  auto session = platform::DraggingSession::beginFromOutside(pasteboard, {-5000, -5000});
  ASSERT_TRUE(session);
  auto itemView = made->items().at(0)->itemView();
  ASSERT_TRUE(itemView);
  // The row's draggingEntered registers the drag with quorvant and answers every operation. The
  // mask it records is kDragFlagFileURL.
  EXPECT_EQ(made->draggingEntered(*session), platform::kDragOperationEvery);
  EXPECT_TRUE(quorvant->dragOperationIsInProgress());
  EXPECT_EQ(quorvant->currentDragOperation().get(), session.get());
  EXPECT_EQ(quorvant->getCurrentDragTypes(), kDragFlagFileURL);
  // Entering the row's item view with the same session gives the same answer, and the row asks for
  // no periodic updates.
  EXPECT_EQ(itemView->draggingEntered(*session), platform::kDragOperationEvery);
  EXPECT_FALSE(made->wantsPeriodicDraggingUpdates());
  // The drop reports success, and concluding it ends the drag; the later draggingEnded comes after
  // the drag has already ended.
  EXPECT_TRUE(made->performDragOperation(*session));
  made->concludeDragOperation(*session);
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  made->draggingEnded(*session);

  // Entering through the item view alone registers the drag again.
  itemView->draggingEntered(*session);
  EXPECT_TRUE(quorvant->dragOperationIsInProgress());
  // A drop on the item goes to its row, which takes nothing: the panel stays.
  EXPECT_TRUE(itemView->performDragOperation(*session));
  // The item view's draggingEnded ends the drag, and the session is then cancelled.
  itemView->draggingEnded(*session);
  EXPECT_FALSE(quorvant->dragOperationIsInProgress());
  session->cancel();
}

}  // namespace tab_row_drag_tests
