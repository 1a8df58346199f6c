#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Item/FileSystemItem.h"

inline const std::string kFileItem = "File";

class FileItem : public FileSystemItem {
 public:
  static std::shared_ptr<FileItem> itemWithFrame(platform::Rect frame,
                                                 const std::optional<std::string>& name,
                                                 const std::string& path);
  static std::shared_ptr<FileItem> itemWithFrame(platform::Rect frame,
                                                 const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kFileItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeFile; }
  bool decorateable() const override { return true; }
  std::int32_t labelDecorationStyle() const override { return 4; }
  // The setting "Overlay File Names".
  bool mayUseInherentLabel() const override;
  // The name without its extension.
  std::optional<std::string> inherentLabel() const override;
  // The user picks the file's new place in the open panel (files only).
  void identifyMissingRepresentedItem() override;
};
