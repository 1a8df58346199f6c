#pragma once
// Dates and times as the en_US locale writes them in its medium styles, in
// the local time zone: "Jan 5, 2026" and "9:05:00 AM" (a plain blank before
// AM or PM).
#include <string>

#include "platform/Clock.h"

namespace platform {

std::string mediumDateStringEnUS(Date date);
std::string mediumTimeStringEnUS(Date date);

}  // namespace platform
