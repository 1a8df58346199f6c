#pragma once
// The calendar store: the user's calendars are iCalendar files in
// ~/Library/Calendars (one calendar per "*.ics" file), read with libical.
// Reading needs the user's permission (authorizationStatus() == Authorized);
// without it the store lists no calendars or events and removes nothing.
// Main thread only, except where noted.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Color.h"

namespace platform {

struct CalendarInfo {
  // X-WR-RELCALID, else the file's name without ".ics".
  std::string identifier;
  // X-WR-CALNAME, else the file's name without ".ics".
  std::string title;
  // X-APPLE-CALENDAR-COLOR or COLOR, else grey.
  Color color = Color{0.5, 0.5, 0.5, 1};
  bool operator==(const CalendarInfo&) const = default;
};

struct EventParticipant {
  std::string name;  // CN, may be empty
  std::string url;   // as written, usually "mailto:ADDRESS"
  bool operator==(const EventParticipant&) const = default;
};

// One occurrence of an event.
struct CalendarEvent {
  std::string uid, calendarIdentifier, title, location, notes, url;
  // The occurrence's own start and end (end >= start); an all-day event runs
  // from local midnight to local midnight.
  Date start, end;
  // The start the occurrence has in its series (differs from `start` when an
  // override moved it); what removal names the occurrence by.
  Date occurrenceDate;
  // The component of its file the occurrence came from, which a removal
  // edits: its DTSTART, its RECURRENCE-ID when it stands for one occurrence
  // of a series, and its place among the file's events (-1: not known).
  std::optional<Date> componentStart;
  std::optional<Date> recurrenceId;
  int componentIndex = -1;
  bool allDay = false;
  bool recurring = false;
  // STATUS: 0 none, 1 confirmed, 2 tentative, 3 cancelled.
  int status = 0;
  std::optional<EventParticipant> organizer;
  std::vector<EventParticipant> attendees;
  CalendarInfo calendar;
};

enum class CalendarAccessStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Removal spans.
inline constexpr int kEventSpanThisEvent = 0;
inline constexpr int kEventSpanFutureEvents = 1;

// Posted (to the store's observers) when the calendar files, or the access
// to them, change.
inline const std::string EventStoreChangedNotification = "EKEventStoreChangedNotification";

// ~/Library/Calendars
std::string calendarsDirectory();

class EventStore {
 public:
  // The user's calendars folder (made when missing, so it can be watched).
  EventStore();
  // Another folder (tests, benchmarks).
  explicit EventStore(std::string folderPath);
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Any thread.
  static CalendarAccessStatus authorizationStatus();
  // Asks the user when the status is NotDetermined (the system's prompt);
  // at Restricted or Denied answers NO without asking. The completion runs
  // once, on a background thread, never before this returns.
  void requestAccess(std::function<void(bool granted)> completion);

  // In the order of the files' names.
  std::vector<CalendarInfo> calendars() const;
  // The occurrences overlapping [start, end) (one of no length at `start`
  // counts), ordered by start, end, title and UID.
  std::vector<CalendarEvent> events(Date start, Date end) const;
  // Re-reads the event's file and removes from it what is there now: span 0
  // the occurrence (or the whole event when it does not repeat), span 1 the
  // occurrence and every later one. NO when the event is gone, the file
  // cannot be written or access is missing. Observers hear of it at once.
  bool removeEvent(const CalendarEvent& event, int span);

  // Observers of EventStoreChangedNotification, called on the main thread.
  // Returns a token for removeObserver.
  long addObserver(std::function<void()> observer);
  void removeObserver(long token);

  const std::string& folderPath() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
