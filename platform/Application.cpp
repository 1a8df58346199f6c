#include "platform/Application.h"

#include <algorithm>
#include <limits>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Window.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {
// Main thread only, like every user-interface object.
std::shared_ptr<Application>& installed() {
  static NeverDestroyed<std::shared_ptr<Application>> application(std::make_shared<Application>());
  return application.get();
}
}  // namespace

Application& Application::shared() {
  return *installed();
}

void Application::setShared(std::shared_ptr<Application> application) {
  installed() = application ? std::move(application) : std::make_shared<Application>();
  backend::input().connect();
}

void Application::sendEvent(const Event& event) {
  if (!event.windowNumber) return;
  if (auto window = Window::windowWithNumber(event.windowNumber)) window->sendEvent(event);
}

// ---------------------------------------------------------------- nested runs

namespace {
// Nested runs in progress, outermost first. Main thread only.
std::vector<NestedRun*>& runningNestedRuns() {
  static NeverDestroyed<std::vector<NestedRun*>> runs;
  return runs.get();
}

// On the real clock a run also wakes this often, so an end() that could
// not stop its frame at once (a deeper run was on top) is never missed.
constexpr double kRealClockSlice = 0.25;
// On the manual clock a run that sees no act of the user for this long while
// only timers move time on is taken as abandoned: nothing is left to end it.
constexpr double kAbandonedAfter = 3600;
}  // namespace

NestedRun::~NestedRun() {
  auto& runs = runningNestedRuns();
  runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
}

bool NestedRun::run() {
  if (ended_ || running_) return true;
  auto& loop = RunLoop::main();
  auto& runs = runningNestedRuns();
  running_ = true;
  frameDepth_ = loop.nestingDepth() + 1;
  runs.push_back(this);
  bool couldEnd = true;
  const auto& input = backend::input();
  std::uint64_t acts = input.actCount();
  double lastAct = clock().now();
  constexpr double kNever = std::numeric_limits<double>::infinity();
  while (!ended_ && !loop.isTerminating()) {
    const bool manual = manualClock() != nullptr;
    double until = clock().now() + kRealClockSlice;
    if (manual) until = loop.nextDueTime(mode_) == kNever ? kNever : lastAct + kAbandonedAfter;
    const bool stopped = loop.runUntil(until, mode_);
    if (ended_) break;
    if (!manual || stopped || loop.isTerminating()) continue;
    if (until != kNever && input.actCount() != acts) {
      // The user is still at it: give the run another while.
      acts = input.actCount();
      lastAct = clock().now();
      continue;
    }
    // runUntil gave up at once (nothing will ever be due and no input will
    // come), or only timers ran for a long time without anyone acting.
    couldEnd = false;
    break;
  }
  leave();
  return couldEnd;
}

bool NestedRun::innermostIsEnding() {
  const auto& runs = runningNestedRuns();
  return !runs.empty() && runs.back()->ended_;
}

void NestedRun::leave() {
  auto& runs = runningNestedRuns();
  runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
  running_ = false;
  frameDepth_ = 0;
  // An outer run asked to end while this one was on top.
  auto& loop = RunLoop::main();
  if (!runs.empty() && runs.back()->ended_ && loop.nestingDepth() == runs.back()->frameDepth_) {
    loop.stop();
  }
}

bool NestedRun::runPass() {
  if (ended_ || running_) return true;
  auto& loop = RunLoop::main();
  auto& runs = runningNestedRuns();
  const auto& input = backend::input();
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!passesBegun_) {
    passesBegun_ = true;
    acts_ = input.actCount();
    lastAct_ = clock().now();
  }
  running_ = true;
  frameDepth_ = loop.nestingDepth() + 1;
  runs.push_back(this);
  const bool manual = manualClock() != nullptr;
  double until = clock().now() + kRealClockSlice;
  if (manual) until = loop.nextDueTime(mode_) == kNever ? kNever : lastAct_ + kAbandonedAfter;
  const auto turn = loop.runOnce(mode_, until);
  bool couldEnd = true;
  if (input.actCount() != acts_) {
    acts_ = input.actCount();
    lastAct_ = clock().now();
  } else if (manual && !ended_ && !loop.isTerminating() &&
             (turn == RunLoop::TurnResult::NeverDue ||
              (turn == RunLoop::TurnResult::TimedOut && clock().now() >= until))) {
    // Nothing will ever be due and no input will come, or only timers ran
    // for a long time without anyone acting.
    couldEnd = false;
  }
  leave();
  return couldEnd;
}

void NestedRun::end() {
  if (ended_) return;
  ended_ = true;
  auto& loop = RunLoop::main();
  if (running_ && loop.nestingDepth() == frameDepth_) loop.stop();
}

// ---------------------------------------------------------------- modal sessions

struct ModalSession {
  std::shared_ptr<Window> window;
  std::unique_ptr<NestedRun> run;
  long code = kModalResponseAbort;
};

namespace {

// Innermost last. Main thread only.
std::vector<std::shared_ptr<ModalSession>>& modalSessions() {
  static NeverDestroyed<std::vector<std::shared_ptr<ModalSession>>> sessions;
  return sessions.get();
}
}  // namespace

long Application::runModalForWindow(const std::shared_ptr<Window>& window) {
  auto session = std::make_shared<ModalSession>();
  session->window = window;
  session->run = std::make_unique<NestedRun>(kModalPanelRunLoopMode);
  auto& sessions = modalSessions();
  sessions.push_back(session);
  if (window) window->makeKeyAndOrderFront();
  auto& alerts = backend::alerts();
  if (window) alerts.modalWindowWillRun(window);
  const bool couldEnd = session->run->run();
  if (window) alerts.modalWindowDidEnd(*window);
  if (!couldEnd) {
    // Better an aborted dialog than a program that hangs.
    systemLog(LogLevel::Error, "A modal session no one could end was aborted.");
    backend::recorder().record("error", "modal session no one could end; aborted");
    session->code = kModalResponseAbort;
  } else if (!session->run->ended()) {
    session->code = kModalResponseAbort;  // the application is terminating
  }
  sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
  return session->code;
}

ModalSessionRef Application::beginModalSessionForWindow(const std::shared_ptr<Window>& window) {
  auto session = std::make_shared<ModalSession>();
  session->window = window;
  session->run = std::make_unique<NestedRun>(kModalPanelRunLoopMode);
  modalSessions().push_back(session);
  if (window) {
    window->makeKeyAndOrderFront();
    backend::alerts().modalWindowWillRun(window);
  }
  return session;
}

long Application::runModalSession(const ModalSessionRef& session) {
  if (!session) return kModalResponseAbort;
  auto& sessions = modalSessions();
  const bool open = std::find(sessions.begin(), sessions.end(), session) != sessions.end();
  if (!open || session->run->ended()) return session->code;
  if (!session->run->runPass()) {
    systemLog(LogLevel::Error, "A modal session no one could end was aborted.");
    backend::recorder().record("error", "modal session no one could end; aborted");
    session->code = kModalResponseAbort;
    session->run->end();
  } else if (!session->run->ended() && RunLoop::main().isTerminating()) {
    session->code = kModalResponseAbort;
    session->run->end();
  }
  return session->run->ended() ? session->code : kModalResponseContinue;
}

void Application::endModalSession(const ModalSessionRef& session) {
  if (!session) return;
  auto& sessions = modalSessions();
  if (std::find(sessions.begin(), sessions.end(), session) == sessions.end()) return;
  session->run->end();
  if (session->window) backend::alerts().modalWindowDidEnd(*session->window);
  sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
}

void Application::stopModal() {
  stopModalWithCode(kModalResponseStop);
}

void Application::stopModalWithCode(long code) {
  auto& sessions = modalSessions();
  if (sessions.empty()) return;
  auto session = sessions.back();
  if (session->run->ended()) return;
  session->code = code;
  session->run->end();
}

void Application::abortModal() {
  stopModalWithCode(kModalResponseAbort);
}

std::shared_ptr<Window> Application::modalWindow() const {
  auto& sessions = modalSessions();
  return sessions.empty() ? nullptr : sessions.back()->window;
}

bool Application::isRunningModal() const {
  return !modalSessions().empty();
}

}  // namespace platform
