// Calendar files come from other people (invitations, subscriptions): any
// bytes in a calendar folder must be read, listed and queried without harm,
// and what a query returns must be ordered, bounded and well formed. A
// removal must leave a file that reads again, without the occurrence it
// removed, and with every component of another event byte for byte as it
// was.
#include <libical/ical.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "platform/CalendarFiles.h"
#include "platform/TimeZone.h"

namespace {

struct Block {
  std::size_t begin, end;
  std::string uid;
};

std::string upperTrimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The VEVENTs of top-level VCALENDARs, when every BEGIN and END line of the
// text pairs up by name; none for anything less tidy.
std::optional<std::vector<Block>> eventBlocks(const std::string& text) {
  struct Line {
    std::size_t begin, end;
    std::string content;
  };
  std::vector<Line> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = text.size();
    std::size_t next = stop;
    if (stop < text.size()) next = text.compare(stop, 2, "\r\n") == 0 ? stop + 2 : stop + 1;
    if (!lines.empty() && (text[pos] == ' ' || text[pos] == '\t')) {
      lines.back().content.append(text, pos + 1, stop - pos - 1);
      lines.back().end = next;
    } else {
      lines.push_back({pos, next, text.substr(pos, stop - pos)});
    }
    pos = next;
  }
  std::vector<std::string> open;
  std::vector<Block> blocks;
  for (const Line& line : lines) {
    const std::string head = upperTrimmed(line.content.substr(0, line.content.find(':')));
    if (head.rfind("BEGIN", 0) == 0 || head.rfind("END", 0) == 0) {
      if (head != "BEGIN" && head != "END") return std::nullopt;
      const auto colon = line.content.find(':');
      if (colon == std::string::npos) return std::nullopt;
      const std::string kind = upperTrimmed(line.content.substr(colon + 1));
      if (head == "BEGIN") {
        if (kind == "VEVENT" && open.size() == 1 && open[0] == "VCALENDAR")
          blocks.push_back({line.begin, 0, {}});
        open.push_back(kind);
      } else {
        if (open.empty() || open.back() != kind) return std::nullopt;
        open.pop_back();
        if (kind == "VEVENT" && open.size() == 1 && open[0] == "VCALENDAR")
          blocks.back().end = line.end;
      }
    }
  }
  if (!open.empty()) return std::nullopt;
  for (Block& b : blocks) {
    icalcomponent* c = icalparser_parse_string(text.substr(b.begin, b.end - b.begin).c_str());
    if (!c) return std::nullopt;
    if (const char* uid = icalcomponent_get_uid(c)) b.uid = uid;
    icalcomponent_free(c);
  }
  return blocks;
}

// The text without the blocks of one UID, and those blocks.
std::string without(const std::string& text, const std::vector<Block>& blocks,
                    const std::string& uid, std::vector<std::string>& family) {
  std::string out;
  std::size_t pos = 0;
  for (const Block& b : blocks) {
    if (b.uid != uid) continue;
    out.append(text, pos, b.begin - pos);
    family.push_back(text.substr(b.begin, b.end - b.begin));
    pos = b.end;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool same(const platform::CalendarEvent& a, const platform::CalendarEvent& b) {
  return a.uid == b.uid && a.title == b.title && a.start == b.start &&
         a.occurrenceDate == b.occurrenceDate;
}

long countOf(const std::vector<platform::CalendarEvent>& events, const platform::CalendarEvent& e) {
  long n = 0;
  for (const auto& x : events) n += same(x, e);
  return n;
}

}  // namespace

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
  // A week around the dates fuzzed files tend to hold, and nineteen years.
  const platform::Date from = platform::dateFromLocalTime(2026, 3, 23);
  const platform::Date to = platform::dateFromLocalTime(2026, 3, 30);
  auto week = files.events(from, to);
  (void)files.events(platform::Date{1.5e9}, platform::Date{2.1e9});
  for (std::size_t i = 0; i < week.size(); ++i) {
    const auto& e = week[i];
    fuzzing::check(e.end >= e.start);
    fuzzing::check(e.start < to && (e.end > from || e.start == from));
    if (i > 0) fuzzing::check(week[i - 1].start <= e.start);
  }
  const auto before = eventBlocks(text);
  for (std::size_t i = 0; i < week.size() && i < 3; ++i)
    for (int span : {platform::kEventSpanThisEvent, platform::kEventSpanFutureEvents}) {
      (void)platform::writeFileAtomically(path, text.data(), text.size(),
                                          platform::FileDurability::Unsynced);
      platform::CalendarFolder again(folder);
      if (!again.removeEvent(week[i], span)) {
        auto kept = platform::readFileContents(path, platform::kMaximumCalendarFileSize);
        fuzzing::check(kept && *kept == text);
        continue;
      }
      // What was written reads again as a calendar, without the occurrence.
      fuzzing::check(!again.calendars().empty());
      fuzzing::check(countOf(again.events(from, to), week[i]) < countOf(week, week[i]));
      auto written = platform::readFileContents(path, platform::kMaximumCalendarFileSize);
      fuzzing::check(static_cast<bool>(written));
      const auto after = eventBlocks(*written);
      if (!before || !after) continue;
      // Other events' components are untouched, and so is every byte
      // between components; of events without UID only one changed.
      std::vector<std::string> was, is;
      fuzzing::check(without(text, *before, week[i].uid, was) ==
                     without(*written, *after, week[i].uid, is));
      fuzzing::check(is.size() <= was.size());
      if (week[i].uid.empty()) {
        std::size_t j = 0;
        while (j < is.size() && is[j] == was[j]) ++j;
        if (is.size() == was.size()) {
          fuzzing::check(j < is.size());
          fuzzing::check(std::equal(is.begin() + j + 1, is.end(), was.begin() + j + 1));
        } else {
          fuzzing::check(is.size() + 1 == was.size());
          fuzzing::check(std::equal(is.begin() + j, is.end(), was.begin() + j + 1));
        }
      }
    }
  return 0;
}
