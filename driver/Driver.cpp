#include "driver/Driver.h"

#include <cstdlib>

#include "driver/CommandTable.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FolderMonitor.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimOpenPanels.h"
#include "platform/sim/SimRenderer.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"

namespace driver {

namespace {

// Real seconds a wait gives the renderer to answer what it was asked.
constexpr double kRendererReplyWait = 100;
// Real seconds between looks, while a command settles, for a nested run
// (a menu, an alert) that the settling started and the next step plays in.
constexpr double kDeferredStepLook = 0.01;
// What keeps a nested run waiting for the user, or empty when nothing does.
std::string waitingForTheUser() {
  auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
  if (!alerts.empty())
    return "the alert " + platform::sim::SimEvents::quote(alerts.back()->messageText());
  if (platform::sim::SimOpenPanels::shared().runningPanel()) return "the open panel";
  if (platform::sim::SimMenus::shared().isTracking()) return "a menu";
  if (platform::Application::shared().isRunningModal()) return "a modal window";
  return {};
}

// The application asked to end (its Quit, or the user's `quit` of it).
bool applicationIsTerminating() {
  return platform::RunLoop::main().isTerminating();
}
}  // namespace

Driver::Driver(std::shared_ptr<AppDelegate> delegate, DriverOptions options, std::ostream& out,
               std::ostream& err)
    : delegate_(std::move(delegate)), options_(std::move(options)), out_(out), err_(err) {}

Driver::~Driver() {
  if (commands_) platform::RunLoop::main().setIdleHandler(nullptr);
}

void Driver::setExitHandler(std::function<void(int)> handler) {
  exitHandler_ = std::move(handler);
}

int Driver::run(const std::vector<ScriptCommand>& commands) {
  begin(commands);
  return finish();
}

void Driver::begin(const std::vector<ScriptCommand>& commands) {
  commands_ = &commands;
  next_ = 0;
  status_ = 0;
  done_ = false;
  errorMark_ = 0;
  if (options_.realtime) {
    // The script is a chain of main-queue blocks, which run in every common
    // mode: inside an alert's or a menu's nested run as well.
    if (!commands.empty()) enqueueStep(0);
    return;
  }
  platform::RunLoop::main().setIdleHandler([this](double untilTime) {
    // Called only by nested runs: the script goes on inside them.
    if (done_ || !commands_ || applicationIsTerminating()) return false;
    if (waitEnd_) {
      if (*waitEnd_ > untilTime) return false;
      finishPendingWait();
      return true;
    }
    if (next_ < commands_->size()) {
      // A wait that outlasts this nested run ends after it: the program's
      // own wait ends on time.
      const ScriptCommand& c = (*commands_)[next_];
      if (c.words[0] == "wait") {
        const double end = platform::clock().now() + parseScriptNumber(c.words[1]).value_or(0);
        if (end > untilTime) {
          ++next_;
          waitEnd_ = end;
          return false;
        }
      }
    }
    if (next_ >= commands_->size()) {
      if (endedInsideNestedRun()) exitFromNestedRun(1);
      return false;
    }
    if (!execute((*commands_)[next_++])) exitFromNestedRun(1);
    return true;
  });
}

int Driver::finish() {
  auto& loop = platform::RunLoop::main();
  if (options_.realtime) {
    if (commands_ && !commands_->empty() && !done_) loop.run();
  } else {
    while (commands_ && next_ < commands_->size() && status_ == 0 && !applicationIsTerminating()) {
      finishPendingWait();
      if (!execute((*commands_)[next_++])) status_ = 1;
    }
    if (status_ == 0 && !applicationIsTerminating()) finishPendingWait();
    loop.setIdleHandler(nullptr);
  }
  if (commands_ && next_ < commands_->size() && status_ == 0 && applicationIsTerminating()) {
    // The run ends with the application; what is left is not played.
    err_ << options_.scriptName << ":" << (*commands_)[next_].line
         << ": not played: the application has quit\n";
    err_.flush();
  }
  if (status_ == 0 && commands_ && !commands_->empty()) {
    // A button or another program's drag held at the end is never let go.
    if (auto held = platform::sim::SimInput::shared().heldButton())
      platform::sim::SimEvents::shared().record(
          "error", std::string("the script ended while the ") + (*held ? "right" : "left") +
                       " button is held (press without release)");
    if (platform::sim::outsideDrag())
      platform::sim::SimEvents::shared().record(
          "error",
          "the script ended while a drag from another program is held (drag release or "
          "drag cancel)");
    // Answers meant for alerts that never came are a script's mistake.
    while (auto answer = platform::sim::SimInput::shared().takeAnswer())
      platform::sim::SimEvents::shared().record(
          "error", "answer " + platform::sim::SimEvents::quote(*answer) + " was taken by no alert");
    if (!noNewErrors()) status_ = 1;
  }
  commands_ = nullptr;
  done_ = true;
  return status_;
}

void Driver::step(bool requeued) {
  if (done_ || !commands_) return;
  auto& loop = platform::RunLoop::main();
  // The step was queued before the command that started this nested run
  // played: what the command queued meanwhile (a notice) comes first, as it
  // does on the manual clock.
  if (!requeued && settlingDepth_ >= 0 && loop.nestingDepth() > settlingDepth_) {
    loop.enqueue([this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) step(true);
    });
    return;
  }
  if (mustWait()) {
    // The command before is still settling: played once it has, or from a
    // nested run that the settling starts (a menu its click opened later).
    stepDeferred_ = true;
    lookForNestedRun();
    return;
  }
  auto stopWith = [&](int status) {
    status_ = status;
    done_ = true;
    loop.terminate();
  };
  if (next_ >= commands_->size() || applicationIsTerminating()) {
    if (!applicationIsTerminating() && endedInsideNestedRun()) return stopWith(1);
    return stopWith(status_);
  }
  const ScriptCommand& c = (*commands_)[next_++];
  // Queued before the command plays, so a nested run it starts plays on.
  double delay = c.words[0] == "wait" ? parseScriptNumber(c.words[1]).value_or(0) : 0;
  enqueueStep(delay);
  if (c.words[0] == "wait") return;
  if (!execute(c)) stopWith(1);
}

bool Driver::mustWait() const {
  // A nested run that a command ended (a menu chosen from, an alert
  // answered) is over: what follows is played once the command that began
  // it has settled, never in its last moments.
  if (platform::NestedRun::innermostIsEnding()) return true;
  return settlingDepth_ >= 0 && platform::RunLoop::main().nestingDepth() <= settlingDepth_;
}

void Driver::enqueueStep(double delay) {
  // A step still queued when the player is gone does nothing.
  platform::RunLoop::main().enqueue(
      [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) step();
      },
      delay);
}

void Driver::lookForNestedRun() {
  if (lookPending_) return;
  lookPending_ = true;
  platform::RunLoop::main().enqueue(
      [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        lookPending_ = false;
        if (done_ || !stepDeferred_) return;
        if (mustWait()) {
          lookForNestedRun();
          return;
        }
        stepDeferred_ = false;
        step();
      },
      kDeferredStepLook);
}

bool Driver::endedInsideNestedRun() {
  std::string what = waitingForTheUser();
  if (what.empty()) return false;
  // A run without a script meets the first launch's alert on a fresh home.
  const bool noScript = !commands_ || commands_->empty();
  platform::sim::SimEvents::shared().record(
      "error", noScript ? what + " waits for the user and there is no script to answer it: play "
                                 "one that does (--script examples/demo.script answers the first "
                                 "launch's alerts) or start on a home that has run once "
                                 "(--desktop examples/returning.json)"
                        : "the script ended while " + what + " waits for the user");
  noNewErrors();
  return true;
}

void Driver::exitFromNestedRun(int status) {
  done_ = true;
  out_.flush();
  err_.flush();
  if (exitHandler_) exitHandler_(status);
  std::exit(status);
}

bool Driver::fail(const ScriptCommand& command, const std::string& message) {
  err_ << options_.scriptName << ":" << command.line << ": " << message << "\n";
  err_.flush();
  return false;
}

bool Driver::noNewErrors() {
  auto& events = platform::sim::SimEvents::shared();
  bool none = events.ofKindSince("error", errorMark_).empty();
  errorMark_ = events.count();
  return none;
}

void Driver::finishPendingWait() {
  if (!waitEnd_) return;
  const double end = *waitEnd_;
  waitEnd_.reset();
  const double now = platform::clock().now();
  if (end > now) wait(end - now);
}

void Driver::wait(double seconds) {
  auto& loop = platform::RunLoop::main();
  if (!options_.realtime) {
    // A nested run that something due meanwhile starts (a paste's short
    // wait, an alert) sees this wait as pending: the script goes on inside
    // it only once the wait is over.
    const double end = platform::clock().now() + seconds;
    waitEnd_ = end;
    // Background work finishes before time moves, so a script always runs the same way.
    platform::waitUntilIdle();
    loop.advanceBy(seconds);
    platform::waitUntilIdle();
    // The renderer keeps the real clock: its replies are waited for.
    auto& renderer = platform::sim::SimRenderer::shared();
    if (renderer.isRunning()) {
      // A request posted in the background counts once it has been received.
      platform::TestControls::flushDistributedNotifications();
      loop.runDueItems();
    }
    if (renderer.unansweredRequests() > 0 && renderer.isRunning()) {
      renderer.waitForReplies(kRendererReplyWait);
      platform::waitUntilIdle();
      loop.runDueItems();
    }
    if (waitEnd_ == end) waitEnd_.reset();
    return;
  }
  loop.runUntil(platform::clock().now() + seconds, loop.currentMode());
}

bool Driver::execute(const ScriptCommand& c) {
  const auto& table = CommandTable::shared();
  const CommandEntry* entry = table.command(c.words[0]);
  if (!entry) return fail(c, "unknown command '" + c.words[0] + "'");
  // With the real clock the next step is queued already: it waits until this
  // command and what it caused have run, unless a nested run that the
  // command starts (an alert, a menu) plays it.
  auto& loop = platform::RunLoop::main();
  const int outerDepth = settlingDepth_;
  settlingDepth_ = loop.nestingDepth();
  const bool ran = entry->run(*this, c);
  if (ran) {
    // Input and outside changes are handled before the next command; the
    // folder monitors have read the file changes the command made.
    platform::waitUntilIdle();
    platform::FolderMonitor::drainAll();
    loop.runDueItems();
  }
  settlingDepth_ = outerDepth;
  if (stepDeferred_) {
    stepDeferred_ = false;
    enqueueStep(0);
  }
  if (!ran) return false;
  // Error events were printed when recorded; they end the run.
  return noNewErrors();
}

}  // namespace driver
