#pragma once
// A user-made mark between groups of a row's items, drawn in one of several
// styles; rows neither select it by keys nor invoke it.
#include <cstdint>
#include <optional>
#include <string>

#include "Item/CustomItem.h"

// The name the running applications and windows rows give their separators.
inline const std::string kVisualSeparatorName = "Visual Separator";
inline const std::string kSeparatorItemName = "Separator";
// Saved-state keys.
inline const std::string kSeperatorItemImageIndexKey = "SeparatorIndex";
inline const std::string kSeparatorItemTimeZoneKey = "SeparatorTimeZone";
// The user default that remembers the style last chosen.
inline const std::string kSeperatorItemLastImageIndexKey = "SeparatorIndex";

class SeparatorItem : public CustomItem {
 public:
  // A new separator of the style last chosen, with an empty name.
  static std::shared_ptr<SeparatorItem> itemWithFrame(platform::Rect frame);
  // Style, name and time zone from a saved state (a stored or dragged
  // separator), under a new identifier.
  static std::shared_ptr<SeparatorItem> itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kSeparatorItemName, &itemClass()); }
  // The image of the style last chosen: the icon of the entry that adds one.
  static std::shared_ptr<platform::Image> defaultImage();
  // The image "Separator<index>"; null when there is none.
  static std::shared_ptr<platform::Image> imageWithIndex(std::int64_t index);

  std::int32_t type() const override { return kItemTypeSeparator; }
  bool canBeInvokedByVoiceControl() const override { return false; }
  bool shouldDismissQuorvantWhenInvoked() const override { return false; }
  platform::PlistDictionary state() const override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  void setStyle(std::int32_t style) { setImageWithIndex(style); }
  // Stores the style and shows its image.
  void setImageWithIndex(std::int64_t index);
  std::int64_t imageIndex() const { return imageIndex_; }
  void setImageIndex(std::int64_t index) { imageIndex_ = index; }
  const std::optional<std::string>& timeZone() const { return timeZone_; }
  void setTimeZone(const std::optional<std::string>& timeZone) { timeZone_ = timeZone; }

 private:
  bool initWithStyle(platform::Rect frame, std::int64_t style,
                     const std::optional<std::string>& name);
  std::int64_t imageIndex_ = 0;
  std::optional<std::string> timeZone_;
};

// A new separator named "Visual Separator": the running applications and
// windows rows part their groups with them.
std::shared_ptr<SeparatorItem> visualSeparatorWithFrame(platform::Rect frame);
