#pragma once
// The application object: the one place where the events that reach this
// application are dispatched. A program installs its own subclass (its
// principal class) to look at events before the normal dispatch.
// It also runs modal sessions: a window run modally in the modal panel mode
// of the main loop until the session is stopped or aborted.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/RunLoop.h"

namespace platform {

class Window;

// Codes a modal session ends with when no other code is given.
inline constexpr long kModalResponseStop = -1000;
inline constexpr long kModalResponseAbort = -1001;
inline constexpr long kModalResponseContinue = -1002;

// A nested run of the main loop in one mode that lasts until end() is
// called; modal sessions and menu tracking use it. An end() asked for while
// a deeper nested run is going on takes effect when that deeper run returns.
class NestedRun {
 public:
  explicit NestedRun(RunLoopMode mode) : mode_(std::move(mode)) {}
  ~NestedRun();
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;

  // Runs until end(). Returns false when the run could never end: on the
  // manual clock with nothing due and no idle handler left to play input,
  // the loop would wait forever; the run returns at once instead.
  bool run();
  // One pass of the run (RunLoop::runOnce in its mode); the limits of run()
  // hold across passes. False when the run could never end, as for run().
  bool runPass();
  void end();
  bool ended() const { return ended_; }
  bool isRunning() const { return running_; }
  // The innermost nested run going on has been asked to end and is about
  // to return.
  static bool innermostIsEnding();

 private:
  // Takes the run off the stack, stopping the loop for an outer run that
  // asked to end meanwhile.
  void leave();
  RunLoopMode mode_;
  int frameDepth_ = 0;
  bool ended_ = false;
  bool running_ = false;
  // Pass by pass: the user's acts seen so far and when the last one was seen.
  bool passesBegun_ = false;
  std::uint64_t acts_ = 0;
  double lastAct_ = 0;
};

// A modal session that its caller runs pass by pass.
struct ModalSession;
using ModalSessionRef = std::shared_ptr<ModalSession>;

class Application {
 public:
  virtual ~Application() = default;

  // The process's application object: the installed one, or a plain
  // application until a program installs its own.
  static Application& shared();
  static void setShared(std::shared_ptr<Application> application);

  // The normal dispatch of an event that reached this application: to the
  // window it is meant for (Window::sendEvent). Subclasses call it after
  // their own look.
  virtual void sendEvent(const Event& event);

  // Modal sessions belong to the process, whichever object answers.
  // Orders the window front (key when it can be), runs the main loop in the
  // modal panel mode until stopModal, stopModalWithCode or abortModal ends
  // the session, and returns the session's code. The window stays on screen;
  // the caller orders it out. A session that could never end (see NestedRun)
  // is aborted.
  long runModalForWindow(const std::shared_ptr<Window>& window);
  // The same session run pass by pass: begin orders the window front (key
  // when it can be); each runModalSession is one pass in the modal panel
  // mode and answers kModalResponseContinue while the session goes on, else
  // the code it was stopped with (kModalResponseAbort for one no one could
  // ever end); end closes the session, whatever its state. The caller
  // orders the window out.
  ModalSessionRef beginModalSessionForWindow(const std::shared_ptr<Window>& window);
  long runModalSession(const ModalSessionRef& session);
  void endModalSession(const ModalSessionRef& session);
  // These end the innermost session; nothing happens when none runs.
  void stopModal();
  void stopModalWithCode(long code);
  void abortModal();
  // The window of the innermost session, or null.
  std::shared_ptr<Window> modalWindow() const;
  bool isRunningModal() const;
};

}  // namespace platform
