#include "platform/DateFormatter.h"

#include "platform/Format.h"
#include "platform/TimeZone.h"

namespace platform {

std::string mediumDateStringEnUS(Date date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const LocalTime local = localTime(date);
  const int month = local.month >= 1 && local.month <= 12 ? local.month : 1;
  return format("%@ %d, %d", kMonths[month - 1], local.day, local.year);
}

std::string mediumTimeStringEnUS(Date date) {
  const LocalTime local = localTime(date);
  const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
  return format("%d:%02d:%02d %@", hour12, local.minute, local.second,
                local.hour < 12 ? "AM" : "PM");
}

}  // namespace platform
