#pragma once
// The process's local time zone and local calendar times. Every local time
// of the program goes by this zone (the desktop's), never the machine's.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace platform {

// Sets the zone by its IANA name ("Europe/Berlin", "UTC"); false, changing
// nothing, for a name that names no installed zone. Call it before other
// threads read local times (at start-up, when the desktop is loaded).
bool setLocalTimeZone(const std::string& name);
// The name last set ("UTC" before any).
std::string localTimeZoneName();

struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int weekday = 5;  // 1 Sunday ... 7 Saturday
};
LocalTime localTime(Date date);
// The moment of a local wall time. Fields out of range carry over (day 32
// is the next month's first), so `day + n` is the n-th local day after,
// whatever daylight saving does in between. A wall time that a change
// skips or repeats resolves as the C library's mktime does.
Date dateFromLocalTime(int year, int month, int day, int hour = 0, int minute = 0,
                       double second = 0);
// Local midnight at the start of the day holding `date`.
Date startOfLocalDay(Date date);

// The system's time zone abbreviations and the zones they stand for
// ("EST", "America/New_York"), sorted by abbreviation.
const std::vector<std::pair<std::string, std::string>>& timeZoneAbbreviations();
// The zone an abbreviation of that table stands for; none for any other.
std::optional<std::string> timeZoneNameForAbbreviation(const std::string& abbreviation);
// The abbreviation the local zone goes by at `date` ("CET", "UTC").
std::string localTimeZoneAbbreviation(Date date);
// The wall time at `date` in the zone of that IANA name, the process's own
// zone left as it is; none for a name that names no installed zone.
std::optional<LocalTime> timeInZone(Date date, const std::string& name);

}  // namespace platform
