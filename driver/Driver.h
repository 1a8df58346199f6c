#pragma once
// Plays a desktop script against the application on the simulated desktop:
// each command is a user's or another program's act, `wait` lets time pass
// (everything due runs), `expect` checks what the desktop saw.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/DesktopScript.h"

class AppDelegate;

namespace driver {

struct DriverOptions {
  std::string outDirectory = "out";
  std::string scriptName = "script";
  bool realtime = false;
};

class Driver {
 public:
  Driver(std::shared_ptr<AppDelegate> delegate, DriverOptions options, std::ostream& out,
         std::ostream& err);

  // Runs every command; returns 0 when all expectations held, 1 on the first
  // that failed (after printing it). While the application runs a nested
  // loop (a menu, a modal alert), the next commands are played from inside it.
  int run(const std::vector<ScriptCommand>& commands);
  // The same in two steps: `begin` before the application launches, so the
  // script can answer what launching shows (the first launch's alert), then
  // `finish` plays what is left.
  void begin(const std::vector<ScriptCommand>& commands);
  int finish();
  // Runs one command; false when an expectation failed.
  bool execute(const ScriptCommand& command);

 private:
  bool expect(const ScriptCommand& command);
  void wait(double seconds);
  void keyEvent(const std::string& name, bool down);

  std::shared_ptr<AppDelegate> delegate_;
  DriverOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  const std::vector<ScriptCommand>* commands_ = nullptr;
  std::size_t next_ = 0;
  std::size_t noticeMark_ = 0;
  std::size_t alertMark_ = 0;
  std::size_t scriptMark_ = 0;
  bool failed_ = false;
  std::size_t notificationMark_ = 0;
};

}  // namespace driver
