/*
 * Tests the item class registry, which maps class names, descriptors, pasteboard types and drag
 * contents keys to item class records. Built-in classes are checked for their fields and for
 * making their own items, and a later class is checked as it registers, is replaced in place and
 * unregisters. A hidden built-in is checked to drop out of every lookup and come back at its old
 * position. The DragRegistry fixture decodes pasteboard items through whatever is registered at
 * the time, so registry changes show up in dragged contents. Separator tests cover style images,
 * the stored default style, saved-state round trips and pasteboard encoding.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "Item/Applications/ApplicationItem.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Clipboard/ClipItem.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/PreferencePaneItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Item/Custom/CustomItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Files/ServerItem.h"
#include "Item/Files/VolumeItem.h"
#include "Item/Custom/WebPageItem.h"
#include "Quorvant/DragRegistry.h"
#include "DragAndDrop/DragAndDrop.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "application/Item/ItemFixture.h"
#include "platform/Bundle.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"

namespace item_class_registry_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// A user-made kind of a later day: decorateable so its menu has every entry.
class StandInItem : public CustomItem {
 public:
  // Builds through make with a lambda that initializes from the frame and saved state; the menu
  // test passes an empty state.
  static std::shared_ptr<StandInItem> itemWithFrame(platform::Rect frame,
                                                    const PlistDictionary& state) {
    return make<StandInItem>([&](StandInItem& item) { return item.initWithFrame(frame, state); });
  }
  // Returning true is what puts Decorate last, after a separator, in this item's menu.
  bool decorateable() const override { return true; }
};

// Adds a pasteboard type and drag contents key to the record, so once it is registered a dragged
// item of that type decodes under "DragContentsStandIn".
ItemClass standInClass() {
  auto record = itemClassRecord<StandInItem>("StandInItem", "Stand-In");
  record.pasteboardType = "com.example.standin";
  record.dragContentsKey = "DragContentsStandIn";
  return record;
}

// Flattens menu entries to titles, with "-" for each separator, so a whole menu compares as one
// vector.
std::vector<std::string> titles(const std::vector<std::shared_ptr<platform::MenuItem>>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

// Wraps a state dictionary as a property list under the given type, the shape that
// dragContentsOfPasteboardItem reads.
std::shared_ptr<platform::PasteboardItem> pasteboardItemOf(const std::string& type,
                                                           const PlistDictionary& state) {
  auto item = std::make_shared<platform::PasteboardItem>();
  item->setPropertyList(PlistValue(state), type);
  return item;
}

}  // namespace

class ItemClassRegistryTest : public ItemTest {
 protected:
  // Unregistering the later class before the base teardown stops it from leaking into the next
  // test's registry.
  void TearDown() override {
    unregisterItemClass("StandInItem");
    ItemTest::TearDown();
  }
  // Each item this registry decodes gets the 40 by 40 frame from this provider, whatever its state
  // holds; the drag tests check that frame.
  DragRegistry drags{nullptr, [] { return platform::Rect(0, 0, 40, 40); }};
};

TEST_F(ItemClassRegistryTest, BuiltInClassesAnswerTheirDescriptorsAndMakeTheirOwnItems) {
  installApplication("com.example.editor", "Editor");
  // freshItems says whether the record has initWithFrame; an empty pasteboardType or
  // dragContentsKey means the record has none.
  struct Case {
    std::string name;
    std::string descriptor;
    ItemInformation information;
    std::string path;
    std::int32_t type;
    bool freshItems;
    std::string pasteboardType;
    std::string dragContentsKey;
  };
  // The order here must be the registration order, because the whole name list is compared against
  // registeredItemClasses.
  const std::vector<Case> cases = {
      {"FileItem", "File", FileItem::information(), makeFile("a.txt"), kItemTypeFile, false, "",
       ""},
      {"FolderItem", "Folder", FolderItem::information(), makeFolder("F"), kItemTypeFolder, false,
       "", ""},
      {"ApplicationItem", "Application", ApplicationItem::information(), "/Applications/Editor.app",
       kItemTypeApplication, false, "", ""},
      {"VolumeItem", "Volume", VolumeItem::information(), "/", kItemTypeVolume, false, "", ""},
      {"ServerItem", "Server", ServerItem::information(), makeFolder("S"), kItemTypeServer, false,
       "", ""},
      {"SeparatorItem", "Separator", SeparatorItem::information(), "", kItemTypeSeparator, true,
       "com.velmora.quorvant.separator", "DragContentsSeparator"},
      // Clips live only in the history row: no descriptor, no fresh items.
      {"ClipItem", "", ItemInformation("", &ClipItem::itemClass()), "", kItemTypeCalendar, false,
       "com.velmora.quorvant.clip", "DragContentsClip"},
      {"ClipboardItem", "Clipboard", ClipboardItem::information(), "", kItemTypeClipboard, true,
       "com.velmora.quorvant.clipboard", "DragContentsClipboard"},
      {"AutoTypeItem", "AutoType", AutoTypeItem::information(), "", kItemTypeAutoType, true,
       "com.velmora.quorvant.autotype", "DragContentsAutoType"},
      {"MetaFolderItem", "Meta-Folder", MetaFolderItem::information(), "", kItemTypeMetaFolder,
       true, "com.velmora.quorvant.metafolder", "DragContentsMetaFolder"},
      // No menu makes an empty cubbyhole.
      {"CubbyholeItem", "Cubbyhole", CubbyholeItem::information(), "", kItemTypeCubbyhole, false,
       "com.velmora.quorvant.cubbyhole", "DragContentsCubbyhole"},
      {"DisplayConfigurationItem", "Display Configuration",
       DisplayConfigurationItem::information(), "", kItemTypeDisplayConfiguration, true,
       "com.velmora.quorvant.displayconfiguration", "DragContentsDisplayConfiguration"},
      // Made only from a pane's path.
      {"PreferencePaneItem", "Settings", PreferencePaneItem::information(), "", kItemTypeGeneric,
       false, "com.velmora.quorvant.preferencepane", "DragContentsPreferencePane"},
      {"ScreenShotItem", "Screen Shot", ScreenShotItem::information(), "", kItemTypeScreenShot,
       true, "com.velmora.quorvant.screenshot", "DragContentsScreenShot"},
      {"WebPageItem", "Web Page", WebPageItem::information(), "", kItemTypeWebPage, true,
       "com.velmora.quorvant.website", "DragContentsWebSite"},
  };
  std::vector<std::string> registered;
  for (const ItemClass* record : registeredItemClasses()) registered.push_back(record->name);
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.name);
  // Compares order and count together: one extra, missing or reordered class fails here.
  EXPECT_EQ(registered, expected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lookup by name, by descriptor information and by the item made must all give this same
    // record pointer.
    const ItemClass* record = itemClassNamed(c.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(itemInformationForClassNamed(c.name).name(), c.descriptor);
    EXPECT_EQ(itemInformationForClassNamed(c.name).itemClass(), record);
    EXPECT_EQ(c.information.name(), c.descriptor);
    EXPECT_EQ(c.information.itemClass(), record);
    EXPECT_EQ(record->pasteboardType, c.pasteboardType);
    EXPECT_EQ(record->dragContentsKey, c.dragContentsKey);
    // initWithFrame is an optional callable, so its truth says whether the class can make an item
    // with no saved state.
    EXPECT_EQ(static_cast<bool>(record->initWithFrame), c.freshItems);
    // Every state carries a name, and only file-system classes also get a path; the rest are
    // rebuilt from the name alone.
    PlistDictionary state{{ItemNameKey, PlistValue("n")}};
    if (!c.path.empty()) state[kFileSystemItemPathKey] = PlistValue(c.path);
    // Builds through the information's class rather than the record, so both routes are shown to
    // meet in one record.
    auto item = c.information.itemClass()->initWithFrameSavedState(kFrame, state);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type(), c.type);
    EXPECT_EQ(&item->classRecord(), record);
    // Only classes that can make fresh items are asked to, and the fresh item must report the same
    // record.
    if (record->initWithFrame) {
      auto fresh = record->initWithFrame(kFrame);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(&fresh->classRecord(), record);
    }
  }
  // Names match exactly; types only of classes that have one.
  for (const std::string name : {"fileitem", "FileItem ", "Item", "", "CustomItem"})
    EXPECT_EQ(itemClassNamed(name), nullptr) << name;
  // An unknown name still gives information, just with a null class.
  EXPECT_EQ(itemInformationForClassNamed("NoSuchBuildItem").itemClass(), nullptr);
  // Pasteboard lookup finds a class by the type in its record.
  EXPECT_EQ(itemClassForPasteboardType(DragTypeSeparatorItem), itemClassNamed("SeparatorItem"));
  // An empty type, a public type no class claims and an unregistered type all find nothing.
  for (const std::string& type :
       {std::string(), std::string("public.file-url"), std::string("com.velmora.quorvant.none")})
    EXPECT_EQ(itemClassForPasteboardType(type), nullptr) << type;
}

TEST_F(ItemClassRegistryTest, ALaterClassOnlyRegistersAndItsDraggedItemsDecode) {
  auto dragged = pasteboardItemOf("com.example.standin", {{ItemNameKey, PlistValue("Later")}});
  // Before registration the type is unknown, so the drag decodes to no contents.
  EXPECT_TRUE(drags.dragContentsOfPasteboardItem(*dragged).empty());
  // Saved so the second registration can be shown to replace rather than append.
  const std::size_t builtInCount = registeredItemClasses().size();

  registerItemClass(standInClass());
  const ItemClass* record = itemClassNamed("StandInItem");
  ASSERT_NE(record, nullptr);
  // A later class goes after every built-in.
  EXPECT_EQ(registeredItemClasses().back(), record);
  EXPECT_EQ(itemClassForPasteboardType("com.example.standin"), record);
  EXPECT_EQ(itemInformationForClassNamed("StandInItem").name(), "Stand-In");
  auto contents = drags.dragContentsOfPasteboardItem(*dragged);
  ASSERT_EQ(contents.count("DragContentsStandIn"), 1u);
  // Contents values are std::any holding shared_ptr<Item>; any_cast throws if the value holds
  // another type.
  auto item = std::any_cast<std::shared_ptr<Item>>(contents.at("DragContentsStandIn"));
  ASSERT_TRUE(std::dynamic_pointer_cast<StandInItem>(item));
  EXPECT_EQ(item->name(), "Later");
  // The frame comes from the registry's provider, not from the dragged state.
  EXPECT_EQ(item->view()->frame(), platform::Rect(0, 0, 40, 40));

  // A second registration replaces the first in its place.
  auto renamed = standInClass();
  // Same name, new descriptor: this is what the replacement must show.
  renamed.informationName = "Renamed";
  registerItemClass(renamed);
  // One more than the built-ins, not two, so the second record took the first one's slot.
  EXPECT_EQ(registeredItemClasses().size(), builtInCount + 1);
  EXPECT_EQ(itemInformationForClassNamed("StandInItem").name(), "Renamed");

  // Unregistering clears the name lookup, the type lookup and decoding together.
  unregisterItemClass("StandInItem");
  EXPECT_EQ(itemClassNamed("StandInItem"), nullptr);
  EXPECT_EQ(itemClassForPasteboardType("com.example.standin"), nullptr);
  EXPECT_TRUE(drags.dragContentsOfPasteboardItem(*dragged).empty());
  // Removing a later class leaves the built-ins in place.
  EXPECT_NE(itemClassNamed("SeparatorItem"), nullptr);
}

TEST_F(ItemClassRegistryTest, AHiddenBuiltInClassIsMissingUntilGivenBackInItsPlace) {
  // Takes a fresh snapshot of the registered names on each call.
  auto names = [] {
    std::vector<std::string> list;
    for (const ItemClass* record : registeredItemClasses()) list.push_back(record->name);
    return list;
  };
  const auto before = names();
  // Hiding drops the class from lookup by name and by its pasteboard type.
  hideItemClass("FolderItem");
  EXPECT_EQ(itemClassNamed("FolderItem"), nullptr);
  EXPECT_EQ(itemClassForPasteboardType(FolderItem::itemClass().pasteboardType), nullptr);
  const auto hidden = names();  // one list: both iterators must come from it
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "FolderItem"), 0);
  // Unregistering a hidden built-in brings it back, and the exact name list shows it returns to
  // its old position.
  unregisterItemClass("FolderItem");
  EXPECT_EQ(names(), before);
  // The restored record is the class's own static record, not a copy.
  EXPECT_EQ(itemClassNamed("FolderItem"), &FolderItem::itemClass());
}

TEST_F(ItemClassRegistryTest, CustomItemMenusEndWithDecorateAfterASeparator) {
  auto item = StandInItem::itemWithFrame(kFrame, {});
  ASSERT_TRUE(item);
  // A user-made class with no type of its own reads as generic.
  EXPECT_EQ(item->type(), kItemTypeGeneric);
  // The base menu leads with Decorate; a user-made item's moves it last.
  ASSERT_EQ(item->Item::configureMenuItems().front()->tag(), kDecorateMenuItemTag);
  // Being removable adds the "Remove from Tab Row...." entry.
  item->setRemovable(true);
  auto entries = item->configureMenuItems();
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"Set Hot Key...", "Remove from Tab Row....",
                                                       "-", "Decorate"}));
  // Decorate is last and opens a submenu.
  EXPECT_EQ(entries.back()->tag(), kDecorateMenuItemTag);
  EXPECT_TRUE(entries.back()->submenu());
  // An item that cannot be decorated ends with the separator.
  // (A separator's own menu is its styles; the base entries are these.)
  auto separator = SeparatorItem::itemWithFrame(kFrame);
  // Calls CustomItem's menu directly, skipping the separator's own style menu; since a separator
  // can't be decorated, its menu ends at the separator.
  EXPECT_EQ(titles(separator->CustomItem::configureMenuItems()),
            (std::vector<std::string>{"Set Hot Key...", "-"}));
}

class SeparatorItemTest : public ItemClassRegistryTest {
 protected:
  // Loads the bundle image for a style, so style 3 reads "Separator3".
  static std::shared_ptr<platform::Image> styleImage(std::int64_t style) {
    return platform::Bundle::main().imageNamed("Separator" + std::to_string(style));
  }
  // Checks both the stored index and that the shown image matches that style's pixels.
  static void expectStyle(const SeparatorItem& item, std::int64_t style) {
    EXPECT_EQ(item.imageIndex(), style);
    ASSERT_TRUE(item.image());
    EXPECT_TRUE(item.image()->hasSamePixelsAs(*styleImage(style)));
  }
};

TEST_F(SeparatorItemTest, StyleImagesExistForEveryStyleAndDiffer) {
  // Styles 0 through 8 must each load, match their bundle image and differ from every lower style,
  // so each pair is compared once.
  for (int style = 0; style <= 8; ++style) {
    SCOPED_TRACE(style);
    ASSERT_TRUE(SeparatorItem::imageWithIndex(style));
    EXPECT_TRUE(SeparatorItem::imageWithIndex(style)->hasSamePixelsAs(*styleImage(style)));
    for (int other = 0; other < style; ++other)
      EXPECT_FALSE(styleImage(style)->hasSamePixelsAs(*styleImage(other))) << other;
  }
  // A negative index gives no image.
  EXPECT_FALSE(SeparatorItem::imageWithIndex(-1));
}

TEST_F(SeparatorItemTest, NewSeparatorsTakeTheStyleLastChosen) {
  struct Case {
    std::optional<PlistValue> stored;
    std::int64_t style;
  };
  // A missing value reads as 0, the string "3" as 3, out-of-range 99 and -2 fall back to 0, and so
  // does a dictionary.
  const std::vector<Case> cases = {
      {std::nullopt, 0},
      {PlistValue(5), 5},
      {PlistValue(8), 8},
      {PlistValue("3"), 3},
      {PlistValue(99), 0},
      {PlistValue(-2), 0},
      {PlistValue(PlistDictionary{}), 0},
  };
  auto& defaults = platform::UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // The key is removed for the missing case so an earlier case's value can't carry over.
    if (c.stored)
      defaults.setObject(*c.stored, "SeparatorIndex");
    else
      defaults.removeObject("SeparatorIndex");
    auto item = SeparatorItem::itemWithFrame(kFrame);
    ASSERT_TRUE(item);
    expectStyle(*item, c.style);
    EXPECT_EQ(item->name(), "");
    EXPECT_FALSE(item->invokable());
    // The class's default image follows the same stored style.
    ASSERT_TRUE(SeparatorItem::defaultImage());
    EXPECT_TRUE(SeparatorItem::defaultImage()->hasSamePixelsAs(*styleImage(c.style)));
  }
}

TEST_F(SeparatorItemTest, SavedStateKeepsStyleNameAndTimeZoneUnderAFreshIdentifier) {
  struct Case {
    PlistDictionary state;
    std::optional<std::string> name;
    std::int64_t style;
    std::optional<std::string> timeZone;
  };
  // The first case's unique ID "SEP-1" must not survive; the last keeps an empty time zone as a
  // value rather than treating it as missing.
  const std::vector<Case> cases = {
      {{{ItemNameKey, PlistValue("Lunch")},
        {ItemUniqueIDKey, PlistValue("SEP-1")},
        {"SeparatorIndex", PlistValue(4)},
        {"SeparatorTimeZone", PlistValue("PST")}},
       "Lunch",
       4,
       "PST"},
      {{}, std::nullopt, 0, std::nullopt},
      // Wrong types count as missing; a style without an image reads as 0.
      {{{ItemNameKey, PlistValue(7)},
        {"SeparatorIndex", PlistValue("four")},
        {"SeparatorTimeZone", PlistValue(3)}},
       std::nullopt,
       0,
       std::nullopt},
      {{{"SeparatorIndex", PlistValue(12)}}, std::nullopt, 0, std::nullopt},
      {{{"SeparatorIndex", PlistValue(8)}, {"SeparatorTimeZone", PlistValue("")}},
       std::nullopt,
       8,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.state.size()) + " " + c.name.value_or("-"));
    auto item = SeparatorItem::itemWithFrame(kFrame, c.state);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), c.name);
    expectStyle(*item, c.style);
    EXPECT_EQ(item->timeZone(), c.timeZone);
    EXPECT_FALSE(item->invokable());
    // The identifier is freshly made, never the saved one, and the new item is registered under
    // it.
    EXPECT_TRUE(isUsableUniqueID(item->uniqueID()));
    EXPECT_NE(item->uniqueID(), "SEP-1");
    EXPECT_EQ(quorvant->registeredItemWithUniqueID(item->uniqueID()), item);
    // Stored again, it comes back the same but for its identifier.
    auto again = SeparatorItem::itemWithFrame(kFrame, item->state());
    // Two items made from one state differ only in unique ID; every other key must match once that
    // key is erased.
    auto first = item->state(), second = again->state();
    EXPECT_NE(first.at(ItemUniqueIDKey), second.at(ItemUniqueIDKey));
    first.erase(ItemUniqueIDKey);
    second.erase(ItemUniqueIDKey);
    EXPECT_EQ(first, second);
  }
}

TEST_F(SeparatorItemTest, StateHoldsExactlyItsKeys) {
  auto item = SeparatorItem::itemWithFrame(kFrame);
  item->setName("Noon");
  item->setStyle(6);
  expectStyle(*item, 6);
  // No time zone key appears until one is set.
  EXPECT_EQ(item->state(), (PlistDictionary{{"Item Name", PlistValue("Noon")},
                                            {"Item Unique ID", PlistValue(item->uniqueID())},
                                            {"SeparatorIndex", PlistValue(6)}}));
  item->setTimeZone("EST");
  // setImageWithIndex changes the stored style as well as the image.
  item->setImageWithIndex(2);
  expectStyle(*item, 2);
  EXPECT_EQ(item->state(), (PlistDictionary{{"Item Name", PlistValue("Noon")},
                                            {"Item Unique ID", PlistValue(item->uniqueID())},
                                            {"SeparatorIndex", PlistValue(2)},
                                            {"SeparatorTimeZone", PlistValue("EST")}}));
  // The pasteboard carries the same state under the separator's own type.
  EXPECT_EQ(item->writableTypesForPasteboard(),
            std::vector<std::string>{"com.velmora.quorvant.separator"});
  // The pasteboard list equals the state, so a drag carries what saving would.
  EXPECT_EQ(item->pasteboardPropertyListForType("com.velmora.quorvant.separator"),
            PlistValue(item->state()));
}

TEST_F(SeparatorItemTest, SeparatorsAreNeitherInvokedNorSpoken) {
  auto item = SeparatorItem::itemWithFrame(kFrame);
  item->setName("Break");
  EXPECT_EQ(item->type(), 12);
  // Separators can't be invoked and don't dismiss on invoke.
  EXPECT_FALSE(item->invokable());
  EXPECT_FALSE(item->shouldDismissQuorvantWhenInvoked());
  // They offer no spoken phrases.
  EXPECT_TRUE(item->speechRecognitionDetails()->phrases().empty());
  // The visual separator is a separator named "Visual Separator".
  EXPECT_EQ(visualSeparatorWithFrame(kFrame)->name(), "Visual Separator");
}

TEST_F(SeparatorItemTest, ADraggedSeparatorDecodesThroughTheRegistry) {
  auto source = SeparatorItem::itemWithFrame(kFrame);
  source->setName("Gap");
  source->setStyle(3);
  source->setTimeZone("CET");
  // The source is encoded through its own pasteboard list for the separator type and rewrapped, as
  // a real drag would carry it.
  auto dragged =
      pasteboardItemOf(DragTypeSeparatorItem,
                       *source->pasteboardPropertyListForType(DragTypeSeparatorItem)->dictionary());
  auto contents = drags.dragContentsOfPasteboardItem(*dragged);
  // Exactly one contents entry, under the separator's drag contents key.
  ASSERT_EQ(contents.size(), 1u);
  auto made = std::dynamic_pointer_cast<SeparatorItem>(
      std::any_cast<std::shared_ptr<Item>>(contents.at("DragContentsSeparator")));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name(), "Gap");
  expectStyle(*made, 3);
  EXPECT_EQ(made->timeZone(), "CET");
  // A dropped separator keeps name, style and time zone but gets its own identifier.
  EXPECT_NE(made->uniqueID(), source->uniqueID());
  // Its frame is the provider's 40 by 40, not the source's frame.
  EXPECT_EQ(made->view()->frame(), platform::Rect(0, 0, 40, 40));
}

}  // namespace item_class_registry_tests
