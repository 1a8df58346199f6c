#pragma once
// A row of the coming days' calendar events: a weekday header per day with
// events, then one event item per event. Keeps the row's options (range,
// today's time display, past and all-day events, clock, calendars left out),
// collapses days to their headers, deletes events and offers a grant button
// without calendar access.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CalendarManager/CalendarManager.h"
#include "TabRowProvider/TabRowProvider.h"

class CalendarEventItem;
class Timer;

inline const std::string kCalendarItemsProviderName = "Calendar Items";
inline const std::string kCalendarItemsProviderClassName = "CalendarItemsProvider";
// State keys.
inline const std::string kCalendarDateRangeKey = "Date Range";
inline const std::string kCalendarTodayDisplayKey = "Today Display";
inline const std::string kCalendarDisplayPastEventsKey = "Display Past Events";
inline const std::string kCalendarDisplayAllDayEventsKey = "Display All Day Events";
inline const std::string kCalendarClockTypeKey = "Clock Type";
inline const std::string kCalendarExcludedCalendarsKey = "Excluded Calendars";

inline const std::string kCalendarAccessMessage =
    "Calendar Items requires that you grant Quorvant access to your Calendar";
inline const std::string kGrantCalendarAccessName = "Grant Calendar Access...";

class CalendarItemsProvider : public TabRowProvider, public CalendarManagerDelegate {
 public:
  // Date ranges.
  static constexpr std::int32_t kRangeToday = 0;
  static constexpr std::int32_t kRangeThreeDays = 1;
  static constexpr std::int32_t kRangeFiveDays = 2;
  static constexpr std::int32_t kRangeWorkWeek = 3;
  static constexpr std::int32_t kRangeEntireWeek = 4;
  static constexpr double kDynamicUpdateInterval = 60;
  static constexpr long kMenuHeadingTag = 94688;

  static std::shared_ptr<CalendarItemsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  ~CalendarItemsProvider() override;

  // --- the provider contract
  // Stops the timer and leaves the calendar manager's delegates.
  void prepareForDeallocation() override;
  // A row that has not made its items makes them while the panel is away.
  void setTabRow(const std::shared_ptr<TabRow>& row) override;
  std::string name() const override { return kCalendarItemsProviderName; }
  bool isCalendarItemsProvider() const { return true; }
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  bool haveItemsChanged() override;
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) override;
  MenuItems menuItemsForConfigure() override;
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  void itemsWillBeDismissed() override;

  // --- CalendarManagerDelegate
  void calendarContentsHaveChanged() override;

  // --- own operations
  void updateCalendarItems();
  void calendarItemsHaveChangedWithInstigator(const void* instigator);
  bool deleteEvent(const std::shared_ptr<CalendarEventItem>& item, bool withConfirmation);
  void toggleDisplayForMidnightDate(platform::Date date);
  bool isMidnightDateCollapsed(platform::Date date) const;
  void maintainInstructionalMessage() const;
  void maintainDynamicUpdator();
  void dynamicUpdator();
  CalendarSelection selectedCalendars() const;
  bool isCalendarExcluded(const platform::CalendarInfo& calendar) const;
  void grantAccess();
  std::string instructionalMessage() const;

  // --- menu actions
  void todaySelected() { setDateRange(kRangeToday); }
  void threeDaysSelected() { setDateRange(kRangeThreeDays); }
  void fiveDaysSelected() { setDateRange(kRangeFiveDays); }
  void workWeekSelected() { setDateRange(kRangeWorkWeek); }
  void weekSelected() { setDateRange(kRangeEntireWeek); }
  void startTimeSelected() { setTodaysEventsDisplay(0); }
  void timeUntilSelected() { setTodaysEventsDisplay(1); }
  void calendarSelected(const std::string& calendarIdentifier);
  void showPastEventsSelected();
  void showAllDayEventsSelected();
  void twelveHourClockSelected();
  void twentyFourHourClockSelected();

  // --- accessors
  bool displayPastEvents() const { return displayPastEvents_; }
  bool displayAllDayEvents() const { return displayAllDayEvents_; }
  std::int32_t todaysEventsDisplay() const { return todaysEventsDisplay_; }
  std::int32_t calendarDateRange() const { return calendarDateRange_; }
  std::int32_t clockType() const { return clockType_; }
  const std::vector<platform::Date>& collapsedDates() const { return collapsedDates_; }
  bool calendarAccessPermitted() const { return calendarAccessPermitted_; }
  const std::vector<Day>& days() const { return days_; }
  std::int64_t numberOfCalendarItems() const { return numberOfCalendarItems_; }
  std::int64_t numberOfDayNameItems() const { return numberOfDayNameItems_; }
  const std::optional<std::vector<std::string>>& excludedCalendarIdentifiers() const {
    return excludedCalendarIdentifiers_;
  }
  bool hasDynamicUpdator() const { return dynamicUpdator_ != nullptr; }

 private:
  CalendarItemsProvider() = default;
  void init();
  std::shared_ptr<CalendarItemsProvider> self();
  void setDateRange(std::int32_t range);
  void setTodaysEventsDisplay(std::int32_t display);
  void handleAccessAnswer(bool granted, bool fromGrantButton);

  bool displayPastEvents_ = true;
  bool displayAllDayEvents_ = true;
  std::int32_t todaysEventsDisplay_ = 0;
  std::int32_t calendarDateRange_ = kRangeFiveDays;
  std::int32_t clockType_ = 0;
  std::vector<platform::Date> collapsedDates_;
  bool calendarAccessPermitted_ = true;
  std::shared_ptr<Timer> dynamicUpdator_;
  std::vector<Day> days_;
  std::int64_t numberOfCalendarItems_ = 0;
  std::int64_t numberOfDayNameItems_ = 0;
  bool itemsHaveChanged_ = false;
  std::optional<std::vector<std::string>> excludedCalendarIdentifiers_;
  // The start of today when the day list was made: a list made before today
  // began is made again at the next showing.
  platform::Date daysComputedForMidnight_;
};

void registerCalendarItemsProvider();
