/*
 * Classifies what a drag carries by its pasteboard types, prepares and restores the panel's rows
 * around a drag, decodes dropped pasteboard items into drag items, and settles an item dragged out
 * of a row. registerDragOperation records the drag and its type mask and sets up every row.
 * getDragItemsOfDragOperation builds one DragItem per pasteboard item through
 * dragContentsOfPasteboardItem. deregisterDragOperation tears the rows down and calls endItemDrag,
 * which tells the recorded source who received its item; startDragWithItem and
 * endDragNoViewRegistered work on the same recorded item, source and receiver.
 */
#include "Quorvant/DragRegistry.h"

#include "Item/Item.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "common/Clipboard/Cubby.h"
#include "platform/FileURL.h"

namespace {

// Maps one pasteboard type to the drag flag it adds; type points at one of the namespace-scope
// constants or registered type names, which live for the whole program, so the table holds no
// copies.
struct MaskRule {
  const std::string* type;
  std::int32_t flag;
};

const std::string kTypeFileURL = "public.file-url";
const std::string kTypeWebURL = "public.url";
const std::string kTypeUTF8Text = "public.utf8-plain-text";
const std::string kTypeRTF = "public.rtf";
const std::string kTypeUTF16Text = "public.utf16-external-plain-text";
const std::string kTypeLegacyString = "NSStringPboardType";
const std::string kTypeTIFF = "public.tiff";
const std::string kTypeLegacyTIFF = "NeXT TIFF v4.0 pasteboard type";

// Several types add the same flag, so a drag offering both UTF-8 text and RTF gets kDragFlagText
// once; order does not change the result because flags are only OR'ed together.
const MaskRule kMaskRules[] = {
    {&kTypeFileURL, kDragFlagFileURL},
    {&kTypeUTF8Text, kDragFlagText},
    {&kTypeRTF, kDragFlagText},
    {&kTypeUTF16Text, kDragFlagText},
    {&kTypeLegacyString, kDragFlagText},
    {&kTypeTIFF, kDragFlagImage},
    {&kTypeLegacyTIFF, kDragFlagImage},
    {&DragTypeWebSiteItem, kDragFlagWebSite},
    {&DragTypeAutoTypeItem, kDragFlagAutoType},
    {&DragTypeMetaFolderItem, kDragFlagMetaFolder},
    {&DragTypeScreenShotItem, kDragFlagScreenShot},
    {&DragTypeClipboardItem, kDragFlagClipboard},
    {&DragTypeSeparatorItem, kDragFlagSeparator},
    {&DragTypeClipItem, kDragFlagClip},
    {&DragTypeDisplayConfigurationItem, kDragFlagDisplayConfiguration},
    {&DragTypePreferencePaneItem, kDragFlagPreferencePane},
    {&DragTypeCubbyholeItem, kDragFlagCubbyhole},
    {&kTypeWebURL, kDragFlagWebURL},
};

// Another program's data: only valid UTF-8 forming an absolute URL is taken.
std::optional<std::string> urlForType(const platform::PasteboardItem& item,
                                      const std::string& type) {
  // Nothing when the item lacks the type; text that is present but is not an absolute URL is
  // dropped too, so callers never store a relative or malformed string.
  auto text = item.stringForType(type);
  if (!text || !platform::isAbsoluteURLString(*text)) return std::nullopt;
  return text;
}

}  // namespace

// Only a DraggingSession can give out shared ownership of itself; any other DraggingInfo yields
// null rather than a handle that owns nothing.
std::shared_ptr<platform::DraggingInfo> sharedDraggingInfo(platform::DraggingInfo& drag) {
  if (auto* session = dynamic_cast<platform::DraggingSession*>(&drag))
    return session->shared_from_this();
  return nullptr;
}

DragRegistry::DragRegistry(RowsQuery rows, FrameQuery itemFrame)
    : rows_(std::move(rows)), itemFrame_(std::move(itemFrame)) {}

void DragRegistry::startDragWithItem(const std::shared_ptr<Item>& item,
                                     const std::shared_ptr<DragAndDropSource>& source) {
  // A new item drag replaces any earlier record; the receiver is cleared because it belonged to
  // the previous drag.
  dragAndDropItem_ = item;
  dragAndDropSource_ = source;
  dragAndDropReceiver_.reset();
}

platform::DragOperation DragRegistry::registerDragOperation(
    const std::shared_ptr<platform::DraggingInfo>& drag) {
  // The same drag entering another view calls this again, and returning early keeps rows from
  // being set up twice; a null drag gets the same answer without being recorded.
  if (!drag || drag == currentDragOperation_) return platform::kDragOperationEvery;
  currentDragOperation_ = drag;
  auto pasteboard = drag->draggingPasteboard();
  // A drag without a pasteboard gets an empty type list, so its mask is 0.
  currentDragTypes_ =
      determineDragTypes(pasteboard ? pasteboard->types() : std::vector<std::string>{});
  const std::int32_t mask = currentDragTypes_;
  // Each row gets the mask to decide what it accepts; null rows are skipped.
  if (rows_)
    for (const auto& row : rows_())
      if (row) row->setupForDragOperation(*drag, mask);
  return platform::kDragOperationEvery;
}

// Each offered type is compared with every rule, and unknown types add nothing. Example:
// {public.file-url, public.tiff} gives kDragFlagFileURL | kDragFlagImage.
std::int32_t DragRegistry::determineDragTypes(const std::vector<std::string>& types) {
  std::int32_t mask = 0;
  for (const auto& type : types)
    for (const auto& rule : kMaskRules)
      if (type == *rule.type) mask |= rule.flag;
  return mask;
}

std::vector<std::shared_ptr<DragItem>> DragRegistry::getDragItemsOfDragOperation(
    const platform::DraggingInfo& drag) const {
  std::vector<std::shared_ptr<DragItem>> dragItems;
  auto pasteboard = drag.draggingPasteboard();
  if (!pasteboard) return dragItems;
  for (const auto& pasteboardItem : pasteboard->pasteboardItems()) {
    if (!pasteboardItem) continue;
    // One DragItem per pasteboard item, each with its own mask, so an item with only a web URL
    // carries kDragFlagWebURL even when another item in the same drag is a file.
    auto dragItem = std::make_shared<DragItem>();
    dragItem->setPasteboardItem(pasteboardItem);
    dragItem->setDragTypes(determineDragTypes(pasteboardItem->types()));
    dragItem->setCommonContents(dragContentsOfPasteboardItem(*pasteboardItem));
    dragItems.push_back(std::move(dragItem));
  }
  return dragItems;
}

std::map<std::string, std::any> DragRegistry::dragContentsOfPasteboardItem(
    const platform::PasteboardItem& pasteboardItem) const {
  // Keys are filled independently, so one item can hold a file URL, a web URL, an image cubby and
  // a text cubby at once.
  std::map<std::string, std::any> contents;
  if (auto url = urlForType(pasteboardItem, kTypeFileURL))
    contents[DragContentsFileURLKey] = std::move(*url);
  if (auto url = urlForType(pasteboardItem, kTypeWebURL))
    contents[DragContentsWebURLKey] = std::move(*url);
  if (auto cubby = Cubby::imageCubbyWithPasteboardItem(pasteboardItem))
    contents[DragContentsImageCubbyKey] = cubby;
  if (auto cubby = Cubby::textCubbyWithPasteboardItem(pasteboardItem))
    contents[DragContentsTextCubbyKey] = cubby;
  // Asked once and shared by every item decoded below; without the query, items are made with an
  // empty rect.
  const platform::Rect frame = itemFrame_ ? itemFrame_() : platform::Rect();
  // Every registered class with a type of its own decodes its items.
  for (const ItemClass* itemClass : registeredItemClasses()) {
    // A class is used only when it has a pasteboard type, a key to file the item under and a
    // factory to rebuild it.
    if (itemClass->pasteboardType.empty() || itemClass->dragContentsKey.empty() ||
        !itemClass->initWithFrameSavedState)
      continue;
    auto state = pasteboardItem.propertyListForType(itemClass->pasteboardType);
    // Anything but a dictionary under that type is skipped; when two classes share a key, the
    // later one in registration order overwrites the earlier.
    const auto* dictionary = state ? state->dictionary() : nullptr;
    if (!dictionary) continue;
    if (auto item = itemClass->initWithFrameSavedState(frame, *dictionary))
      contents[itemClass->dragContentsKey] = item;
  }
  return contents;
}

void DragRegistry::deregisterDragOperation() {
  if (!currentDragOperation_) return;
  // The drag and the row list are taken once, so the same rows get both the teardown and the end
  // calls.
  const auto drag = currentDragOperation_;
  const auto rows = rows_ ? rows_() : std::vector<std::shared_ptr<TabRow>>{};
  for (const auto& row : rows)
    if (row) row->tearDownAfterDragOperation(*drag);
  // Cleared before the rows hear dragOperationDidEnd, so a row that asks whether a drag is in
  // progress then sees none.
  currentDragOperation_.reset();
  endItemDrag();
  // Refreshes asked while the drag lasted run now that it is over.
  for (const auto& row : rows)
    if (row) row->dragOperationDidEnd();
}

void DragRegistry::endItemDrag() {
  // Local strong copies keep the item, source and receiver alive while the callback runs; the
  // source hears only when an item is recorded and the source still exists.
  auto item = dragAndDropItem_;
  auto source = dragAndDropSource_.lock();
  auto receiver = dragAndDropReceiver_.lock();
  if (item && source) source->draggedItem(item, receiver);
  dragAndDropSource_.reset();
  dragAndDropReceiver_.reset();
  dragAndDropItem_.reset();
}

std::shared_ptr<Item> DragRegistry::itemOnItsWayFrom(const DragAndDropSource& source) const {
  // Null unless an item is recorded and source is the recorded one; also null once a receiver has
  // claimed ownership of the item.
  if (!dragAndDropItem_ || dragAndDropSource_.lock().get() != &source) return nullptr;
  auto receiver = dragAndDropReceiver_.lock();
  if (receiver && receiver->wantsOwnershipOfReceivedItem(dragAndDropItem_)) return nullptr;
  return dragAndDropItem_;
}

void DragRegistry::endDragNoViewRegistered(const DragAndDropSource& source, bool putBack) {
  // Does nothing while a drag is registered, since deregisterDragOperation settles that one, or
  // when source is not the recorded one. Without putBack the item goes first, so endItemDrag calls
  // no source; with it, the source is called with whatever receiver was set since
  // startDragWithItem cleared it.
  if (currentDragOperation_ || dragAndDropSource_.lock().get() != &source) return;
  if (!putBack) dragAndDropItem_.reset();
  endItemDrag();
}
