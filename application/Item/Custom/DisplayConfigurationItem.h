#pragma once
// An item that remembers an arrangement of the displays (which, where and at
// what size) and puts the system back into it when invoked. Its icon pictures
// the arrangement, with a check mark while the displays are so arranged.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/CustomItem.h"
#include "Quorvant/Quorvant.h"

inline const std::string kDisplayConfigurationItemName = "Display Configuration";
// A display's entry.
inline const std::string kDisplayIDKey = "ID";
inline const std::string kDisplayOriginXKey = "OriginX";
inline const std::string kDisplayOriginYKey = "OriginY";
inline const std::string kDisplayWidthKey = "Width";
inline const std::string kDisplayHeightKey = "Height";
// Saved-state keys.
inline const std::string kDisplayConfigurationsKey = "Configurations";
inline const std::string kIntermediateIconImageDataKey = "Icon Image Data";

class DisplayConfigurationItem : public CustomItem, public EventListener {
 public:
  static constexpr std::uint32_t kMaximumDisplays = 20;
  static constexpr double kNoticeDuration = 2.0;
  static constexpr double kIconFadeOutDelay = 0.2;
  static constexpr double kIconFadeInDelay = 0.7;

  // Results of `canSetSystemToCurrentConfiguration`.
  enum ApplyCheck : std::int32_t {
    kApplyCheckMatchingDisplays = 0,
    kApplyCheckMissingDisplay = 1,
    kApplyCheckExtraDisplays = 2,
    kApplyCheckDifferentDisplays = 3,
    kApplyCheckNoDisplayList = 4,
  };

  // A new item without a configuration, showing the plain monitor.
  static std::shared_ptr<DisplayConfigurationItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<DisplayConfigurationItem> itemWithFrame(
      platform::Rect frame, const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() {
    return ItemInformation(kDisplayConfigurationItemName, &itemClass());
  }

  std::int32_t type() const override { return kItemTypeDisplayConfiguration; }
  bool mayUseInherentLabel() const override;
  std::int32_t labelDecorationStyle() const override { return 4; }
  std::optional<std::string> inherentLabel() const override { return name(); }
  platform::PlistDictionary state() const override;
  void invoke() override;
  bool shouldDismissQuorvantWhenInvoked() const override { return displays_.has_value(); }
  bool configurable() const override { return true; }
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  void updateIcon() override { updateIconWithAnimate(false); }
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  bool matchesCurrentDisplayConfiguration() const;
  std::int32_t canSetSystemToCurrentConfiguration() const;
  void setSystemToCurrentConfiguration();
  void captureCurrentConfigurationSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void changeNameSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void openSystemDisplaysSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void updateIconWithAnimate(bool animate);
  // The screen's desktop picture at that size, else the display's contents;
  // null when neither can be had.
  static std::shared_ptr<platform::Image> imageForDisplayWithID(std::uint32_t display,
                                                                platform::Size size);
  std::shared_ptr<platform::Image> generateFinalIconImage();
  std::shared_ptr<platform::Image> getIntermediateIconImage();
  void displayConfigurationChanged() override { updateIconWithAnimate(false); }

  const std::optional<std::vector<platform::PlistDictionary>>& displays() const {
    return displays_;
  }
  void setDisplays(std::optional<std::vector<platform::PlistDictionary>> displays) {
    displays_ = std::move(displays);
  }
  const std::shared_ptr<platform::Image>& intermediateIconImage() const {
    return intermediateIconImage_;
  }

 private:
  bool initNew(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  std::shared_ptr<DisplayConfigurationItem> self();

  std::optional<std::vector<platform::PlistDictionary>> displays_;
  std::shared_ptr<platform::Image> intermediateIconImage_;
  // Its saved form, kept with it.
  mutable platform::PlistData intermediateIconData_;
};
