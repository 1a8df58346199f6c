#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Item/FileSystemItem.h"

inline const std::string kApplicationItem = "Application";

class ApplicationItem : public FileSystemItem {
 public:
  static std::shared_ptr<ApplicationItem> itemWithFrame(platform::Rect frame,
                                            const std::optional<std::string>& name,
                                            const std::string& path);
  static std::shared_ptr<ApplicationItem> itemWithFrame(platform::Rect frame,
                                            const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kApplicationItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeApplication; }
  // Also reads the bundle's identifier.
  void setPath(const std::optional<std::string>& path) override;
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }

 private:
  std::string bundleIdentifier_;
};
