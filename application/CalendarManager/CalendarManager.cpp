/*
 * Wraps a platform event store for the rest of the app: calendarManager creates the manager, then
 * init creates the store and registers a change observer that forwards each change to every
 * registered delegate. Access requests answer at once when already authorized; otherwise they
 * bracket the system request with the panel's begin and end user-interaction calls and report the
 * answer on the main thread. The date helpers work in local calendar fields. The event queries
 * fetch one day's window from the store and filter it, with walkWeek stepping day by day from
 * today.
 */
#include "CalendarManager/CalendarManager.h"

#include "Services/LogCapture.h"
#include "maker-common/Threads.h"
#include "platform/TimeZone.h"

namespace {

// Callers call the returned block without checking, so with no log service this returns a
// default-constructed block instead.
QuorvantLogBlock logBlock(const ManagerServices& services) {
  return services.log ? services.log->log() : QuorvantLogBlock();
}

}  // namespace

// Created inside a shared_ptr before init runs, because weak_from_this gives an empty pointer
// during construction and the observer would then never reach the manager.
std::shared_ptr<CalendarManager> CalendarManager::calendarManager(ManagerServices services) {
  std::shared_ptr<CalendarManager> manager(new CalendarManager());
  manager->services_ = std::move(services);
  manager->init();
  return manager;
}

void CalendarManager::init() {
  eventStore_ = std::make_shared<platform::EventStore>();
  // The observer holds only a weak pointer, so the store does not keep the manager alive, and a
  // change arriving after the manager is gone is dropped.
  std::weak_ptr<CalendarManager> weak = weak_from_this();
  observerToken_ = eventStore_->addObserver([weak] {
    if (auto self = weak.lock()) self->calendarChanged();
  });
  logBlock(services_)("Calendar Manager: event store in init: %@", eventStore_->folderPath());
}

CalendarManager::~CalendarManager() {
  // Guarded because eventStore_ is set only in init; removing the observer stops it firing for a
  // destroyed manager.
  if (eventStore_) eventStore_->removeObserver(observerToken_);
}

long CalendarManager::calendarAccessStatus() {
  return static_cast<long>(platform::EventStore::authorizationStatus());
}

void CalendarManager::requestAccessToSystemCalendarWithCompletion(
    std::function<void(bool)> completion) {
  const long status = calendarAccessStatus();
  auto log = logBlock(services_);
  log("Calendar Manager: access to system calendar requested");
  log("Calendar Manager: current calendar access: %ld", status);
  // Already authorized: completion runs at once on the caller's thread, with no panel calls and no
  // store request.
  if (status == static_cast<long>(platform::CalendarAccessStatus::Authorized)) {
    if (completion) completion(true);
    return;
  }
  log("Calendar Manager: access to system calendar request in progress");
  auto panel = services_.panelControl();
  // Begun here and ended in the answer callback, which looks up panelControl again from its copied
  // services rather than reusing panel; either call is skipped when no panel is returned.
  if (panel) panel->beginUserInteraction();
  std::weak_ptr<CalendarManager> weak = weak_from_this();
  // services are copied into the callback so it can log and end the interaction without the
  // manager.
  eventStore_->requestAccess([weak, completion, services = services_](bool granted) {
    // The store answers on a thread of its own.
    executeBlockOnMainThread(
        [weak, completion, granted, services] {
          if (auto panel = services.panelControl()) panel->endUserInteraction();
          if (completion) completion(granted);
          logBlock(services)("Calendar Manager: access to system calendar request result: %i",
                     granted ? 1 : 0);
          (void)weak;
        },
        kAccessAnswerDelay);
  });
}

void CalendarManager::calendarChanged() {
  notifyDelegatesCalendarItemsHaveChanged();
}

void CalendarManager::notifyDelegatesCalendarItemsHaveChanged() {
  for (const auto& delegate : delegates_.allObjects()) delegate->calendarContentsHaveChanged();
}

void CalendarManager::addDelegate(const std::shared_ptr<CalendarManagerDelegate>& delegate) {
  if (delegate) delegates_.addObject(delegate);
}

void CalendarManager::removeDelegate(const std::shared_ptr<CalendarManagerDelegate>& delegate) {
  delegates_.removeObject(delegate);
}

// Passes only year, month and day, so the time of day is dropped; days is added to the day field,
// e.g. day 31 with days 1 passes 32, leaving any roll into the next month to dateFromLocalTime.
platform::Date CalendarManager::midnightOfDayAfter(platform::Date date, long days) {
  const platform::LocalTime local = platform::localTime(date);
  return platform::dateFromLocalTime(local.year, local.month, local.day + static_cast<int>(days));
}

platform::Date CalendarManager::lastMidnight() const {
  return midnightOfDayAfter(platform::Date::now(), 0);
}

platform::Date CalendarManager::nextMidnight() const {
  // A calendar day, not 86,400 s: days around a daylight-saving change differ.
  return midnightOfDayAfter(platform::Date::now(), 1);
}

std::int32_t CalendarManager::weekdayForDate(platform::Date date, bool allowWeekdayToday) const {
  // 0 stands for today only when allowWeekdayToday is set; otherwise the local weekday is
  // returned, of which walkWeek counts 2 through 6 as work days.
  if (allowWeekdayToday && isDateToday(date)) return 0;
  return platform::localTime(date).weekday;
}

long CalendarManager::dayOfMonthOfDate(platform::Date date) const {
  return platform::localTime(date).day;
}

bool CalendarManager::isDateToday(platform::Date date) const {
  const platform::LocalTime a = platform::localTime(date),
                            b = platform::localTime(platform::Date::now());
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

Day CalendarManager::eventsForDayNDaysFromToday(long n, bool includePastEvents,
                                                bool includeAllDayEvents,
                                                const CalendarSelection& fromCalendars) const {
  const platform::Date now = platform::Date::now();
  // The day's window runs from its midnight to the next; with n 0 that is today, and since
  // weekdayForDate is asked with allowWeekdayToday, that Day's weekday is 0.
  const platform::Date start = midnightOfDayAfter(now, n);
  const platform::Date end = midnightOfDayAfter(now, n + 1);
  Day day;
  day.midnightForDay = start;
  day.weekday = weekdayForDate(start, true);
  for (auto& event : eventStore_->events(start, end)) {
    if (event.allDay && !includeAllDayEvents) continue;
    // An event that ends exactly now is kept.
    if (!includePastEvents && event.end < now) continue;
    // An empty CalendarSelection keeps events from every calendar; a present but empty list keeps
    // none, since chosen stays false.
    if (fromCalendars) {
      bool chosen = false;
      for (const auto& calendar : *fromCalendars)
        chosen = chosen || calendar.identifier == event.calendar.identifier;
      if (!chosen) continue;
    }
    // Events are moved out of the vector the store returned, which the loop owns while it runs.
    day.events.push_back(std::move(event));
  }
  return day;
}

std::vector<Day> CalendarManager::walkWeek(bool workDaysOnly, std::int32_t lastWeekday,
                                           bool includePastEvents, bool includeAllDayEvents,
                                           const CalendarSelection& fromCalendars) const {
  std::vector<Day> days;
  const platform::Date now = platform::Date::now();
  // Steps at most seven days from today and stops after including the day whose weekday equals
  // lastWeekday. For example, with today 4, work days only and lastWeekday 6, it returns days 4,
  // 5, 6 and stops; if today is 7, days 7 and 1 are skipped and 2 to 6 kept.
  for (long i = 0; i < 7; ++i) {
    const std::int32_t weekday = weekdayForDate(midnightOfDayAfter(now, i), false);
    const bool workDay = weekday >= 2 && weekday <= 6;
    if (!workDaysOnly || workDay)
      days.push_back(
          eventsForDayNDaysFromToday(i, includePastEvents, includeAllDayEvents, fromCalendars));
    if (weekday == lastWeekday) break;
  }
  return days;
}

std::vector<Day> CalendarManager::eventsForCurrentWorkWeekIncludingPastEvents(
    bool includePastEvents, bool includeAllDayEvents,
    const CalendarSelection& fromCalendars) const {
  return walkWeek(true, 6, includePastEvents, includeAllDayEvents, fromCalendars);
}

std::vector<Day> CalendarManager::eventsForCurrentWeekIncludingPastEvents(
    bool includePastEvents, bool includeAllDayEvents,
    const CalendarSelection& fromCalendars) const {
  // With lastWeekday 1 the walk ends on the next day 1: from day 4 it returns 4, 5, 6, 7 and 1; on
  // day 1 it returns only today.
  return walkWeek(false, 1, includePastEvents, includeAllDayEvents, fromCalendars);
}

std::vector<platform::CalendarInfo> CalendarManager::allCalendars() const {
  return eventStore_->calendars();
}

bool CalendarManager::removeEventFromItsCalendar(const platform::CalendarEvent& event, int span) {
  // span is passed through unchanged, and the store's result is returned as is.
  return eventStore_->removeEvent(event, span);
}
