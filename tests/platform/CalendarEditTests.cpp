// Removing events edits the calendar file's own text: files as Apple
// Calendar, Google Calendar and Outlook export them, and hand-written ones
// with missing and duplicate UIDs, keep every byte the removal does not need.
#include <sys/stat.h>

#include <fstream>

#include "platform/CalendarFiles.h"
#include "platform/EventStore.h"
#include "platform/Paths.h"
#include "platform/TimeZone.h"
#include "support/TestEnvironment.h"

namespace calendar_edit_tests {

using namespace platform;

namespace {

// Inserts a carriage return before every line feed, so "A\nB\n" becomes "A\r\nB\r\n". The exported
// fixtures are typed with LF in raw strings and turned into CRLF here, while kHandWritten keeps
// LF. Input must hold bare LF only, because an existing CRLF would gain a second CR.
std::string crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// macOS Calendar: a weekly series with an alarm, an all-day series, a
// folded structured location holding UTF-8.
const std::string kApple = crlf(R"ics(BEGIN:VCALENDAR
METHOD:PUBLISH
VERSION:2.0
X-WR-CALNAME:Home
PRODID:-//Apple Inc.//macOS 14.4//EN
X-APPLE-CALENDAR-COLOR:#1BADF8
X-WR-TIMEZONE:Europe/Berlin
CALSCALE:GREGORIAN
BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
DTSTART:19810329T020000
TZNAME:CEST
TZOFFSETTO:+0200
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
DTSTART:19961027T030000
TZNAME:CET
TZOFFSETTO:+0100
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
TRANSP:OPAQUE
DTEND;TZID=Europe/Berlin:20260309T190000
UID:5C2B1F7E-4A8D-4E2B-9D3A-1F0E7C6B5A49
DTSTAMP:20260301T120000Z
LOCATION:Studio
X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC
SEQUENCE:0
SUMMARY:Yoga
DTSTART;TZID=Europe/Berlin:20260309T180000
CREATED:20260301T115900Z
RRULE:FREQ=WEEKLY;COUNT=10
BEGIN:VALARM
X-WR-ALARMUID:0E0C4E7A-1E2B-4B4C-8A4F-55C1B8A6D1F2
UID:0E0C4E7A-1E2B-4B4C-8A4F-55C1B8A6D1F2
TRIGGER:-PT15M
ACTION:DISPLAY
DESCRIPTION:Reminder
END:VALARM
END:VEVENT
BEGIN:VEVENT
TRANSP:TRANSPARENT
DTEND;VALUE=DATE:20260313
UID:8F3C0A55-7C7E-4D8E-B1B4-3C2D1E0F9A87
DTSTAMP:20260301T120000Z
X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-ADDRESS=Hauptstraße 1\n10827 Berl
 in\nGermany;X-APPLE-RADIUS=70.5;X-TITLE=Home:geo:52.487,13.356
SUMMARY:Bins out
DTSTART;VALUE=DATE:20260312
RRULE:FREQ=WEEKLY
SEQUENCE:0
END:VEVENT
END:VCALENDAR
)ics");

// Google Calendar: empty values, a zone named but not defined, a moved
// occurrence, and an event whose DURATION and GEO libical cannot read.
const std::string kGoogle = crlf(R"ics(BEGIN:VCALENDAR
PRODID:-//Google Inc//Google Calendar 70.9054//EN
VERSION:2.0
CALSCALE:GREGORIAN
METHOD:PUBLISH
X-WR-CALNAME:Team
X-WR-TIMEZONE:America/New_York
X-WR-CALDESC:
BEGIN:VEVENT
DTSTART;TZID=America/New_York:20260302T090000
DTEND;TZID=America/New_York:20260302T093000
RRULE:FREQ=WEEKLY;BYDAY=MO
DTSTAMP:20260301T000000Z
UID:7kq3b1s9f2m4p6r8t0v2x4z6@google.com
CREATED:20260220T150000Z
DESCRIPTION:
LAST-MODIFIED:20260220T150000Z
LOCATION:
SEQUENCE:0
STATUS:CONFIRMED
SUMMARY:Standup
TRANSP:OPAQUE
END:VEVENT
BEGIN:VEVENT
DTSTART;TZID=America/New_York:20260317T100000
DTEND;TZID=America/New_York:20260317T103000
DTSTAMP:20260301T000000Z
UID:7kq3b1s9f2m4p6r8t0v2x4z6@google.com
RECURRENCE-ID;TZID=America/New_York:20260316T090000
CREATED:20260220T150000Z
DESCRIPTION:Moved for the offsite
LAST-MODIFIED:20260301T090000Z
LOCATION:
SEQUENCE:1
STATUS:CONFIRMED
SUMMARY:Standup (moved)
TRANSP:OPAQUE
END:VEVENT
BEGIN:VEVENT
DTSTART:20260310T170000Z
DURATION:PT1X
GEO:north;east
DTSTAMP:20260301T000000Z
UID:2b9d4f6h8j0l@google.com
SUMMARY:Lunch
END:VEVENT
END:VCALENDAR
)ics");

// Outlook: a Windows zone name, quoted, defined by the file; a folded UID.
const std::string kOutlook = crlf(R"ics(BEGIN:VCALENDAR
PRODID:-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN
VERSION:2.0
METHOD:PUBLISH
X-MS-OLK-FORCEINSPECTOROPEN:TRUE
BEGIN:VTIMEZONE
TZID:W. Europe Standard Time
BEGIN:STANDARD
DTSTART:16011028T030000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:16010325T020000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
CLASS:PUBLIC
CREATED:20260225T081500Z
DESCRIPTION:\n
DTEND;TZID="W. Europe Standard Time":20260310T110000
DTSTAMP:20260301T080000Z
DTSTART;TZID="W. Europe Standard Time":20260310T100000
LAST-MODIFIED:20260225T081500Z
PRIORITY:5
RRULE:FREQ=WEEKLY;COUNT=5;BYDAY=TU
SEQUENCE:0
SUMMARY;LANGUAGE=en-us:Board meeting
TRANSP:OPAQUE
UID:040000008200E00074C5B7101A82E00800000000D0B2C8F5A1A6DA01000000000000000
 010000000A4B1C2D3E4F5061728394A5B6C7D8E9F
X-MICROSOFT-CDO-BUSYSTATUS:BUSY
X-MICROSOFT-CDO-IMPORTANCE:1
X-MS-OLK-CONFTYPE:0
BEGIN:VALARM
TRIGGER:-PT15M
ACTION:DISPLAY
DESCRIPTION:Reminder
END:VALARM
END:VEVENT
END:VCALENDAR
)ics");

// Written by hand, LF line ends: events without UID, two plain events
// sharing one at the same time, a series of a counted rule and extra dates.
const std::string kHandWritten = R"ics(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Example//Hand written//EN
BEGIN:VEVENT
SUMMARY:Board meeting
DTSTART:20260312T180000Z
END:VEVENT
BEGIN:VEVENT
SUMMARY:Pizza night
DTSTART:20260313T180000Z
END:VEVENT
BEGIN:VEVENT
UID:same
SUMMARY:Dentist
DTSTART:20260314T080000Z
END:VEVENT
BEGIN:VEVENT
UID:same
SUMMARY:Haircut
DTSTART:20260314T080000Z
END:VEVENT
BEGIN:VEVENT
UID:course
SUMMARY:Course
DTSTART:20260302T100000Z
RRULE:FREQ=WEEKLY;COUNT=2
RDATE:20260305T100000Z,20260320T100000Z,20260401T100000Z
END:VEVENT
END:VCALENDAR
)ics";

// An invitation history: two VCALENDARs of one UID.
const std::string kInvitations = crlf(R"ics(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Example//Mail//EN
METHOD:REQUEST
BEGIN:VEVENT
UID:invite-1
SEQUENCE:0
SUMMARY:Kickoff
DTSTART:20260316T090000Z
END:VEVENT
END:VCALENDAR
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Example//Mail//EN
METHOD:REQUEST
BEGIN:VEVENT
UID:invite-1
SEQUENCE:1
SUMMARY:Kickoff moved
DTSTART:20260317T090000Z
END:VEVENT
END:VCALENDAR
)ics");

// The text with each `from` (found exactly once) replaced.
std::string edited(const std::string& text,
                   const std::vector<std::pair<std::string, std::string>>& changes) {
  // Changes apply in order, and each is searched in the text as the earlier ones left it. A `from`
  // that is missing or found twice fails the test, but the loop goes on: a missing one changes
  // nothing and a repeated one replaces only its first place. An empty `to` deletes the text, and
  // an empty list returns the text as given.
  std::string out = text;
  for (const auto& [from, to] : changes) {
    const auto at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Searching again from one past the first match also catches a second copy that overlaps the
    // first.
    EXPECT_EQ(out.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
  }
  return out;
}

// Binary mode keeps every CR byte, so files compare byte for byte with their CRLF or LF ends
// intact. A file that cannot be opened reads as an empty string.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test writes one file, Cal.ics, into the calendars directory and reads it back through
// CalendarFolder. Days given to the helpers are local days in the zone set below.
class CalendarEditTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    // The lookups pick occurrences by Berlin day, so the expected UNTIL values depend on this
    // zone. TearDown puts UTC back so later tests do not inherit it.
    ASSERT_TRUE(setLocalTimeZone("Europe/Berlin"));
    folder = calendarsDirectory();
    ASSERT_TRUE(ensureDirectory(folder));
    path = folder + "/Cal.ics";
  }
  void TearDown() override {
    setLocalTimeZone("UTC");
    QuorvantTest::TearDown();
  }
  void write(const std::string& text) {
    ASSERT_TRUE(writeFileAtomically(path, text.data(), text.size()));
  }
  // The occurrence of that title on the local day 2026-MM-DD.
  std::optional<CalendarEvent> find(const std::string& title, int month, int day) {
    // A new CalendarFolder each call reads the file as it now stands. The window runs from local
    // midnight to the next, and the first event of that title in the returned order wins.
    CalendarFolder files(folder);
    for (const auto& e :
         files.events(dateFromLocalTime(2026, month, day), dateFromLocalTime(2026, month, day + 1)))
      if (e.title == title) return e;
    return std::nullopt;
  }
  // Titles keep the order events() returns, which the comparisons of several titles depend on.
  std::vector<std::string> titlesOn(int month, int day) {
    std::vector<std::string> out;
    CalendarFolder files(folder);
    for (const auto& e :
         files.events(dateFromLocalTime(2026, month, day), dateFromLocalTime(2026, month, day + 1)))
      out.push_back(e.title);
    return out;
  }
  std::string folder, path;
};

// One row of the removal table. title, month and day pick the occurrence by local day in 2026,
// span is kEventSpanThisEvent or kEventSpanFutureEvents, and changes is what edited applies to
// *file to give the expected bytes.
struct DeleteCase {
  const char* what;
  const std::string* file;
  const char* title;
  int month, day, span;
  std::vector<std::pair<std::string, std::string>> changes;  // none: refused, nothing written
};

TEST_F(CalendarEditTest, DeletingEditsOnlyTheLinesItNeeds) {
  // UNTIL is one second before the removed occurrence, in UTC. Yoga at 18:00 Berlin on 16 March is
  // 17:00Z under +0100, so 20260316T165959Z. Standup at 09:00 New York on 23 March is 13:00Z under
  // -0400, so 125959Z, and the Outlook meeting at 10:00 on 24 March gives 085959Z. All-day series
  // end on the date before, 20260325 for 26 March. The moved-Standup row also cuts its override,
  // from its BEGIN:VEVENT up to Lunch's.
  const DeleteCase cases[] = {
      {"Apple: an occurrence is excluded before the alarm, in DTSTART's zone",
       &kApple,
       "Yoga",
       3,
       16,
       kEventSpanThisEvent,
       {{"BEGIN:VALARM\r\nX-WR",
         "EXDATE;TZID=Europe/Berlin:20260316T180000\r\nBEGIN:VALARM\r\nX-WR"}}},
      {"Apple: this and later end the counted rule in UTC",
       &kApple,
       "Yoga",
       3,
       16,
       kEventSpanFutureEvents,
       {{"RRULE:FREQ=WEEKLY;COUNT=10\r\n", "RRULE:FREQ=WEEKLY;UNTIL=20260316T165959Z\r\n"}}},
      {"Apple: an all-day occurrence is excluded by date",
       &kApple,
       "Bins out",
       3,
       19,
       kEventSpanThisEvent,
       {{"SEQUENCE:0\r\nEND:VEVENT\r\nEND:VCALENDAR",
         "SEQUENCE:0\r\nEXDATE;VALUE=DATE:20260319\r\nEND:VEVENT\r\nEND:VCALENDAR"}}},
      {"Apple: all-day this and later end the day before",
       &kApple,
       "Bins out",
       3,
       26,
       kEventSpanFutureEvents,
       {{"RRULE:FREQ=WEEKLY\r\nSEQ", "RRULE:FREQ=WEEKLY;UNTIL=20260325\r\nSEQ"}}},
      {"Google: the EXDATE names the zone as the file does, empty values stay",
       &kGoogle,
       "Standup",
       3,
       9,
       kEventSpanThisEvent,
       {{"TRANSP:OPAQUE\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317",
         "TRANSP:OPAQUE\r\nEXDATE;TZID=America/New_York:20260309T090000\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317"}}},
      {"Google: a moved occurrence takes its override and excludes its date",
       &kGoogle,
       "Standup (moved)",
       3,
       17,
       kEventSpanThisEvent,
       {{"TRANSP:OPAQUE\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317",
         "TRANSP:OPAQUE\r\nEXDATE;TZID=America/New_York:20260316T090000\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317"},
        {kGoogle.substr(kGoogle.find("BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317"),
                        kGoogle.find("BEGIN:VEVENT\r\nDTSTART:20260310") -
                            kGoogle.find("BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20260317")),
         ""}}},
      {"Google: this and later keep the earlier override",
       &kGoogle,
       "Standup",
       3,
       23,
       kEventSpanFutureEvents,
       {{"RRULE:FREQ=WEEKLY;BYDAY=MO\r\n",
         "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20260323T125959Z\r\n"}}},
      {"Google: the unreadable event goes whole",
       &kGoogle,
       "Lunch",
       3,
       10,
       kEventSpanThisEvent,
       {{"BEGIN:VEVENT\r\nDTSTART:20260310T170000Z\r\nDURATION:PT1X\r\nGEO:north;east\r\n"
         "DTSTAMP:20260301T000000Z\r\nUID:2b9d4f6h8j0l@google.com\r\nSUMMARY:Lunch\r\nEND:"
         "VEVENT\r\n",
         ""}}},
      {"Outlook: the quoted Windows zone is written as it stands",
       &kOutlook,
       "Board meeting",
       3,
       17,
       kEventSpanThisEvent,
       {{"X-MS-OLK-CONFTYPE:0\r\nBEGIN:VALARM",
         "X-MS-OLK-CONFTYPE:0\r\nEXDATE;TZID=\"W. Europe Standard Time\":20260317T100000\r\n"
         "BEGIN:VALARM"}}},
      {"Outlook: COUNT gives way to UNTIL where it stood",
       &kOutlook,
       "Board meeting",
       3,
       24,
       kEventSpanFutureEvents,
       {{"RRULE:FREQ=WEEKLY;COUNT=5;BYDAY=TU",
         "RRULE:FREQ=WEEKLY;UNTIL=20260324T085959Z;BYDAY=TU"}}},
      {"without UID: the one picked goes, not the first",
       &kHandWritten,
       "Pizza night",
       3,
       13,
       kEventSpanThisEvent,
       {{"BEGIN:VEVENT\nSUMMARY:Pizza night\nDTSTART:20260313T180000Z\nEND:VEVENT\n", ""}}},
      {"one UID twice at one time: its place in the file decides",
       &kHandWritten,
       "Haircut",
       3,
       14,
       kEventSpanThisEvent,
       {{"BEGIN:VEVENT\nUID:same\nSUMMARY:Haircut\nDTSTART:20260314T080000Z\nEND:VEVENT\n", ""}}},
      {"an extra date ends with the series; a rule already over stays",
       &kHandWritten,
       "Course",
       3,
       20,
       kEventSpanFutureEvents,
       {{"RDATE:20260305T100000Z,20260320T100000Z,20260401T100000Z\n",
         "RDATE:20260305T100000Z\n"}}},
      {"an invitation history loses only the one sent",
       &kInvitations,
       "Kickoff moved",
       3,
       17,
       kEventSpanThisEvent,
       {{"BEGIN:VEVENT\r\nUID:invite-1\r\nSEQUENCE:1\r\nSUMMARY:Kickoff moved\r\n"
         "DTSTART:20260317T090000Z\r\nEND:VEVENT\r\n",
         ""}}},
  };
  // Each case writes its fixture again, so no case sees another's edit. SCOPED_TRACE names the
  // case on any failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(*c.file);
    auto event = find(c.title, c.month, c.day);
    ASSERT_TRUE(event);
    CalendarFolder files(folder);
    // Every byte, fold and line end outside the listed changes must come back unchanged.
    EXPECT_TRUE(files.removeEvent(*event, c.span));
    EXPECT_EQ(readText(path), edited(*c.file, c.changes));
  }
}

TEST_F(CalendarEditTest, TheRemovedOccurrencesAreGoneAndTheOthersStay) {
  write(kGoogle);
  CalendarFolder files(folder);
  // Removing the 9 March Standup leaves both the moved 17 March occurrence and the 23 March one.
  ASSERT_TRUE(files.removeEvent(*find("Standup", 3, 9), kEventSpanThisEvent));
  EXPECT_TRUE(titlesOn(3, 9).empty());
  EXPECT_EQ(titlesOn(3, 17), std::vector<std::string>{"Standup (moved)"});
  EXPECT_EQ(titlesOn(3, 23), std::vector<std::string>{"Standup"});
  // Removing the moved occurrence also excludes its original 16 March date from the series, so
  // neither day shows it again.
  ASSERT_TRUE(files.removeEvent(*find("Standup (moved)", 3, 17), kEventSpanThisEvent));
  EXPECT_TRUE(titlesOn(3, 16).empty());
  EXPECT_TRUE(titlesOn(3, 17).empty());
  EXPECT_EQ(titlesOn(3, 10), std::vector<std::string>{"Lunch"});

  // The same CalendarFolder is used after the file is rewritten, so the removal works on the file
  // as it stands at the call.
  write(kHandWritten);
  // Course falls on 2 and 9 March by COUNT=2, plus the RDATEs 5 March, 20 March and 1 April.
  // Removing from 20 March on keeps 9 March, drops 20 March and 1 April, and 16 March stays empty
  // because the rule never reached it.
  ASSERT_TRUE(files.removeEvent(*find("Course", 3, 20), kEventSpanFutureEvents));
  EXPECT_EQ(titlesOn(3, 9), std::vector<std::string>{"Course"});
  EXPECT_EQ(titlesOn(3, 16), std::vector<std::string>{});
  EXPECT_TRUE(titlesOn(3, 20).empty());
  EXPECT_TRUE(titlesOn(4, 1).empty());
}

TEST_F(CalendarEditTest, WhatCannotBeFoundOrToldApartIsLeftAlone) {
  // Times that are no occurrence of the series, an occurrence already
  // excluded, and an event that names neither its start nor its place
  // among two of one UID: refused, the file untouched.
  write(kApple);
  auto yoga = find("Yoga", 3, 16);
  ASSERT_TRUE(yoga);
  CalendarEvent between = *yoga;
  // 17 March is a Tuesday, while the weekly series from Monday 9 March falls only on Mondays, so
  // neither span finds an occurrence.
  between.occurrenceDate = dateFromLocalTime(2026, 3, 17, 18);
  CalendarFolder files(folder);
  for (int span : {kEventSpanThisEvent, kEventSpanFutureEvents})
    EXPECT_FALSE(files.removeEvent(between, span));
  EXPECT_EQ(readText(path), kApple);
  ASSERT_TRUE(files.removeEvent(*yoga, kEventSpanThisEvent));
  const std::string once = readText(path);
  // The first removal already excluded this occurrence, so the second is refused and the
  // once-edited bytes stay.
  EXPECT_FALSE(files.removeEvent(*yoga, kEventSpanThisEvent));
  EXPECT_EQ(readText(path), once);

  write(kHandWritten);
  // Both "same" events start at 08:00Z, which is 09:00 in Berlin on 14 March. An event with only
  // this UID and time therefore matches both and is refused.
  CalendarEvent vague;
  vague.uid = "same";
  vague.calendarIdentifier = "Cal";
  vague.occurrenceDate = dateFromLocalTime(2026, 3, 14, 9);
  EXPECT_FALSE(files.removeEvent(vague, kEventSpanThisEvent));
  EXPECT_EQ(readText(path), kHandWritten);
  // An event whose place no longer holds it, with another of its kind
  // there: neither goes.
  auto haircut = find("Haircut", 3, 14);
  ASSERT_TRUE(haircut);
  // With its index moved off the Haircut component, the event no longer matches what stands at
  // that place, so nothing goes.
  haircut->componentIndex = 0;
  EXPECT_FALSE(files.removeEvent(*haircut, kEventSpanThisEvent));
  EXPECT_EQ(readText(path), kHandWritten);
}

TEST_F(CalendarEditTest, EventsWithoutUIDAreNotTiedTogether) {
  // An override without UID overrides nothing: both show, and removing it
  // leaves the series alone.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Walk\r\n"
      "DTSTART:20260302T070000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nSUMMARY:Swim\r\nRECURRENCE-ID:20260303T070000Z\r\n"
      "DTSTART:20260303T080000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  write(text);
  // Without a UID the Swim override is not tied to Walk's series, so 3 March shows both, Walk
  // first.
  EXPECT_EQ(titlesOn(3, 3), (std::vector<std::string>{"Walk", "Swim"}));
  CalendarFolder files(folder);
  // Only Swim's VEVENT goes; Walk's rule gains no EXDATE.
  ASSERT_TRUE(files.removeEvent(*find("Swim", 3, 3), kEventSpanThisEvent));
  EXPECT_EQ(readText(path),
            edited(text, {{"BEGIN:VEVENT\r\nSUMMARY:Swim\r\nRECURRENCE-ID:20260303T070000Z"
                           "\r\nDTSTART:20260303T080000Z\r\nEND:VEVENT\r\n",
                           ""}}));
}

TEST_F(CalendarEditTest, TextLibicalReadsOtherwiseIsNotEdited) {
  // libical takes "VEVENTS" for an event; the text has one event fewer, so
  // no place in the file can be trusted.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENTS\r\nUID:odd\r\nSUMMARY:Odd\r\n"
      "DTSTART:20260312T100000Z\r\nEND:VEVENTS\r\nBEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Real\r\n"
      "DTSTART:20260313T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // libical reads two events, but the text holds one VEVENT fewer, so the removal of the real
  // event is refused.
  write(text);
  auto real = find("Real", 3, 13);
  ASSERT_TRUE(real);
  CalendarFolder files(folder);
  EXPECT_FALSE(files.removeEvent(*real, kEventSpanThisEvent));
  EXPECT_EQ(readText(path), text);
}

TEST_F(CalendarEditTest, AFileKeepsItsModeAndTheNewLineItsNeighboursBreak) {
  // LF around the insertion gives an LF line; a long zone name is folded.
  const std::string zone = "America/Argentina/ComodRivadavia";
  const std::string text =
      "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:x\nSUMMARY:Call\n"
      "DTSTART;TZID=\"" +
      zone +
      " (a name long enough to fold)\":20260302T090000\n"
      "RRULE:FREQ=DAILY\nEND:VEVENT\nEND:VCALENDAR\n";
  write(text);
  // The mode is set after writing, so the check at the end tells whether the removal's rewrite
  // kept 0640.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  auto call = find("Call", 3, 3);
  ASSERT_TRUE(call);
  CalendarFolder files(folder);
  ASSERT_TRUE(files.removeEvent(*call, kEventSpanThisEvent));
  // The line is 91 characters: 13 for EXDATE;TZID=" , 32 for the zone, 29 for the bracketed words,
  // 2 for the closing quote and colon, and 15 for the time.
  const std::string line =
      "EXDATE;TZID=\"" + zone + " (a name long enough to fold)\":20260303T090000";
  EXPECT_EQ(readText(path),
            edited(text, {{"RRULE:FREQ=DAILY\n", "RRULE:FREQ=DAILY\n" + line.substr(0, 75) + "\n " +
                                                     line.substr(75) + "\n"}}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(titlesOn(3, 3).empty());
  // Only the 3 March occurrence was excluded; the daily series goes on from 4 March.
  EXPECT_EQ(titlesOn(3, 4), std::vector<std::string>{"Call"});
}

}  // namespace

}  // namespace calendar_edit_tests
