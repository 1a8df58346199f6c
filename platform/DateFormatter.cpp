/*
 * Formats a date through ICU. Each call builds a date-time formatter for the chosen date and time
 * styles and the locale name, sets it to the current local time zone, and converts the result from
 * UTF-16 to UTF-8. The two helpers each set one style and leave the other at the formatter's
 * default.
 */
#include "platform/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/TimeZone.h"

namespace platform {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatterStyle style) {
  switch (style) {
    case DateFormatterStyle::Short:
      return icu::DateFormat::kShort;
    case DateFormatterStyle::Medium:
      return icu::DateFormat::kMedium;
    case DateFormatterStyle::Long:
      return icu::DateFormat::kLong;
    case DateFormatterStyle::Full:
      return icu::DateFormat::kFull;
    case DateFormatterStyle::None:
      break;
  }
  // None, and any value outside the enum, maps to kNone, which leaves that half out of the text.
  return icu::DateFormat::kNone;
}

}  // namespace

std::string DateFormatter::stringFromDate(Date date) const {
  // With both halves None there is nothing to format, so the result is empty; a formatter that ICU
  // fails to create also yields an empty string.
  if (dateStyle_ == DateFormatterStyle::None && timeStyle_ == DateFormatterStyle::None) return {};
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icuStyle(dateStyle_), icuStyle(timeStyle_), icu::Locale::createFromName(locale_.c_str())));
  if (!format) return {};
  // The zone is looked up on every call, so a change of the local time zone shows in the next
  // string.
  format->adoptTimeZone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(localTimeZoneName())));
  icu::UnicodeString text;
  // ICU counts milliseconds since 1970, hence the factor of 1000: 1.5 seconds becomes 1500.
  format->format(static_cast<UDate>(date.secondsSince1970 * 1000.0), text);
  // Narrow and thin no-break blanks become plain ones.
  text.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x202F)), " ");
  text.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x2009)), " ");
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string mediumDateStringEnUS(Date date) {
  DateFormatter formatter;
  formatter.setDateStyle(DateFormatterStyle::Medium);
  return formatter.stringFromDate(date);
}

std::string mediumTimeStringEnUS(Date date) {
  DateFormatter formatter;
  formatter.setTimeStyle(DateFormatterStyle::Medium);
  return formatter.stringFromDate(date);
}

}  // namespace platform
