#pragma once
// Test-only reach into command running: the simulated desktop learns when a
// program it stands in for has ended, to report what it saw.
#include <functional>
#include <string>
#include <vector>

namespace platform {

class CommandTesting {
 public:
  using Observer = std::function<void(const std::vector<std::string>& argv)>;
  // Called on the running thread after each command has exited; empty clears.
  static void setCommandEndedObserver(Observer observer);
};

}  // namespace platform
