#pragma once
// A user-made mark between groups of a row's items, drawn in one of several
// styles; rows neither select it by keys nor invoke it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Item/Custom/CustomItem.h"
#include "platform/Clock.h"

class Timer;

// The name the running applications and windows rows give their separators.
inline const std::string kVisualSeparatorName = "Visual Separator";
inline const std::string kSeparatorItemName = "Separator";
// Saved-state keys.
inline const std::string kSeperatorItemImageIndexKey = "SeparatorIndex";
inline const std::string kSeparatorItemTimeZoneKey = "SeparatorTimeZone";
// The user default that remembers the style last chosen.
inline const std::string kSeperatorItemLastImageIndexKey = "SeparatorIndex";
// What the "Apply to All?" alert's two buttons answer.
inline constexpr long kThisSeparatorButton = 1;
inline constexpr long kAllSeparatorsButton = 0;
// The style that is an analog clock.
inline constexpr std::int64_t kSeparatorClockStyle = 8;

// The time a clock's hands show: hour 0 to 11, whole minutes.
struct ClockFace {
  int hour = 0;
  int minute = 0;
  bool operator==(const ClockFace&) const = default;
};

// One rendered clock, shared by every clock of its time zone for a while.
struct ClockImageCache {
  std::shared_ptr<platform::Image> image;
  platform::Date creationDate;
  std::string timeZone;
  ClockFace face;
};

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

  // --- clocks, shared by time zone abbreviation
  // An image under 30 s old of that abbreviation, else a new one.
  static std::shared_ptr<ClockImageCache> sharedAnalogClockImageForTimeZone(
      const std::string& timeZone);
  // Forgets the clocks rendered more than an hour ago.
  static void purgeStaleClocksImages();
  static const std::vector<std::shared_ptr<ClockImageCache>>& clockImages();
  // The face "Separator8" at 200 x 200 points with the hands of the time
  // now in the abbreviation's zone (the system's when it names none).
  static std::shared_ptr<platform::Image> analogClockImageForTimeZone(const std::string& timeZone,
                                                                      ClockFace* face = nullptr);
  // The time the hands of a clock of that abbreviation show at `date`.
  static ClockFace clockFaceForTimeZone(const std::string& timeZone, platform::Date date);
  // The hands' vectors from the centre, y up, on a face of radius `radius`.
  struct Hands {
    platform::Point hour, minute;
  };
  static Hands clockHands(const ClockFace& face, double radius);
  // The abbreviation of the system's zone now.
  static std::string systemTimeZoneAbbreviation();

  ~SeparatorItem() override;
  std::int32_t type() const override { return kItemTypeSeparator; }
  bool canBeInvokedByVoiceControl() const override { return false; }
  bool shouldDismissQuorvantWhenInvoked() const override { return false; }
  bool configurable() const override { return true; }
  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  platform::PlistDictionary state() const override;
  std::vector<std::string> writableTypesForPasteboard() const override;
  void tabRowWillBeDisplayed() override;
  void tabRowWillBeDismissed() override;

  void setStyle(std::int32_t style) { setImageWithIndex(style); }
  // Stores the style, shows its image and starts a clock's refresh.
  void setImageWithIndex(std::int64_t index);
  std::int64_t imageIndex() const { return imageIndex_; }
  void setImageIndex(std::int64_t index) { imageIndex_ = index; }
  const std::optional<std::string>& timeZone() const { return timeZone_; }
  void setTimeZone(const std::optional<std::string>& timeZone) { timeZone_ = timeZone; }
  const std::shared_ptr<Timer>& displayTimer() const { return displayTimer_; }
  // The time the clock's hands show; none until a clock was drawn.
  const std::optional<ClockFace>& clockFace() const { return clockFace_; }

  // A clock redraws while the panel was brought up; the first time it
  // takes the system's zone for good.
  void updateDynamicDisplay();
  // A clock gets its 15 s refresh timer, kept until the row goes.
  void manageDynamicDisplayTimer();

  // --- configure menu actions
  void separatorSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void setClockNameSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void setTimeZoneSelected(const std::shared_ptr<platform::MenuItem>& sender);

 private:
  bool initWithStyle(platform::Rect frame, std::int64_t style,
                     const std::optional<std::string>& name);
  std::shared_ptr<platform::MenuItem> entry(const std::string& title,
                                            void (SeparatorItem::*action)(
                                                const std::shared_ptr<platform::MenuItem>&));
  std::int64_t imageIndex_ = 0;
  std::optional<std::string> timeZone_;
  std::shared_ptr<Timer> displayTimer_;
  std::optional<ClockFace> clockFace_;
};

// A new separator named "Visual Separator": the running applications and
// windows rows part their groups with them.
std::shared_ptr<SeparatorItem> visualSeparatorWithFrame(platform::Rect frame);
