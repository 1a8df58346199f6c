/*
 * Builds the day-header items of the calendar row. headerTextForDate turns a date into a name line
 * and a day-of-month line. imageForDate draws that text onto a 128×128 image, and itemWithFrame
 * computes both and stores the date and weekday on the item. All date arithmetic goes through the
 * shared calendar manager; with none available, the weekday and day fall back to 0. Invoking the
 * item asks the row's calendar provider to collapse or expand that day.
 */
#include "Item/Calendar/WeekdayItem.h"

#include "CalendarManager/CalendarManager.h"
#include "Providers/CalendarItemsProvider.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/GraphicsContext.h"

namespace {

// Null whenever the global quorvant object is absent, which every helper below must allow for.
std::shared_ptr<CalendarManager> manager() {
  return quorvant ? quorvant->calendarManager() : nullptr;
}

std::int32_t weekdayOf(platform::Date date) {
  // Without a manager this yields 0, which headerTextForDate renders as "Today".
  if (auto m = manager()) return m->weekdayForDate(date, true);
  return 0;
}

}  // namespace

std::string WeekdayItem::headerTextForDate(platform::Date date) {
  // Fixed English names, whatever the locale.
  static const char* const kNames[] = {"Today", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Index 0 selects "Today" and 1–7 select Sun–Sat; anything else gives an empty name, so a
  // weekday of 2 on the 12th reads "Mon\r12".
  const std::int32_t weekday = weekdayOf(date);
  // The day falls back to 0 with no manager, giving text such as "Today\r0".
  const long dayOfMonth = manager() ? manager()->dayOfMonthOfDate(date) : 0;
  const char* name = weekday >= 0 && weekday <= 7 ? kNames[weekday] : "";
  return platform::format("%@\r%ld", name, dayOfMonth);
}

std::shared_ptr<platform::Image> WeekdayItem::imageForDate(platform::Date date) {
  // The 42-point font is created once and shared by every later call.
  static const platform::Font* font = new platform::Font(platform::Font::systemFontOfSize(42));
  const std::string text = headerTextForDate(date);
  auto image = platform::Image::make(platform::Size{128, 128});
  // Draws unflipped with a soft white shadow two points down; the text rect is shifted 10 points
  // from the image origin so the two lines sit centred on the card.
  image->draw(
      [&](platform::GraphicsContext& context) {
        context.setShadow(platform::Color::withCalibratedRGBA(1, 1, 1, 0.66),
                          platform::Size{0, -2}, 2);
        context.drawWrappedText(text, platform::Rect(0, -10, 128, 128), *font,
                                platform::Color::withCalibratedRGBA(1, 1, 1, 1),
                                platform::kTextAlignmentCenter);
      },
      /*flipped=*/false);
  return image;
}

std::shared_ptr<WeekdayItem> WeekdayItem::itemWithFrame(platform::Rect frame,
                                                        platform::Date date) {
  // The image is drawn before the item exists, so a failed init still pays for the drawing.
  auto image = imageForDate(date);
  return make<WeekdayItem>([&](WeekdayItem& item) {
    if (!item.Item::initWithFrame(frame, image, std::optional<std::string>(std::string())))
      return false;
    // The weekday and header are recomputed from the date here rather than read back from the
    // image, so both follow the same manager lookups.
    item.weekday_ = weekdayOf(date);
    item.setInvokable(true);
    item.date_ = date;
    item.headerText_ = headerTextForDate(date);
    return true;
  });
}

void WeekdayItem::invoke() {
  auto row = tabRow();
  // Only a CalendarItemsProvider can toggle days; in any other row, or with no row, invoking does
  // nothing.
  auto provider =
      std::dynamic_pointer_cast<CalendarItemsProvider>(row ? row->provider() : nullptr);
  if (provider) provider->toggleDisplayForMidnightDate(date_);
}

const ItemClass& WeekdayItem::itemClass() {
  // The record is built on first use and reused for every later call.
  static const ItemClass record = [] {
    ItemClass r;
    r.name = "WeekdayItem";
    r.informationName = kWeekdayItemName;
    return r;
  }();
  return record;
}
