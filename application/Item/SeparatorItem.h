#pragma once
// A thin mark between groups of a row's items; not invoked.
#include "Item/Item.h"

inline const std::string kVisualSeparatorName = "Visual Separator";

class SeparatorItem : public Item {
 public:
  static std::shared_ptr<SeparatorItem> itemWithFrame(platform::Rect frame);
  // Name and identifier from a saved state (a dragged or copied separator).
  static std::shared_ptr<SeparatorItem> itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  std::int32_t type() const override { return kItemTypeSeparator; }
  // Registers the separator's image "Separator0" once.
  static void registerImages();
};
