// The calendar store from outside: the user's permission in the system's
// settings, other programs adding and removing events, and what the store
// holds on a day.
#include <algorithm>
#include <cstdio>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/CalendarFiles.h"
#include "platform/EventStore.h"
#include "platform/TimeZone.h"
#include "platform/sim/SimCalendar.h"

namespace driver {

namespace {

using platform::sim::SimCalendar;

// Maps the four words to the codes 0 to 3 in this order. Any other word gives nullopt, which the
// check rejects before the run dereferences the result.
std::optional<int> accessStatus(const std::string& word) {
  if (word == "notdetermined") return 0;
  if (word == "restricted") return 1;
  if (word == "denied") return 2;
  if (word == "granted") return 3;
  return std::nullopt;
}

// `add event "CALENDAR" "TITLE" START END [allday] [daily|weekly]`
std::optional<platform::sim::SimCalendarEvent> eventOf(const ScriptCommand& c, std::string& why) {
  // Words 3 to 5 are read unchecked; checkAdd guarantees at least six words.
  platform::sim::SimCalendarEvent event;
  event.title = c.words[3];
  event.start = c.words[4];
  event.end = c.words[5];
  for (std::size_t i = 6; i < c.words.size(); ++i) {
    const std::string& word = c.words[i];
    // Each modifier may appear at most once, in either order. A repeated "allday", or two
    // frequencies such as "daily weekly", is a usage error.
    if (word == "allday" && !event.allDay) {
      event.allDay = true;
    } else if ((word == "daily" || word == "weekly") && event.rrule.empty()) {
      event.rrule = word == "daily" ? "FREQ=DAILY" : "FREQ=WEEKLY";
    } else {
      why = usageOf(c);
      return std::nullopt;
    }
  }
  // The assembled event is refused whenever checkCalendarEvent returns a non-empty message.
  why = platform::sim::checkCalendarEvent(event);
  if (!why.empty()) return std::nullopt;
  return event;
}

std::string checkAdd(const ScriptCommand& c) {
  // Six to eight words: "add event CALENDAR TITLE START END" plus up to two modifiers.
  if (c.words.size() < 6 || c.words.size() > 8 || c.words[1] != "event") return usageOf(c);
  if (c.words[2].empty()) return "the calendar needs a name";
  std::string why;
  // The event is built here only for its error message. The run lambda builds it again and
  // dereferences it without testing, relying on this check.
  eventOf(c, why);
  return why;
}

// "YYYY-MM-DD": the local day.
std::optional<std::pair<platform::Date, platform::Date>> localDay(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The text must be exactly ten characters. The trailing %c makes sscanf report four items when
  // anything follows the day, for example a stray letter, so such text is refused. Years before
  // 1971 are refused too.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
      m < 1 || m > 12 || d < 1 || d > 31 || y < 1971)
    return std::nullopt;
  // The day is the span from its local midnight to the local midnight of the next day.
  return std::make_pair(platform::dateFromLocalTime(y, m, d), platform::dateFromLocalTime(y, m, d + 1));
}

std::string checkExpectEvent(const ScriptCommand& c) {
  // expect event "TITLE" on DATE | expect event "TITLE" not on DATE
  const bool negated = c.words.size() == 6;
  if (c.words.size() != 5 && !negated) return usageOf(c);
  if (negated && c.words[3] != "not") return usageOf(c);
  if (c.words[negated ? 4 : 3] != "on") return usageOf(c);
  if (!localDay(c.words.back())) return "expected a day YYYY-MM-DD, not \"" + c.words.back() + "\"";
  return {};
}

ExpectOutcome expectEvent(Driver&, const ScriptCommand& c) {
  const bool negated = c.words.size() == 6;
  // The check has already parsed this word, so the dereference holds.
  auto day = *localDay(c.words.back());
  platform::CalendarFolder folder(platform::calendarsDirectory());
  std::string found;
  bool present = false;
  // Every title on the day is gathered, whether or not it matches, so a failure shows what the
  // calendar files do hold.
  for (const auto& event : folder.events(day.first, day.second)) {
    present = present || event.title == c.words[2];
    found += (found.empty() ? "" : ", ") + ("\"" + event.title + "\"");
  }
  ExpectOutcome outcome;
  // Holds when a match is present and not negated, or absent and negated.
  outcome.held = present != negated;
  outcome.expected = "\"" + c.words[2] + "\"" + (negated ? " not" : "") + " on " + c.words.back();
  outcome.found = found.empty() ? "no events on " + c.words.back()
                                : "events on " + c.words.back() + ": " + found;
  return outcome;
}

}  // namespace

// Four words only: "remove event CALENDAR TITLE".
bool isRemoveEventForm(const ScriptCommand& c) {
  return c.words.size() == 4 && c.words[1] == "event";
}

std::string checkRemoveEvent(const ScriptCommand& c) {
  if (c.words[2].empty() || c.words[3].empty()) return usageOf(c);
  return {};
}

bool removeEvent(Driver& driver, const ScriptCommand& c) {
  // The result is either an error, or a count-like value that is false when no event with that
  // title was found in that calendar.
  auto removed = platform::sim::removeCalendarEvents(c.words[2], c.words[3]);
  if (!removed) return driver.fail(c, removed.error().description);
  if (!*removed)
    return driver.fail(c, "no event \"" + c.words[3] + "\" in the calendar \"" + c.words[2] + "\"");
  return true;
}

void addCalendarCommands(CommandTable& table) {
  table.add(CommandEntry{
      "calendar", "access granted|denied|restricted|notdetermined",
      "the user changes this program's access to the calendars in the system's settings",
      [](const ScriptCommand& c) {
        // Exactly three words, with the third one of the four access words.
        if (c.words.size() != 3 || c.words[1] != "access" || !accessStatus(c.words[2]))
          return usageOf(c);
        return std::string();
      },
      [](Driver&, const ScriptCommand& c) {
        SimCalendar::shared().setStatus(*accessStatus(c.words[2]));
        return true;
      }});
  table.add(CommandEntry{
      "add", "event \"CALENDAR\" \"TITLE\" START END [allday] [daily|weekly]",
      "another program adds an event (local times YYYY-MM-DDTHH:MM, or days YYYY-MM-DD with "
      "allday, END the last day) to the calendar of that title, making its file when missing",
      checkAdd, [](Driver& driver, const ScriptCommand& c) {
        std::string why;
        // checkAdd has already accepted this command, so eventOf succeeds here and the dereference
        // below holds.
        auto event = eventOf(c, why);
        auto added = platform::sim::addCalendarEvent(c.words[2], *event);
        if (!added) return driver.fail(c, added.error().description);
        return true;
      }});
  table.add(ExpectEntry{"event", "\"TITLE\" on|not on YYYY-MM-DD",
                        "the calendar files hold an occurrence of that title on that local day "
                        "(or none)",
                        checkExpectEvent, expectEvent});
}

}  // namespace driver
