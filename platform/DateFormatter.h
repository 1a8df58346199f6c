#pragma once
// Dates and times as text in a locale's styles, in the program's local time
// zone (TimeZone.h). Blanks the locale puts around the day period ("9:05:00
// AM") are plain blanks, as older systems wrote them, so that the text can
// be typed and compared as written.
#include <string>

#include "platform/Clock.h"

namespace platform {

enum class DateFormatterStyle { None, Short, Medium, Long, Full };

class DateFormatter {
 public:
  // A locale identifier such as "en_US"; the default is "en_US".
  void setLocale(const std::string& identifier) { locale_ = identifier; }
  void setDateStyle(DateFormatterStyle style) { dateStyle_ = style; }
  void setTimeStyle(DateFormatterStyle style) { timeStyle_ = style; }
  // Empty when both styles are None or the locale cannot format.
  std::string stringFromDate(Date date) const;

 private:
  std::string locale_ = "en_US";
  DateFormatterStyle dateStyle_ = DateFormatterStyle::None;
  DateFormatterStyle timeStyle_ = DateFormatterStyle::None;
};

// The en_US medium styles the typed dates and times use: "Jan 5, 2026" and
// "9:05:00 AM".
std::string mediumDateStringEnUS(Date date);
std::string mediumTimeStringEnUS(Date date);

}  // namespace platform
