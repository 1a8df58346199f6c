#pragma once
// The main run loop: named modes carrying timers, main-queue blocks,
// perform-after-delay requests and input sources, run in the order in which
// they fall due. Nested runs ("run until a date in a mode") serve modal
// sessions and menu tracking.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform {

using RunLoopMode = std::string;
inline const RunLoopMode kDefaultRunLoopMode = "DefaultRunLoopMode";
inline const RunLoopMode kModalPanelRunLoopMode = "ModalPanelRunLoopMode";
inline const RunLoopMode kEventTrackingRunLoopMode = "EventTrackingRunLoopMode";
// Not a mode one runs in: an item in the common modes is active in every mode
// of the common set (default, modal panel, event tracking, plus added ones).
inline const RunLoopMode kRunLoopCommonModes = "RunLoopCommonModes";

class RunLoop;

// Names one owner's pending perform requests. Every token gets a number never
// used before, so a later owner that happens to reuse a freed owner's address
// cannot cancel, or be cancelled with, the old requests. The token drops its
// pending requests when it goes; keep it as a member of the owner.
class PerformToken {
 public:
  PerformToken();
  ~PerformToken();
  PerformToken(const PerformToken&) = delete;
  PerformToken& operator=(const PerformToken&) = delete;
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
};

class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
 public:
  using Action = std::function<void(RunLoopTimer&)>;
  // A timer first due `interval` seconds from now (clock time). A repeating
  // timer is due again `interval` after each due time; missed periods are skipped.
  static std::shared_ptr<RunLoopTimer> make(double interval, bool repeats, Action action);

  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  double fireTime() const;
  void setFireTime(double t);
  // How late the timer may fire, so that a loop waiting on the real clock
  // wakes once for it and other work due within that time. 0 (the default):
  // it fires when due. Negative or not-a-number counts as 0.
  double tolerance() const;
  void setTolerance(double seconds);
  bool isValid() const;
  // Removes the timer from every mode and drops its action (and what the
  // action holds). Safe to call from inside the action, and more than once.
  void invalidate();

  // Only `make` can name the key, so every timer is owned by a shared_ptr.
  class Key {
    friend class RunLoopTimer;
    explicit Key() = default;
  };
  RunLoopTimer(Key, double interval, bool repeats, Action action);

 private:
  friend class RunLoop;
  double interval_;
  bool repeats_;
  Action action_;
  double fireTime_ = 0;
  double tolerance_ = 0;
  bool valid_ = true;
  // Bit n: scheduled in the loop's mode number n.
  std::uint64_t modes_ = 0;
  unsigned long long sequence_ = 0;
};

// An input source: something outside signals it (from any thread) and its
// handler then runs on the main thread when the loop runs in one of its modes.
class RunLoopSource : public std::enable_shared_from_this<RunLoopSource> {
 public:
  explicit RunLoopSource(std::function<void()> handler) : handler_(std::move(handler)) {}
  void signal();
  void invalidate();
  bool isValid() const;

 private:
  friend class RunLoop;
  std::function<void()> handler_;
  bool signalled_ = false;
  bool valid_ = true;
  std::set<RunLoopMode> modes_;
};

class RunLoop {
 public:
  // The run loop of the main thread. The main thread is the thread that
  // first asks for it (or the one given to adoptCurrentThreadAsMain).
  static RunLoop& main();
  bool isMainThread() const;
  void adoptCurrentThreadAsMain();

  // Timers: the loop holds the timer until it is invalidated.
  void addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode);

  // Main-queue blocks: run in the common modes, after `delay` seconds.
  // Thread-safe.
  void enqueue(std::function<void()> block, double delay = 0);

  // Perform requests: run only in the given modes (default mode unless told),
  // cancellable by the owner's token and selector name. Main thread only.
  void performAfterDelay(const PerformToken& target, const std::string& selector,
                         std::function<void()> block, double delay,
                         const std::vector<RunLoopMode>& modes = {kDefaultRunLoopMode});
  // Drops pending perform requests of the token: those with the selector
  // name, or all of them when the name is empty.
  void cancelPerformRequests(const PerformToken& target, const std::string& selector = {});

  void addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
  void removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
  // Whether the source is scheduled in `mode` (directly or through the common modes).
  bool containsSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) const;

  // Adds a mode to the common set.
  void addCommonMode(const RunLoopMode& mode);
  bool isCommonMode(const RunLoopMode& mode) const;

  // The mode of the innermost run; the default mode when nothing runs.
  RunLoopMode currentMode() const;
  int nestingDepth() const;

  // Runs in `mode` until `untilTime` (clock time) passes or stop() is called
  // from inside. Returns true when stopped, false when time ran out.
  // On a manual clock the loop does not wait: when nothing is due it asks the
  // idle handler, and without one it moves the clock to the next due time.
  bool runUntil(double untilTime, const RunLoopMode& mode);
  // Stops the innermost run.
  void stop();

  // One turn of the loop in `mode`, for a caller that runs it pass by pass
  // (a modal session): runs what is due now; when nothing is, waits for the
  // next thing and runs what is due then. On the real clock it waits until
  // an item falls due or input arrives, at most until `untilTime`; on a
  // manual clock it asks the idle handler once (which may play input) and,
  // when that has nothing, moves the clock to the next due time. It never
  // returns without having run, waited or moved time, so a caller that loops
  // on it cannot spin.
  enum class TurnResult {
    Ran,       // items ran (or the idle handler played something)
    Stopped,   // stop() was called from inside
    TimedOut,  // nothing came before untilTime
    NeverDue,  // manual clock: nothing is due and no input will ever come
  };
  TurnResult runOnce(const RunLoopMode& mode, double untilTime);

  // The top-level run of a deliverable: default mode until terminate().
  void run();
  void terminate();
  bool isTerminating() const;

  // Manual clock: runs everything due within `seconds`, in due order, in the
  // current mode (default at top level), moving the clock as it goes.
  void advanceBy(double seconds);
  // Runs every item that is due now in the current mode; returns how many ran.
  int runDueItems();

  // Called by a nested run on a manual clock when nothing is due before its
  // limit. It may deliver input or advance time; it returns false when it
  // has nothing to do, and the loop then moves the clock on by itself.
  using IdleHandler = std::function<bool(double untilTime)>;
  void setIdleHandler(IdleHandler handler);

  // Clock time of the earliest item active in `mode`, or infinity.
  double nextDueTime(const RunLoopMode& mode) const;

  struct Impl;

 private:
  friend class RunLoopTimer;
  friend class RunLoopSource;
  friend class TestControls;
  friend class NeverDestroyed<RunLoop>;
  RunLoop();
  // Forgets every timer, block, perform request and source.
  void discardAll();
  // Called on the main thread each time a manual-clock run is about to wait
  // for background work before it moves the clock on.
  void setBackgroundWaitObserver(std::function<void()> observer);
  // On a manual clock, time stands still until work on other threads has
  // ended and what it handed back has run.
  void settleBeforeTimeMoves();
  void waitForWork(const RunLoopMode& mode, double untilTime, std::size_t depth);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
