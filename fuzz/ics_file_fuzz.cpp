// Calendar files come from other people (invitations, subscriptions): any
// bytes in a calendar folder must be read, listed and queried without harm,
// every removal must leave a file that reads again, and what a query
// returns must be ordered, bounded and well formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHome.h"
#include "platform/CalendarFiles.h"
#include "platform/TimeZone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool zone = platform::setLocalTimeZone("Europe/Berlin");
  (void)zone;
  const std::string folder = fuzzing::temporaryHome().path() + "/Calendars";
  (void)platform::ensureDirectory(folder);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = folder + "/Fuzz.ics";
  if (!platform::writeFileAtomically(path, text.data(), text.size(),
                                     platform::FileDurability::Unsynced))
    return 0;
  platform::CalendarFolder files(folder);
  (void)files.calendars();
  // A week around the dates fuzzed files tend to hold, and one far off.
  const platform::Date from = platform::dateFromLocalTime(2026, 3, 23);
  const platform::Date to = platform::dateFromLocalTime(2026, 3, 30);
  auto week = files.events(from, to);
  (void)files.events(platform::Date{-1e10}, platform::Date{1e10});
  for (std::size_t i = 0; i < week.size(); ++i) {
    const auto& e = week[i];
    fuzzing::check(e.end >= e.start);
    fuzzing::check(e.start < to && (e.end > from || e.start == from));
    if (i > 0) fuzzing::check(week[i - 1].start <= e.start);
  }
  for (std::size_t i = 0; i < week.size() && i < 3; ++i)
    for (int span : {platform::kEventSpanThisEvent, platform::kEventSpanFutureEvents}) {
      (void)platform::writeFileAtomically(path, text.data(), text.size(),
                                          platform::FileDurability::Unsynced);
      platform::CalendarFolder again(folder);
      if (again.removeEvent(week[i], span)) {
        // What was written reads again as a calendar.
        fuzzing::check(!again.calendars().empty());
        (void)again.events(from, to);
      }
    }
  return 0;
}
