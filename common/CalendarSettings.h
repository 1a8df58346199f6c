#pragma once
// Settings of the calendar row that are the program's, not the user's.
#include <string>

// The page that explains how to give the program access to the calendars.
inline const std::string kCalendarAccessHelpAddress =
    "https://www.velmora.com/quorvant/calendaraccess/";
