#pragma once
// The simulated desktop's calendar access permission and the other programs
// that edit the calendar files. A request while the status is 0 (not
// determined) shows the system's prompt, recorded as an "alert"; the
// script's `answer "OK"` grants (3), `answer "Don't Allow"` denies (2), and
// the answer reaches the program on a background thread. The status starts
// at 3 (granted); the user changes it in the system's settings with
// `calendar access`.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/backend/CalendarBackend.h"

namespace platform::sim {

inline const std::string kCalendarAccessPromptTitle = "Quorvant Would Like to Access Your Calendar";
inline const std::string kCalendarAccessPromptDeny = "Don't Allow";
inline const std::string kCalendarAccessPromptAllow = "OK";

class SimCalendar : public backend::CalendarBackend {
 public:
  static SimCalendar& shared();
  // Granted, no prompt showing.
  void reset();
  // The user changes the permission (the stores hear of a change).
  void setStatus(int status);
  bool isPromptShowing() const;

  int calendarAuthorizationStatus() const override;
  void requestCalendarAccess(std::function<void(bool granted)> completion) override;

 private:
  void takeAnswers();
  mutable std::mutex mutex_;
  int status_ = 3;
  bool prompting_ = false;
  long handlerToken_ = 0;
  std::vector<std::function<void(bool)>> waiting_;
};

// Another program's edits of the calendar files (in the home's
// Library/Calendars, through libical). A calendar is found by its title,
// else by its file name; adding to one that does not exist makes its file
// "TITLE.ics".
struct SimCalendarEvent {
  std::string title;
  // Local wall times "YYYY-MM-DDTHH:MM[:SS]" (or dates "YYYY-MM-DD" when
  // all day; `end` is then the last day).
  std::string start, end;
  bool allDay = false;
  std::string timeZone;  // empty: the desktop's zone
  std::string location, notes, url;
  std::optional<std::pair<std::string, std::string>> organizer;  // name, e-mail
  std::vector<std::pair<std::string, std::string>> attendees;
  std::string status;  // "confirmed", "tentative", "cancelled" or empty
  std::string rrule;   // "FREQ=WEEKLY;COUNT=4"
  std::vector<std::string> exdates;  // as `start` is written
};
struct SimCalendarDeclaration {
  std::string title;
  std::string color;  // "#RRGGBB", may be empty
  std::vector<SimCalendarEvent> events;
};
// Checks an event's times and rule; empty when usable, else why not.
std::string checkCalendarEvent(const SimCalendarEvent& event);
// Writes a whole calendar file (refused when one is there).
Result<void> writeCalendarFile(const std::string& path, const SimCalendarDeclaration& calendar);
Result<void> addCalendarEvent(const std::string& calendarTitle, const SimCalendarEvent& event);
// Removes every event of that title; false when there was none.
Result<bool> removeCalendarEvents(const std::string& calendarTitle, const std::string& title);

}  // namespace platform::sim
