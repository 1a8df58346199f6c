/*
 * Exercises a calendar store built on a folder of iCalendar files. The fixture writes .ics text
 * into the calendars folder, and each query builds a CalendarFolder over it and reads occurrences
 * in the local zone the test has set. The occurrence cases cover day overlap, zones,
 * daylight-saving gaps and folds, and recurrence rules with exclusions and overrides. The removal
 * tests rewrite a shared weekly series, check the file's text, its kept properties and its
 * permission bits, then read the month back. The last group drives EventStore through the
 * simulated permission, alert input and folder monitor, checking refusals, answers and observer
 * posts.
 */
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/CalendarFiles.h"
#include "platform/Dispatch.h"
#include "platform/EventStore.h"
#include "platform/FolderMonitor.h"
#include "platform/Paths.h"
#include "platform/TimeZone.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "support/TestEnvironment.h"

namespace event_store_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Wraps the body's VEVENTs in a minimal VCALENDAR with CRLF line ends. The header goes before the
// body, so calendar-level properties such as X-WR-CALNAME sit after VERSION and PRODID.
std::string calendarText(const std::string& body, const std::string& header = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + header + body +
         "END:VCALENDAR\r\n";
}

// Binary mode keeps the CRLF line ends, so the text searched is byte for byte what was written.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Zero-pads to two digits: 7 gives "07", while 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "TITLE MM-DD HH:MM-MM-DD HH:MM" in the local zone.
std::string describe(const CalendarEvent& e) {
  // Both ends go through localTime, so the same event reads differently after setLocalTimeZone,
  // and the expected strings below depend on the zone each test sets.
  const LocalTime a = localTime(e.start), b = localTime(e.end);
  return e.title + " " + two(a.month) + "-" + two(a.day) + " " + two(a.hour) + ":" + two(a.minute) +
         "-" + two(b.month) + "-" + two(b.day) + " " + two(b.hour) + ":" + two(b.minute);
}

std::vector<std::string> describeAll(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

class EventStoreTest : public QuorvantTest {
 protected:
  // Each test uses the environment's calendars directory, created if absent; a failed creation
  // aborts SetUp.
  void SetUp() override {
    QuorvantTest::SetUp();
    folder = calendarsDirectory();
    ASSERT_TRUE(ensureDirectory(folder));
  }
  void write(const std::string& name, const std::string& text) {
    // Writing the same name again replaces the file, so rewriting Cases.ics for each case drops
    // the previous case's events.
    ASSERT_TRUE(writeFileAtomically(folder + "/" + name, text.data(), text.size()));
  }
  // The local day `day` of 2026's `month` and the days after it.
  std::vector<CalendarEvent> eventsOn(int month, int day, int days = 1) {
    // A fresh CalendarFolder per call, spanning local midnight of day to local midnight of day +
    // days. The day is passed as is, so 22 plus 21 asks for day 43 of the month.
    CalendarFolder files(folder);
    return files.events(dateFromLocalTime(2026, month, day),
                        dateFromLocalTime(2026, month, day + days));
  }
  std::string folder;
};

// Shared by the override and removal tests. The series carries an unknown X-KEEP-ME property that
// removals must keep, and the override's RECURRENCE-ID names the original Monday 10:00. Lunch at
// 11:00 UTC reads as 12:00 in Berlin.
const std::string kSeries =
    // Mondays 10:00 in Berlin from March 2, the third one moved to Tuesday
    // 12:00, and a plain event beside it.
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Standup\r\nX-KEEP-ME:yes\r\n"
    "DTSTART;TZID=Europe/Berlin:20260302T100000\r\nDTEND;TZID=Europe/Berlin:20260302T103000\r\n"
    "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Standup moved\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20260316T100000\r\n"
    "DTSTART;TZID=Europe/Berlin:20260317T120000\r\nDTEND;TZID=Europe/Berlin:20260317T123000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:lunch\r\nSUMMARY:Lunch\r\nDTSTART:20260310T110000Z\r\n"
    "DTEND:20260310T120000Z\r\nEND:VEVENT\r\n";

// ---- occurrences

struct OccurrenceCase {
  const char* what;
  const char* zone;
  const char* events;  // VEVENTs
  int month, day, days;
  // Expected describe() strings in the store's order; empty means nothing overlaps the window.
  std::vector<std::string> expected;
};

TEST_F(EventStoreTest, OccurrencesOverlappingLocalDays) {
  // Worked readings: the New York call at 09:00, UTC-5, is 14:00 UTC and so 15:00 in Berlin. The
  // file-defined Eastern gap time 02:30 becomes 03:30 at -4, which is 07:30 UTC and 08:30 in
  // Berlin. UNTIL at 09:00 UTC equals 10:00 Berlin and keeps that occurrence. An event ending
  // exactly at midnight is not on the next day, yet a zero-length one starting there is. In the
  // last case COUNT gives four days, EXDATE drops the second, the cancelled override drops the
  // third and RDATE adds one at 09:00.
  const OccurrenceCase cases[] = {
      {"an event across midnight is on both days", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Party\r\nDTSTART;TZID=Europe/Berlin:20260110T230000\r\n"
       "DTEND;TZID=Europe/Berlin:20260111T013000\r\nEND:VEVENT\r\n",
       1, 11, 1, {"Party 01-10 23:00-01-11 01:30"}},
      {"... and on the day it starts", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Party\r\nDTSTART;TZID=Europe/Berlin:20260110T230000\r\n"
       "DTEND;TZID=Europe/Berlin:20260111T013000\r\nEND:VEVENT\r\n",
       1, 10, 1, {"Party 01-10 23:00-01-11 01:30"}},
      {"an event ending at the day's start is not on it", "UTC",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Late\r\nDTSTART:20260110T220000Z\r\n"
       "DTEND:20260111T000000Z\r\nEND:VEVENT\r\n",
       1, 11, 1, {}},
      {"a zero-length event at the day's start is on it", "UTC",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Mark\r\nDTSTART:20260111T000000Z\r\nEND:VEVENT\r\n", 1,
       11, 1, {"Mark 01-11 00:00-01-11 00:00"}},
      {"an end before the start reads as the start", "UTC",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Odd\r\nDTSTART:20260111T100000Z\r\n"
       "DTEND:20260111T090000Z\r\nEND:VEVENT\r\n",
       1, 11, 1, {"Odd 01-11 10:00-01-11 10:00"}},
      {"a three-day all-day event is on its middle day", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Fair\r\nDTSTART;VALUE=DATE:20260112\r\n"
       "DTEND;VALUE=DATE:20260115\r\nEND:VEVENT\r\n",
       1, 13, 1, {"Fair 01-12 00:00-01-15 00:00"}},
      {"an all-day event is on its local date in another zone", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260112\r\nEND:VEVENT\r\n",
       1, 12, 1, {"Holiday 01-12 00:00-01-13 00:00"}},
      {"... and not on the day before", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260112\r\nEND:VEVENT\r\n",
       1, 11, 1, {}},
      {"a New York call seen from Berlin", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Call\r\nDTSTART;TZID=America/New_York:20260112T090000\r\n"
       "DURATION:PT1H\r\nEND:VEVENT\r\n",
       1, 12, 1, {"Call 01-12 15:00-01-12 16:00"}},
      {"a weekly series keeps its local time across daylight saving", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Gym\r\nDTSTART;TZID=Europe/Berlin:20260323T180000\r\n"
       "DTEND;TZID=Europe/Berlin:20260323T190000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n",
       3, 22, 21, {"Gym 03-23 18:00-03-23 19:00", "Gym 03-30 18:00-03-30 19:00",
                   "Gym 04-06 18:00-04-06 19:00"}},
      // A wall time the spring-forward change skips is read with the offset
      // before it (RFC 5545 3.3.5): 02:30 is 03:30, whichever way the zone is known.
      {"a time in the spring-forward gap moves forward by the gap", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Gap\r\nDTSTART;TZID=America/New_York:20260308T023000\r\n"
       "DTEND;TZID=America/New_York:20260308T040000\r\nEND:VEVENT\r\n",
       3, 8, 1, {"Gap 03-08 03:30-03-08 04:00"}},
      {"... in a zone the file defines, seen from Berlin", "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Gap\r\nDTSTART;TZID=Eastern:20260308T023000\r\n"
       "END:VEVENT\r\n"
       "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nBEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\n"
       "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
       "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:20071104T020000\r\n"
       "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
       "END:STANDARD\r\nEND:VTIMEZONE\r\n",
       3, 8, 1, {"Gap 03-08 08:30-03-08 08:30"}},
      {"... for the one occurrence of a daily series that falls in it", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Early\r\nDTSTART;TZID=America/New_York:20260307T023000\r\n"
       "DURATION:PT15M\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n",
       3, 7, 3, {"Early 03-07 02:30-03-07 02:45", "Early 03-08 03:30-03-08 03:45",
                 "Early 03-09 02:30-03-09 02:45"}},
      {"a zoned series walked in wall times ends on its UNTIL, which it includes",
       "Europe/Berlin",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Sync\r\nDTSTART;TZID=Europe/Berlin:20260302T100000\r\n"
       "RRULE:FREQ=WEEKLY;UNTIL=20260316T090000Z\r\nEND:VEVENT\r\n",
       3, 1, 28, {"Sync 03-02 10:00-03-02 10:00", "Sync 03-09 10:00-03-09 10:00",
                  "Sync 03-16 10:00-03-16 10:00"}},
      {"... and for a floating time", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Float\r\nDTSTART:20260308T023000\r\nEND:VEVENT\r\n",
       3, 8, 1, {"Float 03-08 03:30-03-08 03:30"}},
      {"the repeated hour of autumn is left as read", "America/New_York",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Fold\r\nDTSTART;TZID=America/New_York:20261101T013000\r\n"
       "DTEND;TZID=America/New_York:20261101T030000\r\nEND:VEVENT\r\n",
       11, 1, 1, {"Fold 11-01 01:30-11-01 03:00"}},
      {"floating times and unknown zones are local", "Asia/Tokyo",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Float\r\nDTSTART:20260112T080000\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Mars\r\nDTSTART;TZID=Mars/Olympus:20260112T090000\r\n"
       "END:VEVENT\r\n",
       1, 12, 1, {"Float 01-12 08:00-01-12 08:00", "Mars 01-12 09:00-01-12 09:00"}},
      {"an event without DTSTART is skipped", "UTC",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Nowhen\r\nDTEND:20260112T080000Z\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Kept\r\nDTSTART:20260112T080000Z\r\nEND:VEVENT\r\n",
       1, 12, 1, {"Kept 01-12 08:00-01-12 08:00"}},
      {"excluded, added and cancelled occurrences", "UTC",
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Daily\r\nDTSTART:20260112T080000Z\r\n"
       "RRULE:FREQ=DAILY;COUNT=4\r\nEXDATE:20260113T080000Z\r\nRDATE:20260120T090000Z\r\n"
       "END:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Daily\r\nRECURRENCE-ID:20260114T080000Z\r\n"
       "DTSTART:20260114T080000Z\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n",
       1, 12, 10, {"Daily 01-12 08:00-01-12 08:00", "Daily 01-15 08:00-01-15 08:00",
                   "Daily 01-20 09:00-01-20 09:00"}},
  };
  // Each case sets its zone and replaces the file, so no events or zone carry over from one case
  // to the next; SCOPED_TRACE names the failing case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setLocalTimeZone(c.zone));
    write("Cases.ics", calendarText(c.events));
    EXPECT_EQ(describeAll(eventsOn(c.month, c.day, c.days)), c.expected);
  }
}

TEST_F(EventStoreTest, AnOverrideMovesItsOccurrenceToAnotherDay) {
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  write("Work.ics", calendarText(kSeries));
  // The third Monday's occurrence is moved by the override, so its own day is empty and the event
  // shows on Tuesday.
  EXPECT_EQ(describeAll(eventsOn(3, 16)), std::vector<std::string>{});
  auto tuesday = eventsOn(3, 17);
  ASSERT_EQ(tuesday.size(), 1u);
  EXPECT_EQ(describe(tuesday[0]), "Standup moved 03-17 12:00-03-17 12:30");
  EXPECT_TRUE(tuesday[0].recurring);
  // A moved occurrence keeps its original slot, the Monday 10:00 of its RECURRENCE-ID, as
  // occurrenceDate, while an unmoved one's occurrenceDate equals its start.
  EXPECT_EQ(tuesday[0].occurrenceDate, dateFromLocalTime(2026, 3, 16, 10));
  auto ordinary = eventsOn(3, 23);
  ASSERT_EQ(ordinary.size(), 1u);
  EXPECT_EQ(ordinary[0].occurrenceDate, ordinary[0].start);
}

TEST_F(EventStoreTest, DaysAreReadAgainInANewZone) {
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  write("Days.ics", calendarText("BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Holiday\r\n"
                                 "DTSTART;VALUE=DATE:20260112\r\nEND:VEVENT\r\n"));
  // One CalendarFolder is kept across the zone change. The second read shows the all-day date
  // placed again in New York's local day rather than reused from the Berlin reading.
  CalendarFolder files(folder);
  ASSERT_EQ(files.events(Date{0}, Date{2e9}).size(), 1u);
  ASSERT_TRUE(setLocalTimeZone("America/New_York"));
  auto events = files.events(Date{0}, Date{2e9});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(describe(events[0]), "Holiday 01-12 00:00-01-13 00:00");
}

TEST_F(EventStoreTest, EventsComeOrderedByStartEndTitleAndUID) {
  // Expected order: Later starts first, at 08:00. Of the 09:00 starts, Short ends first, at 09:30.
  // Alpha and Same tie on both times and sort by title, and the two Same events sort by UID, 1
  // before 2. Events from both files are merged into one order.
  write("B.ics", calendarText(
                     "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Same\r\nDTSTART:20260112T090000Z\r\n"
                     "DTEND:20260112T100000Z\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Same\r\nDTSTART:20260112T090000Z\r\n"
                     "DTEND:20260112T100000Z\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:0\r\nSUMMARY:Short\r\nDTSTART:20260112T090000Z\r\n"
                     "DTEND:20260112T093000Z\r\nEND:VEVENT\r\n"));
  write("A.ics", calendarText(
                     "BEGIN:VEVENT\r\nUID:9\r\nSUMMARY:Alpha\r\nDTSTART:20260112T090000Z\r\n"
                     "DTEND:20260112T100000Z\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:8\r\nSUMMARY:Later\r\nDTSTART:20260112T080000Z\r\n"
                     "DTEND:20260112T200000Z\r\nEND:VEVENT\r\n"));
  std::vector<std::string> order;
  for (const auto& e : eventsOn(1, 12)) order.push_back(e.title + "/" + e.uid);
  EXPECT_EQ(order, (std::vector<std::string>{"Later/8", "Short/0", "Alpha/9", "Same/1", "Same/2"}));
}

TEST_F(EventStoreTest, EachDaysQueryFindsASeriesOfAnyZone) {
  // A query that starts within a series jumps there: each of the four
  // weekly occurrences is found by its own day's query, whatever the
  // series' zone.
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  // Nine series, each start tried in three zones, so Berlin's local days differ from the series'
  // own days. The sum over the 28 single-day queries must be exactly four, so no occurrence may
  // count on two days. For example, a 23:30 Berlin start lasting 30 minutes ends at midnight and,
  // by the rule above, is not on the next day.
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Asia/Tokyo"})
    for (const char* start : {"20260302T003000", "20260302T100000", "20260302T233000"}) {
      SCOPED_TRACE(std::string(zone) + " " + start);
      write("Zones.ics", calendarText(std::string("BEGIN:VEVENT\r\nUID:z\r\nSUMMARY:Weekly\r\n"
                                                  "DTSTART;TZID=") +
                                      zone + ":" + start +
                                      "\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"));
      std::size_t found = 0;
      for (int day = 1; day <= 28; ++day) found += eventsOn(3, day).size();
      EXPECT_EQ(found, 4u);
    }
}

TEST_F(EventStoreTest, EndlessRulesAreBoundedAndJumpToTheWindow) {
  write("Busy.ics",
        calendarText("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Tick\r\nDTSTART:20200101T000000Z\r\n"
                     "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Old\r\nDTSTART:19900101T070000Z\r\n"
                     "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"));
  int ticks = 0, old = 0;
  // Over the week the secondly rule would give 604800 occurrences, so it must stop at the cap. The
  // daily rule starts decades before the window yet still yields all seven days, so it reaches the
  // window rather than spending the cap on earlier occurrences.
  for (const auto& e : eventsOn(1, 12, 7)) (e.title == "Tick" ? ticks : old)++;
  EXPECT_EQ(ticks, kMaximumOccurrencesPerEvent);
  EXPECT_EQ(old, 7);
}

TEST_F(EventStoreTest, CalendarsTakeTheirNamesAndColoursFromTheFile) {
  // Five files, three calendars: d.ics is not calendar text, e.txt lacks the .ics extension and
  // f.ics is too large. The expected order a, home-id, c follows the file names, not identifiers
  // or titles. File a takes its file name as identifier and title, b takes X-WR-RELCALID and
  // X-WR-CALNAME, and c's unreadable colour falls back to mid grey.
  write("b.ics", calendarText("", "X-WR-CALNAME:Home\r\nX-WR-RELCALID:home-id\r\n"
                                  "X-APPLE-CALENDAR-COLOR:#1BADF8\r\n"));
  write("a.ics", calendarText("", "COLOR:turquoise\r\n"));
  write("c.ics", calendarText("", "X-APPLE-CALENDAR-COLOR:nonsense\r\n"));
  // The explicit length of 22 is needed because the literal begins with a zero byte, which would
  // otherwise end the string at once.
  write("d.ics", std::string("\x00\xff garbage BEGIN:VEVENT", 22));
  write("e.txt", calendarText(""));
  // Too large to be read at all: refused before reading.
  {
    std::ofstream big(folder + "/f.ics");
    big << calendarText("");
  }
  // Grows the file to one byte past kMaximumCalendarFileSize, padded with zero bytes.
  fs::resize_file(folder + "/f.ics", kMaximumCalendarFileSize + 1);
  CalendarFolder files(folder);
  auto calendars = files.calendars();
  ASSERT_EQ(calendars.size(), 3u);
  EXPECT_EQ(calendars[0].identifier, "a");
  EXPECT_EQ(calendars[0].title, "a");
  // The CSS colour turquoise has green 224 of 255, about 0.88.
  EXPECT_NEAR(calendars[0].color.green, 0.88, 0.01);
  EXPECT_EQ(calendars[1].identifier, "home-id");
  EXPECT_EQ(calendars[1].title, "Home");
  EXPECT_EQ(calendars[1].color, (Color{0x1B / 255.0, 0xAD / 255.0, 0xF8 / 255.0, 1}));
  EXPECT_EQ(calendars[2].color, (Color{0.5, 0.5, 0.5, 1}));
}

TEST_F(EventStoreTest, EventsCarryTheirTextsAndParticipants) {
  // The summary holds %@ and %n, which must come back verbatim. LOCATION's backslash-comma and
  // DESCRIPTION's backslash-n are iCalendar escapes, expected back as a comma and a newline.
  write("Work.ics",
        calendarText("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Review %@ %n\r\nLOCATION:Room 4\\, east\r\n"
                     "DESCRIPTION:See https://example.com/doc\\nor mail bob@example.com\r\n"
                     "URL:https://example.com/event\r\nDTSTART:20260112T090000Z\r\n"
                     "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\r\n"
                     "ATTENDEE;CN=Bob:mailto:bob@example.com\r\nATTENDEE:mailto:cy@example.com\r\n"
                     "END:VEVENT\r\n",
                     "X-WR-CALNAME:Work\r\n"));
  auto events = eventsOn(1, 12);
  ASSERT_EQ(events.size(), 1u);
  const auto& e = events[0];
  EXPECT_EQ(e.title, "Review %@ %n");
  EXPECT_EQ(e.location, "Room 4, east");
  EXPECT_EQ(e.notes, "See https://example.com/doc\nor mail bob@example.com");
  EXPECT_EQ(e.url, "https://example.com/event");
  EXPECT_EQ(e.calendarIdentifier, "Work");
  EXPECT_EQ(e.calendar.title, "Work");
  ASSERT_TRUE(e.organizer);
  EXPECT_EQ(*e.organizer, (EventParticipant{"Ann Lee", "mailto:ann@example.com"}));
  // An ATTENDEE without CN gets an empty name, and the attendees keep the file's order.
  EXPECT_EQ(e.attendees, (std::vector<EventParticipant>{{"Bob", "mailto:bob@example.com"},
                                                        {"", "mailto:cy@example.com"}}));
  EXPECT_FALSE(e.allDay);
  EXPECT_FALSE(e.recurring);
}

// ---- removal

class EventRemovalTest : public EventStoreTest {
 protected:
  // Every removal test starts from kSeries in Berlin with mode 0600, so expectKept can tell
  // whether a rewrite kept the file's permissions.
  void SetUp() override {
    EventStoreTest::SetUp();
    ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
    write("Work.ics", calendarText(kSeries, "X-WR-CALNAME:Work\r\n"));
    ASSERT_EQ(chmod((folder + "/Work.ics").c_str(), 0600), 0);
  }
  // Expects exactly one event that day. On a miss it returns an empty event rather than indexing
  // an empty vector, and the EXPECT records the failure.
  CalendarEvent occurrence(int month, int day) {
    auto events = eventsOn(month, day);
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? CalendarEvent{} : events[0];
  }
  std::vector<std::string> march() {
    std::vector<std::string> out;
    for (const auto& e : eventsOn(3, 1, 31)) out.push_back(describe(e));
    return out;
  }
  // A removal must rewrite only its target: the series' unknown property, the unrelated Lunch
  // event and the 0600 mode all survive it.
  void expectKept() {
    const std::string text = readText(folder + "/Work.ics");
    EXPECT_NE(text.find("X-KEEP-ME:yes"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:Lunch"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat((folder + "/Work.ics").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
};

TEST_F(EventRemovalTest, ThisOccurrenceIsExcludedByDate) {
  CalendarFolder files(folder);
  // Removing one occurrence adds an EXDATE in the series' own TZID at its 10:00 wall time.
  ASSERT_TRUE(files.removeEvent(occurrence(3, 9), kEventSpanThisEvent));
  EXPECT_NE(readText(folder + "/Work.ics").find("EXDATE;TZID=Europe/Berlin:20260309T100000"),
            std::string::npos);
  EXPECT_EQ(march(), (std::vector<std::string>{
                         "Standup 03-02 10:00-03-02 10:30", "Lunch 03-10 12:00-03-10 13:00",
                         "Standup moved 03-17 12:00-03-17 12:30",
                         "Standup 03-23 10:00-03-23 10:30", "Standup 03-30 10:00-03-30 10:30"}));
  expectKept();
  // Gone now: a second removal of it fails.
  CalendarEvent again = CalendarEvent{};
  again.uid = "series";
  again.calendarIdentifier = "Work";
  again.occurrenceDate = dateFromLocalTime(2026, 3, 9, 10);
  EXPECT_FALSE(files.removeEvent(again, kEventSpanThisEvent));
}

TEST_F(EventRemovalTest, RemovingAMovedOccurrenceTakesItsOverride) {
  CalendarFolder files(folder);
  ASSERT_TRUE(files.removeEvent(occurrence(3, 17), kEventSpanThisEvent));
  const std::string text = readText(folder + "/Work.ics");
  EXPECT_EQ(text.find("Standup moved"), std::string::npos);
  // The override's VEVENT goes, and the exclusion uses its RECURRENCE-ID, the Monday 10:00 slot
  // rather than the Tuesday it moved to, so neither day shows it.
  EXPECT_NE(text.find("EXDATE;TZID=Europe/Berlin:20260316T100000"), std::string::npos);
  EXPECT_TRUE(eventsOn(3, 16).empty());
  EXPECT_TRUE(eventsOn(3, 17).empty());
  expectKept();
}

TEST_F(EventRemovalTest, ThisAndLaterOccurrencesEndTheSeriesBeforeIt) {
  CalendarFolder files(folder);
  ASSERT_TRUE(files.removeEvent(occurrence(3, 9), kEventSpanFutureEvents));
  const std::string text = readText(folder + "/Work.ics");
  // 10:00 in Berlin is 09:00 UTC: the series ends a second before.
  EXPECT_NE(text.find("RRULE:FREQ=WEEKLY;UNTIL=20260309T085959Z"), std::string::npos);
  // The override dated after the cut goes with the later occurrences.
  EXPECT_EQ(text.find("Standup moved"), std::string::npos);
  EXPECT_EQ(march(), (std::vector<std::string>{"Standup 03-02 10:00-03-02 10:30",
                                               "Lunch 03-10 12:00-03-10 13:00"}));
  expectKept();
}

TEST_F(EventRemovalTest, LaterOccurrencesKeepEarlierOverrides) {
  CalendarFolder files(folder);
  ASSERT_TRUE(files.removeEvent(occurrence(3, 23), kEventSpanFutureEvents));
  // Cutting from the fourth Monday leaves the earlier override in place, so the moved Tuesday
  // still shows.
  EXPECT_EQ(march(), (std::vector<std::string>{
                         "Standup 03-02 10:00-03-02 10:30", "Standup 03-09 10:00-03-09 10:30",
                         "Lunch 03-10 12:00-03-10 13:00", "Standup moved 03-17 12:00-03-17 12:30"}));
}

TEST_F(EventRemovalTest, FromTheFirstOccurrenceOnTheWholeEventGoes) {
  CalendarFolder files(folder);
  ASSERT_TRUE(files.removeEvent(occurrence(3, 2), kEventSpanFutureEvents));
  const std::string text = readText(folder + "/Work.ics");
  // Ending the series at its first occurrence drops every VEVENT with its UID, the override
  // included, while the VTIMEZONE block stays in the file.
  EXPECT_EQ(text.find("UID:series"), std::string::npos);
  EXPECT_EQ(march(), std::vector<std::string>{"Lunch 03-10 12:00-03-10 13:00"});
  EXPECT_NE(text.find("BEGIN:VTIMEZONE"), std::string::npos);
}

TEST_F(EventRemovalTest, ASingleEventGoesAndAGoneOneCannotBeRemoved) {
  CalendarFolder files(folder);
  const CalendarEvent lunch = occurrence(3, 10);
  ASSERT_TRUE(files.removeEvent(lunch, kEventSpanThisEvent));
  EXPECT_EQ(readText(folder + "/Work.ics").find("Lunch"), std::string::npos);
  // Once the event is gone, removal fails for either span.
  EXPECT_FALSE(files.removeEvent(lunch, kEventSpanThisEvent));
  EXPECT_FALSE(files.removeEvent(lunch, kEventSpanFutureEvents));
}

TEST(EventRemovalText, AllDayAndFloatingSeriesEndInTheirOwnKindOfTime) {
  // Sets up and tears down the environment itself; removeEventFromCalendarText works on strings,
  // so no files are written.
  TestEnvironment environment;
  environment.setUp();
  ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
  const std::string days = calendarText(
      "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Bins\r\nDTSTART;VALUE=DATE:20260105\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=10\r\nEND:VEVENT\r\n");
  auto occurrence = [](const char* uid, Date at) {
    CalendarEvent e;
    e.uid = uid;
    e.occurrenceDate = at;
    return e;
  };
  // Cutting a DATE series at its third Monday ends it with a date-only UNTIL on the day before,
  // not a timestamp one second earlier.
  auto cut = removeEventFromCalendarText(days, occurrence("d", dateFromLocalTime(2026, 1, 19)),
                                         kEventSpanFutureEvents);
  ASSERT_TRUE(cut);
  EXPECT_NE(cut->find("RRULE:FREQ=WEEKLY;UNTIL=20260118\r\n"), std::string::npos) << *cut;
  auto excluded = removeEventFromCalendarText(
      days, occurrence("d", dateFromLocalTime(2026, 1, 12)), kEventSpanThisEvent);
  ASSERT_TRUE(excluded);
  EXPECT_NE(excluded->find("EXDATE;VALUE=DATE:20260112"), std::string::npos) << *excluded;
  const std::string floating = calendarText(
      "BEGIN:VEVENT\r\nUID:f\r\nSUMMARY:Walk\r\nDTSTART:20260105T070000\r\n"
      "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n");
  // A floating series ends at local 06:59:59 with no Z, one second before the 07:00 occurrence.
  auto ended = removeEventFromCalendarText(
      floating, occurrence("f", dateFromLocalTime(2026, 1, 7, 7)), kEventSpanFutureEvents);
  ASSERT_TRUE(ended);
  EXPECT_NE(ended->find("UNTIL=20260107T065959\r\n"), std::string::npos) << *ended;
  // An unknown UID and text that is not a calendar both give an empty result rather than the
  // unchanged text.
  EXPECT_FALSE(
      removeEventFromCalendarText(floating, occurrence("nobody", Date{}), kEventSpanThisEvent));
  EXPECT_FALSE(removeEventFromCalendarText("not a calendar", occurrence("f", Date{}),
                                           kEventSpanThisEvent));
  environment.tearDown();
}

// ---- access and changes

TEST_F(EventStoreTest, OnlyAuthorizedAccessListsAndRemoves) {
  write("Work.ics", calendarText(kSeries, "X-WR-CALNAME:Work\r\n"));
  // lunch is read through a CalendarFolder directly, outside the store's access check, so it
  // exists for every status.
  EventStore store(folder);
  const Date from = Date{1772000000}, to = Date{1776000000};
  const auto lunch = CalendarFolder(folder).events(dateFromLocalTime(2026, 3, 10),
                                                   dateFromLocalTime(2026, 3, 11));
  ASSERT_EQ(lunch.size(), 1u);
  // Statuses 0 to 2 each leave the store empty and refuse removal; only 3 opens it, and that
  // removal succeeds.
  for (int status : {0, 1, 2}) {
    SCOPED_TRACE(status);
    sim::SimCalendar::shared().setStatus(status);
    EXPECT_EQ(EventStore::authorizationStatus(), static_cast<CalendarAccessStatus>(status));
    EXPECT_TRUE(store.calendars().empty());
    EXPECT_TRUE(store.events(from, to).empty());
    EXPECT_FALSE(store.removeEvent(lunch[0], kEventSpanThisEvent));
  }
  sim::SimCalendar::shared().setStatus(3);
  EXPECT_EQ(store.calendars().size(), 1u);
  EXPECT_FALSE(store.events(from, to).empty());
  EXPECT_TRUE(store.removeEvent(lunch[0], kEventSpanThisEvent));
}

// Filled in by a request's callback, which the tests expect off the main thread, so every field is
// atomic. It is held by shared_ptr so that the callback's copy keeps it alive.
struct Answer {
  std::atomic<int> calls{0};
  std::atomic<bool> granted{false};
  std::atomic<bool> onMain{true};
};

void request(EventStore& store, const std::shared_ptr<Answer>& answer) {
  store.requestAccess([answer](bool granted) {
    answer->granted = granted;
    answer->onMain = isMainThread();
    ++answer->calls;
  });
}

TEST_F(EventStoreTest, TheSystemAsksOnceAndTheAnswerComesOnAnotherThread) {
  EventStore store(folder);
  for (const char* button : {"OK", "Don't Allow"}) {
    SCOPED_TRACE(button);
    sim::SimCalendar::shared().setStatus(0);
    // Runs pending main-thread work before the observer is added, so posts counts only what
    // follows the requests.
    advance(0);
    int posts = 0;
    const long token = store.addObserver([&] { ++posts; });
    // Events recorded from here on belong to this round, since ofKindSince filters by this mark.
    const std::size_t mark = sim::SimEvents::shared().count();
    auto first = std::make_shared<Answer>(), second = std::make_shared<Answer>();
    request(store, first);
    request(store, second);
    // Two requests while undecided raise one alert, and neither callback runs before a button is
    // chosen.
    settle();
    EXPECT_EQ(first->calls, 0);
    EXPECT_EQ(sim::SimEvents::shared().ofKindSince("alert", mark).size(), 1u);
    EXPECT_EQ(sim::SimEvents::shared().ofKindSince("alert", mark)[0].text,
              "Quorvant Would Like to Access Your Calendar");
    // The queued button answers the alert; settle and advance(0) then run the pending work before
    // the checks.
    sim::SimInput::shared().queueAnswer(button);
    settle();
    advance(0);
    const bool allowed = std::string(button) == "OK";
    for (const auto& answer : {first, second}) {
      EXPECT_EQ(answer->calls, 1);
      EXPECT_EQ(answer->granted, allowed);
      EXPECT_FALSE(answer->onMain);
    }
    EXPECT_EQ(EventStore::authorizationStatus(),
              allowed ? CalendarAccessStatus::Authorized : CalendarAccessStatus::Denied);
    // The change of access is news for whoever shows the calendars.
    EXPECT_EQ(posts, 1);
    store.removeObserver(token);
  }
}

TEST_F(EventStoreTest, DecidedAccessIsAnsweredWithoutAsking) {
  EventStore store(folder);
  // Each decided status is answered without an alert: granted only for 3, and the callback runs
  // off the main thread.
  for (int status : {1, 2, 3}) {
    SCOPED_TRACE(status);
    sim::SimCalendar::shared().setStatus(status);
    const std::size_t mark = sim::SimEvents::shared().count();
    auto answer = std::make_shared<Answer>();
    request(store, answer);
    settle();
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->granted, status == 3);
    EXPECT_FALSE(answer->onMain);
    EXPECT_TRUE(sim::SimEvents::shared().ofKindSince("alert", mark).empty());
  }
}

TEST_F(EventStoreTest, ChangesToTheFilesArePostedOnTheMainThread) {
  write("Work.ics", calendarText(kSeries, "X-WR-CALNAME:Work\r\n"));
  EventStore store(folder);
  int posts = 0;
  store.addObserver([&] {
    EXPECT_TRUE(isMainThread());
    ++posts;
  });
  // Another program's edit arrives through the folder monitor.
  write("Home.ics", calendarText(""));
  // drainAll delivers the monitor's pending notice, and advance(1) lets the post run on the main
  // thread.
  FolderMonitor::drainAll();
  advance(1);
  EXPECT_EQ(posts, 1);
  // Our own removal is posted at once, and only once.
  auto lunch = store.events(dateFromLocalTime(2026, 3, 10), dateFromLocalTime(2026, 3, 11));
  ASSERT_EQ(lunch.size(), 1u);
  // The post for our own removal is queued, not run inside removeEvent, so posts rises only after
  // advance(0).
  ASSERT_TRUE(store.removeEvent(lunch[0], kEventSpanThisEvent));
  EXPECT_EQ(posts, 1);
  advance(0);
  EXPECT_EQ(posts, 2);
  // The monitor's notice of that same write brings no second post.
  FolderMonitor::drainAll();
  advance(1);
  EXPECT_EQ(posts, 2);
  // The user revokes access in the system's settings.
  sim::SimCalendar::shared().setStatus(2);
  // A change of status alone is posted too.
  advance(0);
  EXPECT_EQ(posts, 3);
}

}  // namespace

}  // namespace event_store_tests
