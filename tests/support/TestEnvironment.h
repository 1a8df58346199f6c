#pragma once
// One test environment: a temporary home folder, the manual clock, and every
// simulated service and process-wide table (run loop, user defaults,
// distributed notifications, the simulated desktop with its input, event
// pipeline, menus and alerts, coalescing, the change broadcast) brought back
// to its start. Every fixture holds one through QuorvantTest; resetting it
// twice, or running many tests in one process, leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

class TestEnvironment {
 public:
  TestEnvironment() = default;
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;
  ~TestEnvironment();

  // A fresh temporary home and manual clock, and everything reset.
  void setUp();
  // Waits for background work, resets everything, removes the home and puts
  // HOME back.
  void tearDown();
  // Brings every simulated service and process-wide table back to its start.
  static void resetSharedState();
  // Brings the process's shared Settings back to the defaults (in the home).
  static void restoreDefaultSettings();

  const std::string& home() const { return home_; }
  const std::shared_ptr<platform::ManualClock>& clock() const { return clock_; }

 private:
  std::string home_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::string savedHome_;
  bool hadHome_ = false;
  bool active_ = false;
};

// Derive fixtures from QuorvantTest.
class QuorvantTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs everything that falls due within `seconds`, in due order.
  void advance(double seconds);
  // Waits for background work, then runs the main-queue blocks due now.
  void settle();
  double now() const;

  TestEnvironment environment;
  std::string home;
  std::shared_ptr<platform::ManualClock> manualClock;
};
