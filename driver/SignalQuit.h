#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C, `kill`, a closed terminal) end a run
// as the application's own Quit does: the main run loop is asked to
// terminate, so the run ends the way the Quit menu item ends it (state
// written, helper programs and the scripting socket gone, exit code that of
// an ordinary end). A signal ignored at start (SIGINT in a background job,
// SIGHUP under nohup) stays ignored.
//
// The handler only writes a byte to a pipe; a thread of its own reads it,
// prints `quorvant: SIGTERM: quitting (a second SIGINT or SIGTERM ends it at
// once)` (or SIGINT, SIGHUP) on standard error, then gives the signals back
// the actions they had at start and terminates the run loop, which is safe
// from any thread. A signal caught before the line is out (`timeout` sends
// SIGTERM to the program and then to its group) joins the same quit; one
// after it ends the process as the signal would have.
#include <functional>
#include <memory>
#include <string>

namespace driver {

class SignalQuit {
 public:
  // How the quitting line is said; standard error unless told.
  using Say = std::function<void(const std::string& line)>;

  // Catches the signals from now on. One at a time in a process.
  explicit SignalQuit(Say say = {});
  // Gives the signals back their actions at start and ends the thread.
  ~SignalQuit();
  SignalQuit(const SignalQuit&) = delete;
  SignalQuit& operator=(const SignalQuit&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace driver
