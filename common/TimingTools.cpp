/*
 * Keeps one process-wide map from timer names to start dates, guarded by a single mutex.
 * startTimer records the current date under a name, and endTimer takes that entry out under the
 * lock. endTimer then measures and logs after the lock is released, so a name must be started
 * again before it can be ended a second time.
 */
#include "common/TimingTools.h"

#include <map>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"

namespace {
std::mutex gTimersMutex;
std::map<std::string, platform::Date>& startDates() {
  static platform::NeverDestroyed<std::map<std::string, platform::Date>> dates;
  return dates.get();
}
}  // namespace

void TimingTools::startTimer(const std::string& name) {
  std::lock_guard lock(gTimersMutex);
  startDates()[name] = platform::Date::now();
}

double TimingTools::endTimer(const std::string& name) {
  platform::Date start;
  {
    std::lock_guard lock(gTimersMutex);
    auto it = startDates().find(name);
    if (it == startDates().end()) return 0;
    start = it->second;
    startDates().erase(it);
  }
  // The lock is already released here, so the measuring and logging happen without blocking other
  // timers.
  double elapsed = platform::Date::now().timeIntervalSince(start);
  platform::logFormat("Timer --------------- %@ took %f seconds", name, elapsed);
  return elapsed;
}
