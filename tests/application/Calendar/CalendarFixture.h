#pragma once
// A controller on the simulated desktop whose clock starts at a chosen local
// time in a chosen zone, with calendar files written into the home's
// Library/Calendars as another program would.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CalendarManager/CalendarManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"

class CalendarTest : public ItemTest {
 protected:
  void TearDown() override {
    ItemTest::TearDown();
    platform::setLocalTimeZone("UTC");
  }

  // The moment of a local wall time ("2026-01-10T23:30:00") in the current zone.
  static double localTime(const std::string& wall) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(wall.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    return platform::dateFromLocalTime(y, mo, d, h, mi, s).secondsSince1970;
  }
  // Sets the zone, then shows that local time on the manual clock.
  void startClock(const std::string& zone, const std::string& wall) {
    ASSERT_TRUE(platform::setLocalTimeZone(zone)) << zone;
    manualClock->setSecondsSince1970(localTime(wall));
  }
  platform::Date at(const std::string& wall) const { return platform::Date{localTime(wall)}; }

  // One calendar file; each event is a VEVENT body (its lines, without BEGIN/END).
  void writeCalendar(const std::string& title, const std::vector<std::string>& events,
                     const std::string& color = "#3366FF") {
    const std::string folder = home + "/Library/Calendars";
    std::filesystem::create_directories(folder);
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvant tests//EN\r\nX-WR-CALNAME:" + title +
        "\r\nX-APPLE-CALENDAR-COLOR:" + color + "\r\n";
    for (const auto& event : events) text += "BEGIN:VEVENT\r\n" + event + "END:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    std::ofstream(folder + "/" + title + ".ics", std::ios::binary) << text;
  }
  // A VEVENT body with local floating times ("20260110T100000").
  static std::string event(const std::string& uid, const std::string& title,
                           const std::string& start, const std::string& end,
                           const std::string& more = "") {
    return "UID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + start + "\r\nDTEND:" + end +
           "\r\n" + more;
  }
  static std::string allDayEvent(const std::string& uid, const std::string& title,
                                 const std::string& date, const std::string& endDate) {
    return "UID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nDTEND;VALUE=DATE:" + endDate + "\r\n";
  }

  std::shared_ptr<CalendarManager> manager() const { return quorvant->calendarManager(); }

  // The titles of each day of a list: "10: A, B".
  static std::vector<std::string> describe(const std::vector<Day>& days) {
    std::vector<std::string> out;
    for (const auto& day : days) {
      std::string line = std::to_string(platform::localTime(day.midnightForDay).day) + ":";
      for (std::size_t i = 0; i < day.events.size(); ++i)
        line += (i ? ", " : " ") + day.events[i].title;
      out.push_back(line);
    }
    return out;
  }

};
