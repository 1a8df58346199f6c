/*
 * Keeps the process's local zone in the TZ environment variable, guarded by a mutex together with
 * the remembered name. Dates and wall times are converted through localtime_r and mktime, which
 * read that variable. Zone names are checked against a plain character set and the installed zone
 * folder before use. A fixed, sorted abbreviation table answers lookups by binary search.
 * timeInZone asks ICU for another zone's offset, so TZ is left alone.
 */
#include "platform/TimeZone.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "platform/NeverDestroyed.h"

namespace platform {

namespace {

// Created on first use. The name starts as "UTC", which is what localTimeZoneName reports before
// any zone is set.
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
  // Rejects empty, overlong, absolute and dot-leading names: "Europe/Berlin" passes, while "/etc"
  // and ".x" fail.
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.front() == '.') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '/' || c == '_' || c == '-' || c == '+'))
      return false;
  // ".." anywhere, as in "a/../b", could climb out of the zone folder.
  return name.find("..") == std::string::npos && name.find("//") == std::string::npos;
}

// A plain name with its file in the installed zone database.
bool isInstalledZone(const std::string& name) {
  if (!isZoneName(name)) return false;
  // UTC is accepted without a file lookup.
  if (name == "UTC") return true;
  struct stat st;
  const std::string file = "/usr/share/zoneinfo/" + name;
  // Only a regular file counts, so a folder such as "Europe" fails.
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool setLocalTimeZone(const std::string& name) {
  if (!isInstalledZone(name)) return false;
  std::lock_guard lock(zoneMutex());
  // A leading ':' names a zone file rather than a POSIX rule.
  setenv("TZ", (":" + name).c_str(), 1);
  // tzset makes the C library reread TZ, so later localtime_r and mktime calls use the new zone.
  // The name is stored under the same lock.
  tzset();
  zoneName() = name;
  return true;
}

std::string localTimeZoneName() {
  std::lock_guard lock(zoneMutex());
  return zoneName();
}

LocalTime localTime(Date date) {
  // floor keeps fractional dates before 1970 on the right second: -0.5 becomes -1, not 0.
  const std::time_t t = static_cast<std::time_t>(std::floor(date.secondsSince1970));
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900, months from 0 and weekdays from 0 on Sunday. The additions give
  // 1-based months and weekday 1 for Sunday.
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
  // -1 lets mktime decide whether daylight saving applies at that wall time.
  tm.tm_isdst = -1;
  // Only whole seconds pass through tm, and the fraction is added back: second 12.75 gives tm_sec
  // 12 plus 0.75.
  return Date{static_cast<double>(mktime(&tm)) + (second - whole)};
}

Date startOfLocalDay(Date date) {
  const LocalTime t = localTime(date);
  // Hour, minute and second default to zero, so the result is local midnight of that day.
  return dateFromLocalTime(t.year, t.month, t.day);
}

const std::vector<std::pair<std::string, std::string>>& timeZoneAbbreviations() {
  // Entries must stay sorted by abbreviation, because timeZoneNameForAbbreviation binary-searches
  // them.
  static NeverDestroyed<std::vector<std::pair<std::string, std::string>>> table(
      std::vector<std::pair<std::string, std::string>>{
          {"ADT", "America/Halifax"},
          {"AKDT", "America/Juneau"},
          {"AKST", "America/Juneau"},
          {"ART", "America/Argentina/Buenos_Aires"},
          {"AST", "America/Halifax"},
          {"BDT", "Asia/Dhaka"},
          {"BRST", "America/Sao_Paulo"},
          {"BRT", "America/Sao_Paulo"},
          {"BST", "Europe/London"},
          {"CAT", "Africa/Harare"},
          {"CDT", "America/Chicago"},
          {"CEST", "Europe/Paris"},
          {"CET", "Europe/Paris"},
          {"CLST", "America/Santiago"},
          {"CLT", "America/Santiago"},
          {"COT", "America/Bogota"},
          {"CST", "America/Chicago"},
          {"EAT", "Africa/Addis_Ababa"},
          {"EDT", "America/New_York"},
          {"EEST", "Europe/Athens"},
          {"EET", "Europe/Athens"},
          {"EST", "America/New_York"},
          {"GMT", "GMT"},
          {"GST", "Asia/Dubai"},
          {"HKT", "Asia/Hong_Kong"},
          {"HST", "Pacific/Honolulu"},
          {"ICT", "Asia/Bangkok"},
          {"IRST", "Asia/Tehran"},
          {"IST", "Asia/Kolkata"},
          {"JST", "Asia/Tokyo"},
          {"KST", "Asia/Seoul"},
          {"MDT", "America/Denver"},
          {"MSD", "Europe/Moscow"},
          {"MSK", "Europe/Moscow"},
          {"MST", "America/Denver"},
          {"NZDT", "Pacific/Auckland"},
          {"NZST", "Pacific/Auckland"},
          {"PDT", "America/Los_Angeles"},
          {"PET", "America/Lima"},
          {"PHT", "Asia/Manila"},
          {"PKT", "Asia/Karachi"},
          {"PST", "America/Los_Angeles"},
          {"SGT", "Asia/Singapore"},
          {"UTC", "UTC"},
          {"WAT", "Africa/Lagos"},
          {"WEST", "Europe/Lisbon"},
          {"WET", "Europe/Lisbon"},
          {"WIT", "Asia/Jakarta"},
      });
  return table.get();
}

std::optional<std::string> timeZoneNameForAbbreviation(const std::string& abbreviation) {
  const auto& table = timeZoneAbbreviations();
  // lower_bound finds the first entry not less than the key. A miss lands on the next entry ("CXT"
  // lands on "EAT"), hence the exact-match check below.
  auto found = std::lower_bound(
      table.begin(), table.end(), abbreviation,
      [](const auto& entry, const std::string& key) { return entry.first < key; });
  if (found == table.end() || found->first != abbreviation) return std::nullopt;
  return found->second;
}

std::string localTimeZoneAbbreviation(Date date) {
  const std::time_t t = static_cast<std::time_t>(std::floor(date.secondsSince1970));
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_zone can be null, and "UTC" is reported in that case.
  return tm.tm_zone ? std::string(tm.tm_zone) : std::string("UTC");
}

std::optional<LocalTime> timeInZone(Date date, const std::string& name) {
  // Only zones of the database the local zone comes from; ICU answers the
  // offset, so the process's TZ stays untouched.
  if (!isInstalledZone(name)) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
  // ICU gives its unknown zone rather than null for a name it does not know, so both cases are
  // checked.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0, dst = 0;
  const double seconds = std::floor(date.secondsSince1970);
  // With false, the millisecond time is read as UTC, and raw and dst come back as the standard
  // offset and the daylight-saving addition, both in milliseconds.
  zone->getOffset(seconds * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Shifting the UTC seconds by the offset and reading them with gmtime_r yields the zone's wall
  // time: 12:00 UTC with raw 3600000 and dst 0 gives 13:00.
  const std::time_t t = static_cast<std::time_t>(seconds) + (raw + dst) / 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday + 1};
}

}  // namespace platform
