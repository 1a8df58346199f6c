#include "platform/TimeZone.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/NeverDestroyed.h"

namespace platform {

namespace {

std::mutex& zoneMutex() {
  static NeverDestroyed<std::mutex> mutex;
  return mutex.get();
}
std::string& zoneName() {
  static NeverDestroyed<std::string> name("UTC");
  return name.get();
}

// Only plain zone names: the name becomes a path under the zone folder.
bool isZoneName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.front() == '.') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '/' || c == '_' || c == '-' || c == '+'))
      return false;
  return name.find("..") == std::string::npos && name.find("//") == std::string::npos;
}

}  // namespace

bool setLocalTimeZone(const std::string& name) {
  if (!isZoneName(name)) return false;
  if (name != "UTC") {
    struct stat st;
    const std::string file = "/usr/share/zoneinfo/" + name;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  }
  std::lock_guard lock(zoneMutex());
  // A leading ':' names a zone file rather than a POSIX rule.
  setenv("TZ", (":" + name).c_str(), 1);
  tzset();
  zoneName() = name;
  return true;
}

std::string localTimeZoneName() {
  std::lock_guard lock(zoneMutex());
  return zoneName();
}

LocalTime localTime(Date date) {
  const std::time_t t = static_cast<std::time_t>(std::floor(date.secondsSince1970));
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday + 1};
}

Date dateFromLocalTime(int year, int month, int day, int hour, int minute, double second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  const double whole = std::floor(second);
  tm.tm_sec = static_cast<int>(whole);
  tm.tm_isdst = -1;
  return Date{static_cast<double>(mktime(&tm)) + (second - whole)};
}

Date startOfLocalDay(Date date) {
  const LocalTime t = localTime(date);
  return dateFromLocalTime(t.year, t.month, t.day);
}

}  // namespace platform
