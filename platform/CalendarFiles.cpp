#include "platform/CalendarFiles.h"

#include <libical/ical.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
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

std::string takeString(char* text) {
  if (!text) return {};
  std::string s(text);
  std::free(text);
  return s;
}

std::string text(const char* t) { return t ? std::string(t) : std::string(); }

bool sane(const icaltimetype& t) {
  return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 && t.month >= 1 &&
         t.month <= 12 && t.day >= 1 && t.day <= 31;
}

Seconds localSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<Seconds>(
      dateFromLocalTime(year, month, day, hour, minute, second).secondsSince1970);
}

// The moment of a time as written: a date is its local midnight, a floating
// time (no zone, or a zone nobody knows) is local.
std::optional<Seconds> instantOf(const icaltimetype& t) {
  if (!sane(t)) return std::nullopt;
  if (t.is_date) return localSeconds(t.year, t.month, t.day);
  if (t.zone == icaltimezone_get_utc_timezone()) return static_cast<Seconds>(icaltime_as_timet(t));
  if (t.zone)
    return static_cast<Seconds>(
        icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(t.zone)));
  return localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A moment written as `like` is (date, zone or floating).
icaltimetype timeLike(Seconds s, const icaltimetype& like) {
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

long dayNumber(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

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

std::string serialize(icalcomponent* root) {
  if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)
    return takeString(icalcomponent_as_ical_string_r(root));
  std::string out;
  for (icalcomponent* cal : calendarsIn(root)) out += takeString(icalcomponent_as_ical_string_r(cal));
  return out;
}

}  // namespace

// ---- one event as read

namespace {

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

  bool repeats() const { return !rules.empty() || !rdates.empty(); }

  Seconds endFor(Seconds s) const {
    if (!allDay) return s + durationSeconds;
    const LocalTime l = localTime(Date{static_cast<double>(s)});
    return localSeconds(l.year, l.month, l.day + static_cast<int>(durationDays));
  }
};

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
    if (rule.freq != ICAL_NO_RECURRENCE) e.rules.push_back(rule);
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    icaltimetype t = !icaltime_is_null_time(rdate.time) ? timeOf(p, c) : rdate.period.start;
    if (auto at = instantOf(t)) e.rdates.push_back(*at);
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
    icaltimetype t = timeOf(p, c);
    if (!sane(t)) continue;
    if (t.is_date && !e.allDay)
      e.exdateDays.insert(dayKey(t.year, t.month, t.day));
    else if (auto at = instantOf(t))
      e.exdates.insert(*at);
  }
  return e;
}

bool overlaps(Seconds s, Seconds e, Seconds windowStart, Seconds windowEnd) {
  return s < windowEnd && (e > windowStart || s == windowStart);
}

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
    const bool jumps = rule.count == 0 && from > e.start;
    const long long step = secondsPerStep(rule);
    // A counted rule is walked from its start: not when that is too far.
    if (!jumps && (from - e.start) / step > kMaximumRuleWalk) continue;
    const Seconds horizon =
        std::min<Seconds>(windowEnd, (jumps ? from : e.start) + kMaximumRuleWalk * step);
    // libical stops walking at UNTIL: it is brought in to where we stop.
    icalrecurrencetype walked = rule;
    if (!until || *until > horizon) {
      if (e.dtstart.is_date || !e.dtstart.zone)
        walked.until = timeLike(horizon, e.dtstart);
      else
        walked.until = icaltime_from_timet_with_zone(static_cast<time_t>(horizon), 0,
                                                     icaltimezone_get_utc_timezone());
    }
    icalrecur_iterator* it = icalrecur_iterator_new(walked, e.dtstart);
    if (!it) continue;
    if (jumps) {
      icaltimetype jump = timeLike(from, e.dtstart);
      if (!icalrecur_iterator_set_start(it, jump)) {
        icalrecur_iterator_free(it);
        continue;
      }
    }
    std::size_t found = 0;
    for (int step = 0; step < kMaximumRuleSteps && found < kCandidates; ++step) {
      icaltimetype t = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(t)) break;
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
  std::shared_ptr<CalendarFile> file(new CalendarFile());
  file->info_.identifier = file->info_.title = name;
  icalcomponent* first = calendars.front();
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
  for (icalcomponent* c : eventsIn(root.get())) {
    auto event = readEvent(c);
    if (!event) continue;  // no usable DTSTART
    if (event->recurrenceId)
      parsed->overrides.push_back(std::move(*event));
    else
      parsed->series.push_back(std::move(*event));
  }
  for (std::size_t i = 0; i < parsed->series.size(); ++i)
    if (parsed->series[i].repeats()) parsed->repeatingByUid.emplace(parsed->series[i].uid, i);
  for (const ParsedEvent& o : parsed->overrides)
    if (auto it = parsed->repeatingByUid.find(o.uid); it != parsed->repeatingByUid.end())
      parsed->series[it->second].overridden.insert(*o.recurrenceId);
  parsed->root = std::move(root);
  file->parsed_ = std::move(parsed);
  return file;
}

void CalendarFile::appendEvents(Date start, Date end, std::vector<CalendarEvent>& out) const {
  const Seconds ws = static_cast<Seconds>(std::floor(start.secondsSince1970));
  const Seconds we = static_cast<Seconds>(std::ceil(end.secondsSince1970));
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

void sortEvents(std::vector<CalendarEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    if (a.title != b.title) return a.title < b.title;
    return a.uid < b.uid;
  });
}

// ---- removal

std::optional<std::string> removeEventFromCalendarText(const std::string& source,
                                                       const std::string& uid,
                                                       Date occurrenceDate, int span) {
  setUpLibical();
  ComponentPtr root(icalparser_parse_string(source.c_str()));
  if (calendarsIn(root.get()).empty()) return std::nullopt;
  const Seconds occurrence = static_cast<Seconds>(std::llround(occurrenceDate.secondsSince1970));
  icalcomponent* master = nullptr;
  std::vector<icalcomponent*> overrides;
  for (icalcomponent* c : eventsIn(root.get())) {
    if (text(icalcomponent_get_uid(c)) != uid) continue;
    if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
      overrides.push_back(c);
    else if (!master)
      master = c;
  }
  auto removeComponent = [](icalcomponent* c) {
    icalcomponent* parent = icalcomponent_get_parent(c);
    icalcomponent_remove_component(parent, c);
    icalcomponent_free(c);
  };
  auto recurrenceOf = [](icalcomponent* c) {
    return instantOf(timeOf(icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY), c));
  };
  // Overrides at the occurrence (span 0) or from it on (span 1).
  auto removeOverrides = [&](bool later) {
    bool any = false;
    for (icalcomponent* o : overrides) {
      auto at = recurrenceOf(o);
      if (at && (*at == occurrence || (later && *at > occurrence))) {
        removeComponent(o);
        any = true;
      }
    }
    return any;
  };
  auto removeAll = [&] {
    if (master) removeComponent(master);
    for (icalcomponent* o : overrides) removeComponent(o);
  };

  if (!master) {
    // Only single occurrences were sent (an invitation to one of them).
    if (!removeOverrides(span == kEventSpanFutureEvents)) return std::nullopt;
    return serialize(root.get());
  }
  auto parsedMaster = readEvent(master);
  if (!parsedMaster || !parsedMaster->repeats()) {
    removeAll();
    return serialize(root.get());
  }
  const ParsedEvent& series = *parsedMaster;
  const icaltimetype& dtstart = series.dtstart;
  // A value written as DTSTART is, with its zone named.
  auto addZone = [&](icalproperty* p) {
    if (dtstart.zone && dtstart.zone != icaltimezone_get_utc_timezone() && !dtstart.is_date)
      if (const char* tzid = icaltimezone_get_tzid(const_cast<icaltimezone*>(dtstart.zone)))
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid));
  };
  auto written = [&](Seconds s) {
    icaltimetype t = timeLike(s, dtstart);
    if (dtstart.zone != icaltimezone_get_utc_timezone()) t.zone = nullptr;
    return t;
  };

  if (span == kEventSpanFutureEvents) {
    if (occurrence <= series.start) {
      removeAll();
      return serialize(root.get());
    }
    // The series ends just before the occurrence: UNTIL is UTC unless the
    // series is of dates or floating times.
    icaltimetype until;
    if (dtstart.is_date) {
      const LocalTime l = localTime(Date{static_cast<double>(occurrence)});
      until = timeLike(localSeconds(l.year, l.month, l.day - 1), dtstart);
    } else if (dtstart.zone) {
      until = icaltime_from_timet_with_zone(static_cast<time_t>(occurrence - 1), 0,
                                            icaltimezone_get_utc_timezone());
    } else {
      until = timeLike(occurrence - 1, dtstart);
    }
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
      icalrecurrencetype rule = icalproperty_get_rrule(p);
      rule.count = 0;
      rule.until = until;
      icalproperty_set_rrule(p, rule);
    }
    std::vector<icalproperty*> laterDates;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
      icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
      icaltimetype t = !icaltime_is_null_time(rdate.time) ? timeOf(p, master) : rdate.period.start;
      auto at = instantOf(t);
      if (at && *at >= occurrence) laterDates.push_back(p);
    }
    for (icalproperty* p : laterDates) {
      icalcomponent_remove_property(master, p);
      icalproperty_free(p);
    }
    removeOverrides(true);
    return serialize(root.get());
  }

  // Span 0: the occurrence is excluded and its override goes.
  if (series.exdates.count(occurrence)) return std::nullopt;
  icalproperty* exdate = icalproperty_new_exdate(written(occurrence));
  addZone(exdate);
  icalcomponent_add_property(master, exdate);
  removeOverrides(false);
  return serialize(root.get());
}

// ---- the folder

CalendarFolder::CalendarFolder(std::string path) : path_(std::move(path)) {}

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
    if (version.size <= static_cast<std::int64_t>(kMaximumCalendarFileSize))
      if (auto contents = readFileContents(entry.path, kMaximumCalendarFileSize))
        entry.file = CalendarFile::parse(*contents, name.substr(0, name.size() - 4));
    next.emplace(name, std::move(entry));
  }
  files_ = std::move(next);
  identifiers_.clear();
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
    if (identifiers_[entry.file->info().identifier] != name) {
      const std::string identifier = name.substr(0, name.size() - 4);
      for (std::size_t i = first; i < out.size(); ++i)
        out[i].calendarIdentifier = out[i].calendar.identifier = identifier;
    }
  }
  sortEvents(out);
  return out;
}

std::optional<std::string> CalendarFolder::pathOfCalendar(const std::string& identifier) {
  refresh();
  if (auto it = identifiers_.find(identifier); it != identifiers_.end())
    return path_ + "/" + it->second;
  // A file whose identifier was taken by an earlier one.
  if (auto it = files_.find(identifier + ".ics"); it != files_.end() && it->second.file)
    return it->second.path;
  return std::nullopt;
}

bool CalendarFolder::removeEvent(const CalendarEvent& event, int span) {
  if (span != kEventSpanThisEvent && span != kEventSpanFutureEvents) return false;
  auto path = pathOfCalendar(event.calendarIdentifier);
  if (!path) return false;
  auto contents = readFileContents(*path, kMaximumCalendarFileSize);
  if (!contents) return false;
  auto changed = removeEventFromCalendarText(*contents, event.uid, event.occurrenceDate, span);
  if (!changed) return false;
  if (!writeFileAtomically(*path, changed->data(), changed->size())) return false;
  refresh();
  return true;
}

}  // namespace platform
