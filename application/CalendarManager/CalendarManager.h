#pragma once
// The calendar subsystem's one door to the event store: access, local days
// of events with their filters, the work week and the week, deletion, the
// calendar list, and the delegates told when the store changes. Made once,
// on first use, by the controller. Main thread only.
#include "Services/ManagerServices.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maker-common/WeakArray.h"
#include "platform/Clock.h"
#include "platform/EventStore.h"

// One day of query results.
struct Day {
  // 0 for today, else 1 Sunday ... 7 Saturday.
  std::int32_t weekday = 0;
  // In the store's order.
  std::vector<platform::CalendarEvent> events;
  // The start of the local day.
  platform::Date midnightForDay;
};

class CalendarManagerDelegate {
 public:
  virtual ~CalendarManagerDelegate() = default;
  virtual void calendarContentsHaveChanged() {}
};

// Calendars to keep, by identifier; nullopt keeps all, an empty list none.
using CalendarSelection = std::optional<std::vector<platform::CalendarInfo>>;

class CalendarManager : public std::enable_shared_from_this<CalendarManager> {
 public:
  static constexpr double NumberOfSecondsInADay = 86400;
  static constexpr double kAccessAnswerDelay = 0.01;

  static std::shared_ptr<CalendarManager> calendarManager(ManagerServices services = {});
  ~CalendarManager();

  static long calendarAccessStatus();
  // YES at once when authorized; otherwise the store is asked inside a user
  // interaction and the answer comes 0.01 s later on the main thread.
  void requestAccessToSystemCalendarWithCompletion(std::function<void(bool granted)> completion);

  void calendarChanged();
  void notifyDelegatesCalendarItemsHaveChanged();
  void addDelegate(const std::shared_ptr<CalendarManagerDelegate>& delegate);
  void removeDelegate(const std::shared_ptr<CalendarManagerDelegate>& delegate);
  const WeakArray<CalendarManagerDelegate>& delegates() const { return delegates_; }

  // Local calendar days: the start of today and of tomorrow.
  platform::Date lastMidnight() const;
  platform::Date nextMidnight() const;
  // The start of the local day `days` after the day of `date`.
  static platform::Date midnightOfDayAfter(platform::Date date, long days);
  std::int32_t weekdayForDate(platform::Date date, bool allowWeekdayToday) const;
  long dayOfMonthOfDate(platform::Date date) const;
  bool isDateToday(platform::Date date) const;

  Day eventsForDayNDaysFromToday(long n, bool includePastEvents, bool includeAllDayEvents,
                                 const CalendarSelection& fromCalendars) const;
  std::vector<Day> eventsForCurrentWorkWeekIncludingPastEvents(
      bool includePastEvents, bool includeAllDayEvents,
      const CalendarSelection& fromCalendars) const;
  std::vector<Day> eventsForCurrentWeekIncludingPastEvents(
      bool includePastEvents, bool includeAllDayEvents,
      const CalendarSelection& fromCalendars) const;

  std::vector<platform::CalendarInfo> allCalendars() const;
  bool removeEventFromItsCalendar(const platform::CalendarEvent& event, int span);

  const std::shared_ptr<platform::EventStore>& eventStore() const { return eventStore_; }

 private:
  ManagerServices services_;
  CalendarManager() = default;
  void init();
  // Walks today and the six days after, appending days until `last` weekday.
  std::vector<Day> walkWeek(bool workDaysOnly, std::int32_t lastWeekday, bool includePastEvents,
                            bool includeAllDayEvents, const CalendarSelection& fromCalendars) const;

  std::shared_ptr<platform::EventStore> eventStore_;
  WeakArray<CalendarManagerDelegate> delegates_ =
      WeakArray<CalendarManagerDelegate>::arrayWithWeakReferences();
  long observerToken_ = 0;
};
