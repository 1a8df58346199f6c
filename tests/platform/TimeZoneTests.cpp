/*
 * Checks the local time zone and the desktop clock: local days across daylight saving, refusal of
 * bad zone names, the clock start and zone a desktop loads (with the manual and the real clock),
 * and medium dates and times in that zone. It also checks that bad clock and calendar settings are
 * refused. Desktop calendars must be written as calendar files that CalendarFolder reads back, and
 * events added by other programs must appear and can be removed. The abbreviation table is
 * checked, and reading another zone's time must leave the local zone unchanged.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/CalendarFiles.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"
#include "platform/EventStore.h"
#include "platform/Paths.h"
#include "platform/TimeZone.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestEnvironment.h"

namespace time_zone_tests {

using namespace platform;

namespace {

class TimeZoneTest : public QuorvantTest {};

TEST_F(TimeZoneTest, LocalDaysFollowTheZoneAcrossDaylightSaving) {
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  // The night of March 29, 2026 lasts 23 hours in Berlin.
  const Date saturday = dateFromLocalTime(2026, 3, 28);
  const Date sunday = dateFromLocalTime(2026, 3, 28 + 1);
  const Date monday = dateFromLocalTime(2026, 3, 28 + 2);
  // 28 + 1 and 28 + 2 are the next two days. Saturday to Sunday is a full 86400 seconds, while
  // Sunday to Monday is 82800, one hour short, because the clocks go forward that night.
  EXPECT_EQ(sunday.secondsSince1970 - saturday.secondsSince1970, 86400);
  EXPECT_EQ(monday.secondsSince1970 - sunday.secondsSince1970, 82800);
  // One second before Monday's midnight is the last second of the 23-hour Sunday, so its day
  // starts at Sunday's midnight, not 24 hours before Monday.
  EXPECT_EQ(startOfLocalDay(Date{monday.secondsSince1970 - 1}), sunday);
  const LocalTime t = localTime(dateFromLocalTime(2026, 3, 30, 10, 15));
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 15);
  EXPECT_EQ(t.weekday, 2);  // Monday
  EXPECT_EQ(localTimeZoneName(), "Europe/Berlin");
}

TEST_F(TimeZoneTest, UnknownOrUnsafeNamesChangeNothing) {
  ASSERT_TRUE(setLocalTimeZone("Asia/Tokyo"));
  // Each name is refused: empty, unknown, a climb out of the zone folder, an absolute path, a
  // region alone, and a valid name with text appended. Tokyo stays, where second zero is 09:00,
  // nine hours ahead of UTC.
  for (const char* name : {"", "Mars/Olympus", "../../etc/passwd", "/etc/localtime", "Europe",
                           "Europe/Berlin; rm"})
    EXPECT_FALSE(setLocalTimeZone(name)) << name;
  EXPECT_EQ(localTimeZoneName(), "Asia/Tokyo");
  EXPECT_EQ(localTime(Date{0}).hour, 9);
}

TEST_F(TimeZoneTest, TheDesktopClockStartsInItsZone) {
  ASSERT_TRUE(sim::loadDesktop(
      R"({"clock": {"start": "2026-01-10T23:30:00", "timeZone": "Europe/Berlin"}})"));
  EXPECT_EQ(localTimeZoneName(), "Europe/Berlin");
  EXPECT_EQ(Date::now().secondsSince1970, 1768084200);  // 22:30 UTC
  const LocalTime t = localTime(Date::now());
  // With Monday as 2 above, 7 is Saturday: 23:30 in Berlin is still the same day, while UTC reads
  // 22:30.
  EXPECT_EQ(t.weekday, 7);
  EXPECT_EQ(t.hour, 23);
  // The short form: a wall time in UTC.
  ASSERT_TRUE(sim::loadDesktop(R"({"date": "2026-03-02T08:00:00"})"));
  EXPECT_EQ(localTimeZoneName(), "UTC");
  EXPECT_EQ(Date::now().secondsSince1970, 1772438400);
  // Without either the zone is UTC again and the clock runs on.
  ASSERT_TRUE(sim::loadDesktop(R"({"clock": {"timeZone": "America/New_York"}})"));
  EXPECT_EQ(localTimeZoneName(), "America/New_York");
  ASSERT_TRUE(sim::loadDesktop("{}"));
  EXPECT_EQ(localTimeZoneName(), "UTC");
  // Same second as after the short form: a desktop without a start leaves the clock where it
  // stood, and nothing advanced it.
  EXPECT_EQ(Date::now().secondsSince1970, 1772438400);
}

TEST_F(TimeZoneTest, TheRealClockStartsAtTheDesktopsStartToo) {
  const auto manual = currentClock();
  setClock(std::make_shared<RealClock>());
  const bool loaded = !!sim::loadDesktop(
      R"({"clock": {"start": "2026-01-10T23:30:00", "timeZone": "Europe/Berlin"}})");
  const double shown = Date::now().secondsSince1970;
  // The manual clock goes back before any assertion, so a failed ASSERT_TRUE cannot leave the real
  // clock installed.
  setClock(manual);
  ASSERT_TRUE(loaded);
  // Only the moments the load took have passed.
  EXPECT_GE(shown, 1768084200);
  EXPECT_LT(shown, 1768084200 + 60);
}

TEST_F(TimeZoneTest, MediumDatesAndTimesOfTheDesktopClockInItsZone) {
  ASSERT_TRUE(sim::loadDesktop(
      R"({"clock": {"start": "2026-01-05T09:05:00", "timeZone": "America/New_York"}})"));
  // A fresh en_US formatter per call, formatting the desktop clock's current moment.
  const auto text = [](DateFormatterStyle date, DateFormatterStyle time) {
    DateFormatter formatter;
    formatter.setLocale("en_US");
    formatter.setDateStyle(date);
    formatter.setTimeStyle(time);
    return formatter.stringFromDate(Date::now());
  };
  using S = DateFormatterStyle;
  EXPECT_EQ(text(S::Medium, S::None), "Jan 5, 2026");
  // A plain blank before the day period, never a narrow no-break one.
  EXPECT_EQ(text(S::None, S::Medium), "9:05:00 AM");
  EXPECT_EQ(text(S::None, S::None), "");
  ASSERT_TRUE(sim::loadDesktop(
      R"({"clock": {"start": "2026-12-31T21:05:07", "timeZone": "Europe/Berlin"}})"));
  EXPECT_EQ(text(S::Medium, S::None), "Dec 31, 2026");
  EXPECT_EQ(text(S::None, S::Medium), "9:05:07 PM");
}

TEST_F(TimeZoneTest, BadClocksAndCalendarsAreRefused) {
  // Each entry is malformed in one way, for instance a start without T and seconds, month 13, a
  // clock object beside the short date form, an event with both start and date, a start without a
  // time, or end where an all-day event takes endDate.
  const char* bad[] = {
      R"({"clock": {"timeZone": "Mars/Olympus"}})",
      R"({"clock": {"start": "2026-01-10 23:30"}})",
      R"({"clock": {"start": "2026-13-10T23:30:00"}})",
      R"({"clock": {}, "date": "2026-03-02T08:00:00"})",
      R"({"date": "tomorrow"})",
      R"({"calendarAccess": "maybe"})",
      R"({"calendars": [{"title": "../Work"}]})",
      R"({"calendars": [{"title": "Work"}, {"title": "Work"}]})",
      R"({"calendars": [{"title": "Work", "events": [{"title": "x"}]}]})",
      R"({"calendars": [{"title": "Work", "events": [{"start": "2026-01-10T09:00", "date": "2026-01-10"}]}]})",
      R"({"calendars": [{"title": "Work", "events": [{"start": "2026-01-10"}]}]})",
      R"({"calendars": [{"title": "Work", "events": [{"start": "2026-01-10T09:00", "rrule": "EVERY DAY"}]}]})",
      R"({"calendars": [{"title": "Work", "events": [{"start": "2026-01-10T09:00", "timeZone": "Nowhere/Else"}]}]})",
      R"({"calendars": [{"title": "Work", "events": [{"date": "2026-01-10", "end": "2026-01-11"}]}]})",
  };
  for (const char* text : bad) EXPECT_FALSE(sim::loadDesktop(text)) << text;
}

TEST_F(TimeZoneTest, TheDesktopsCalendarsAreWrittenAsCalendarFiles) {
  // Doubled backslashes leave \r\n escapes in the JSON text, which its reader turns into CRLF line
  // ends; the string is spliced between two raw literals below.
  const std::string raw =
      "BEGIN:VCALENDAR\\r\\nVERSION:2.0\\r\\nX-WR-CALNAME:Raw\\r\\nBEGIN:VEVENT\\r\\nUID:r\\r\\n"
      "SUMMARY:Raw one\\r\\nDTSTART:20260111T100000Z\\r\\nEND:VEVENT\\r\\nEND:VCALENDAR\\r\\n";
  // The desktop's Home calendar is expected not to be written: only Raw, from the home file at
  // Library/Calendars/Home.ics, and Work are listed, and its event appears nowhere.
  ASSERT_TRUE(sim::loadDesktop(R"({
    "clock": {"start": "2026-01-10T23:30:00", "timeZone": "Europe/Berlin"},
    "calendarAccess": "notDetermined",
    "home": {"files": [{"path": "Library/Calendars/Home.ics", "contents": ")" + raw + R"("}]},
    "calendars": [
      {"title": "Work", "color": "#1BADF8", "events": [
        {"title": "Standup", "start": "2026-01-12T10:00", "end": "2026-01-12T10:15",
         "rrule": "FREQ=WEEKLY;COUNT=3", "exdates": ["2026-01-19T10:00"],
         "organizer": {"name": "Ann", "email": "ann@example.com"},
         "attendees": [{"email": "bob@example.com"}], "notes": "Bring %@ notes",
         "location": "Room 1", "url": "https://example.com/standup"},
        {"title": "Call", "start": "2026-01-12T09:00", "end": "2026-01-12T10:00",
         "timeZone": "America/New_York"},
        {"title": "Fair", "date": "2026-01-13", "endDate": "2026-01-15"},
        {"title": "Dropped", "start": "2026-01-12T08:00", "status": "cancelled"}
      ]},
      {"title": "Home", "events": [{"title": "Never written", "start": "2026-01-12T08:00"}]}
    ]})"));
  EXPECT_EQ(EventStore::authorizationStatus(), CalendarAccessStatus::NotDetermined);
  CalendarFolder files(calendarsDirectory());
  auto calendars = files.calendars();
  ASSERT_EQ(calendars.size(), 2u);
  EXPECT_EQ(calendars[0].title, "Raw");
  EXPECT_EQ(calendars[1].title, "Work");
  // The blue component is the color's last hex pair, scaled to 0..1.
  EXPECT_EQ(calendars[1].color.blue, 0xF8 / 255.0);
  std::vector<std::string> seen;
  for (const auto& e : files.events(dateFromLocalTime(2026, 1, 11), dateFromLocalTime(2026, 1, 31))) {
    const LocalTime t = localTime(e.start);
    seen.push_back(e.title + " " + std::to_string(t.day) + " " + std::to_string(t.hour) +
                   (e.allDay ? " allday" : ""));
  }
  // Traced: the raw event at 10:00 UTC is 11 in Berlin; Dropped stays though cancelled; Standup,
  // count 3, falls on the 12th, 19th and 26th, the 19th taken out by its exdate; Call at 9:00 in
  // New York is 15 in Berlin.
  EXPECT_EQ(seen, (std::vector<std::string>{"Raw one 11 11", "Dropped 12 8", "Standup 12 10",
                                            "Call 12 15", "Fair 13 0 allday", "Standup 26 10"}));
  auto standup = files.events(dateFromLocalTime(2026, 1, 12, 10), dateFromLocalTime(2026, 1, 12, 11));
  ASSERT_EQ(standup.size(), 1u);
  EXPECT_EQ(standup[0].notes, "Bring %@ notes");
  EXPECT_EQ(standup[0].organizer->url, "mailto:ann@example.com");
  EXPECT_EQ(standup[0].organizer->name, "Ann");
  EXPECT_EQ(standup[0].attendees.size(), 1u);
  EXPECT_EQ(standup[0].end.secondsSince1970 - standup[0].start.secondsSince1970, 900);
  auto fair = files.events(dateFromLocalTime(2026, 1, 15), dateFromLocalTime(2026, 1, 16));
  ASSERT_EQ(fair.size(), 1u);  // the last day is the 15th
  // endDate counts as the last day, so the event ends at the next midnight.
  EXPECT_EQ(fair[0].end, dateFromLocalTime(2026, 1, 16));
}

TEST_F(TimeZoneTest, OtherProgramsAddAndRemoveEvents) {
  ASSERT_TRUE(sim::loadDesktop(R"({"clock": {"timeZone": "Europe/Berlin"}})"));
  sim::SimCalendarEvent event;
  event.title = "Dentist";
  event.start = "2026-01-12T14:00";
  event.end = "2026-01-12T15:00";
  ASSERT_TRUE(sim::addCalendarEvent("Health", event));
  event.title = "Yoga";
  event.allDay = true;
  event.start = event.end = "2026-01-13";
  event.rrule = "FREQ=DAILY";
  ASSERT_TRUE(sim::addCalendarEvent("Health", event));
  CalendarFolder files(calendarsDirectory());
  ASSERT_EQ(files.calendars().size(), 1u);
  EXPECT_EQ(files.calendars()[0].title, "Health");
  // Four in the 12th to 16th: Dentist, plus Yoga on the 13th, 14th and 15th.
  EXPECT_EQ(files.events(dateFromLocalTime(2026, 1, 12), dateFromLocalTime(2026, 1, 16)).size(), 4u);
  // The answer says whether anything went: true once, then false, and false rather than an error
  // for an unknown calendar.
  auto removed = sim::removeCalendarEvents("Health", "Yoga");
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  auto again = sim::removeCalendarEvents("Health", "Yoga");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_FALSE(*sim::removeCalendarEvents("Nobody", "Yoga"));
  EXPECT_EQ(files.events(dateFromLocalTime(2026, 1, 12), dateFromLocalTime(2026, 1, 16)).size(), 1u);
  event.title = "Bad";
  event.start = "soon";
  EXPECT_FALSE(sim::addCalendarEvent("Health", event));
  event.start = "2026-01-13";
  EXPECT_FALSE(sim::addCalendarEvent("../Health", event));
}

}  // namespace

namespace {

TEST(TimeZoneAbbreviationTest, TheTableNamesInstalledZonesSortedByAbbreviation) {
  const auto& table = timeZoneAbbreviations();
  // Pairs sort by abbreviation first; every zone must resolve, and lookup is case sensitive.
  EXPECT_GE(table.size(), 45u);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
  for (const auto& [abbreviation, zone] : table)
    EXPECT_TRUE(timeInZone(Date{0}, zone)) << abbreviation << " " << zone;
  EXPECT_EQ(timeZoneNameForAbbreviation("EST"), "America/New_York");
  EXPECT_EQ(timeZoneNameForAbbreviation("PST"), "America/Los_Angeles");
  EXPECT_EQ(timeZoneNameForAbbreviation("CET"), "Europe/Paris");
  EXPECT_EQ(timeZoneNameForAbbreviation("est"), std::nullopt);
  EXPECT_EQ(timeZoneNameForAbbreviation("XYZ"), std::nullopt);
}

TEST_F(TimeZoneTest, AnotherZonesTimeLeavesTheLocalZoneAlone) {
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  // 2026-07-01 12:00 UTC: daylight saving time in New York and Berlin.
  const Date summer{1782907200};
  // At 12:00 UTC: New York at UTC-4 gives 8:00, Kolkata at UTC+5:30 gives 17:30, and Auckland at
  // UTC+12 gives midnight of the next day, hence day 2.
  struct Case {
    const char* zone;
    int hour, minute;
  } cases[] = {{"America/New_York", 8, 0}, {"Asia/Kolkata", 17, 30}, {"UTC", 12, 0},
               {"Pacific/Auckland", 0, 0}};
  for (const auto& c : cases) {
    auto t = timeInZone(summer, c.zone);
    ASSERT_TRUE(t) << c.zone;
    EXPECT_EQ(t->hour, c.hour) << c.zone;
    EXPECT_EQ(t->minute, c.minute) << c.zone;
  }
  EXPECT_EQ(timeInZone(summer, "America/New_York")->day, 1);
  EXPECT_EQ(timeInZone(summer, "Pacific/Auckland")->day, 2);
  for (const char* name : {"", "Mars/Olympus", "../../etc/passwd", "Europe"})
    EXPECT_FALSE(timeInZone(summer, name)) << name;
  EXPECT_EQ(localTimeZoneName(), "Europe/Berlin");
  // Berlin in summer time is UTC+2, so 12:00 UTC is 14 there.
  EXPECT_EQ(localTime(summer).hour, 14);
  EXPECT_EQ(localTimeZoneAbbreviation(summer), "CEST");
  ASSERT_TRUE(setLocalTimeZone("America/New_York"));
  EXPECT_EQ(localTimeZoneAbbreviation(Date{1767225600}), "EST");  // 2026-01-01
}

}  // namespace

}  // namespace time_zone_tests
