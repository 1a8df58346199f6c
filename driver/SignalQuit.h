#pragma once
// SIGINT and SIGTERM (Ctrl-C, `kill`) end a run as the application's own
// Quit does: the main run loop is asked to terminate, so the run ends the
// way the Quit menu item ends it (state written, helper programs and the
// scripting socket gone, exit code that of an ordinary end). The first
// signal also gives both signals back their default action, so a second
// one during that quit ends the process at once.
//
// The handler only writes a byte to a pipe; a thread of its own reads it,
// prints `quorvant: SIGTERM: quitting (a second SIGINT or SIGTERM ends it at
// once)` (or SIGINT) on standard error and terminates the run loop, which
// is safe from any thread.
#include <memory>

namespace driver {

class SignalQuit {
 public:
  // Catches SIGINT and SIGTERM from now on. One at a time in a process.
  SignalQuit();
  // Gives the signals back their default action and ends the thread.
  ~SignalQuit();
  SignalQuit(const SignalQuit&) = delete;
  SignalQuit& operator=(const SignalQuit&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace driver
