/*
 * Simulates the desktop's calendar permission and lets scripts edit calendar files as another
 * program would. SimCalendar keeps the status, whether the prompt shows, the modal input handler's
 * token and the waiting completions under one mutex. requestCalendarAccess queues completions and
 * opens the prompt once. takeAnswers runs at once and again whenever SimInput queues an answer; it
 * settles the status, removes the handler and calls every waiting completion on a global queue.
 * The free functions build libical components from SimCalendarEvent values: checkCalendarEvent
 * vets an event, addEventTo writes it into a VCALENDAR, and the public edits find, parse, change
 * and rewrite a file under calendarsDirectory().
 */
#include "platform/sim/SimCalendar.h"

#include <libical/ical.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/CalendarFiles.h"
#include "platform/Dispatch.h"
#include "platform/EventStore.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/TimeZone.h"
#include "platform/UUID.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace platform::sim {

namespace {
namespace fs = std::filesystem;
}

// A function-local static, built on the first call; every caller gets the same instance.
SimCalendar& SimCalendar::shared() {
  static NeverDestroyed<SimCalendar> instance;
  return instance.get();
}

// Returns to granted with no prompt showing. Pending completions are swapped into `dropped` and
// destroyed when the function ends, without being called. The handler token is taken under the
// lock, but the handler is removed only after the lock is released, so SimInput is never called
// with mutex_ held.
void SimCalendar::reset() {
  std::vector<std::function<void(bool)>> dropped;
  long token = 0;
  {
    std::lock_guard lock(mutex_);
    status_ = 3;
    prompting_ = false;
    token = handlerToken_;
    handlerToken_ = 0;
    dropped.swap(waiting_);
  }
  if (token) SimInput::shared().removeModalInputHandler(token);
}

// An unchanged status returns early and sends no notification. A real change calls
// backend::calendarAccessDidChange only after the lock is released.
void SimCalendar::setStatus(int status) {
  {
    std::lock_guard lock(mutex_);
    if (status_ == status) return;
    status_ = status;
  }
  backend::calendarAccessDidChange();
}

bool SimCalendar::isPromptShowing() const {
  std::lock_guard lock(mutex_);
  return prompting_;
}

int SimCalendar::calendarAuthorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// A decided status answers on a global queue without a prompt. Only 3 counts as granted, so 1
// (restricted) and 2 (denied) both give false. With status 0 the completion joins waiting_. Only
// the first such request records the alert and installs the input handler; later requests wait for
// the same answer.
void SimCalendar::requestCalendarAccess(std::function<void(bool granted)> completion) {
  {
    std::lock_guard lock(mutex_);
    if (status_ != 0) {
      // Already decided: answered without asking.
      const bool granted = status_ == 3;
      dispatchGlobalAsync([completion, granted] {
        if (completion) completion(granted);
      });
      return;
    }
    waiting_.push_back(std::move(completion));
    if (prompting_) return;
    prompting_ = true;
  }
  // The alert is recorded outside the lock, like the handler registration that follows.
  SimEvents::shared().record("alert", kCalendarAccessPromptTitle);
  SimInput::ModalInputHandler handler;
  // Each answer the script queues reaches takeAnswers through this handler.
  handler.answerQueued = [this] { takeAnswers(); };
  const long token = SimInput::shared().addModalInputHandler(std::move(handler));
  {
    std::lock_guard lock(mutex_);
    handlerToken_ = token;
  }
  // Drains any answer that was already queued before the handler was added.
  takeAnswers();
}

// Consumes queued answers until one names a button. Answers are compared with strcasecmp, so "ok"
// also matches "OK". Any other answer is recorded as an error and skipped. The first matching
// answer closes the prompt: the status becomes 3 for allow or 2 for deny, the handler is removed,
// the stores are told, and every waiting completion gets the result. Answers after it stay queued,
// because the loop returns.
void SimCalendar::takeAnswers() {
  // With no prompt showing, answers are left in SimInput's queue.
  if (!isPromptShowing()) return;
  while (auto answer = SimInput::shared().takeAnswer()) {
    const bool allow = strcasecmp(answer->c_str(), kCalendarAccessPromptAllow.c_str()) == 0;
    const bool deny = strcasecmp(answer->c_str(), kCalendarAccessPromptDeny.c_str()) == 0;
    if (!allow && !deny) {
      const std::string message = "answer " + SimEvents::quote(*answer) +
                                  " names no button of the alert " +
                                  SimEvents::quote(kCalendarAccessPromptTitle) + " (buttons: " +
                                  SimEvents::quote(kCalendarAccessPromptDeny) + ", " +
                                  SimEvents::quote(kCalendarAccessPromptAllow) + ")";
      SimEvents::shared().record("error", message, message);
      continue;
    }
    const std::string& button = allow ? kCalendarAccessPromptAllow : kCalendarAccessPromptDeny;
    // The event carries the title and the button twice: once in plain double quotes and once
    // through SimEvents::quote.
    SimEvents::shared().record("alert closed",
                               "\"" + kCalendarAccessPromptTitle + "\" \"" + button + "\"",
                               SimEvents::quote(kCalendarAccessPromptTitle) + " " +
                                   SimEvents::quote(button));
    // All the state changes happen in one locked block, so no other thread sees the prompt closed
    // while the status is still undecided.
    std::vector<std::function<void(bool)>> waiting;
    long token = 0;
    {
      std::lock_guard lock(mutex_);
      prompting_ = false;
      status_ = allow ? 3 : 2;
      waiting.swap(waiting_);
      token = handlerToken_;
      handlerToken_ = 0;
    }
    if (token) SimInput::shared().removeModalInputHandler(token);
    backend::calendarAccessDidChange();
    // Each completion runs on a global queue, not on the thread that delivered the answer.
    for (auto& completion : waiting)
      dispatchGlobalAsync([completion, allow] {
        if (completion) completion(allow);
      });
    return;
  }
}

// ---- other programs' edits

namespace {

// Lets ComponentPtr free a root calendar on every return path of the edits below.
struct ComponentDeleter {
  void operator()(icalcomponent* c) const {
    if (c) icalcomponent_free(c);
  }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Takes a malloc'ed string from libical's _r calls: copies it, frees the original, and returns an
// empty string for null.
std::string takeString(char* text) {
  if (!text) return {};
  std::string s(text);
  std::free(text);
  return s;
}

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]".
std::optional<icaltimetype> wallTime(const std::string& text, bool date) {
  // The text must match exactly. A date needs 10 characters and sscanf must fill exactly 3 fields;
  // any extra character is read by %c and makes the count 4. A time needs 16 or 19 characters and
  // 5 or 6 fields, so "2024-05-01T09:30" gives 5 fields and seconds stay 0. Years run from 1900 to
  // 9999, and days up to 31 without a per-month check.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (date) {
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3)
      return std::nullopt;
  } else {
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s,
                              &tail);
    if ((n != 5 && n != 6) || (text.size() != 16 && text.size() != 19)) return std::nullopt;
  }
  if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
      h < 0 || mi < 0 || s < 0)
    return std::nullopt;
  // Starting from the null time leaves the unset fields at zero, with no zone, so the time is
  // floating until addTime decides.
  icaltimetype t = icaltime_null_time();
  t.year = y;
  t.month = mo;
  t.day = d;
  if (date) {
    t.is_date = 1;
  } else {
    t.hour = h;
    t.minute = mi;
    t.second = s;
  }
  return t;
}

// An empty zone means the process's local zone at the moment the event is written.
std::string zoneFor(const SimCalendarEvent& event) {
  return event.timeZone.empty() ? localTimeZoneName() : event.timeZone;
}

// Adds the time property, with its zone named (and the zone's definition in
// the calendar) unless it is a date or the zone is UTC.
void addTime(icalcomponent* calendar, icalcomponent* event, icalproperty* property, icaltimetype t,
             const std::string& zone) {
  // UTC times carry libical's UTC zone and get no TZID. All-day dates get neither a zone nor a
  // TZID.
  if (!t.is_date && zone == "UTC") {
    t.zone = icaltimezone_get_utc_timezone();
  } else if (!t.is_date) {
    icalproperty_add_parameter(property, icalparameter_new_tzid(zone.c_str()));
    // Looks for a VTIMEZONE with this TZID already in the calendar, so that several times in one
    // zone add its definition only once.
    bool known = false;
    for (icalcomponent* z = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         z; z = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
      icalproperty* id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
      if (id && icalproperty_get_tzid(id) && zone == icalproperty_get_tzid(id)) known = true;
    }
    // A name without a libical builtin gets only the TZID parameter. checkCalendarEvent refuses
    // such names before this point.
    if (!known)
      if (icaltimezone* builtin = icaltimezone_get_builtin_timezone(zone.c_str()))
        if (icalcomponent* definition = icaltimezone_get_component(builtin)) {
          // A clone is added because the builtin zone keeps its own component.
          icalcomponent* copy = icalcomponent_new_clone(definition);
          // The definition names the zone as the files of other programs do.
          if (icalproperty* id = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(id, zone.c_str());
          icalcomponent_add_component(calendar, copy);
        }
  }
  // The value is set after the parameters; the property joins the event only at the end.
  icalproperty_set_value(property, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
  icalcomponent_add_property(event, property);
}

icalproperty* participant(icalproperty* property, const std::pair<std::string, std::string>& who) {
  if (!who.first.empty()) icalproperty_add_parameter(property, icalparameter_new_cn(who.first.c_str()));
  return property;
}

// Returns an empty string on success. Otherwise it returns the problem from checkCalendarEvent and
// leaves the calendar unchanged. Each event gets a fresh UID and a DTSTAMP of the clock's current
// time in UTC.
std::string addEventTo(icalcomponent* calendar, const SimCalendarEvent& declared) {
  if (auto problem = checkCalendarEvent(declared); !problem.empty()) return problem;
  const std::string zone = zoneFor(declared);
  icalcomponent* event = icalcomponent_new_vevent();
  icalcomponent_add_property(event, icalproperty_new_uid(generateUUIDString().c_str()));
  icalproperty* stamp = icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
      static_cast<time_t>(Date::now().secondsSince1970), 0, icaltimezone_get_utc_timezone()));
  icalcomponent_add_property(event, stamp);
  icalcomponent_add_property(event, icalproperty_new_summary(declared.title.c_str()));
  // checkCalendarEvent has already parsed start, end and every excluded date, so these optionals
  // hold values.
  icaltimetype start = *wallTime(declared.start, declared.allDay);
  // With no end, a timed event is zero-length and an all-day event lasts one day.
  icaltimetype end = declared.end.empty() ? start : *wallTime(declared.end, declared.allDay);
  // The end in SimCalendarEvent is the last day, but DTEND is exclusive. A single day 2024-05-01
  // with no end gets DTEND 2024-05-02; an end of 2024-05-03 gets 2024-05-04.
  if (declared.allDay) icaltime_adjust(&end, 1, 0, 0, 0);
  addTime(calendar, event, icalproperty_new(ICAL_DTSTART_PROPERTY), start, zone);
  addTime(calendar, event, icalproperty_new(ICAL_DTEND_PROPERTY), end, zone);
  if (!declared.location.empty())
    icalcomponent_add_property(event, icalproperty_new_location(declared.location.c_str()));
  if (!declared.notes.empty())
    icalcomponent_add_property(event, icalproperty_new_description(declared.notes.c_str()));
  if (!declared.url.empty()) icalcomponent_add_property(event, icalproperty_new_url(declared.url.c_str()));
  // The organizer and the attendees become mailto: addresses, with the name as CN when one is
  // given.
  if (declared.organizer)
    icalcomponent_add_property(
        event, participant(icalproperty_new_organizer(("mailto:" + declared.organizer->second).c_str()),
                           *declared.organizer));
  for (const auto& who : declared.attendees)
    icalcomponent_add_property(
        event, participant(icalproperty_new_attendee(("mailto:" + who.second).c_str()), who));
  if (!declared.status.empty()) {
    // Any text other than "cancelled" or "tentative" (case ignored) is written as confirmed.
    const icalproperty_status status = strcasecmp(declared.status.c_str(), "cancelled") == 0
                                           ? ICAL_STATUS_CANCELLED
                                       : strcasecmp(declared.status.c_str(), "tentative") == 0
                                           ? ICAL_STATUS_TENTATIVE
                                           : ICAL_STATUS_CONFIRMED;
    icalcomponent_add_property(event, icalproperty_new_status(status));
  }
  // The rule text is parsed again here; checkCalendarEvent has already confirmed that it yields a
  // frequency.
  if (!declared.rrule.empty())
    icalcomponent_add_property(
        event, icalproperty_new_rrule(icalrecurrencetype_from_string(declared.rrule.c_str())));
  // Excluded dates use the event's all-day form and zone, the same as start.
  for (const auto& exdate : declared.exdates)
    addTime(calendar, event, icalproperty_new(ICAL_EXDATE_PROPERTY), *wallTime(exdate, declared.allDay),
            zone);
  icalcomponent_add_component(calendar, event);
  return {};
}

// A bare VCALENDAR with a version, a product id, the title as X-WR-CALNAME and, when one is given,
// the colour in an X- property.
icalcomponent* newCalendar(const SimCalendarDeclaration& declared) {
  icalcomponent* calendar = icalcomponent_new_vcalendar();
  icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Quorvant//Simulated Desktop//EN"));
  icalproperty* name = icalproperty_new_x(declared.title.c_str());
  icalproperty_set_x_name(name, "X-WR-CALNAME");
  icalcomponent_add_property(calendar, name);
  if (!declared.color.empty()) {
    icalproperty* color = icalproperty_new_x(declared.color.c_str());
    icalproperty_set_x_name(color, "X-APPLE-CALENDAR-COLOR");
    icalcomponent_add_property(calendar, color);
  }
  return calendar;
}

// Creates the parent folder first, then replaces the file through writeFileAtomically.
Result<void> writeText(const std::string& path, const std::string& text) {
  if (auto made = ensureDirectory(fs::path(path).parent_path().string()); !made) return made;
  return writeFileAtomically(path, text.data(), text.size());
}

// The file of the calendar with that title (or file name).
std::optional<std::string> findCalendar(const std::string& title) {
  // Scans calendarsDirectory() for .ics files that CalendarFile parses, skipping unreadable or
  // unparsable ones. A title match returns at once. A file-name match is kept and returned only if
  // no title matches. For Work.ics titled Office, "Office" finds the file, and "Work" finds it
  // unless another file is titled Work.
  std::optional<std::string> byName;
  std::error_code ec;
  // A listing error ends the scan quietly, returning whatever file-name match has been found so
  // far.
  for (fs::directory_iterator it(calendarsDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".ics")) continue;
    auto contents = readFileContents(it->path().string(), kMaximumCalendarFileSize);
    if (!contents) continue;
    auto file = CalendarFile::parse(*contents, name.substr(0, name.size() - 4));
    if (!file) continue;
    if (file->info().title == title) return it->path().string();
    if (name == title + ".ics") byName = it->path().string();
  }
  return byName;
}

}  // namespace

// Runs every parse that addEventTo later dereferences, and returns the first problem as text.
std::string checkCalendarEvent(const SimCalendarEvent& event) {
  const char* form = event.allDay ? "a date YYYY-MM-DD" : "a local time YYYY-MM-DDTHH:MM[:SS]";
  if (!wallTime(event.start, event.allDay)) return "the start is not " + std::string(form);
  if (!event.end.empty() && !wallTime(event.end, event.allDay))
    return "the end is not " + std::string(form);
  for (const auto& exdate : event.exdates)
    if (!wallTime(exdate, event.allDay)) return "an excluded date is not " + std::string(form);
  // UTC is accepted without a builtin lookup; any other name must be one of libical's builtin
  // zones.
  if (!event.timeZone.empty() && event.timeZone != "UTC" &&
      !icaltimezone_get_builtin_timezone(event.timeZone.c_str()))
    return "unknown time zone \"" + event.timeZone + "\"";
  if (!event.rrule.empty()) {
    // Fatal errors are turned off before parsing, so a malformed rule is judged by the freq field
    // that comes back.
    icalerror_set_errors_are_fatal(0);
    if (icalrecurrencetype_from_string(event.rrule.c_str()).freq == ICAL_NO_RECURRENCE)
      return "the rule \"" + event.rrule + "\" is not a recurrence rule (FREQ=WEEKLY;COUNT=4)";
  }
  return {};
}

// ComponentPtr frees the calendar even when an event is refused; nothing is written in that case.
Result<void> writeCalendarFile(const std::string& path, const SimCalendarDeclaration& declared) {
  ComponentPtr calendar(newCalendar(declared));
  for (const auto& event : declared.events)
    if (auto problem = addEventTo(calendar.get(), event); !problem.empty())
      return makeError("SimCalendar", 1, problem);
  return writeText(path, takeString(icalcomponent_as_ical_string_r(calendar.get())));
}

// The event is checked before any lookup, so a bad event never creates a file.
Result<void> addCalendarEvent(const std::string& calendarTitle, const SimCalendarEvent& event) {
  if (auto problem = checkCalendarEvent(event); !problem.empty())
    return makeError("SimCalendar", 1, problem);
  auto path = findCalendar(calendarTitle);
  if (!path) {
    // A missing calendar is created as TITLE.ics; if the title cannot be a file name, childPath's
    // error is returned as it is.
    auto file = childPath(calendarsDirectory(), calendarTitle + ".ics");
    if (!file) return file.error();
    SimCalendarDeclaration declared;
    declared.title = calendarTitle;
    declared.events.push_back(event);
    return writeCalendarFile(*file, declared);
  }
  auto contents = readFileContents(*path, kMaximumCalendarFileSize);
  if (!contents) return contents.error();
  // The whole file is parsed and written back, so the result is libical's serialization rather
  // than the original bytes.
  ComponentPtr root(icalparser_parse_string(contents->c_str()));
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
    return makeError("SimCalendar", 2, *path + " holds no calendar");
  if (auto problem = addEventTo(root.get(), event); !problem.empty())
    return makeError("SimCalendar", 1, problem);
  return writeText(*path, takeString(icalcomponent_as_ical_string_r(root.get())));
}

// Matches SUMMARY exactly, case included. A missing calendar file gives false rather than an
// error.
Result<bool> removeCalendarEvents(const std::string& calendarTitle, const std::string& title) {
  auto path = findCalendar(calendarTitle);
  if (!path) return false;
  auto contents = readFileContents(*path, kMaximumCalendarFileSize);
  if (!contents) return contents.error();
  ComponentPtr root(icalparser_parse_string(contents->c_str()));
  // A file that holds no VCALENDAR counts as having no such events.
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) return false;
  // Components are collected first and removed afterwards, so the libical iteration never sees its
  // list change.
  std::vector<icalcomponent*> doomed;
  for (icalcomponent* e = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT))
    if (const char* summary = icalcomponent_get_summary(e); summary && title == summary)
      doomed.push_back(e);
  if (doomed.empty()) return false;
  for (icalcomponent* e : doomed) {
    icalcomponent_remove_component(root.get(), e);
    icalcomponent_free(e);
  }
  if (auto written = writeText(*path, takeString(icalcomponent_as_ical_string_r(root.get())));
      !written)
    return written.error();
  return true;
}

}  // namespace platform::sim
