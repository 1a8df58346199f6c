#pragma once
// The desktop's calendar access permission (the calendar files themselves
// are real), installed beside the other services.
#include <functional>

namespace platform::backend {

class CalendarBackend {
 public:
  virtual ~CalendarBackend() = default;
  // 0 not determined, 1 restricted, 2 denied, 3 authorized. Any thread.
  virtual int calendarAuthorizationStatus() const = 0;
  // Asks the user when the status is 0; answers NO at 1 and 2 without
  // asking. `completion` runs once, on a background thread.
  virtual void requestCalendarAccess(std::function<void(bool granted)> completion) = 0;
};

void installCalendar(CalendarBackend* calendar);
// Aborts with a message when none is installed.
CalendarBackend& calendar();

// The backend calls this (any thread) whenever the status changes: the
// event stores post their change notification on the main thread.
void calendarAccessDidChange();

}  // namespace platform::backend
