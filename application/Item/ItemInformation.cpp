/*
 * Keeps one list, in order, of the item classes the program knows. It starts as a copy of the
 * built-in records, and the functions below edit it. Registering replaces a record with the same
 * name in place, or appends it. Hiding removes the record. Unregistering a built-in name puts the
 * original built-in record back in its place. Each lookup scans the list in order and returns the
 * first name or pasteboard type that matches.
 */
#include <algorithm>

#include "Item/Applications/ApplicationItem.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Clipboard/ClipItem.h"
#include "Item/Clipboard/ClipboardItem.h"
#include "Item/Clipboard/CubbyholeItem.h"
#include "Item/Custom/DisplayConfigurationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/Item.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Item/Custom/PreferencePaneItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Files/ServerItem.h"
#include "Item/Files/VolumeItem.h"
#include "Item/Custom/WebPageItem.h"

namespace {

// Built-in records are static objects of their classes; a registered
// stand-in is owned here.
using Registry = std::vector<std::shared_ptr<const ItemClass>>;

std::shared_ptr<const ItemClass> builtIn(const ItemClass& record) {
  // This is the aliasing constructor with an empty owner. The pointer refers to the static record
  // but owns nothing, so the record is never freed through it.
  return std::shared_ptr<const ItemClass>(std::shared_ptr<void>(), &record);
}

// The classes this program has; a class joins with its line here. The
// custom row's kinds (CustomProvider::customItemClassNames) and its add
// menu (kAddEntries) keep their own orders.
const Registry& builtInClasses() {
  static const Registry classes{
      builtIn(FileItem::itemClass()),        builtIn(FolderItem::itemClass()),
      builtIn(ApplicationItem::itemClass()), builtIn(VolumeItem::itemClass()),
      builtIn(ServerItem::itemClass()),      builtIn(SeparatorItem::itemClass()),
      builtIn(ClipItem::itemClass()),
      builtIn(ClipboardItem::itemClass()),
      builtIn(AutoTypeItem::itemClass()),
      builtIn(MetaFolderItem::itemClass()),
      builtIn(CubbyholeItem::itemClass()),
      builtIn(DisplayConfigurationItem::itemClass()),
      builtIn(PreferencePaneItem::itemClass()),
      builtIn(ScreenShotItem::itemClass()),
      builtIn(WebPageItem::itemClass()),
  };
  return classes;
}

Registry& registry() {
  // The list is copied from the built-ins on first use, so later edits never touch
  // builtInClasses(), which unregisterItemClass reads as the reference order.
  static Registry classes = builtInClasses();
  return classes;
}

}  // namespace

void registerItemClass(const ItemClass& itemClass) {
  // The record is copied, so the caller's ItemClass may go away after the call.
  auto record = std::make_shared<const ItemClass>(itemClass);
  auto& classes = registry();
  auto found = std::find_if(classes.begin(), classes.end(),
                            [&](const auto& entry) { return entry->name == itemClass.name; });
  if (found != classes.end())
    *found = std::move(record);
  else
    classes.push_back(std::move(record));
}

void unregisterItemClass(const std::string& name) {
  // A stand-in for a built-in class, or a hidden built-in class, gives its
  // place back to the class; the others keep their order.
  const auto& builtIns = builtInClasses();
  const bool isBuiltIn = std::any_of(builtIns.begin(), builtIns.end(),
                                     [&](const auto& record) { return record->name == name; });
  if (!isBuiltIn) {
    std::erase_if(registry(), [&](const auto& entry) { return entry->name == name; });
    return;
  }
  Registry rebuilt;
  auto& classes = registry();
  for (const auto& record : builtIns) {
    auto found = std::find_if(classes.begin(), classes.end(),
                              [&](const auto& entry) { return entry->name == record->name; });
    if (record->name == name)
      rebuilt.push_back(record);
    else if (found != classes.end())
      rebuilt.push_back(*found);
  }
  for (const auto& entry : classes)
    if (std::none_of(builtIns.begin(), builtIns.end(),
                     [&](const auto& record) { return record->name == entry->name; }))
      rebuilt.push_back(entry);
  classes = std::move(rebuilt);
}

void hideItemClass(const std::string& name) {
  // A hidden built-in stays out until unregisterItemClass is called with its name.
  std::erase_if(registry(), [&](const auto& entry) { return entry->name == name; });
}

const ItemClass* itemClassNamed(const std::string& name) {
  for (const auto& record : registry())
    if (record->name == name) return record.get();
  return nullptr;
}

const ItemClass* itemClassForPasteboardType(const std::string& type) {
  // An empty type is rejected before the loop, so classes whose pasteboardType is empty never
  // match.
  if (type.empty()) return nullptr;
  for (const auto& record : registry())
    if (record->pasteboardType == type) return record.get();
  return nullptr;
}

std::vector<const ItemClass*> registeredItemClasses() {
  std::vector<const ItemClass*> classes;
  for (const auto& record : registry()) classes.push_back(record.get());
  return classes;
}

ItemInformation itemInformationForClassNamed(const std::string& name) {
  const ItemClass* record = itemClassNamed(name);
  // An unknown name gives a default-constructed ItemInformation instead of failing.
  return record ? ItemInformation(record->informationName, record) : ItemInformation();
}
