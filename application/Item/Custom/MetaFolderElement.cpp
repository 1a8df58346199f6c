/*
 * Makes, restores, saves and runs the entries of a meta folder, each either a file path or an
 * embedded item. The class of an embedded kind is looked up by name in the item class registry at
 * each use: elementWithType builds a fresh item through it, while elementWithState and the three
 * ...WithItemState makers go through restoreItem to rebuild one from saved state. When no usable
 * class is registered, restoreItem keeps the saved dictionary and its name instead, and state
 * writes that dictionary back. The element's name is reset by setItem, setFilePath and
 * restoreItem.
 */
#include "Item/Custom/MetaFolderElement.h"

#include "Item/Item.h"
#include "Item/Custom/WebPageItem.h"
#include "Quorvant/Quorvant.h"
#include "common/DictionaryAdditions.h"

namespace {

const platform::Rect kFallbackItemFrame{0, 0, 32, 32};

// The frame restored items get: the tab row's default item frame when quorvant exists and that
// frame has positive width and height, else 32 by 32 at the origin.
platform::Rect defaultItemFrame() {
  if (!quorvant) return kFallbackItemFrame;
  const platform::Rect frame = quorvant->defaultTabRowItemFrame();
  return frame.width() > 0 && frame.height() > 0 ? frame : kFallbackItemFrame;
}

// Indexed by kind; a path (0) gets the empty entry, and kinds outside 0 to 3 get the static empty
// string, so the returned reference stays valid.
const std::string& newElementName(std::int32_t type) {
  static const std::string names[] = {"", "Web Site", "Auto Type", "Screen Shot"};
  static const std::string none;
  return type >= 0 && type <= 3 ? names[type] : none;
}

}  // namespace

// Index 0 is never read, since isEmbeddedType excludes paths.
const std::string& MetaFolderElement::itemClassNameOfType(std::int32_t type) {
  static const std::string names[] = {"", "WebPageItem", "AutoTypeItem", "ScreenShotItem"};
  static const std::string none;
  return isEmbeddedType(type) ? names[type] : none;
}

const ItemClass* MetaFolderElement::itemClassOfType(std::int32_t type) {
  if (!isEmbeddedType(type)) return nullptr;
  const ItemClass* record = itemClassNamed(itemClassNameOfType(type));
  // A registered class counts only if it can be rebuilt from saved state, because restoreItem
  // calls initWithFrameSavedState on it without checking.
  return record && record->initWithFrameSavedState ? record : nullptr;
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::elementWithType(std::int32_t type,
                                                                      platform::Rect frame) {
  // The element is returned even when no item could be made; addEmbeddedElementOfType in the meta
  // folder item checks quorvantItem before keeping it.
  auto element = std::make_shared<MetaFolderElement>();
  element->type_ = type;
  if (!isEmbeddedType(type)) return element;
  const ItemClass* record = itemClassOfType(type);
  if (!record) return element;
  std::shared_ptr<Item> item;
  // The frame-only maker is preferred; a web site class without one falls back to the address
  // maker with an empty address.
  if (record->initWithFrame)
    item = record->initWithFrame(frame);
  else if (type == kMetaFolderElementTypeWebSite && record->itemWithWebAddress)
    item = record->itemWithWebAddress("");
  if (!item) return element;
  // Named before setItem, which copies the item's name into the element.
  item->setName(newElementName(type));
  // A new web site is saved with an empty address and no auto type, typed
  // only when asked.
  if (auto page = std::dynamic_pointer_cast<WebPageItem>(item)) {
    page->setWebPageAddress(std::string());
    page->setAutoTypeID(std::string());
    page->setAutoTypeInvocationMethod(1);
  }
  element->setItem(item);
  return element;
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::elementWithItem(
    std::int32_t type, const std::shared_ptr<Item>& item) {
  auto element = std::make_shared<MetaFolderElement>();
  element->type_ = type;
  if (isEmbeddedType(type)) element->setItem(item);
  return element;
}

void MetaFolderElement::setItem(const std::shared_ptr<Item>& item) {
  item_ = item;
  // An element never holds both a live item and kept state, so state has one source to write.
  keptItemState_.reset();
  name_ = item && item->name() ? *item->name() : std::string();
}

void MetaFolderElement::restoreItem(const platform::PlistDictionary* itemState) {
  if (const ItemClass* record = itemClassOfType(type_)) {
    // With a registered class and no saved state, the item is rebuilt from an empty dictionary.
    setItem(record->initWithFrameSavedState(defaultItemFrame(),
                                            itemState ? *itemState : platform::PlistDictionary{}));
    return;
  }
  // Kept for the class to come: written back as read, named as it is named there.
  if (!itemState) return;
  keptItemState_ = *itemState;
  // Only a string name is taken; otherwise the name stays as it was.
  if (const auto* name = platform::find(*itemState, ItemNameKey); name && name->string())
    name_ = *name->string();
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::webPageElementWithItemState(
    const platform::PlistDictionary& itemState) {
  auto element = std::make_shared<MetaFolderElement>();
  element->type_ = kMetaFolderElementTypeWebSite;
  element->restoreItem(&itemState);
  return element;
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::autoTypeElementWithItemState(
    const platform::PlistDictionary& itemState) {
  auto element = std::make_shared<MetaFolderElement>();
  element->type_ = kMetaFolderElementTypeAutoType;
  element->restoreItem(&itemState);
  return element;
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::screenShotElementWithItemState(
    const platform::PlistDictionary& itemState) {
  auto element = std::make_shared<MetaFolderElement>();
  element->type_ = kMetaFolderElementTypeScreenShot;
  element->restoreItem(&itemState);
  return element;
}

std::shared_ptr<MetaFolderElement> MetaFolderElement::elementWithState(
    const platform::PlistDictionary& state) {
  // A kind outside 0 to 3 is kept as read, with no path, item or kept state, so state writes just
  // that kind back.
  auto element = std::make_shared<MetaFolderElement>();
  // The kind is a 32-bit number; a value of another type counts as missing.
  element->type_ = static_cast<std::int32_t>(longForKey(state, MetaFolderElementTypeKey));
  const platform::PlistValue* info = platform::find(state, MetaFolderElementInfoKey);
  if (element->type_ == kMetaFolderElementTypePath) {
    // A path element whose info is missing or not a string has no path and an empty name.
    if (info && info->string()) element->setFilePath(*info->string());
  } else if (isEmbeddedType(element->type_)) {
    element->restoreItem(info ? info->dictionary() : nullptr);
  }
  return element;
}

void MetaFolderElement::setFilePath(const std::string& path) {
  filePath_ = path;
  name_ = Quorvant::fileNameFromFullPath(path, false);
}

platform::PlistDictionary MetaFolderElement::state() const {
  platform::PlistDictionary state;
  state[MetaFolderElementTypeKey] = platform::PlistValue(static_cast<std::uint32_t>(type_));
  if (type_ == kMetaFolderElementTypePath) {
    // An element with no path writes no info key, which reads back as a path element with no path.
    if (filePath_) state[MetaFolderElementInfoKey] = *filePath_;
  } else if (isEmbeddedType(type_)) {
    if (item_)
      state[MetaFolderElementInfoKey] = item_->state();
    else if (keptItemState_)
      state[MetaFolderElementInfoKey] = *keptItemState_;
  }
  return state;
}

void MetaFolderElement::invoke() {
  if (type_ == kMetaFolderElementTypePath) {
    if (filePath_ && quorvant) quorvant->performSelectionActionForFileAtPath(*filePath_);
    return;
  }
  // Elements with only kept state, or of unknown kinds, do nothing when invoked.
  if (item_ && isEmbeddedType(type_)) item_->invoke();
}

void MetaFolderElement::configure() {
  if (item_ && isEmbeddedType(type_)) {
    // The editor may let the element go through a command it runs.
    auto item = item_;
    item->configure();
    // The name is refreshed from the item after editing; an unnamed item leaves it empty.
    name_ = item->name().value_or(std::string());
  }
  // The panel state is saved even for paths and elements without an item.
  if (quorvant) quorvant->saveState();
}
