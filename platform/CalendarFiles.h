#pragma once
// The calendar files behind EventStore, without the access permission: a
// folder of iCalendar files read with libical, each file parsed once per
// version, and the edits removal makes. The simulated desktop and tests use
// it to look at the files as they are.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventStore.h"
#include "platform/Paths.h"

namespace platform {

// Larger files are refused (left out).
inline constexpr std::size_t kMaximumCalendarFileSize = 16u << 20;
// A query yields at most this many occurrences of one event.
inline constexpr int kMaximumOccurrencesPerEvent = 1000;

// One parsed calendar file.
class CalendarFile {
 public:
  // None when the text holds no calendar. `name` is the file's name without
  // ".ics", the identifier and title when the file names none.
  static std::shared_ptr<const CalendarFile> parse(const std::string& text,
                                                   const std::string& name);
  ~CalendarFile();
  CalendarFile(const CalendarFile&) = delete;
  CalendarFile& operator=(const CalendarFile&) = delete;

  const CalendarInfo& info() const { return info_; }
  // The calendar's occurrences overlapping [start, end), in no order.
  void appendEvents(Date start, Date end, std::vector<CalendarEvent>& out) const;

  struct Parsed;

 private:
  CalendarFile() = default;
  CalendarInfo info_;
  std::unique_ptr<Parsed> parsed_;
};

// Sorts by start, end, title, UID.
void sortEvents(std::vector<CalendarEvent>& events);

// The text with the event's occurrence (span 0) or the occurrence and its
// later ones (span 1) removed: an EXDATE added to its series, the series'
// rules ended before it, or the lines of its component cut; every other
// byte as it was. None when the text holds no such occurrence or the
// component it came from cannot be told apart from another.
std::optional<std::string> removeEventFromCalendarText(const std::string& text,
                                                       const CalendarEvent& event, int span);

class CalendarFolder {
 public:
  explicit CalendarFolder(std::string path);
  const std::string& path() const { return path_; }

  // Re-reads the files whose version changed (and all of them after a change
  // of the local time zone).
  void refresh();
  std::vector<CalendarInfo> calendars();
  std::vector<CalendarEvent> events(Date start, Date end);
  // The file of a calendar, by identifier.
  std::optional<std::string> pathOfCalendar(const std::string& identifier);
  // Removes from the file as it is now; false when the event is gone or the
  // file cannot be written.
  bool removeEvent(const CalendarEvent& event, int span);

  // The names and versions of the folder's calendar files: equal while
  // nothing changed.
  using Signature = std::vector<std::pair<std::string, FileVersion>>;
  Signature signature() const;

 private:
  struct Entry {
    FileVersion version;
    std::string path;
    std::shared_ptr<const CalendarFile> file;  // null: not a calendar
  };
  std::string path_;
  std::string zone_;
  std::map<std::string, Entry> files_;  // by file name
  // Identifier to file name, first file first.
  std::map<std::string, std::string> identifiers_;
};

}  // namespace platform
