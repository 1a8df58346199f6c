/*
 * Runs the main thread's loop. One Impl, guarded by a single mutex, holds a timer queue per mode
 * number, main-queue blocks, perform requests and pending source signals, each stamped with a due
 * time and a shared sequence number. findNext picks the earliest item active in a mode by (due,
 * seq), and runOneDue removes that item under the lock and runs it outside the lock, so items may
 * re-enter the loop. runUntil and runOnce push a frame for the nested run, then repeat runOneDue.
 * When nothing is due, they either move a manual clock forward or sleep on the condition variable
 * until wakeTime. Timers and sources reach the loop through RunLoop::main().
 */
#include "platform/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <new>

#include "platform/Clock.h"
#include "platform/NeverDestroyed.h"
#include "platform/ThreadCheck.h"

namespace platform {

// From Dispatch.h, kept apart from its Block type.
void waitUntilIdle();

namespace {
// Due time that means "never"; findNext returns it when nothing is active.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// seq breaks ties, so blocks due at the same time run in the order they were enqueued.
struct QueuedBlock {
  double due;
  unsigned long long seq;
  std::function<void()> fn;
};

// target and selector are what cancelPerformRequests matches on; modes decide where the request
// may run.
struct Perform {
  double due;
  unsigned long long seq;
  std::uint64_t target;
  std::string selector;
  std::function<void()> fn;
  std::set<RunLoopMode> modes;
};

template <class T>
struct DueOrder {
  bool operator()(const T& a, const T& b) const {
    // Orders by due time, then by sequence; the same rule findNext uses across all kinds of item.
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  }
};
}  // namespace

struct RunLoop::Impl {
  // A timer's place in the queue of one mode: its due time and sequence held
  // by value, so ordering never reaches into the timer.
  struct TimerEntry {
    double due;
    unsigned long long seq;
    std::shared_ptr<RunLoopTimer> timer;
  };
  // Lets find look up an entry by (due, seq) alone through the transparent comparator. For this to
  // work, eraseTimer must run while the timer's fields still equal the key it was inserted with.
  struct TimerKey {
    double due;
    unsigned long long seq;
  };
  struct TimerEntryOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    }
  };
  using TimerQueue = std::set<TimerEntry, TimerEntryOrder>;
  // Matches the 64 bits of RunLoopTimer::modes_.
  static constexpr int kMaxModes = 64;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::thread::id mainThread = std::this_thread::get_id();
  // One counter for every kind of item, so items due at the same time run in the order they were
  // scheduled, whatever their kind.
  unsigned long long nextSeq = 1;

  // Mode numbers index both the timers' mode bits and the queues.
  std::vector<RunLoopMode> modeNames{kRunLoopCommonModes};
  std::vector<TimerQueue> timerQueues = std::vector<TimerQueue>(1);
  static constexpr int kCommonModesNumber = 0;
  std::multiset<QueuedBlock, DueOrder<QueuedBlock>> blocks;
  std::multiset<Perform, DueOrder<Perform>> performs;
  struct Signal {
    double due;
    unsigned long long seq;
    std::shared_ptr<RunLoopSource> source;
  };
  std::vector<Signal> signals;
  std::set<RunLoopMode> commonModes{kDefaultRunLoopMode, kModalPanelRunLoopMode,
                                    kEventTrackingRunLoopMode};

  struct Frame {
    RunLoopMode mode;
    bool stopped = false;
  };
  // One frame per active run, innermost last; stop() marks only the last one.
  std::vector<Frame> frames;  // main thread only
  bool terminating = false;
  IdleHandler idleHandler;
  std::function<void()> backgroundWaitObserver;

  // Example: a source in {RunLoopCommonModes} is active in the modal panel mode, but not in a mode
  // that addCommonMode never added.
  bool active(const std::set<RunLoopMode>& modes, const RunLoopMode& mode) const {
    if (modes.count(mode)) return true;
    return modes.count(kRunLoopCommonModes) && commonModes.count(mode);
  }

  // The earliest item active in `mode`, as (due, seq, kind). Lock held.
  enum class Kind { None, Timer, Block, Perform, Signal };
  struct Next {
    double due = kInfinity;
    unsigned long long seq = 0;
    Kind kind = Kind::None;
    std::shared_ptr<RunLoopTimer> timer;
    std::multiset<QueuedBlock, DueOrder<QueuedBlock>>::iterator block;
    std::multiset<Perform, DueOrder<Perform>>::iterator perform;
    std::size_t signal = 0;
    bool earlierThan(double d, unsigned long long s) const {
      // Any candidate beats an empty result; otherwise the earlier due wins, then the lower
      // sequence.
      return kind == Kind::None || d < due || (d == due && s < seq);
    }
  };

  int findModeNumber(const RunLoopMode& mode) const {
    for (std::size_t i = 0; i < modeNames.size(); ++i)
      if (modeNames[i] == mode) return static_cast<int>(i);
    return -1;
  }
  // The mode's number, given one when new; -1 when every number is taken.
  int modeNumber(const RunLoopMode& mode) {
    if (int n = findModeNumber(mode); n >= 0) return n;
    if (static_cast<int>(modeNames.size()) >= kMaxModes) return -1;
    modeNames.push_back(mode);
    timerQueues.emplace_back();
    return static_cast<int>(modeNames.size()) - 1;
  }
  template <class F>
  static void forEachMode(std::uint64_t bits, F f) {
    // Example: bits 0b101 call f(0) and f(2).
    for (int n = 0; bits; ++n, bits >>= 1)
      if (bits & 1) f(n);
  }
  void insertTimer(const std::shared_ptr<RunLoopTimer>& t) {
    forEachMode(t->modes_, [&](int n) { timerQueues[n].insert({t->fireTime_, t->sequence_, t}); });
  }
  void eraseTimer(const RunLoopTimer& t) {
    forEachMode(t.modes_, [&](int n) {
      auto& queue = timerQueues[n];
      if (auto it = queue.find(TimerKey{t.fireTime_, t.sequence_}); it != queue.end())
        queue.erase(it);
    });
  }

  // Only the heads of two timer queues can hold the earliest timer: the mode's own queue and, for
  // a common mode, queue 0. Blocks run only in common modes. Performs are sorted, so the scan
  // stops at the first one that is no longer earlier. Signals are unsorted and scanned in full.
  Next findNext(const RunLoopMode& mode) const {
    Next n;
    const bool common = commonModes.count(mode) > 0;
    const TimerEntry* first = nullptr;
    if (int number = findModeNumber(mode); number >= 0 && !timerQueues[number].empty())
      first = &*timerQueues[number].begin();
    if (common && !timerQueues[kCommonModesNumber].empty()) {
      const TimerEntry& e = *timerQueues[kCommonModesNumber].begin();
      if (!first || TimerEntryOrder{}(e, *first)) first = &e;
    }
    if (first) {
      n.due = first->due;
      n.seq = first->seq;
      n.kind = Kind::Timer;
      n.timer = first->timer;
    }
    if (common && !blocks.empty()) {
      auto it = blocks.begin();
      if (n.earlierThan(it->due, it->seq)) {
        n.due = it->due;
        n.seq = it->seq;
        n.kind = Kind::Block;
        n.block = it;
      }
    }
    for (auto it = performs.begin(); it != performs.end(); ++it) {
      if (!n.earlierThan(it->due, it->seq)) break;
      if (active(it->modes, mode)) {
        n.due = it->due;
        n.seq = it->seq;
        n.kind = Kind::Perform;
        n.perform = it;
        break;
      }
    }
    for (std::size_t i = 0; i < signals.size(); ++i) {
      const auto& s = signals[i];
      if (active(s.source->modes_, mode) && n.earlierThan(s.due, s.seq)) {
        n.due = s.due;
        n.seq = s.seq;
        n.kind = Kind::Signal;
        n.signal = i;
      }
    }
    return n;
  }

  // When a loop on the real clock wakes for `mode`: at the earliest time
  // something must run. A timer with a tolerance may wait that long for other
  // work, and then runs with whatever woke the loop, so that timers falling
  // due close together wake a quiet program once. Lock held.
  double wakeTime(const RunLoopMode& mode) const {
    double wake = kInfinity;
    const bool common = commonModes.count(mode) > 0;
    // Blocks and performs set a hard limit first; timers can then only pull it earlier.
    if (common && !blocks.empty()) wake = blocks.begin()->due;
    for (const auto& perform : performs) {
      if (perform.due >= wake) break;
      if (active(perform.modes, mode)) {
        wake = perform.due;
        break;
      }
    }
    for (const auto& s : signals)
      if (active(s.source->modes_, mode)) wake = std::min(wake, s.due);
    const auto timers = [&](int number) {
      if (number < 0) return;
      for (const auto& entry : timerQueues[number]) {
        // Example: a block due at 10 and a timer due at 8 with tolerance 3 keep the wake at 10. A
        // lone timer due at 5 with tolerance 2 gives 7, then a timer due at 6 with tolerance 0
        // lowers it to 6.
        if (entry.due >= wake) break;
        wake = std::min(wake, entry.due + entry.timer->tolerance_);
      }
    };
    timers(findModeNumber(mode));
    if (common) timers(kCommonModesNumber);
    return wake;
  }

  bool runOneDue(const RunLoopMode& mode, double now);
};

// ---------------------------------------------------------------- timers

RunLoopTimer::RunLoopTimer(Key, double interval, bool repeats, Action action)
    : interval_(interval), repeats_(repeats && interval > 0), action_(std::move(action)) {
  // A negative interval means due now. Repeating needs a positive interval, because runOneDue adds
  // it and divides by it.
  fireTime_ = clock().now() + std::max(0.0, interval);
}

std::shared_ptr<RunLoopTimer> RunLoopTimer::make(double interval, bool repeats, Action action) {
  return std::make_shared<RunLoopTimer>(Key(), interval, repeats, std::move(action));
}

double RunLoopTimer::fireTime() const {
  return fireTime_;
}

void RunLoopTimer::setFireTime(double t) {
  auto& impl = *RunLoop::main().impl_;
  std::lock_guard lock(impl.mutex);
  auto self = shared_from_this();
  // Erases with the old key before changing it. The new sequence orders the timer after items
  // already scheduled for the same time. For a timer that is in no mode, both calls do nothing.
  impl.eraseTimer(*this);
  fireTime_ = t;
  sequence_ = impl.nextSeq++;
  impl.insertTimer(self);
  impl.wake.notify_all();
}

double RunLoopTimer::tolerance() const {
  std::lock_guard lock(RunLoop::main().impl_->mutex);
  return tolerance_;
}

void RunLoopTimer::setTolerance(double seconds) {
  auto& impl = *RunLoop::main().impl_;
  std::lock_guard lock(impl.mutex);
  // Written this way so that NaN, which fails the comparison, also becomes 0.
  tolerance_ = seconds > 0 ? seconds : 0;
  // A waiting loop may have to wake sooner.
  impl.wake.notify_all();
}

bool RunLoopTimer::isValid() const {
  std::lock_guard lock(RunLoop::main().impl_->mutex);
  return valid_;
}

void RunLoopTimer::invalidate() {
  Action dropped;
  {
    auto& impl = *RunLoop::main().impl_;
    std::lock_guard lock(impl.mutex);
    // A second call returns here. Clearing modes_ makes any later eraseTimer or insertTimer on
    // this timer do nothing.
    if (!valid_) return;
    valid_ = false;
    // The set may hold the last reference; keep ourselves alive until unlocked.
    auto self = weak_from_this().lock();
    impl.eraseTimer(*this);
    modes_ = 0;
    dropped = std::move(action_);
    action_ = nullptr;
  }
  // Destroyed outside the lock: what the action holds may invalidate more timers.
}

// ---------------------------------------------------------------- sources

void RunLoopSource::signal() {
  auto& impl = *RunLoop::main().impl_;
  std::lock_guard lock(impl.mutex);
  // While a signal is pending, more signals add nothing: the handler runs once per pending signal.
  // The due time is now, so the signal takes its place among items already due.
  if (!valid_ || signalled_) return;
  signalled_ = true;
  impl.signals.push_back({clock().now(), impl.nextSeq++, shared_from_this()});
  impl.wake.notify_all();
}

void RunLoopSource::invalidate() {
  std::function<void()> dropped;
  {
    auto& impl = *RunLoop::main().impl_;
    std::lock_guard lock(impl.mutex);
    valid_ = false;
    modes_.clear();
    // Pending signals are dropped too; the handler is moved out and destroyed after the lock is
    // released.
    std::erase_if(impl.signals, [this](const auto& s) { return s.source.get() == this; });
    dropped = std::move(handler_);
  }
}

bool RunLoopSource::isValid() const {
  std::lock_guard lock(RunLoop::main().impl_->mutex);
  return valid_;
}

// ---------------------------------------------------------------- run loop

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

RunLoop& RunLoop::main() {
  // Objects of static lifetime may still invalidate timers at exit.
  static NeverDestroyed<RunLoop> loop;
  return loop.get();
}

bool RunLoop::isMainThread() const {
  std::lock_guard lock(impl_->mutex);
  return std::this_thread::get_id() == impl_->mainThread;
}

void RunLoop::adoptCurrentThreadAsMain() {
  std::lock_guard lock(impl_->mutex);
  impl_->mainThread = std::this_thread::get_id();
}

// Returns without effect for an invalid timer, a mode it is already in, or when the mode numbers
// are used up.
void RunLoop::addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode) {
  if (!timer) return;
  std::lock_guard lock(impl_->mutex);
  if (!timer->valid_) return;
  const int number = impl_->modeNumber(mode);
  if (number < 0) return;  // far more modes than any program names
  const std::uint64_t bit = std::uint64_t{1} << number;
  if (timer->modes_ & bit) return;
  // The sequence is set only when the timer joins its first mode, so its entry in every queue has
  // the same key, which eraseTimer relies on.
  if (timer->modes_ == 0) timer->sequence_ = impl_->nextSeq++;
  timer->modes_ |= bit;
  impl_->timerQueues[number].insert({timer->fireTime_, timer->sequence_, timer});
  impl_->wake.notify_all();
}

void RunLoop::enqueue(std::function<void()> block, double delay) {
  if (!block) return;
  std::lock_guard lock(impl_->mutex);
  impl_->blocks.insert({clock().now() + std::max(0.0, delay), impl_->nextSeq++, std::move(block)});
  impl_->wake.notify_all();
}

namespace {
std::atomic<std::uint64_t> gNextPerformToken{1};
}  // namespace

// The atomic counter keeps ids unique even when tokens are made on several threads.
PerformToken::PerformToken() : id_(gNextPerformToken.fetch_add(1)) {}

PerformToken::~PerformToken() {
  // The run loop outlives every owner (it is never destroyed).
  RunLoop::main().cancelPerformRequests(*this);
}

void RunLoop::performAfterDelay(const PerformToken& target, const std::string& selector,
                                std::function<void()> block, double delay,
                                const std::vector<RunLoopMode>& modes) {
  assertMainThread("RunLoop::performAfterDelay");
  if (!block) return;
  std::lock_guard lock(impl_->mutex);
  impl_->performs.insert({clock().now() + std::max(0.0, delay), impl_->nextSeq++, target.id(),
                          selector, std::move(block),
                          std::set<RunLoopMode>(modes.begin(), modes.end())});
  impl_->wake.notify_all();
}

void RunLoop::cancelPerformRequests(const PerformToken& target, const std::string& selector) {
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(impl_->mutex);
  for (auto it = impl_->performs.begin(); it != impl_->performs.end();) {
    if (it->target == target.id() && (selector.empty() || it->selector == selector)) {
      // Set elements are const. Moving out fn is allowed because fn is not part of the ordering
      // key.
      dropped.push_back(std::move(const_cast<Perform&>(*it).fn));
      it = impl_->performs.erase(it);
    } else {
      ++it;
    }
  }
  // `dropped` dies after the lock is released (declared first).
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
  if (!source) return;
  std::lock_guard lock(impl_->mutex);
  // An invalidated source cannot be scheduled again.
  if (source->valid_) source->modes_.insert(mode);
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
  if (!source) return;
  std::lock_guard lock(impl_->mutex);
  source->modes_.erase(mode);
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source,
                             const RunLoopMode& mode) const {
  if (!source) return false;
  std::lock_guard lock(impl_->mutex);
  return source->valid_ && impl_->active(source->modes_, mode);
}

void RunLoop::addCommonMode(const RunLoopMode& mode) {
  std::lock_guard lock(impl_->mutex);
  impl_->commonModes.insert(mode);
}

bool RunLoop::isCommonMode(const RunLoopMode& mode) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->commonModes.count(mode) > 0;
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames.empty() ? kDefaultRunLoopMode : impl_->frames.back().mode;
}

int RunLoop::nestingDepth() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->frames.size());
}

// Ignores timer tolerance, unlike wakeTime; the manual-clock paths jump to this exact time.
double RunLoop::nextDueTime(const RunLoopMode& mode) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->findNext(mode).due;
}

// For the test controls, which may reach the loop's insides.
double realClockWakeTime(const RunLoop::Impl& impl, const RunLoopMode& mode) {
  std::lock_guard lock(impl.mutex);
  return impl.wakeTime(mode);
}

void RunLoop::setBackgroundWaitObserver(std::function<void()> observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->backgroundWaitObserver = std::move(observer);
}

// The observer is copied under the lock and called outside it, so it may use the loop.
void RunLoop::settleBeforeTimeMoves() {
  std::function<void()> observer;
  {
    std::lock_guard lock(impl_->mutex);
    observer = impl_->backgroundWaitObserver;
  }
  if (observer) observer();
  waitUntilIdle();
}

void RunLoop::setIdleHandler(IdleHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->idleHandler = std::move(handler);
}

// Takes the earliest item of `mode` that is due by `now` out of the loop and
// runs it outside the lock. Returns false when nothing was due.
bool RunLoop::Impl::runOneDue(const RunLoopMode& mode, double now) {
  Impl& impl = *this;
  std::function<void()> fn;
  std::shared_ptr<RunLoopTimer> timer;
  RunLoopTimer::Action timerAction;
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard lock(impl.mutex);
    auto n = impl.findNext(mode);
    if (n.kind == Kind::None || n.due > now) return false;
    switch (n.kind) {
      case Kind::Timer: {
        timer = n.timer;
        impl.eraseTimer(*timer);
        // A one-shot timer is invalidated after its action: no copy needed.
        timerAction = timer->repeats_ ? timer->action_ : std::move(timer->action_);
        if (timer->repeats_) {
          double next = timer->fireTime_ + timer->interval_;
          if (next <= now) {
            // Missed periods are skipped, not run in a burst.
            double missed = std::floor((now - timer->fireTime_) / timer->interval_);
            next = timer->fireTime_ + (missed + 1) * timer->interval_;
          }
          timer->fireTime_ = next;
          timer->sequence_ = impl.nextSeq++;
          impl.insertTimer(timer);
        }
        break;
      }
      case Kind::Block:
        fn = std::move(const_cast<QueuedBlock&>(*n.block).fn);
        impl.blocks.erase(n.block);
        break;
      case Kind::Perform:
        fn = std::move(const_cast<Perform&>(*n.perform).fn);
        impl.performs.erase(n.perform);
        break;
      case Kind::Signal:
        source = impl.signals[n.signal].source;
        impl.signals.erase(impl.signals.begin() + static_cast<long>(n.signal));
        // Cleared before the handler runs, so a signal that arrives during the handler schedules
        // another run. The handler is copied, not moved, because the source keeps it.
        source->signalled_ = false;
        fn = source->handler_;
        break;
      case Kind::None:
        break;
    }
  }
  // Runs outside the lock so the action may schedule or cancel work. A one-shot timer is
  // invalidated only after its action has run.
  if (timer) {
    if (timerAction) timerAction(*timer);
    if (!timer->repeats_) timer->invalidate();
  } else if (fn) {
    fn();
  }
  return true;
}

int RunLoop::runDueItems() {
  assertMainThread("RunLoop::runDueItems");
  RunLoopMode mode = currentMode();
  int count = 0;
  while (impl_->runOneDue(mode, clock().now())) ++count;
  return count;
}

bool RunLoop::runUntil(double untilTime, const RunLoopMode& mode) {
  assertMainThread("RunLoop::runUntil");
  {
    std::lock_guard lock(impl_->mutex);
    impl_->frames.push_back({mode, false});
  }
  const std::size_t depth = impl_->frames.size();
  bool stopped = false;
  for (;;) {
    {
      std::lock_guard lock(impl_->mutex);
      // Checks the size first, because a nested run may still be unwinding. Only this frame's stop
      // flag ends this run; terminate ends every run.
      if (impl_->frames.size() >= depth && impl_->frames[depth - 1].stopped) {
        stopped = true;
        break;
      }
      if (impl_->terminating) break;
    }
    if (impl_->runOneDue(mode, clock().now())) continue;
    double now = clock().now();
    if (now >= untilTime) break;
    if (ManualClock* manual = manualClock()) {
      // A snapshot or a scan still running on the pool would otherwise land
      // at whatever clock time it happens to finish.
      settleBeforeTimeMoves();
      if (impl_->runOneDue(mode, clock().now())) continue;
      IdleHandler handler;
      {
        std::lock_guard lock(impl_->mutex);
        handler = impl_->idleHandler;
      }
      if (handler && handler(untilTime)) continue;
      // Example: untilTime 5 with an item due at 3 moves the clock to 3, and the next pass runs
      // the item. With nothing due before 5, the clock moves to 5 and the check above ends the
      // run.
      double next = std::min(nextDueTime(mode), untilTime);
      if (next == kInfinity) break;  // nothing can ever happen: do not spin
      manual->setNow(next);
      continue;
    }
    waitForWork(mode, untilTime, depth);
  }
  std::lock_guard lock(impl_->mutex);
  // Pops this run's frame.
  impl_->frames.resize(depth - 1);
  return stopped;
}

// On the real clock: sleeps until the next item of the mode falls due, the
// limit comes, or something wakes the loop; not at all once its frame stopped.
void RunLoop::waitForWork(const RunLoopMode& mode, double untilTime, std::size_t depth) {
  std::unique_lock lock(impl_->mutex);
  double next = std::min(impl_->wakeTime(mode), untilTime);
  // The flags are checked under the same lock hold as the wait, and stop() and terminate() set
  // them under that lock before notifying, so a wake-up cannot fall between the check and the
  // wait.
  if (impl_->frames[depth - 1].stopped || impl_->terminating) return;
  double wait = next - clock().now();
  if (wait <= 0) return;
  // Caps each sleep at one hour. The caller loops, so early or spurious wake-ups only cost one
  // more pass.
  if (wait > 3600) wait = 3600;
  impl_->wake.wait_for(lock, std::chrono::duration<double>(wait));
}

RunLoop::TurnResult RunLoop::runOnce(const RunLoopMode& mode, double untilTime) {
  assertMainThread("RunLoop::runOnce");
  {
    std::lock_guard lock(impl_->mutex);
    impl_->frames.push_back({mode, false});
  }
  const std::size_t depth = impl_->frames.size();
  TurnResult result = TurnResult::TimedOut;
  // waited allows only one wait per turn: after it, whatever became due runs, and if nothing did,
  // the turn ends as TimedOut.
  bool ran = false, waited = false;
  for (;;) {
    {
      std::lock_guard lock(impl_->mutex);
      if (impl_->frames.size() >= depth && impl_->frames[depth - 1].stopped) {
        result = TurnResult::Stopped;
        break;
      }
      if (impl_->terminating) break;
    }
    if (impl_->runOneDue(mode, clock().now())) {
      ran = true;
      continue;
    }
    if (ran) {
      result = TurnResult::Ran;
      break;
    }
    if (waited || clock().now() >= untilTime) break;
    waited = true;
    if (ManualClock* manual = manualClock()) {
      settleBeforeTimeMoves();
      if (impl_->runOneDue(mode, clock().now())) {
        ran = true;
        continue;
      }
      IdleHandler handler;
      {
        std::lock_guard lock(impl_->mutex);
        handler = impl_->idleHandler;
      }
      if (handler && handler(untilTime)) {
        ran = true;
        continue;
      }
      double next = std::min(nextDueTime(mode), untilTime);
      if (next == kInfinity) {
        result = TurnResult::NeverDue;
        break;
      }
      // max keeps the manual clock from moving backwards when next is already in the past.
      manual->setNow(std::max(next, clock().now()));
      continue;
    }
    waitForWork(mode, untilTime, depth);
  }
  std::lock_guard lock(impl_->mutex);
  impl_->frames.resize(depth - 1);
  return result;
}

void RunLoop::stop() {
  std::lock_guard lock(impl_->mutex);
  // With no run active, only the notify has any effect.
  if (!impl_->frames.empty()) impl_->frames.back().stopped = true;
  impl_->wake.notify_all();
}

void RunLoop::run() {
  assertMainThread("RunLoop::run");
  while (!isTerminating()) runUntil(kInfinity, kDefaultRunLoopMode);
}

void RunLoop::terminate() {
  std::lock_guard lock(impl_->mutex);
  impl_->terminating = true;
  impl_->wake.notify_all();
}

bool RunLoop::isTerminating() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->terminating;
}

// Example on a manual clock: now 0, advanceBy(10), and a repeating timer with interval 4 fires at
// 4 and 8. The next due time, 12, is past the end, so the clock stops at 10. Items due exactly at
// the end still run.
void RunLoop::advanceBy(double seconds) {
  assertMainThread("RunLoop::advanceBy");
  double until = clock().now() + std::max(0.0, seconds);
  RunLoopMode mode = currentMode();
  ManualClock* manual = manualClock();
  if (!manual) {
    runUntil(until, mode);
    return;
  }
  for (;;) {
    if (impl_->runOneDue(mode, clock().now())) continue;
    settleBeforeTimeMoves();
    if (impl_->runOneDue(mode, clock().now())) continue;
    double next = nextDueTime(mode);
    if (next > until) break;
    manual->setNow(next);
  }
  // A nested run started meanwhile may have moved time on past the end.
  if (clock().now() < until) manual->setNow(until);
}

void RunLoop::discardAll() {
  // Containers are moved out under the lock and destroyed after it is released, so destructors of
  // what the closures captured may call back into the loop.
  std::vector<Impl::TimerQueue> timers;
  std::multiset<QueuedBlock, DueOrder<QueuedBlock>> blocks;
  std::multiset<Perform, DueOrder<Perform>> performs;
  std::vector<Impl::Signal> signals;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& queue : impl_->timerQueues) {
      for (auto& entry : queue) {
        entry.timer->valid_ = false;
        entry.timer->modes_ = 0;
      }
    }
    // A discarded signal must not leave its source marked as signalled, or
    // the source could never be signalled again.
    for (auto& s : impl_->signals) s.source->signalled_ = false;
    timers = std::move(impl_->timerQueues);
    // Rebuilds one empty queue per known mode name, so existing mode numbers stay valid.
    impl_->timerQueues = std::vector<Impl::TimerQueue>(impl_->modeNames.size());
    blocks.swap(impl_->blocks);
    performs.swap(impl_->performs);
    signals.swap(impl_->signals);
    impl_->terminating = false;
    impl_->idleHandler = nullptr;
    impl_->backgroundWaitObserver = nullptr;
    impl_->commonModes = {kDefaultRunLoopMode, kModalPanelRunLoopMode, kEventTrackingRunLoopMode};
  }
  for (auto& queue : timers) {
    // Each timer's action is moved out and destroyed here, outside the lock.
    for (auto& entry : queue) RunLoopTimer::Action a = std::move(entry.timer->action_);
  }
}

}  // namespace platform
