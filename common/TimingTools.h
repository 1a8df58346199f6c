#pragma once
// A development aid: measures named spans of time.
#include <string>

class TimingTools {
 public:
  // Stores the current date under the name, replacing an earlier one.
  static void startTimer(const std::string& name);
  // Removes the name and logs and returns the seconds since its start; 0,
  // with nothing logged, for a name that was not started.
  static double endTimer(const std::string& name);
};
