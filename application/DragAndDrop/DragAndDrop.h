#pragma once
// The application's own pasteboard types, the drag type mask built from a
// drag's types, the keys of the contents decoded from a dragged pasteboard
// item, and the two roles of an item drag: its source row and the receiver
// that took the item.
#include <cstdint>
#include <memory>
#include <string>

class Item;

inline const std::string DragTypeSeparatorItem = "com.velmora.quorvant.separator";
inline const std::string DragTypeAutoTypeItem = "com.velmora.quorvant.autotype";
inline const std::string DragTypeClipboardItem = "com.velmora.quorvant.clipboard";
inline const std::string DragTypeClipItem = "com.velmora.quorvant.clip";
inline const std::string DragTypeMetaFolderItem = "com.velmora.quorvant.metafolder";
inline const std::string DragTypeScreenShotItem = "com.velmora.quorvant.screenshot";
inline const std::string DragTypeWebSiteItem = "com.velmora.quorvant.website";
inline const std::string DragTypeDisplayConfigurationItem =
    "com.velmora.quorvant.displayconfiguration";
inline const std::string DragTypePreferencePaneItem = "com.velmora.quorvant.preferencepane";
inline const std::string DragTypeCubbyholeItem = "com.velmora.quorvant.cubbyhole";

// Bits of the drag type mask (0x2 is not used).
inline constexpr std::int32_t kDragFlagFileURL = 0x1;
inline constexpr std::int32_t kDragFlagText = 0x4;
inline constexpr std::int32_t kDragFlagImage = 0x8;
inline constexpr std::int32_t kDragFlagWebSite = 0x10;
inline constexpr std::int32_t kDragFlagAutoType = 0x20;
inline constexpr std::int32_t kDragFlagMetaFolder = 0x40;
inline constexpr std::int32_t kDragFlagScreenShot = 0x80;
inline constexpr std::int32_t kDragFlagClipboard = 0x100;
inline constexpr std::int32_t kDragFlagSeparator = 0x200;
inline constexpr std::int32_t kDragFlagClip = 0x400;
inline constexpr std::int32_t kDragFlagDisplayConfiguration = 0x800;
inline constexpr std::int32_t kDragFlagPreferencePane = 0x1000;
inline constexpr std::int32_t kDragFlagCubbyhole = 0x2000;
inline constexpr std::int32_t kDragFlagWebURL = 0x4000;

// Keys of a dragged item's decoded contents; a key is present only when its
// content was found.
inline const std::string DragContentsFileURLKey = "DragContentsFileURL";
inline const std::string DragContentsWebURLKey = "DragContentsWebURL";
inline const std::string DragContentsImageCubbyKey = "DragContentsImageCubby";
inline const std::string DragContentsTextCubbyKey = "DragContentsTextCubby";
inline const std::string DragContentsSeparatorItemKey = "DragContentsSeparator";
inline const std::string DragContentsAutoTypeItemKey = "DragContentsAutoType";
inline const std::string DragContentsClipboardItemKey = "DragContentsClipboard";
inline const std::string DragContentsClipItemKey = "DragContentsClip";
inline const std::string DragContentsMetaFolderItemKey = "DragContentsMetaFolder";
inline const std::string DragContentsScreenShotItemKey = "DragContentsScreenShot";
inline const std::string DragContentsWebSiteItemKey = "DragContentsWebSite";
inline const std::string DragContentsDisplayConfigurationItemKey =
    "DragContentsDisplayConfiguration";
inline const std::string DragContentsPreferencePaneItemKey = "DragContentsPreferencePane";
inline const std::string DragContentsCubbyholeItemKey = "DragContentsCubbyhole";

// The row an item is dragged out of.
class DragAndDropSource {
 public:
  virtual ~DragAndDropSource() = default;
  virtual bool canRelinquishOwnershipOfDraggedItem() { return true; }
  // The drag ended; `receiver` took the item, or is null when nothing did.
  virtual void draggedItem(const std::shared_ptr<Item>& item,
                           const std::shared_ptr<class DragAndDropReceiver>& wasReceived) = 0;
  virtual void dragWasNotReceived(const std::shared_ptr<Item>&) {}
};

// A row or item that took a dropped item.
class DragAndDropReceiver {
 public:
  virtual ~DragAndDropReceiver() = default;
  // Whether the receiver keeps the item, so its source must not put it back.
  virtual bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>& item) = 0;
};
