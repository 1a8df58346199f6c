#pragma once
// A development aid: counts live instances per class name and reports them
// to the log; while the standard error stream is a terminal the report also
// runs every 3 s on the main run loop. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Timer;

class AllocationManager {
 public:
  // Each ignores an empty class name.
  static void registerAllocationOfClass(const std::string& className);
  static void registerDeallocationOfClass(const std::string& className);
  static void registerIntendedSingletonClass(const std::string& className);
  static void allocationCountForClass(const std::string& className, std::int64_t shouldBe);
  static void displayAllocations();

  // The shared instance's count for a class (0 when unknown).
  static std::int64_t allocationCount(const std::string& className);

  // Made on first use and kept for the life of the process.
  static AllocationManager& shared();

  AllocationManager();
  AllocationManager(const AllocationManager&) = delete;
  AllocationManager& operator=(const AllocationManager&) = delete;

  bool runningAsDeveloper() const { return runningAsDeveloper_; }
  bool hasDisplayTimer() const { return static_cast<bool>(displayTimer_); }

 private:
  void restartDisplayTimer();
  void report() const;

  std::map<std::string, std::int64_t> allocations_;
  std::vector<std::string> intendedSingletonClasses_;
  std::map<std::string, std::int64_t> expectedAllocationCounts_;
  bool runningAsDeveloper_ = false;
  std::shared_ptr<Timer> displayTimer_;
};
