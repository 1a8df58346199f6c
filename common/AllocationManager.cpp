/*
 * Keeps instance counts per class name, the names meant to be singletons, and expected counts in
 * one process-wide instance, and writes them to the system log on request or from a timer with a 3
 * s interval. shared() builds the instance once and starts the timer on the first call; every
 * static method goes through shared(), so whichever comes first starts it. restartDisplayTimer
 * does nothing unless standard error was a terminal when the instance was built. report writes the
 * nonzero counts, then a line for each intended singleton with more than one instance, then one
 * for each class whose count differs from its expectation.
 */
#include "common/AllocationManager.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "common/Timer.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"

namespace {
constexpr double kDisplayInterval = 3.0;
}

AllocationManager& AllocationManager::shared() {
  static platform::NeverDestroyed<AllocationManager> instance;
  static std::once_flag once;
  // The timer starts only after the instance is fully built, because its callback reaches the
  // instance through shared().
  std::call_once(once, [] { instance.get().restartDisplayTimer(); });
  return instance.get();
}

// isatty answers 1 only for a terminal, and this is read once, at construction.
AllocationManager::AllocationManager() : runningAsDeveloper_(::isatty(STDERR_FILENO) == 1) {}

void AllocationManager::restartDisplayTimer() {
  if (!runningAsDeveloper_) return;
  if (displayTimer_) displayTimer_ = displayTimer_->done();
  displayTimer_ = Timer::timerWithName("Allocation Manager", kDisplayInterval, [](const std::any&) {
    AllocationManager::displayAllocations();
  });
}

void AllocationManager::registerAllocationOfClass(const std::string& className) {
  if (className.empty()) return;
  // operator[] creates a new name at 0, so its first allocation leaves 1.
  shared().allocations_[className] += 1;
}

void AllocationManager::registerDeallocationOfClass(const std::string& className) {
  if (className.empty()) return;
  auto& counts = shared().allocations_;
  auto it = counts.find(className);
  // A count never goes below zero: for example, two deallocations after one allocation leave 0,
  // and a name that was never allocated is ignored.
  if (it != counts.end() && it->second > 0) it->second -= 1;
}

void AllocationManager::registerIntendedSingletonClass(const std::string& className) {
  if (className.empty()) return;
  // A repeated name is stored again, which makes no difference to report because it only tests
  // membership.
  shared().intendedSingletonClasses_.push_back(className);
}

void AllocationManager::allocationCountForClass(const std::string& className,
                                                std::int64_t shouldBe) {
  if (className.empty()) return;
  auto& manager = shared();
  manager.expectedAllocationCounts_[className] = shouldBe;
  // Setting an expectation also restarts the display timer, but only when running as developer.
  manager.restartDisplayTimer();
}

void AllocationManager::displayAllocations() {
  shared().report();
}

std::int64_t AllocationManager::allocationCount(const std::string& className) {
  const auto& counts = shared().allocations_;
  auto it = counts.find(className);
  return it == counts.end() ? 0 : it->second;
}

void AllocationManager::report() const {
  std::string text =
      "\r\n\r\n-------------------------- Displaying Allocations -----------------------\r\n";
  // Classes at zero are left out; std::map visits names in sorted order.
  for (const auto& [name, count] : allocations_) {
    if (count > 0) text += platform::format("%@: %i\r", name, count);
  }
  text += "-------------------------------------------------------------------------\r\n";
  platform::systemLog(platform::LogLevel::Notice, text);

  for (const auto& [name, count] : allocations_) {
    bool singleton = std::find(intendedSingletonClasses_.begin(), intendedSingletonClasses_.end(),
                               name) != intendedSingletonClasses_.end();
    // A name must be registered as a singleton and have more than one instance; a count of 0 or 1
    // writes nothing.
    if (singleton && count > 1) {
      platform::logFormat(
          "Allocation Manager: \r\nSingleton Class '%@' has %i instances allocated.", name, count);
    }
  }
  for (const auto& [name, count] : allocations_) {
    auto expected = expectedAllocationCounts_.find(name);
    // Only names with a count entry are checked, so an expectation for a class that was never
    // allocated is never reported; an expectation of 1 with a count of 2 is.
    if (expected != expectedAllocationCounts_.end() && expected->second != count) {
      platform::logFormat(
          "There are %i instances of %@ while there should only be %i.  If you just made a change "
          "that caused this, undo it",
          count, name, expected->second);
    }
  }
}
