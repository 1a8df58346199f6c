/*
 * Declares the volume item, a FolderItem subclass. It inherits the folder's decoration, label
 * style and open-panel reselection, and changes only its class record, descriptor and type number.
 * The state-based maker is the one the record from itemClassRecord calls when a saved volume is
 * restored.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Item/Files/FolderItem.h"

inline const std::string kVolumeItem = "Volume";

class VolumeItem : public FolderItem {
 public:
  static std::shared_ptr<VolumeItem> itemWithFrame(platform::Rect frame,
                                                   const std::optional<std::string>& name,
                                                   const std::string& path);
  static std::shared_ptr<VolumeItem> itemWithFrame(platform::Rect frame,
                                                   const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kVolumeItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  /* This is the value 3, so code that switches on type() tells volumes apart from plain folders
     (4). */
  std::int32_t type() const override { return kItemTypeVolume; }
};
