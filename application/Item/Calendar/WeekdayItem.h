#pragma once
// The day header of the calendar row: "Today" or the short English weekday
// over the day of the month. Invoking it collapses or expands its day; the
// panel stays up.
#include <memory>
#include <string>

#include "Item/Item.h"
#include "platform/Clock.h"

inline const std::string kWeekdayItemName = "Weekday";

class WeekdayItem : public Item {
 public:
  static std::shared_ptr<WeekdayItem> itemWithFrame(platform::Rect frame, platform::Date date);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() { return ItemInformation(kWeekdayItemName, &itemClass()); }

  // "Today\r10", "Sun\r11": the text drawn.
  static std::string headerTextForDate(platform::Date date);
  static std::shared_ptr<platform::Image> imageForDate(platform::Date date);

  void invoke() override;
  bool shouldDismissQuorvantWhenInvoked() const override { return false; }
  std::int32_t type() const override { return kItemTypeWeekday; }
  bool configurable() const override { return false; }
  bool canBeInvokedByVoiceControl() const override { return false; }

  platform::Date date() const { return date_; }
  void setDate(platform::Date date) { date_ = date; }
  std::int32_t weekday() const { return weekday_; }
  void setWeekday(std::int32_t weekday) { weekday_ = weekday; }
  const std::string& headerText() const { return headerText_; }

 private:
  platform::Date date_;
  std::int32_t weekday_ = 0;
  std::string headerText_;
};
