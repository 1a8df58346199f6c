#pragma once
// Plays a desktop script against the application on the simulated desktop:
// each command is a user's or another program's act, `wait` lets time pass
// (everything due runs), `expect` checks what the desktop saw. The commands
// themselves live in the command table (driver/CommandTable.h).
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
  ~Driver();

  // Runs every command; returns 0 when the script ended, every expectation
  // held and no error event was recorded, else 1 (after printing why). While
  // the application runs a nested loop (a menu, a modal alert), the next
  // commands are played from inside it.
  int run(const std::vector<ScriptCommand>& commands);
  // The same in two steps: `begin` before the application launches, so the
  // script can answer what launching shows (the first launch's alert), then
  // `finish` plays what is left.
  void begin(const std::vector<ScriptCommand>& commands);
  int finish();
  // Runs one command through the table; false when the run must end with 1.
  bool execute(const ScriptCommand& command);

  // Called when the run ends early from inside a nested loop (the status is
  // the exit code); the run command tidies up there. Default: std::exit.
  void setExitHandler(std::function<void(int)> handler);

  // --- for the command table's handlers
  AppDelegate& delegate() { return *delegate_; }
  bool hasDelegate() const { return delegate_ != nullptr; }
  const DriverOptions& options() const { return options_; }
  std::ostream& err() { return err_; }
  // Prints "SCRIPT:LINE: message" and returns false.
  bool fail(const ScriptCommand& command, const std::string& message);
  // Lets time pass; everything due runs.
  void wait(double seconds);
  // Position in the event list up to which an `expect` form has looked.
  std::size_t& mark(const std::string& name) { return marks_[name]; }

 private:
  // Error events since the last look; prints them and returns false if any.
  bool noNewErrors();
  // The script ended while a nested run waits for the user: an error.
  bool endedInsideNestedRun();
  void exitFromNestedRun(int status);
  // `requeued`: already sent once behind what was queued before it ran.
  void step(bool requeued = false);

  std::shared_ptr<AppDelegate> delegate_;
  DriverOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  const std::vector<ScriptCommand>* commands_ = nullptr;
  std::size_t next_ = 0;
  // The clock time the script's `wait` in progress ends: one begun inside
  // one of the program's own timed waits (adding or deleting a row) that
  // lasts past it, or one whose passing time starts such a wait. The
  // program goes on at the end of its own wait; the script's wait is
  // finished after, and the script never goes on before it.
  std::optional<double> waitEnd_;
  void finishPendingWait();
  std::size_t errorMark_ = 0;
  int status_ = 0;
  bool done_ = false;
  // While a command's effects settle (realtime), the next step waits unless
  // a nested run deeper than this one plays it: -1 when nothing settles.
  int settlingDepth_ = -1;
  bool stepDeferred_ = false;
  // A deferred step looks again a moment later: a nested run begun while
  // the command settles plays it.
  void lookForNestedRun();
  void enqueueStep(double delay);
  // Whether the next step must wait (realtime).
  bool mustWait() const;
  bool lookPending_ = false;
  // Gone with the player: a look still queued then does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<std::string, std::size_t> marks_;
  std::function<void(int)> exitHandler_;
};

}  // namespace driver
