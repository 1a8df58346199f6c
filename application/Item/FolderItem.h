/*
 * Declares the folder item. It can be decorated, always uses label style 3, and offers its own
 * name as the inherent label whenever the "Overlay Folder Names" setting allows it. A folder whose
 * path is lost is recovered through the open panel.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Item/FileSystemItem.h"

inline const std::string FolderItemName = "Folder";

class FolderItem : public FileSystemItem {
 public:
  static std::shared_ptr<FolderItem> itemWithFrame(platform::Rect frame,
                                                   const std::optional<std::string>& name,
                                                   const std::string& path);
  static std::shared_ptr<FolderItem> itemWithFrame(platform::Rect frame,
                                                   const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(FolderItemName, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  // This is the value 4 in Item.h's numbering; VolumeItem overrides it.
  std::int32_t type() const override { return kItemTypeFolder; }
  bool decorateable() const override { return true; }
  // The style is fixed at 3. The base class would instead pick 4 or 0 from mayUseInherentLabel and
  // inherentLabel.
  std::int32_t labelDecorationStyle() const override { return 3; }
  // The setting "Overlay Folder Names".
  bool mayUseInherentLabel() const override;
  // The label is the item's current name, so renaming the item changes the overlay. It is empty
  // when the item has no name.
  std::optional<std::string> inherentLabel() const override { return name(); }
  // The user picks the folder again in the open panel (folders only).
  void identifyMissingRepresentedItem() override;
};
