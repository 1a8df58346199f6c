/*
 * Implements the two clocks, the process-wide clock slot and waits measured by the clock. A
 * RealClock reads the steady clock for monotonic time, and the system clock plus a stored offset
 * for wall time. A ManualClock keeps both values as atomics and wakes waiters each time setNow
 * moves it forward. The installed clock is held by a shared pointer under a mutex but read through
 * an atomic raw pointer, so clock() takes no lock. Waiters sleep on one condition variable;
 * notifyClockWaiters wakes them and then calls every registered move observer.
 */
#include "platform/Clock.h"

#include "platform/ClockWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform {

double RealClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::secondsSince1970() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() + wallOffset_.load();
}

void RealClock::setSecondsSince1970(double wall) {
  using namespace std::chrono;
  // The offset is what must be added to the system clock to read `wall`, so the shown time keeps
  // advancing with the system. Example: with the system at 1000 and a wall time of 5000, the
  // offset is 4000, and ten seconds later the clock reads 5010.
  wallOffset_.store(wall - duration<double>(system_clock::now().time_since_epoch()).count());
}

ManualClock::ManualClock(double wallAtStart) : wallAtStart_(wallAtStart) {}

double ManualClock::now() const { return now_.load(); }

// Wall time is the start wall time plus elapsed manual time, so it moves only when setNow does.
double ManualClock::secondsSince1970() const { return wallAtStart_ + now_.load(); }

// Rebasing the start leaves now_ untouched. Example: at now_ 30, asking for wall time 100 stores a
// start of 70.
void ManualClock::setSecondsSince1970(double wall) { wallAtStart_.store(wall - now_.load()); }

void ManualClock::setNow(double t) {
  double cur = now_.load();
  // A time at or before the current one is ignored and wakes nobody.
  if (t > cur) {
    now_.store(t);
    notifyClockWaiters();
  }
}

namespace {
std::mutex gClockMutex;
// Timers and dates are still read while the process exits.
NeverDestroyed<std::shared_ptr<Clock>> gClock(std::make_shared<RealClock>());
// The raw pointer starts at the RealClock held above; clock() dereferences it without the mutex.
std::atomic<Clock*> gClockRaw{gClock.get().get()};
}  // namespace

Clock& clock() { return *gClockRaw.load(); }

std::shared_ptr<Clock> currentClock() {
  std::lock_guard lock(gClockMutex);
  return gClock.get();
}

void setClock(std::shared_ptr<Clock> c) {
  std::lock_guard lock(gClockMutex);
  // Passing null installs a fresh RealClock, so the slot is never empty.
  if (!c) c = std::make_shared<RealClock>();
  // Retired clocks stay alive: another thread may still be reading one.
  static NeverDestroyed<std::vector<std::shared_ptr<Clock>>> retired;
  retired.get().push_back(gClock.get());
  gClock.get() = std::move(c);
  gClockRaw.store(gClock.get().get());
}

// The cast relies on isManual() answering true only for a ManualClock.
ManualClock* manualClock() { return clock().isManual() ? static_cast<ManualClock*>(&clock()) : nullptr; }

namespace {
std::mutex& waitMutex() {
  static NeverDestroyed<std::mutex> mutex;
  return mutex.get();
}
std::condition_variable& waitCondition() {
  static NeverDestroyed<std::condition_variable> condition;
  return condition.get();
}
}  // namespace

bool waitUntilClockTime(double deadline, const std::function<bool()>& ready) {
  std::unique_lock lock(waitMutex());
  for (;;) {
    // `ready` is checked under the wait mutex before each sleep, so a notice sent after it turned
    // true cannot slip in between the check and the wait.
    if (ready()) return true;
    const double now = clock().now();
    if (now >= deadline) return false;
    // A manual clock sleeps with no timeout, because real seconds do not move it; it wakes when
    // notified, which setNow does on every forward move. A real clock sleeps at most until the
    // deadline. Either way the loop rechecks `ready` and the deadline after each wakeup, spurious
    // ones included.
    if (clock().isManual())
      waitCondition().wait(lock);
    else
      waitCondition().wait_for(lock, std::chrono::duration<double>(deadline - now));
  }
}

namespace {
struct ClockMoveObservers {
  std::mutex mutex;
  int nextToken = 1;
  std::vector<std::pair<int, std::function<void()>>> observers;
};

ClockMoveObservers& clockMoveObservers() {
  static NeverDestroyed<ClockMoveObservers> observers;
  return observers.get();
}
}  // namespace

void notifyClockWaiters() {
  {
    // Taking the lock orders the notice after a waiter's look at `ready`.
    std::lock_guard lock(waitMutex());
    waitCondition().notify_all();
  }
  auto& moves = clockMoveObservers();
  std::lock_guard lock(moves.mutex);
  // Observers run with the observer list's mutex held, after the wait mutex has been released.
  for (const auto& [token, observer] : moves.observers) observer();
}

int addClockMoveObserver(std::function<void()> observer) {
  auto& moves = clockMoveObservers();
  std::lock_guard lock(moves.mutex);
  // Tokens start at 1 and only increase, so a removed token is not handed out again.
  const int token = moves.nextToken++;
  moves.observers.emplace_back(token, std::move(observer));
  return token;
}

void removeClockMoveObserver(int token) {
  auto& moves = clockMoveObservers();
  std::lock_guard lock(moves.mutex);
  // An unknown token removes nothing. Removal takes the same mutex as notification, so it returns
  // only after a notification already running has finished.
  std::erase_if(moves.observers, [token](const auto& entry) { return entry.first == token; });
}

Date Date::now() { return Date{clock().secondsSince1970()}; }

double Date::timeIntervalSinceNow() const { return secondsSince1970 - clock().secondsSince1970(); }

}  // namespace platform
