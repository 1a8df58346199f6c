// The calendar manager: local days per (zone, clock, event), the work week
// and the week for each weekday, the filters, and the day windows across a
// daylight-saving change.
#include <gtest/gtest.h>

#include "CalendarFixture.h"
#include "Item/Calendar/CalendarEventItem.h"

namespace calendar_manager_tests {

namespace {

using Names = std::vector<std::string>;

// Fixture that renders the manager's next five days as text lines, so each test compares plain
// strings.
class CalendarManagerTest : public CalendarTest {
 protected:
  // The five days from today, as day lists with titles and each title's card text.
  Names fiveDays() {
    Names out;
    for (long n = 0; n < 5; ++n) {
      const Day day = manager()->eventsForDayNDaysFromToday(n, true, true, std::nullopt);
      // A day with no events is skipped. The expected lists therefore name only busy days, so a
      // missing "11:" proves nothing fell on the 11th.
      for (const auto& line : describe({day}))
        if (!day.events.empty()) {
          // Each event adds its time text in brackets, e.g. "10: Party [23:00]". An all-day event
          // gives "All Day". A continuation day still shows the event's start time, as in "11:
          // Party [23:00]".
          std::string text = line + " [";
          for (std::size_t i = 0; i < day.events.size(); ++i)
            text += (i ? ", " : "") +
                    CalendarEventItem::timeTextForEvent(day.events[i], 0, 1, platform::Date::now());
          out.push_back(text + "]");
        }
    }
    return out;
  }
};

TEST_F(CalendarManagerTest, EventsFallOnTheLocalDaysTheyOverlap) {
  struct Case {
    const char* what;
    const char* zone;
    const char* clock;
    std::vector<std::string> events;
    Names days;
  };
  // "Ends exactly at midnight" shows an end at 00:00 does not reach the next day. The UTC 22:00Z
  // call is 23:00 on the 10th in Berlin (UTC+1 in January). The weekly series' only occurrence in
  // 10–14 January, the 12th, is replaced by its override on the 13th.
  const std::vector<Case> cases = {
      {"across midnight", "Europe/Berlin", "2026-01-10T20:00:00",
       {event("m", "Party", "20260110T230000", "20260111T010000")},
       {"10: Party [23:00]", "11: Party [23:00]"}},
      {"ends exactly at midnight", "Europe/Berlin", "2026-01-10T08:00:00",
       {event("m", "Late", "20260110T230000", "20260111T000000")},
       {"10: Late [23:00]"}},
      {"three days", "UTC", "2026-01-10T08:00:00",
       {event("t", "Trip", "20260111T100000", "20260113T120000")},
       {"11: Trip [10:00]", "12: Trip [10:00]", "13: Trip [10:00]"}},
      {"all-day date seen from another zone", "America/New_York", "2026-01-10T08:00:00",
       {allDayEvent("a", "Holiday", "20260112", "20260113")},
       {"12: Holiday [All Day]"}},
      {"two-day all-day event", "Asia/Tokyo", "2026-01-10T08:00:00",
       {allDayEvent("a", "Fair", "20260111", "20260113")},
       {"11: Fair [All Day]", "12: Fair [All Day]"}},
      {"a zoned event viewed from Berlin", "Europe/Berlin", "2026-01-10T08:00:00",
       {"UID:ny\r\nSUMMARY:Call\r\nDTSTART:20260110T220000Z\r\nDTEND:20260110T230000Z\r\n"},
       {"10: Call [23:00]"}},
      {"an override moved to another day", "UTC", "2026-01-10T08:00:00",
       {event("w", "Weekly", "20260105T090000", "20260105T100000", "RRULE:FREQ=WEEKLY\r\n"),
        event("w", "Weekly moved", "20260113T140000", "20260113T150000",
              "RECURRENCE-ID:20260112T090000\r\n")},
       {"13: Weekly moved [14:00]"}},
  };
  for (const auto& c : cases) {
    // Each case sets its own zone and clock before writing the calendar, so the five days are
    // counted from that case's today.
    startClock(c.zone, c.clock);
    writeCalendar("Home", c.events);
    EXPECT_EQ(fiveDays(), c.days) << c.what;
  }
}

TEST_F(CalendarManagerTest, DaysAreCalendarDaysAcrossADaylightSavingChange) {
  // Europe's clocks go forward on Sunday 29 March 2026: that day has 23 hours.
  startClock("Europe/Berlin", "2026-03-27T12:00:00");
  // From Friday 27 March, the weekly Saturday series falls only on the 28th. The two late and
  // early events bracket the midnight after the 23-hour Sunday.
  writeCalendar("Home",
                {event("a", "Sunday late", "20260329T233000", "20260329T234500"),
                 event("b", "Monday early", "20260330T003000", "20260330T004500"),
                 "UID:s\r\nSUMMARY:Series\r\nDTSTART;TZID=Europe/Berlin:20260307T090000\r\n"
                 "DTEND;TZID=Europe/Berlin:20260307T100000\r\nRRULE:FREQ=WEEKLY\r\n"});
  EXPECT_EQ(fiveDays(), (Names{"28: Series [9:00]", "29: Sunday late [23:30]",
                               "30: Monday early [0:30]"}));
  // n = 3 from Friday the 27th is Monday the 30th.
  const platform::Date monday = manager()->eventsForDayNDaysFromToday(3, true, true, std::nullopt)
                                    .midnightForDay;
  EXPECT_EQ(monday, at("2026-03-30T00:00:00"));
  // 23 × 3600 = 82,800 seconds, so the day is a calendar day, not a fixed 24 hours.
  EXPECT_EQ(monday.timeIntervalSince(at("2026-03-29T00:00:00")), 23 * 3600);
  // Tomorrow's midnight on the eve of the change is a calendar day away too.
  startClock("Europe/Berlin", "2026-03-29T01:00:00");
  EXPECT_EQ(manager()->nextMidnight(), at("2026-03-30T00:00:00"));
  EXPECT_EQ(manager()->lastMidnight(), at("2026-03-29T00:00:00"));
}

TEST_F(CalendarManagerTest, TheWorkWeekEndsOnFridayAndTheWeekOnSunday) {
  // 5 January 2026 is a Monday.
  const std::vector<std::pair<Names, Names>> expected = {
      {{"5:", "6:", "7:", "8:", "9:"}, {"5:", "6:", "7:", "8:", "9:", "10:", "11:"}},
      {{"6:", "7:", "8:", "9:"}, {"6:", "7:", "8:", "9:", "10:", "11:"}},
      {{"7:", "8:", "9:"}, {"7:", "8:", "9:", "10:", "11:"}},
      {{"8:", "9:"}, {"8:", "9:", "10:", "11:"}},
      {{"9:"}, {"9:", "10:", "11:"}},
      {{"12:", "13:", "14:", "15:", "16:"}, {"10:", "11:"}},
      {{"12:", "13:", "14:", "15:", "16:"}, {"11:"}},
  };
  for (int i = 0; i < 7; ++i) {
    // Zero-pads the day, e.g. i = 0 gives "2026-01-05T23:30:00" and i = 5 gives
    // "2026-01-10T23:30:00".
    startClock("Europe/Berlin", "2026-01-" + std::string(i + 5 < 10 ? "0" : "") +
                                    std::to_string(i + 5) + "T23:30:00");
    // Even at 23:30 today is kept, because past events are included. On Saturday the 10th and
    // Sunday the 11th the work week is the next Monday to Friday, 12–16.
    EXPECT_EQ(describe(manager()->eventsForCurrentWorkWeekIncludingPastEvents(true, true,
                                                                              std::nullopt)),
              expected[i].first)
        << "day " << i + 5;
    const auto week = manager()->eventsForCurrentWeekIncludingPastEvents(true, true, std::nullopt);
    EXPECT_EQ(describe(week), expected[i].second) << "day " << i + 5;
    // Weekday is 0 for today and otherwise 1 = Sunday through 7 = Saturday. For example, i = 0
    // (Monday the 5th) expects Tuesday as (0+2)%7+1 = 3, and i = 5 (Saturday) expects Sunday as
    // 7%7+1 = 1.
    EXPECT_EQ(week.front().weekday, 0);
    if (week.size() > 1) {
      EXPECT_EQ(week[1].weekday, (i + 2) % 7 + 1);
    }
  }
}

TEST_F(CalendarManagerTest, FiltersDropPastAllDayAndUnchosenCalendars) {
  startClock("UTC", "2026-01-10T12:00:00");
  // At 12:00 "Ended" ends a second before now and counts as past. "Ends now" ends exactly at now
  // and is kept as not past.
  writeCalendar("Work", {event("p", "Ended", "20260110T100000", "20260110T115959"),
                         event("q", "Ends now", "20260110T110000", "20260110T120000"),
                         event("r", "Running", "20260110T113000", "20260110T123000"),
                         allDayEvent("s", "Offsite", "20260110", "20260111")});
  writeCalendar("Home", {event("h", "Dentist", "20260110T160000", "20260110T170000")});
  auto titles = [&](bool past, bool allDay, const CalendarSelection& calendars) {
    return describe({manager()->eventsForDayNDaysFromToday(0, past, allDay, calendars)})[0];
  };
  // All-day events come first, then timed events from both calendars merged by start time.
  EXPECT_EQ(titles(true, true, std::nullopt), "10: Offsite, Ended, Ends now, Running, Dentist");
  EXPECT_EQ(titles(false, true, std::nullopt), "10: Offsite, Ends now, Running, Dentist");
  EXPECT_EQ(titles(true, false, std::nullopt), "10: Ended, Ends now, Running, Dentist");
  EXPECT_EQ(titles(true, true, std::vector<platform::CalendarInfo>{}), "10:");
  std::vector<platform::CalendarInfo> home;
  // Selects the Home calendar by its title from the manager's own list.
  for (const auto& calendar : manager()->allCalendars())
    if (calendar.title == "Home") home.push_back(calendar);
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(titles(true, true, home), "10: Dentist");
  const Day today = manager()->eventsForDayNDaysFromToday(0, true, true, std::nullopt);
  EXPECT_EQ(today.weekday, 0);
  // Today's day starts at lastMidnight and tomorrow's at nextMidnight. This ties the day windows
  // to the midnight helpers.
  EXPECT_EQ(today.midnightForDay, manager()->lastMidnight());
  const Day tomorrow = manager()->eventsForDayNDaysFromToday(1, true, true, std::nullopt);
  EXPECT_EQ(tomorrow.weekday, 1);  // Sunday
  EXPECT_EQ(tomorrow.midnightForDay, manager()->nextMidnight());
}

}  // namespace

}  // namespace calendar_manager_tests
