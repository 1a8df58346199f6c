// The calendar row's items: card time texts, names, header texts, the event
// menu per event shape, the address rule, the pop-up text and the actions.
#include <gtest/gtest.h>

#include "Item/Calendar/CalendarEventItem.h"
#include "Item/Calendar/WeekdayItem.h"
#include "CalendarFixture.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimEvents.h"

namespace calendar_items_tests {

namespace {

using platform::CalendarEvent;
using platform::EventParticipant;

// Maps each menu entry to its title, with "-" for a separator, so a whole menu can be compared in
// order against one expected vector.
std::vector<std::string> titles(const std::vector<std::shared_ptr<platform::MenuItem>>& entries) {
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

// Fixture whose make builds a timed or all-day event; every event lands on the same "Work"
// calendar in opaque pure red, which the card bar and pop-up colour checks below rely on.
class CalendarItemsTest : public CalendarTest {
 protected:
  CalendarEvent make(const std::string& title, const std::string& start, const std::string& end,
                     bool allDay = false) {
    CalendarEvent e;
    // The uid comes from the title alone, so two events made with the same title share a uid.
    e.uid = "uid-" + title;
    e.title = title;
    e.start = at(start);
    e.end = at(end);
    e.allDay = allDay;
    e.calendar = {"work", "Work", platform::Color::withCalibratedRGBA(1, 0, 0, 1)};
    return e;
  }
};

// (zone, clock, event, display mode, clock type) -> the card's time line.
TEST_F(CalendarItemsTest, TheCardTimeLineFollowsItsOrderOfRules) {
  // display 1 asks for the time-until form and 0 for the start time; clockType 1 gives 24-hour
  // text like "14:05", and 0 gives twelve-hour text without AM or PM, like "2:05", or "12:15" for
  // a quarter past midnight.
  struct Case {
    const char* zone;
    const char* clock;
    const char* start;
    const char* end;
    bool allDay;
    int display;
    int clockType;
    const char* text;
  };
  // Worked truncation: from 10:00:01 to 11:06:00 is 1:05:59, shown as "-1:05"; from 10:00:01 to
  // 10:01:00 is 59 seconds, shown as "-0:00" rather than rounded up.
  const Case cases[] = {
      // All Day wins over Now and Done.
      {"UTC", "2026-01-10T12:00:00", "2026-01-10T00:00:00", "2026-01-11T00:00:00", true, 1, 0,
       "All Day"},
      {"UTC", "2026-01-12T12:00:00", "2026-01-10T00:00:00", "2026-01-11T00:00:00", true, 0, 0,
       "All Day"},
      // Now: started, not ended; also in the time-until mode.
      {"UTC", "2026-01-10T10:00:00", "2026-01-10T10:00:00", "2026-01-10T11:00:00", false, 1, 0,
       "Now"},
      // Done: an end before now; an end exactly now is Done only after it.
      {"UTC", "2026-01-10T11:00:01", "2026-01-10T10:00:00", "2026-01-10T11:00:00", false, 1, 0,
       "Done"},
      // Time until, truncated at each step.
      {"UTC", "2026-01-10T10:00:00", "2026-01-10T12:30:00", "2026-01-10T13:00:00", false, 1, 0,
       "-2:30"},
      {"UTC", "2026-01-10T10:00:01", "2026-01-10T11:06:00", "2026-01-10T12:00:00", false, 1, 0,
       "-1:05"},
      {"UTC", "2026-01-10T10:00:01", "2026-01-10T10:01:00", "2026-01-10T12:00:00", false, 1, 0,
       "-0:00"},
      // Time until is for today only; start time otherwise.
      {"UTC", "2026-01-10T10:00:00", "2026-01-11T14:05:00", "2026-01-11T15:00:00", false, 1, 0,
       "2:05"},
      {"UTC", "2026-01-10T10:00:00", "2026-01-10T14:05:00", "2026-01-10T15:00:00", false, 0, 0,
       "2:05"},
      {"UTC", "2026-01-10T10:00:00", "2026-01-10T14:05:00", "2026-01-10T15:00:00", false, 0, 1,
       "14:05"},
      {"UTC", "2026-01-10T10:00:00", "2026-01-10T00:30:00", "2026-01-10T00:30:00", false, 0, 0,
       "Done"},
      {"UTC", "2026-01-10T10:00:00", "2026-01-11T00:15:00", "2026-01-11T01:00:00", false, 0, 0,
       "12:15"},
      // Local times of the clock's zone.
      {"Europe/Berlin", "2026-01-10T23:30:00", "2026-01-10T23:45:00", "2026-01-11T00:30:00",
       false, 1, 0, "-0:15"},
      {"America/New_York", "2026-01-10T08:00:00", "2026-01-10T21:30:00", "2026-01-10T22:00:00",
       false, 0, 1, "21:30"},
  };
  // The clock is restarted for every case, and platform::Date::now() after that is the moment
  // handed to timeTextForEvent; the streamed zone, clock and start identify the case that fails.
  for (const auto& c : cases) {
    startClock(c.zone, c.clock);
    const CalendarEvent e = make("E", c.start, c.end, c.allDay);
    EXPECT_EQ(CalendarEventItem::timeTextForEvent(e, c.display, c.clockType,
                                                  platform::Date::now()),
              c.text)
        << c.zone << " " << c.clock << " " << c.start;
  }
}

// The name joins the twelve-hour start and end, a colon, two blanks and the title, so 22:30 reads
// "10:30 PM" and an empty title leaves the two blanks trailing.
TEST_F(CalendarItemsTest, NamesUseTheTwelveHourDateNameAndTwoBlanks) {
  startClock("UTC", "2026-01-10T08:00:00");
  auto item = CalendarEventItem::itemWithFrame(kFrame, make("Standup", "2026-01-10T09:00:00",
                                                            "2026-01-10T22:30:00"),
                                               0, 1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name().value_or(""), "9:00 AM - 10:30 PM:  Standup");
  EXPECT_EQ(item->type(), 18);
  EXPECT_TRUE(item->removable());
  EXPECT_FALSE(item->canBeInvokedByVoiceControl());
  auto allDay = CalendarEventItem::itemWithFrame(
      kFrame, make("", "2026-01-10T00:00:00", "2026-01-11T00:00:00", true), 0, 0);
  EXPECT_EQ(allDay->name().value_or(""), "All Day:  ");
  // Titles are text, never a format.
  auto odd = CalendarEventItem::itemWithFrame(
      kFrame, make("%@ %s %n", "2026-01-10T00:00:00", "2026-01-11T00:00:00", true), 0, 0);
  EXPECT_EQ(odd->name().value_or(""), "All Day:  %@ %s %n");
}

// At 10:30 the 12:00 event is still ahead, the 10:00 to 11:00 one is running, and the 9:00 to
// 10:00 one ended at 10:00, so the three cards cover the plain, washed and dark fills.
TEST_F(CalendarItemsTest, TheCardIsWashedGreenWhenNowDarkWhenPastAndCarriesTheCalendarBar) {
  startClock("UTC", "2026-01-10T10:30:00");
  auto pixel = [](const std::shared_ptr<platform::Image>& image, double x, double y) {
    return image->colorAt(platform::Point{x, y});
  };
  auto future = CalendarEventItem::imageForEvent(
      make("", "2026-01-10T12:00:00", "2026-01-10T13:00:00"), 0, 0);
  auto now = CalendarEventItem::imageForEvent(
      make("", "2026-01-10T10:00:00", "2026-01-10T11:00:00"), 0, 0);
  auto past = CalendarEventItem::imageForEvent(
      make("", "2026-01-10T09:00:00", "2026-01-10T10:00:00"), 0, 0);
  ASSERT_TRUE(future && now && past);
  // A point of the wash away from the text, on the white card.
  const auto plain = pixel(future, 10, 110), washed = pixel(now, 10, 110), dark = pixel(past, 10, 110);
  EXPECT_NEAR(plain.red, 1.0, 0.02);
  EXPECT_NEAR(plain.green, 1.0, 0.02);
  EXPECT_LT(washed.red, 0.8);
  EXPECT_GT(washed.green, 0.95);
  EXPECT_LT(dark.green, 0.7);
  EXPECT_NEAR(dark.red, dark.green, 0.02);
  // The bar across the top in the calendar's red, drawn over the wash.
  for (const auto& image : {future, now, past}) {
    // (64,12) lies on the top bar in every state, so the bar must be fully opaque red whether or
    // not a wash lies under it.
    const auto bar = pixel(image, 64, 12);
    EXPECT_NEAR(bar.red, 1.0, 0.02);
    EXPECT_NEAR(bar.green, 0.0, 0.02);
    EXPECT_NEAR(bar.alpha, 1.0, 0.02);
  }
  // Outside the bar's 6-point inset nothing of it is drawn.
  EXPECT_LT(pixel(future, 2, 12).red, 0.5);
}

// At 23:30 in Berlin it is still January 10, a Saturday, so today's header reads "Today" and the
// day number, split by a carriage return.
TEST_F(CalendarItemsTest, HeadersReadTodayOrAFixedEnglishWeekdayOverTheDayOfTheMonth) {
  startClock("Europe/Berlin", "2026-01-10T23:30:00");
  const platform::Date today = manager()->lastMidnight();
  EXPECT_EQ(WeekdayItem::headerTextForDate(today), "Today\r10");
  const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // names[(6 + i) % 7] starts the week at Sunday: i = 1 gives index 0 and "Sun\r11", and i = 7
  // gives index 6 and "Sat\r17", one week after today.
  for (int i = 1; i <= 7; ++i) {
    const platform::Date day = CalendarManager::midnightOfDayAfter(today, i);
    EXPECT_EQ(WeekdayItem::headerTextForDate(day),
              std::string(names[(6 + i) % 7]) + "\r" + std::to_string(10 + i));
  }
  // A header item has an empty name rather than none, and weekday 0 stands for today.
  auto header = WeekdayItem::itemWithFrame(kFrame, today);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->name().value_or("x"), "");
  EXPECT_EQ(header->type(), 20);
  EXPECT_EQ(header->weekday(), 0);
  EXPECT_FALSE(header->shouldDismissQuorvantWhenInvoked());
  EXPECT_FALSE(header->configurable());
  EXPECT_FALSE(header->removable());
  double delay = 0.5;
  // The header declines a pop-up even when offered a half-second delay.
  EXPECT_FALSE(header->shouldDisplayPopUpViewWithDelay(delay));
  // A header in another row does nothing when invoked.
  header->invoke();
}

// The event menu: entries only when their condition holds.
TEST_F(CalendarItemsTest, TheEventMenuFollowsTheEventsShape) {
  startClock("UTC", "2026-01-10T08:00:00");
  struct Case {
    const char* what;
    std::function<void(CalendarEvent&)> shape;
    std::vector<std::string> menu;
  };
  const std::vector<Case> cases = {
      {"bare", [](CalendarEvent&) {}, {"Open in Calendar", "-", "Delete from Calendar"}},
      {"notes with a link and an address",
       [](CalendarEvent& e) { e.notes = "Slides at www.example.com/deck, questions to ann@example.org"; },
       {"Open in Calendar", "-", "Delete from Calendar", "-", "Copy Notes to Clipboard...", "-",
        "Open URL: http://www.example.com/deck", "-", "Email ann@example.org"}},
      {"url also in the notes",
       [](CalendarEvent& e) {
         // The event's own URL and the same link found in the notes give two identical Open URL
         // entries; they are not merged.
         e.url = "https://example.com/a";
         e.notes = "see https://example.com/a";
       },
       {"Open in Calendar", "-", "Delete from Calendar", "-", "Copy Notes to Clipboard...", "-",
        "Open URL: https://example.com/a", "Open URL: https://example.com/a"}},
      {"organizer without a name, attendees",
       [](CalendarEvent& e) {
         // With an unnamed organizer and one attendee, only the all-attendees entry appears; the
         // named organizer in the next case, with no attendees, gets the organizer entry instead.
         e.organizer = EventParticipant{"", "mailto:boss@example.com"};
         e.attendees = {EventParticipant{"Ann", "mailto:ann@example.com"}};
       },
       {"Open in Calendar", "-", "Delete from Calendar", "-", "Email All Attendees..."}},
      {"named organizer, no attendees",
       [](CalendarEvent& e) { e.organizer = EventParticipant{"Boss", "mailto:boss@example.com"}; },
       {"Open in Calendar", "-", "Delete from Calendar", "-", "Email Organizer..."}},
  };
  for (const auto& c : cases) {
    CalendarEvent e = make("Review", "2026-01-10T09:00:00", "2026-01-10T10:00:00");
    // Each case shapes a fresh copy of the same base event, so no field leaks from one case into
    // the next.
    c.shape(e);
    auto item = CalendarEventItem::itemWithFrame(kFrame, e, 0, 0);
    EXPECT_EQ(titles(item->configureMenuItems()), c.menu) << c.what;
  }
}

TEST_F(CalendarItemsTest, TheAddressRuleTakesTheFirstPieceWithAnAt) {
  struct Case {
    std::optional<EventParticipant> participant;
    const char* address;
  };
  // nullopt gives ""; a mailto address is stripped of its scheme and checked before the name; the
  // name is used only when the address is empty and the name holds the @; and an address without
  // an @, like the https link, gives "".
  const Case cases[] = {
      {std::nullopt, ""},
      {EventParticipant{"Ann Smith", "mailto:ann@example.com"}, "ann@example.com"},
      // The address comes before the name, so a name with an @ does not win.
      {EventParticipant{"a@b team", "mailto:ann@example.com"}, "ann@example.com"},
      {EventParticipant{"Room 4", ""}, ""},
      {EventParticipant{"bob@example.com", ""}, "bob@example.com"},
      {EventParticipant{"Ann", "https://example.com/u/ann"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalendarEventItem::emailAddressForEventParticipant(c.participant), c.address)
        << (c.participant ? c.participant->name : "none");
}

// Boss is both organizer and attendee, and Room and Hall have no address; the attendee mail lists
// boss once, then ann, then a single empty string for both blank addresses, so duplicates
// collapse, blanks included.
TEST_F(CalendarItemsTest, MailGoesToTheComposeServiceWithAttendeesOnce) {
  startClock("UTC", "2026-01-10T08:00:00");
  // Quotes in the title pass into the subject unescaped, inside the outer quotes.
  CalendarEvent e = make("Plan \"Q1\"", "2026-01-10T09:00:00", "2026-01-10T10:00:00");
  e.organizer = EventParticipant{"Boss", "mailto:boss@example.com"};
  e.attendees = {EventParticipant{"Boss", "mailto:boss@example.com"},
                 EventParticipant{"Ann", "mailto:ann@example.com"},
                 EventParticipant{"Room", ""}, EventParticipant{"Hall", ""}};
  auto item = CalendarEventItem::itemWithFrame(kFrame, e, 0, 0);
  auto& events = platform::sim::SimEvents::shared();
  events.clear();
  item->emailAttendeesSelected();
  item->emailOrganizerSelected();
  item->sendEmailSelected("x@example.org");
  // Each mail is told with its subject and recipients, then its body.
  auto mails = events.ofKind("mail");
  // Events whose text starts with "text " carry the bodies; dropping them leaves one
  // subject-and-recipients line per mail, in call order.
  std::erase_if(mails, [](const auto& m) { return m.text.rfind("text ", 0) == 0; });
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[0].text,
            "\"Regarding this Event: Plan \"Q1\"\" to \"boss@example.com\" \"ann@example.com\" \"\"");
  EXPECT_EQ(mails[1].text, "\"Regarding this Event: Plan \"Q1\"\" to \"boss@example.com\"");
  EXPECT_EQ(mails[2].text, "\"Regarding this Event: Plan \"Q1\"\" to \"x@example.org\"");
}

TEST_F(CalendarItemsTest, CopyingNotesPutsPlainTextOnTheClipboard) {
  startClock("UTC", "2026-01-10T08:00:00");
  CalendarEvent e = make("Review", "2026-01-10T09:00:00", "2026-01-10T10:00:00");
  // The CRLF and the %@ must reach the clipboard exactly as stored.
  e.notes = "Bring the numbers\r\nand %@ coffee";
  auto item = CalendarEventItem::itemWithFrame(kFrame, e, 0, 0);
  item->copyNotesSelected();
  auto pasteboard = platform::Pasteboard::general();
  // Read back under the plain UTF-8 text type.
  EXPECT_EQ(pasteboard->stringForType("public.utf8-plain-text").value_or(""), e.notes);
}

// Each field sits on its own carriage-return line, with a blank line before Attendees and before
// Notes; each named attendee gets one bulleted line while the nameless b@x is left out, status 2
// reads "Tentative", and the notes are indented by one space.
TEST_F(CalendarItemsTest, ThePopUpListsTheDetailsInOrderAndFoldsBlankLines) {
  startClock("UTC", "2026-01-10T08:00:00");
  CalendarEvent e = make("Review", "2026-01-10T09:00:00", "2026-01-10T10:00:00");
  e.organizer = EventParticipant{"Boss", "mailto:boss@example.com"};
  e.location = "Room 4";
  e.status = 2;
  e.url = "https://example.com/r";
  e.attendees = {EventParticipant{"Ann", "mailto:a@x"}, EventParticipant{"", "mailto:b@x"}};
  // Seven CRLF breaks between "one" and "two" fold to four.
  e.notes = "one\r\n\r\n\r\n\r\n\r\n\r\n\r\ntwo";
  const std::string text = CalendarEventItem::popUpTextForEvent(e).string();
  EXPECT_EQ(text,
            "Event: Review\rTime: 9:00 AM - 10:00 AM\rOrganizer: Boss\rLocation: Room 4\rStatus: "
            "Tentative\rURL: https://example.com/r\rCalendar: Work\r\rAttendees: \r   \u2022 Ann"
            "\r\rNotes:\r\r one\r\n\r\n\r\n\r\ntwo");
  // Notes read from a calendar file break lines with line feeds alone.
  e.notes = "one\n\n\n\n\n\n\ntwo";
  const std::string fed = CalendarEventItem::popUpTextForEvent(e).string();
  // Folding works the same for bare line feeds: seven become four.
  EXPECT_EQ(fed.substr(fed.find("Notes:")), "Notes:\r\r one\n\n\n\ntwo");
  e.status = 0;
  e.attendees.clear();
  e.notes.clear();
  // Status 0 drops the Status line entirely.
  EXPECT_EQ(CalendarEventItem::popUpTextForEvent(e).string().find("Status"), std::string::npos);
  // The calendar's title is drawn in the calendar's colour.
  const auto full = CalendarEventItem::popUpTextForEvent(e);
  // find returns the first "Work", which is the calendar's title only because "Work" appears
  // nowhere earlier in this text.
  const auto at = full.string().find("Work");
  EXPECT_EQ(full.foregroundColorAt(at), e.calendar.color);
}

TEST_F(CalendarItemsTest, ThePopUpIsAsWideAsItsTextButNoWiderThanTheRow) {
  startClock("UTC", "2026-01-10T08:00:00");
  CalendarEvent e = make("Review", "2026-01-10T09:00:00", "2026-01-10T10:00:00");
  auto item = CalendarEventItem::itemWithFrame(kFrame, e, 0, 0);
  auto view = item->generatePopUpView();
  ASSERT_TRUE(view);
  // The expected width is the text's width in 16-point HelveticaNeue-Light plus 10, truncated;
  // this short text stays within the row, so the width is the text's own.
  const double expected = std::trunc(
      platform::Font::fontWithName("HelveticaNeue-Light", 16)
          .sizeOfString(CalendarEventItem::popUpTextForEvent(e).string())
          .width +
      10);
  EXPECT_EQ(view->frame().width(), expected);
  // Only a lower bound is checked for the height.
  EXPECT_GT(view->frame().height(), 30);
}

}  // namespace

}  // namespace calendar_items_tests
