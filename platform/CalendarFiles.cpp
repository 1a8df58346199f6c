/*
 * Reads iCalendar text through libical, lists the events of a time window, and removes events by
 * editing the file's own text. CalendarFile::parse sorts each readable VEVENT into series (no
 * RECURRENCE-ID) or overrides, and links overrides to the first repeating series of their UID.
 * appendEvents expands series through seriesStarts, skipping excluded and overridden starts, then
 * adds the overrides. removeEventFromCalendarText parses again, requires the text's VEVENTs to
 * match the parsed ones one for one, and builds byte-range edits. CalendarFolder caches one parsed
 * file per .ics name, keyed by file version, and every public call refreshes that cache first.
 */
#include "platform/CalendarFiles.h"

#include <libical/ical.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/TimeZone.h"

namespace platform {

namespace {

namespace fs = std::filesystem;
using Seconds = long long;

// A rule that never reaches the window (an impossible BY-part, a COUNT read
// from the start) stops after this many occurrences of one query.
constexpr int kMaximumRuleSteps = 100000;
// libical steps through every instant of a rule's frequency, matching or
// not, without end when nothing matches: a query lets it walk at most this
// many steps (two days of a rule by the second, 22 years by the hour).
constexpr long long kMaximumRuleWalk = 200000;

// The length of one rule step, used only to bound walks. Months count as 28 days and years as 365,
// so estimates err short. An interval of 0 or less counts as 1. Example: FREQ=HOURLY;INTERVAL=2
// gives 7200.
long long secondsPerStep(const icalrecurrencetype& rule) {
  long long unit = 86400;
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * 86400; break;
    case ICAL_MONTHLY_RECURRENCE: unit = 28 * 86400; break;
    case ICAL_YEARLY_RECURRENCE: unit = 365 * 86400; break;
    default: break;
  }
  return unit * std::max<long long>(1, rule.interval);
}

// Runs once per process, even with several threads, so that libical errors are reported rather
// than fatal.
void setUpLibical() {
  static std::once_flag once;
  std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

struct ComponentDeleter {
  void operator()(icalcomponent* c) const {
    if (c) icalcomponent_free(c);
  }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Takes ownership of a heap string that one of libical's _r calls returned and frees it; null
// gives an empty string.
std::string takeString(char* text) {
  if (!text) return {};
  std::string s(text);
  std::free(text);
  return s;
}

std::string text(const char* t) { return t ? std::string(t) : std::string(); }

// Rejects null times and out-of-range fields before any conversion. Day 31 passes for every month.
bool sane(const icaltimetype& t) {
  return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 && t.month >= 1 &&
         t.month <= 12 && t.day >= 1 && t.day <= 31;
}

Seconds localSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<Seconds>(
      dateFromLocalTime(year, month, day, hour, minute, second).secondsSince1970);
}

// Days since the 1970 epoch in the proleptic Gregorian calendar; the epoch day gives 0. Shifting
// the year to start in March puts leap days at year end, so the era and day-of-year arithmetic
// needs no month table.
long dayNumber(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The moment of a wall time in its zone. A time that a change to summer time
// skips is read with the offset before the change (RFC 5545 3.3.5), so it
// lands the gap's length later (02:30 becomes 03:30); libical alone takes the
// offset after it and lands an hour early.
Seconds zonedSeconds(const icaltimetype& t) {
  // libical's conversion takes a non-const zone pointer; the zone is only read.
  auto* zone = const_cast<icaltimezone*>(t.zone);
  const Seconds read = static_cast<Seconds>(icaltime_as_timet_with_zone(t, zone));
  // Fields outside the clock's range skip the gap check and use libical's reading.
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return read;
  const icaltimetype back = icaltime_from_timet_with_zone(static_cast<time_t>(read), 0, zone);
  auto wall = [](const icaltimetype& w) {
    return static_cast<Seconds>(dayNumber(w.year, w.month, w.day)) * 86400 + w.hour * 3600 +
           w.minute * 60 + w.second;
  };
  // Example, for a zone moving from +1 to +2 at 02:00: 02:30 read at +2 is 00:30 UTC, which comes
  // back as 01:30. The shift is +1 hour, so the result is 01:30 UTC, which is 03:30 local. An
  // ambiguous time in the autumn overlap comes back unchanged, so the shift is 0.
  const Seconds shift = wall(t) - wall(back);
  // The wall time came back unchanged, or too far off to be a gap: as read.
  if (shift == 0 || shift < -86400 || shift > 86400) return read;
  // Of the two offsets around the gap, the earlier one gives the later moment.
  return std::max(read, read + shift);
}

// The moment of a time as written: a date is its local midnight, a floating
// time (no zone, or a zone nobody knows) is local.
std::optional<Seconds> instantOf(const icaltimetype& t) {
  if (!sane(t)) return std::nullopt;
  if (t.is_date) return localSeconds(t.year, t.month, t.day);
  // UTC is recognised by comparing with libical's single UTC zone object.
  if (t.zone == icaltimezone_get_utc_timezone()) return static_cast<Seconds>(icaltime_as_timet(t));
  if (t.zone) return zonedSeconds(t);
  return localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A moment written as `like` is (date, zone or floating).
icaltimetype timeLike(Seconds s, const icaltimetype& like) {
  // Zoned date-times go through libical in their own zone. Dates and floating times go through the
  // process's local time, and a date keeps only its day.
  if (like.zone && !like.is_date)
    return icaltime_from_timet_with_zone(static_cast<time_t>(s), 0,
                                         const_cast<icaltimezone*>(like.zone));
  const LocalTime l = localTime(Date{static_cast<double>(s)});
  icaltimetype t = icaltime_null_time();
  t.year = l.year;
  t.month = l.month;
  t.day = l.day;
  if (like.is_date) {
    t.is_date = 1;
  } else {
    t.hour = l.hour;
    t.minute = l.minute;
    t.second = l.second;
  }
  return t;
}

// One integer per calendar day that sorts in day order, for matching DATE exclusions against timed
// occurrences.
int dayKey(int y, int m, int d) { return y * 10000 + m * 100 + d; }

std::string propertyName(icalproperty* p) { return takeString(icalproperty_get_property_name_r(p)); }

// The value of the first property of that name (X- and RFC 7986 ones alike).
std::optional<std::string> namedValue(icalcomponent* c, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
    if (strcasecmp(propertyName(p).c_str(), name) == 0)
      return takeString(icalproperty_get_value_as_string_r(p));
  return std::nullopt;
}

// Accepts #RRGGBB or #RRGGBBAA, in either case, after trimming spaces and tabs. Example:
// "#FF800080" gives 1, 128/255, 0, 128/255. Other lengths after '#' fail; a short form such as
// "#FFF" falls through to the name list and fails there.
std::optional<Color> parseColor(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  if (value.size() >= 7 && value[0] == '#') {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (value.size() != 7 && value.size() != 9) return std::nullopt;
    double parts[4] = {0, 0, 0, 1};
    // i takes 1, 3, 5 and, for 9 characters, 7, so i / 2 fills parts 0 to 3. Without an alpha
    // pair, alpha stays 1.
    for (std::size_t i = 1; i + 1 < value.size(); i += 2) {
      const int hi = hex(value[i]), lo = hex(value[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      parts[i / 2] = (hi * 16 + lo) / 255.0;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
  }
  // The basic CSS names, which COLOR uses.
  static const std::pair<const char*, Color> names[] = {
      {"black", {0, 0, 0, 1}},        {"silver", {0.75, 0.75, 0.75, 1}},
      {"gray", {0.5, 0.5, 0.5, 1}},   {"grey", {0.5, 0.5, 0.5, 1}},
      {"white", {1, 1, 1, 1}},        {"maroon", {0.5, 0, 0, 1}},
      {"red", {1, 0, 0, 1}},          {"purple", {0.5, 0, 0.5, 1}},
      {"fuchsia", {1, 0, 1, 1}},      {"green", {0, 0.5, 0, 1}},
      {"lime", {0, 1, 0, 1}},         {"olive", {0.5, 0.5, 0, 1}},
      {"yellow", {1, 1, 0, 1}},       {"navy", {0, 0, 0.5, 1}},
      {"blue", {0, 0, 1, 1}},         {"teal", {0, 0.5, 0.5, 1}},
      {"aqua", {0, 1, 1, 1}},         {"orange", {1, 0.65, 0, 1}},
      {"turquoise", {0.25, 0.88, 0.82, 1}}};
  // Names match without regard to case.
  for (const auto& [name, color] : names)
    if (strcasecmp(value.c_str(), name) == 0) return color;
  return std::nullopt;
}

EventParticipant participantOf(icalproperty* p) {
  EventParticipant participant;
  participant.url = takeString(icalproperty_get_value_as_string_r(p));
  if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
    participant.name = text(icalparameter_get_cn(cn));
  return participant;
}

icaltimetype timeOf(icalproperty* p, icalcomponent* c) {
  return p ? icalproperty_get_datetime_with_component(p, c) : icaltime_null_time();
}

// The VCALENDARs of a parsed text: itself, or the children of the root
// libical makes for several.
std::vector<icalcomponent*> calendarsIn(icalcomponent* root) {
  std::vector<icalcomponent*> out;
  if (!root) return out;
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
    out.push_back(root);
  } else if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      out.push_back(c);
  }
  return out;
}

std::vector<icalcomponent*> eventsIn(icalcomponent* root) {
  std::vector<icalcomponent*> out;
  for (icalcomponent* cal : calendarsIn(root))
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
      out.push_back(e);
  return out;
}

}  // namespace

// ---- one event as read

namespace {

// One VEVENT in the form expanding and removal use. Timed events keep durationSeconds, and all-day
// events keep durationDays, so days of 23 or 25 hours still end at midnight. exdateDays holds DATE
// exclusions of a timed series as day keys.
struct ParsedEvent {
  std::string uid, title, location, notes, url;
  std::optional<EventParticipant> organizer;
  std::vector<EventParticipant> attendees;
  icaltimetype dtstart = icaltime_null_time();
  bool allDay = false;
  Seconds start = 0;
  Seconds durationSeconds = 0;
  long durationDays = 0;
  std::vector<icalrecurrencetype> rules;
  std::vector<Seconds> rdates;
  std::set<Seconds> exdates;
  std::set<int> exdateDays;
  bool cancelled = false;
  int status = 0;
  std::optional<Seconds> recurrenceId;
  std::set<Seconds> overridden;  // a series: where its overrides were
  int index = -1;                // among the file's events

  // Only a series with RRULE or RDATE values is expanded; any other event happens once, at its
  // start.
  bool repeats() const { return !rules.empty() || !rdates.empty(); }

  // An all-day occurrence ends at local midnight durationDays after its own local day.
  Seconds endFor(Seconds s) const {
    if (!allDay) return s + durationSeconds;
    const LocalTime l = localTime(Date{static_cast<double>(s)});
    return localSeconds(l.year, l.month, l.day + static_cast<int>(durationDays));
  }
};

// Returns nullopt only when DTSTART is missing or unusable, and parse still counts such a
// component in the file's index. An all-day event without DTEND or DURATION lasts one day; one
// with an unusable end lasts zero days. Spans are clamped to 0 through 366000 days. A timed event
// without an end lasts 0 seconds.
std::optional<ParsedEvent> readEvent(icalcomponent* c) {
  ParsedEvent e;
  e.uid = text(icalcomponent_get_uid(c));
  icalproperty* startProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
  e.dtstart = timeOf(startProperty, c);
  auto start = instantOf(e.dtstart);
  if (!start) return std::nullopt;
  e.start = *start;
  e.allDay = e.dtstart.is_date;
  // An end before the start reads as the start.
  const bool hasEnd = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY) ||
                      icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
  icaltimetype dtend = hasEnd ? icalcomponent_get_dtend(c) : icaltime_null_time();
  if (e.allDay) {
    if (!hasEnd || !sane(dtend))
      e.durationDays = hasEnd ? 0 : 1;
    else
      e.durationDays = std::clamp<long>(dayNumber(dtend.year, dtend.month, dtend.day) -
                                            dayNumber(e.dtstart.year, e.dtstart.month, e.dtstart.day),
                                        0, 366000);
  } else if (auto end = hasEnd ? instantOf(dtend) : std::nullopt) {
    e.durationSeconds = std::max<Seconds>(0, *end - e.start);
  }
  e.title = text(icalcomponent_get_summary(c));
  e.location = text(icalcomponent_get_location(c));
  e.notes = text(icalcomponent_get_description(c));
  if (icalproperty* url = icalcomponent_get_first_property(c, ICAL_URL_PROPERTY))
    e.url = text(icalproperty_get_url(url));
  if (icalproperty* organizer = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY))
    e.organizer = participantOf(organizer);
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY))
    e.attendees.push_back(participantOf(p));
  // cancelled drives skipping, and status keeps 1, 2 or 3 for confirmed, tentative and cancelled,
  // with 0 for anything else.
  e.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
  switch (icalcomponent_get_status(c)) {
    case ICAL_STATUS_CONFIRMED: e.status = 1; break;
    case ICAL_STATUS_TENTATIVE: e.status = 2; break;
    case ICAL_STATUS_CANCELLED: e.status = 3; break;
    default: break;
  }
  if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
    if (auto at = instantOf(timeOf(rid, c))) e.recurrenceId = *at;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
    icalrecurrencetype rule = icalproperty_get_rrule(p);
    // A rule libical could not read has no frequency and is dropped.
    if (rule.freq != ICAL_NO_RECURRENCE) e.rules.push_back(rule);
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    // An RDATE is either a time or a PERIOD, and a period counts from its start.
    icaltimetype t = !icaltime_is_null_time(rdate.time) ? timeOf(p, c) : rdate.period.start;
    if (auto at = instantOf(t)) e.rdates.push_back(*at);
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
    icaltimetype t = timeOf(p, c);
    if (!sane(t)) continue;
    // A DATE exclusion on a timed series removes every occurrence on that local day, so it is
    // stored by day.
    if (t.is_date && !e.allDay)
      e.exdateDays.insert(dayKey(t.year, t.month, t.day));
    else if (auto at = instantOf(t))
      e.exdates.insert(*at);
  }
  return e;
}

// Intervals are half-open, but a zero-length event exactly at the window start counts. Example:
// for window [100, 200), the events [90, 150) and [100, 100) match, and [50, 100) does not.
bool overlaps(Seconds s, Seconds e, Seconds windowStart, Seconds windowEnd) {
  return s < windowEnd && (e > windowStart || s == windowStart);
}

// An override inherits from its series every text field it leaves empty, plus its organizer if it
// has none, its attendees if it lists none, and its status when that is 0. Without a series, only
// its own values are used.
CalendarEvent makeEvent(const ParsedEvent& e, const ParsedEvent* series, const CalendarInfo& info,
                        Seconds start, Seconds end, Seconds occurrence, bool recurring) {
  CalendarEvent out;
  auto pick = [&](const std::string ParsedEvent::*field) -> const std::string& {
    return (e.*field).empty() && series ? series->*field : e.*field;
  };
  out.uid = e.uid;
  out.calendarIdentifier = info.identifier;
  out.title = pick(&ParsedEvent::title);
  out.location = pick(&ParsedEvent::location);
  out.notes = pick(&ParsedEvent::notes);
  out.url = pick(&ParsedEvent::url);
  out.start = Date{static_cast<double>(start)};
  out.end = Date{static_cast<double>(end)};
  out.occurrenceDate = Date{static_cast<double>(occurrence)};
  out.componentStart = Date{static_cast<double>(e.start)};
  if (e.recurrenceId) out.recurrenceId = Date{static_cast<double>(*e.recurrenceId)};
  out.componentIndex = e.index;
  out.allDay = e.allDay;
  out.recurring = recurring;
  out.organizer = e.organizer || !series ? e.organizer : series->organizer;
  out.attendees = !e.attendees.empty() || !series ? e.attendees : series->attendees;
  out.status = (e.status || !series) ? e.status : series->status;
  out.calendar = info;
  return out;
}

// The starts of a series that may overlap the window, in order.
std::set<Seconds> seriesStarts(const ParsedEvent& e, Seconds windowStart, Seconds windowEnd) {
  std::set<Seconds> starts;
  // Far enough back that an occurrence running into the window is seen.
  // (A day of all-day events may last 25 hours.)
  const Seconds reach = e.allDay ? (e.durationDays + 1) * 86400 + 3600 : e.durationSeconds;
  const Seconds from = windowStart - reach;
  auto take = [&](Seconds s) {
    if (s >= from && s < windowEnd) starts.insert(s);
  };
  take(e.start);
  for (Seconds s : e.rdates) take(s);
  constexpr std::size_t kCandidates = 2 * kMaximumOccurrencesPerEvent;
  for (const icalrecurrencetype& rule : e.rules) {
    std::optional<Seconds> until;
    if (sane(rule.until)) {
      if (rule.until.is_date)
        until = localSeconds(rule.until.year, rule.until.month, rule.until.day + 1) - 1;
      else
        until = instantOf(rule.until);
    }
    if (until && *until < from) continue;
    // A rule without COUNT can begin its walk at the first needed moment. A counted rule must be
    // walked from DTSTART, because skipped occurrences use up the count.
    const bool jumps = rule.count == 0 && from > e.start;
    const long long step = secondsPerStep(rule);
    // A counted rule is walked from its start: not when that is too far.
    if (!jumps && (from - e.start) / step > kMaximumRuleWalk) continue;
    // The walk never goes past the window end or kMaximumRuleWalk steps past where it begins.
    const Seconds horizon =
        std::min<Seconds>(windowEnd, (jumps ? from : e.start) + kMaximumRuleWalk * step);
    // A series in a zone with summer time is walked in wall times and each
    // one read in the zone after: libical, given the zone, moves an
    // occurrence that falls in the spring gap and every later one with it.
    const bool byWallTime =
        !e.dtstart.is_date && e.dtstart.zone && e.dtstart.zone != icaltimezone_get_utc_timezone();
    icaltimetype walkedStart = e.dtstart;
    if (byWallTime) walkedStart.zone = nullptr;
    // libical stops walking at UNTIL: it is brought in to where we stop.
    icalrecurrencetype walked = rule;
    if (byWallTime) {
      // In wall times too, a day late: the exact end is checked below.
      const Seconds stop = until ? std::min(*until, horizon) : horizon;
      // Wall-time walks end a day after the stop, because a zone offset could move the last needed
      // wall time past a stop read in UTC. The loop below checks the exact UNTIL.
      walked.until = timeLike(stop + 86400, e.dtstart);
      walked.until.zone = nullptr;
    } else if (!until || *until > horizon) {
      if (e.dtstart.is_date || !e.dtstart.zone)
        walked.until = timeLike(horizon, e.dtstart);
      else
        walked.until = icaltime_from_timet_with_zone(static_cast<time_t>(horizon), 0,
                                                     icaltimezone_get_utc_timezone());
    }
    icalrecur_iterator* it = icalrecur_iterator_new(walked, walkedStart);
    if (!it) continue;
    if (jumps) {
      // As a wall time of the series' zone: given a zoned time, libical
      // may start a week late.
      icaltimetype jump = timeLike(from, e.dtstart);
      jump.zone = nullptr;
      if (!icalrecur_iterator_set_start(it, jump)) {
        icalrecur_iterator_free(it);
        continue;
      }
    }
    std::size_t found = 0;
    // found counts only starts that overlap the window, so kCandidates bounds the occurrences that
    // matter, while kMaximumRuleSteps bounds walks that match nothing.
    for (int step = 0; step < kMaximumRuleSteps && found < kCandidates; ++step) {
      icaltimetype t = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(t)) break;
      // The zone is put back, so each wall time is read in the series' zone through zonedSeconds.
      t.zone = e.dtstart.zone;
      auto s = instantOf(t);
      if (!s) break;
      if (*s >= windowEnd || (until && *s > *until)) break;
      if (*s >= from) {
        starts.insert(*s);
        if (overlaps(*s, e.endFor(*s), windowStart, windowEnd)) ++found;
      }
    }
    icalrecur_iterator_free(it);
  }
  return starts;
}

}  // namespace

// root keeps the parsed tree alive for the file's lifetime. repeatingByUid maps each UID to its
// first repeating series, because emplace keeps the first entry.
struct CalendarFile::Parsed {
  ComponentPtr root;
  std::vector<ParsedEvent> series;     // no RECURRENCE-ID
  std::vector<ParsedEvent> overrides;  // with one
  std::map<std::string, std::size_t> repeatingByUid;  // index into series
};

CalendarFile::~CalendarFile() = default;

std::shared_ptr<const CalendarFile> CalendarFile::parse(const std::string& text,
                                                        const std::string& name) {
  setUpLibical();
  ComponentPtr root(icalparser_parse_string(text.c_str()));
  std::vector<icalcomponent*> calendars = calendarsIn(root.get());
  if (calendars.empty()) return nullptr;
  // The constructor is private, so make_shared cannot be used here.
  std::shared_ptr<CalendarFile> file(new CalendarFile());
  file->info_.identifier = file->info_.title = name;
  icalcomponent* first = calendars.front();
  // The identifier, title and colour come from the first VCALENDAR only; without them the
  // identifier and title are the name passed in. The calendar colour property is tried before
  // COLOR.
  if (auto id = namedValue(first, "X-WR-RELCALID"); id && !id->empty())
    file->info_.identifier = *id;
  if (auto title = namedValue(first, "X-WR-CALNAME"); title && !title->empty())
    file->info_.title = *title;
  std::optional<Color> color;
  if (auto apple = namedValue(first, "X-APPLE-CALENDAR-COLOR")) color = parseColor(*apple);
  if (!color)
    if (auto css = namedValue(first, "COLOR")) color = parseColor(*css);
  if (color) file->info_.color = *color;

  auto parsed = std::make_unique<Parsed>();
  int index = 0;
  for (icalcomponent* c : eventsIn(root.get())) {
    auto event = readEvent(c);
    if (!event) {
      ++index;
      continue;  // no usable DTSTART
    }
    // index counts every VEVENT in eventsIn order, unreadable ones included.
    // removeEventFromCalendarText uses the same order to tell components apart.
    event->index = index++;
    if (event->recurrenceId)
      parsed->overrides.push_back(std::move(*event));
    else
      parsed->series.push_back(std::move(*event));
  }
  // Events without UID stand alone: nothing ties an override to a series.
  for (std::size_t i = 0; i < parsed->series.size(); ++i)
    if (parsed->series[i].repeats() && !parsed->series[i].uid.empty())
      parsed->repeatingByUid.emplace(parsed->series[i].uid, i);
  // Overrides mark their RECURRENCE-ID on the series even when cancelled, so a cancelled override
  // hides its occurrence and adds nothing.
  for (const ParsedEvent& o : parsed->overrides)
    if (auto it = parsed->repeatingByUid.find(o.uid); it != parsed->repeatingByUid.end())
      parsed->series[it->second].overridden.insert(*o.recurrenceId);
  parsed->root = std::move(root);
  file->parsed_ = std::move(parsed);
  return file;
}

// The window is widened to whole seconds. Each series yields at most kMaximumOccurrencesPerEvent
// occurrences, and the output is left unsorted. An override whose UID has no series is reported as
// not recurring, with its RECURRENCE-ID as occurrence date.
void CalendarFile::appendEvents(Date start, Date end, std::vector<CalendarEvent>& out) const {
  const Seconds ws = static_cast<Seconds>(std::floor(start.secondsSince1970));
  const Seconds we = static_cast<Seconds>(std::ceil(end.secondsSince1970));
  // An end before the start yields nothing; an equal start and end still yields events that start
  // exactly there.
  if (we < ws) return;
  for (const ParsedEvent& e : parsed_->series) {
    if (!e.repeats()) {
      const Seconds s = e.start, f = e.endFor(e.start);
      if (overlaps(s, f, ws, we)) out.push_back(makeEvent(e, nullptr, info_, s, f, s, false));
      continue;
    }
    int yielded = 0;
    for (Seconds s : seriesStarts(e, ws, we)) {
      if (yielded >= kMaximumOccurrencesPerEvent) break;
      if (e.exdates.count(s) || e.overridden.count(s)) continue;
      if (!e.exdateDays.empty()) {
        icaltimetype t = timeLike(s, e.dtstart);
        if (e.exdateDays.count(dayKey(t.year, t.month, t.day))) continue;
      }
      const Seconds f = e.endFor(s);
      if (!overlaps(s, f, ws, we)) continue;
      out.push_back(makeEvent(e, nullptr, info_, s, f, s, true));
      ++yielded;
    }
  }
  for (const ParsedEvent& o : parsed_->overrides) {
    if (o.cancelled) continue;
    const Seconds s = o.start, f = o.endFor(o.start);
    if (!overlaps(s, f, ws, we)) continue;
    const ParsedEvent* series = nullptr;
    if (auto it = parsed_->repeatingByUid.find(o.uid); it != parsed_->repeatingByUid.end())
      series = &parsed_->series[it->second];
    out.push_back(makeEvent(o, series, info_, s, f, *o.recurrenceId, series != nullptr));
  }
}

// Stable, so events equal in start, end, title and UID keep their order of appending.
void sortEvents(std::vector<CalendarEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    if (a.title != b.title) return a.title < b.title;
    return a.uid < b.uid;
  });
}

// ---- removal: the file's own text is edited, every other byte kept

namespace {

// One content line as the file holds it: its bytes (folded continuation
// lines and line breaks included) and its content unfolded.
struct ContentLine {
  // begin and end are byte offsets of the whole folded line in the text. firstBreak ends its first
  // physical line and lastBreak its last, so a rewrite can reuse them.
  std::size_t begin = 0, end = 0;
  std::string content;
  std::string firstBreak, lastBreak;
};

// Lines end at CRLF, LF or a lone CR, as libical reads them.
std::vector<ContentLine> contentLines(const std::string& text) {
  std::vector<ContentLine> lines;
  const std::size_t mark = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = text.size();
    std::size_t next = stop;
    if (stop < text.size())
      next = text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? stop + 2
                                                                                     : stop + 1;
    const std::string lineBreak = text.substr(stop, next - stop);
    // A line starting with a space or tab continues the previous one. That first character is
    // dropped and the rest appended with no break.
    if (!lines.empty() && (text[pos] == ' ' || text[pos] == '\t')) {
      ContentLine& line = lines.back();
      line.content.append(text, pos + 1, stop - pos - 1);
      line.end = next;
      line.lastBreak = lineBreak;
    } else {
      ContentLine line;
      line.begin = pos;
      line.end = next;
      const std::size_t from = pos == 0 ? std::min(mark, stop) : pos;
      line.content = text.substr(from, stop - from);
      line.firstBreak = line.lastBreak = lineBreak;
      lines.push_back(std::move(line));
    }
    pos = next;
  }
  return lines;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct PropertyText {
  std::string name;  // upper case
  std::string head;  // name and parameters as written
  std::vector<std::pair<std::string, std::string>> parameters;  // upper-case name, value as written
  std::string value;

  const std::string* parameter(const char* wanted) const {
    for (const auto& [name, value] : parameters)
      if (name == wanted) return &value;
    return nullptr;
  }
};

// Splits NAME;PARAM=VALUE:value at the first colon outside quotes. Example: DTSTART;TZID="a:b":X
// gives the name DTSTART, the parameter TZID with value "a:b" (quotes kept), and the value X. A
// parameter without '=' gets an empty value. A line without the value's colon gives nullopt.
std::optional<PropertyText> propertyText(const std::string& content) {
  PropertyText p;
  std::size_t i = content.find_first_of(";:");
  if (i == std::string::npos) return std::nullopt;
  p.name = upper(content.substr(0, i));
  while (content[i] == ';') {
    const std::size_t nameStart = ++i;
    while (i < content.size() && content[i] != '=' && content[i] != ';' && content[i] != ':') ++i;
    if (i == content.size()) return std::nullopt;
    std::string name = upper(content.substr(nameStart, i - nameStart));
    std::size_t valueStart = i;
    if (content[i] == '=') {
      valueStart = ++i;
      bool quoted = false;
      while (i < content.size() && (quoted || (content[i] != ';' && content[i] != ':'))) {
        if (content[i] == '"') quoted = !quoted;
        ++i;
      }
      if (i == content.size()) return std::nullopt;
    }
    p.parameters.emplace_back(std::move(name), content.substr(valueStart, i - valueStart));
  }
  p.head = content.substr(0, i);
  p.value = content.substr(i + 1);
  return p;
}

// A VEVENT of a top-level VCALENDAR, as the text holds it.
struct EventText {
  std::size_t begin = 0, end = 0;
  // Where a new property goes: before its first nested component, else
  // before its END line.
  std::size_t propertiesEnd = 0;
  std::vector<std::size_t> properties;  // its own content lines
};

// END closes whatever is open, as libical's parser does.
std::vector<EventText> eventTexts(const std::vector<ContentLine>& lines) {
  struct Open {
    std::string kind;
    long event = -1;
    bool nested = false;
  };
  std::vector<Open> open;
  std::vector<EventText> events;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto property = propertyText(lines[i].content);
    if (property && property->name == "BEGIN") {
      std::string kind = upper(property->value);
      while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\t')) kind.pop_back();
      if (!property->parameters.empty()) kind.clear();
      // The first nested BEGIN marks where the event's own properties end.
      if (!open.empty() && open.back().event >= 0 && !open.back().nested) {
        events[static_cast<std::size_t>(open.back().event)].propertiesEnd = lines[i].begin;
        open.back().nested = true;
      }
      Open component{kind};
      if (kind == "VEVENT" && open.size() == 1 && open[0].kind == "VCALENDAR") {
        component.event = static_cast<long>(events.size());
        events.emplace_back().begin = lines[i].begin;
      }
      open.push_back(std::move(component));
    } else if (property && property->name == "END") {
      if (open.empty()) continue;
      const Open closed = open.back();
      open.pop_back();
      if (closed.event < 0) continue;
      EventText& e = events[static_cast<std::size_t>(closed.event)];
      e.end = lines[i].end;
      if (!closed.nested) e.propertiesEnd = lines[i].begin;
    } else if (!open.empty() && open.back().event >= 0) {
      events[static_cast<std::size_t>(open.back().event)].properties.push_back(i);
    }
  }
  // Never closed: not a component libical keeps.
  std::erase_if(events, [](const EventText& e) { return e.end == 0; });
  return events;
}

// Whether the text's events are the ones libical read, one for one: only
// then may a place among the parsed events name a piece of the text.
bool textMatches(const std::vector<icalcomponent*>& parsed, const std::string& source,
                 const std::vector<EventText>& texts) {
  if (parsed.size() != texts.size()) return false;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const std::string piece = source.substr(texts[i].begin, texts[i].end - texts[i].begin);
    ComponentPtr alone(icalparser_parse_string(piece.c_str()));
    if (!alone || icalcomponent_isa(alone.get()) != ICAL_VEVENT_COMPONENT) return false;
    if (takeString(icalcomponent_as_ical_string_r(alone.get())) !=
        takeString(icalcomponent_as_ical_string_r(parsed[i])))
      return false;
  }
  return true;
}

// Content lines longer than 75 octets are folded, never inside a character.
std::string foldedLine(const std::string& content, const std::string& lineBreak,
                       const std::string& last) {
  std::string out;
  std::size_t pos = 0, limit = 75;
  while (content.size() - pos > limit) {
    std::size_t cut = pos + limit;
    while (cut > pos + 1 && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) --cut;
    out.append(content, pos, cut - pos);
    out += lineBreak;
    out += ' ';
    pos = cut;
    limit = 74;
  }
  out.append(content, pos);
  out += last;
  return out;
}

std::string basicDate(const icaltimetype& t) {
  char s[16];
  std::snprintf(s, sizeof s, "%04d%02d%02d", t.year, t.month, t.day);
  return s;
}

std::string basicDateTime(const icaltimetype& t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return s;
}

bool excludedAt(const ParsedEvent& e, Seconds s) {
  if (e.exdates.count(s)) return true;
  if (e.exdateDays.empty()) return false;
  const icaltimetype t = timeLike(s, e.dtstart);
  return e.exdateDays.count(dayKey(t.year, t.month, t.day)) > 0;
}

// A one-second window at s checks that s is a start the series really yields (DTSTART, an RDATE or
// a rule step) and is not excluded.
bool inSeries(const ParsedEvent& e, Seconds s) {
  return !excludedAt(e, s) && seriesStarts(e, s, s + 1).count(s) > 0;
}

// The EXDATE of one occurrence, written as the series' DTSTART is: a date,
// a time in the zone it names (its TZID as written), UTC or floating.
std::string exclusionLine(const PropertyText* dtstart, const ParsedEvent& series, Seconds s) {
  const icaltimetype t = timeLike(s, series.dtstart);
  if (series.allDay) return "EXDATE;VALUE=DATE:" + basicDate(t);
  if (const std::string* tzid = dtstart ? dtstart->parameter("TZID") : nullptr)
    return "EXDATE;TZID=" + *tzid + ":" + basicDateTime(t);
  if (series.dtstart.zone == icaltimezone_get_utc_timezone()) return "EXDATE:" + basicDateTime(t) + "Z";
  return "EXDATE:" + basicDateTime(t);
}

// The last moment a series ending before the occurrence keeps: UTC unless
// the series is of dates or floating times.
std::string untilBefore(const ParsedEvent& series, Seconds s) {
  if (series.dtstart.is_date) {
    const LocalTime l = localTime(Date{static_cast<double>(s)});
    return basicDate(timeLike(localSeconds(l.year, l.month, l.day - 1), series.dtstart));
  }
  if (series.dtstart.zone)
    return basicDateTime(icaltime_from_timet_with_zone(static_cast<time_t>(s - 1), 0,
                                                       icaltimezone_get_utc_timezone())) +
           "Z";
  return basicDateTime(timeLike(s - 1, series.dtstart));
}

// The rule's value with its COUNT or UNTIL replaced by that UNTIL, its other
// parts as written.
std::string ruleUntil(const std::string& value, const std::string& until) {
  std::string out;
  bool placed = false;
  std::size_t pos = 0;
  while (pos <= value.size()) {
    std::size_t stop = value.find(';', pos);
    if (stop == std::string::npos) stop = value.size();
    std::string part = value.substr(pos, stop - pos);
    pos = stop + 1;
    const std::string name = upper(part.substr(0, part.find('=')));
    if (name == "COUNT" || name == "UNTIL") {
      if (placed) continue;
      part = "UNTIL=" + until;
      placed = true;
    }
    if (part.empty()) continue;
    if (!out.empty()) out += ';';
    out += part;
  }
  if (!placed) out += (out.empty() ? "" : ";") + ("UNTIL=" + until);
  return out;
}

// Whether a rule of the series yields a start at or after `s`; none when
// that cannot be told within the bounds a query keeps to.
std::optional<bool> ruleReaches(const ParsedEvent& series, const icalrecurrencetype& rule,
                                Seconds s) {
  if (rule.freq == ICAL_NO_RECURRENCE) return false;
  if (rule.count <= 0) {
    if (!sane(rule.until)) return true;
    std::optional<Seconds> until =
        rule.until.is_date
            ? std::optional<Seconds>(
                  localSeconds(rule.until.year, rule.until.month, rule.until.day + 1) - 1)
            : instantOf(rule.until);
    return !until || *until >= s;
  }
  // A counted rule is walked from its start up to the occurrence.
  if ((s - series.start) / secondsPerStep(rule) > kMaximumRuleWalk) return std::nullopt;
  icalrecurrencetype walked = rule;
  if (series.dtstart.is_date || !series.dtstart.zone)
    walked.until = timeLike(s, series.dtstart);
  else
    walked.until = icaltime_from_timet_with_zone(static_cast<time_t>(s), 0,
                                                 icaltimezone_get_utc_timezone());
  icalrecur_iterator* it = icalrecur_iterator_new(walked, series.dtstart);
  if (!it) return std::nullopt;
  std::optional<bool> reaches;
  int yielded = 0;
  for (int step = 0; step < kMaximumRuleSteps; ++step) {
    icaltimetype t = icalrecur_iterator_next(it);
    // Stopped short of its count at the occurrence: the rest lie beyond.
    if (icaltime_is_null_time(t)) {
      // libical stopped at s before the count ran out, so the rest of the count lies at or after
      // s.
      reaches = yielded < rule.count;
      break;
    }
    t.zone = series.dtstart.zone;
    auto at = instantOf(t);
    if (!at) break;
    if (*at >= s) {
      reaches = true;
      break;
    }
    if (++yielded >= rule.count) {
      reaches = false;
      break;
    }
  }
  icalrecur_iterator_free(it);
  return reaches;
}

// The moment of one value of an RDATE line, read as libical reads the line.
std::optional<Seconds> recurrenceDate(const PropertyText& line, const std::string& value,
                                      icalcomponent* component) {
  const std::string one = line.head + ":" + value;
  icalproperty* p = icalproperty_new_from_string(one.c_str());
  if (!p) return std::nullopt;
  const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
  const icaltimetype t = !icaltime_is_null_time(rdate.time) ? timeOf(p, component)
                                                             : rdate.period.start;
  icalproperty_free(p);
  return instantOf(t);
}

// Replaces the bytes [begin, end) with text; an empty range inserts.
struct Edit {
  std::size_t begin, end;
  std::string text;
};

// Each edit copies the source from the previous edit's end, so edits must not overlap. The stable
// sort keeps insertions at one offset in the order they were added.
std::string applyEdits(const std::string& source, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  std::size_t pos = 0;
  for (const Edit& e : edits) {
    out.append(source, pos, e.begin - pos);
    out += e.text;
    pos = e.end;
  }
  out.append(source, pos, std::string::npos);
  return out;
}

// The break that ends the line before `at` (CRLF when there is none).
std::string breakBefore(const std::string& source, std::size_t at) {
  if (at >= 2 && source.compare(at - 2, 2, "\r\n") == 0) return "\r\n";
  if (at >= 1 && (source[at - 1] == '\n' || source[at - 1] == '\r'))
    return std::string(1, source[at - 1]);
  return "\r\n";
}

// Rounded to the nearest second, to match instants that readEvent computed in whole seconds.
Seconds secondsOf(Date d) { return static_cast<Seconds>(std::llround(d.secondsSince1970)); }

}  // namespace

// Returns the edited text, or nullopt when the occurrence cannot be found or the result cannot be
// proven right. One event goes away whole. THIS on a series adds an EXDATE and cuts that
// occurrence's overrides. FUTURE ends the rules at the occurrence, drops RDATE values from it on,
// and cuts overrides at or after it. A FUTURE removal at or before the series start deletes the
// series and all its overrides.
std::optional<std::string> removeEventFromCalendarText(const std::string& source,
                                                       const CalendarEvent& event, int span) {
  if (span != kEventSpanThisEvent && span != kEventSpanFutureEvents) return std::nullopt;
  setUpLibical();
  ComponentPtr root(icalparser_parse_string(source.c_str()));
  if (calendarsIn(root.get()).empty()) return std::nullopt;
  const std::vector<icalcomponent*> components = eventsIn(root.get());
  const std::vector<ContentLine> lines = contentLines(source);
  const std::vector<EventText> texts = eventTexts(lines);
  if (!textMatches(components, source, texts)) return std::nullopt;
  std::vector<std::optional<ParsedEvent>> events;
  for (icalcomponent* c : components) events.push_back(readEvent(c));

  // The component the occurrence came from: by UID, RECURRENCE-ID and
  // DTSTART, and where those agree by its place in the file.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    if (!e || e->uid != event.uid) continue;
    if (e->recurrenceId.has_value() != event.recurrenceId.has_value()) continue;
    if (e->recurrenceId && *e->recurrenceId != secondsOf(*event.recurrenceId)) continue;
    if (event.componentStart && e->start != secondsOf(*event.componentStart)) continue;
    candidates.push_back(i);
  }
  // Several components that agree in UID, RECURRENCE-ID and DTSTART are told apart only by
  // componentIndex; without a match among them the removal is refused.
  std::size_t chosen = 0;
  if (candidates.size() == 1) {
    chosen = candidates[0];
  } else if (event.componentIndex >= 0 &&
             std::count(candidates.begin(), candidates.end(),
                        static_cast<std::size_t>(event.componentIndex))) {
    chosen = static_cast<std::size_t>(event.componentIndex);
  } else {
    return std::nullopt;
  }
  const ParsedEvent& target = *events[chosen];

  // The series and its overrides as reading ties them: by a UID, to the
  // first repeating event of it.
  auto seriesOf = [&](const std::string& uid) -> std::optional<std::size_t> {
    if (uid.empty()) return std::nullopt;
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] && !events[i]->recurrenceId && events[i]->repeats() && events[i]->uid == uid)
        return i;
    return std::nullopt;
  };
  std::set<std::size_t> cut;
  std::vector<Edit> edits;
  std::optional<std::size_t> excludedIn;
  // For an override, the occurrence is its RECURRENCE-ID rather than the time the event was shown
  // at.
  Seconds occurrence = target.recurrenceId ? *target.recurrenceId : secondsOf(event.occurrenceDate);

  if (!target.recurrenceId && !target.repeats()) {
    // A single event is removed only by its own start.
    if (occurrence != target.start) return std::nullopt;
    cut.insert(chosen);
  } else {
    const std::optional<std::size_t> master =
        target.recurrenceId ? seriesOf(target.uid) : std::optional<std::size_t>(chosen);
    if (!target.recurrenceId && !inSeries(target, occurrence)) return std::nullopt;
    std::vector<std::size_t> overrides;
    // When the chosen series is not its UID's first repeating one, the overrides belong to that
    // first one and are left alone.
    if (!target.uid.empty() && (!master || seriesOf(target.uid) == master))
      for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i] && events[i]->recurrenceId && events[i]->uid == target.uid)
          overrides.push_back(i);
    // An override that gathered nothing, such as one without UID, still counts as its own
    // override.
    if (target.recurrenceId && overrides.empty()) overrides.push_back(chosen);
    auto cutOverrides = [&](bool later) {
      for (std::size_t i : overrides) {
        const Seconds at = *events[i]->recurrenceId;
        if (at == occurrence || (later && at > occurrence)) cut.insert(i);
      }
    };

    if (span == kEventSpanThisEvent) {
      cutOverrides(false);
      if (target.recurrenceId) cut.insert(chosen);
      // The EXDATE is added only when the series still yields the occurrence. It is inserted
      // before the first nested component or END, and its line ends with a break.
      if (master && inSeries(*events[*master], occurrence)) {
        const ParsedEvent& series = *events[*master];
        const EventText& text = texts[*master];
        const PropertyText* dtstart = nullptr;
        std::optional<PropertyText> start;
        for (std::size_t l : text.properties)
          if (auto p = propertyText(lines[l].content); p && p->name == "DTSTART") {
            start = std::move(p);
            dtstart = &*start;
            break;
          }
        const std::string lineBreak = breakBefore(source, text.propertiesEnd);
        edits.push_back({text.propertiesEnd, text.propertiesEnd,
                         foldedLine(exclusionLine(dtstart, series, occurrence), lineBreak,
                                    lineBreak)});
        excludedIn = *master;
      }
    } else if (master && occurrence <= events[*master]->start) {
      cut.insert(*master);
      cut.insert(overrides.begin(), overrides.end());
    } else if (master) {
      const ParsedEvent& series = *events[*master];
      const std::string until = untilBefore(series, occurrence);
      for (std::size_t l : texts[*master].properties) {
        auto p = propertyText(lines[l].content);
        if (!p) continue;
        std::optional<std::string> rewritten;
        if (p->name == "RRULE") {
          const icalrecurrencetype rule = icalrecurrencetype_from_string(p->value.c_str());
          auto reaches = ruleReaches(series, rule, occurrence);
          if (!reaches) return std::nullopt;
          // A rule that already ends before the occurrence is left as written.
          if (*reaches) rewritten = p->head + ":" + ruleUntil(p->value, until);
        } else if (p->name == "RDATE") {
          std::string kept;
          bool dropped = false;
          std::size_t pos = 0;
          while (pos <= p->value.size()) {
            std::size_t stop = p->value.find(',', pos);
            if (stop == std::string::npos) stop = p->value.size();
            const std::string one = p->value.substr(pos, stop - pos);
            auto at = recurrenceDate(*p, one, components[*master]);
            if (at && *at >= occurrence) {
              dropped = true;
            } else {
              if (!kept.empty()) kept += ',';
              kept += one;
            }
            pos = stop + 1;
          }
          // An RDATE line left without values is removed whole. Values that cannot be read are
          // kept.
          if (dropped) rewritten = kept.empty() ? std::string() : p->head + ":" + kept;
        }
        if (!rewritten) continue;
        edits.push_back({lines[l].begin, lines[l].end,
                         rewritten->empty()
                             ? std::string()
                             : foldedLine(*rewritten,
                                          lines[l].firstBreak.empty() ? "\r\n" : lines[l].firstBreak,
                                          lines[l].lastBreak)});
      }
      cutOverrides(true);
    } else {
      cutOverrides(true);
    }
  }

  // Cut events are replaced by nothing. Each cut event's range lies outside the series' edits,
  // since the FUTURE branch that edits lines cuts no series.
  for (std::size_t i : cut) edits.push_back({texts[i].begin, texts[i].end, std::string()});
  std::string result = applyEdits(source, std::move(edits));
  if (excludedIn) {
    // The EXDATE must read back as this occurrence (a wall time in a
    // daylight-saving overlap may not).
    ComponentPtr again(icalparser_parse_string(result.c_str()));
    const std::vector<icalcomponent*> now = eventsIn(again.get());
    std::size_t place = *excludedIn;
    // Each cut event before the series moves it one place earlier. Example: series 3 with event 1
    // cut is series 2 in the new text.
    for (std::size_t i : cut)
      if (i < *excludedIn) --place;
    std::optional<ParsedEvent> series =
        place < now.size() ? readEvent(now[place]) : std::optional<ParsedEvent>();
    if (!series || !excludedAt(*series, occurrence)) return std::nullopt;
  }
  return result;
}

// ---- the folder

CalendarFolder::CalendarFolder(std::string path) : path_(std::move(path)) {}

// Lists the folder's .ics files by name with their versions, sorted by name. Hidden files, the
// bare name ".ics", links and files without a version are skipped. A listing error ends the
// listing with what was found so far.
CalendarFolder::Signature CalendarFolder::signature() const {
  Signature out;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || !name.ends_with(".ics") || name.front() == '.') continue;
    std::error_code sec;
    // The folder's own files only: links are not followed.
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    if (auto version = fileVersionOf(it->path().string())) out.emplace_back(name, *version);
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

void CalendarFolder::refresh() {
  const std::string zone = localTimeZoneName();
  // Floating times and dates were read in the zone of their day.
  if (zone != zone_) files_.clear();
  zone_ = zone;
  std::map<std::string, Entry> next;
  for (auto& [name, version] : signature()) {
    auto known = files_.find(name);
    if (known != files_.end() && known->second.version == version) {
      next.emplace(name, std::move(known->second));
      continue;
    }
    Entry entry;
    entry.version = version;
    entry.path = path_ + "/" + name;
    // A file too large or unreadable keeps an entry with a null file. It is not read again until
    // its version changes.
    if (version.size <= static_cast<std::int64_t>(kMaximumCalendarFileSize))
      if (auto contents = readFileContents(entry.path, kMaximumCalendarFileSize))
        entry.file = CalendarFile::parse(*contents, name.substr(0, name.size() - 4));
    next.emplace(name, std::move(entry));
  }
  files_ = std::move(next);
  identifiers_.clear();
  // The map runs in name order and emplace keeps the first, so the first file by name owns a
  // shared identifier.
  for (auto& [name, entry] : files_)
    if (entry.file) identifiers_.emplace(entry.file->info().identifier, name);
}

std::vector<CalendarInfo> CalendarFolder::calendars() {
  refresh();
  std::vector<CalendarInfo> out;
  for (auto& [name, entry] : files_) {
    if (!entry.file) continue;
    CalendarInfo info = entry.file->info();
    // Two files naming one identifier: the later one goes by its file name.
    if (identifiers_[info.identifier] != name) info.identifier = name.substr(0, name.size() - 4);
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<CalendarEvent> CalendarFolder::events(Date start, Date end) {
  refresh();
  std::vector<CalendarEvent> out;
  for (auto& [name, entry] : files_) {
    if (!entry.file) continue;
    const std::size_t first = out.size();
    entry.file->appendEvents(start, end, out);
    // The events of a renamed file carry the same file-name identifier that calendars reports.
    if (identifiers_[entry.file->info().identifier] != name) {
      const std::string identifier = name.substr(0, name.size() - 4);
      for (std::size_t i = first; i < out.size(); ++i)
        out[i].calendarIdentifier = out[i].calendar.identifier = identifier;
    }
  }
  sortEvents(out);
  return out;
}

// Found first by identifier, then by file name, which also finds files renamed as calendars shows
// them.
std::optional<std::string> CalendarFolder::pathOfCalendar(const std::string& identifier) {
  refresh();
  if (auto it = identifiers_.find(identifier); it != identifiers_.end())
    return path_ + "/" + it->second;
  // A file whose identifier was taken by an earlier one.
  if (auto it = files_.find(identifier + ".ics"); it != files_.end() && it->second.file)
    return it->second.path;
  return std::nullopt;
}

// Reads, edits and writes the file as one atomic replace, then refreshes so the cache holds the
// new version. Any failing step returns false and leaves the file as it was.
bool CalendarFolder::removeEvent(const CalendarEvent& event, int span) {
  if (span != kEventSpanThisEvent && span != kEventSpanFutureEvents) return false;
  auto path = pathOfCalendar(event.calendarIdentifier);
  if (!path) return false;
  auto contents = readFileContents(*path, kMaximumCalendarFileSize);
  if (!contents) return false;
  auto changed = removeEventFromCalendarText(*contents, event, span);
  // Never more than the reader takes back.
  if (!changed || changed->size() > kMaximumCalendarFileSize) return false;
  if (!writeFileAtomically(*path, changed->data(), changed->size())) return false;
  refresh();
  return true;
}

}  // namespace platform
