#pragma once
// Every test runs against a temporary home folder and the manual clock; the
// main run loop starts empty. Derive fixtures from QuorvantTest.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

class QuorvantTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs everything that falls due within `seconds`, in due order.
  void advance(double seconds);
  // Waits for background work, then runs the main-queue blocks due now.
  void settle();
  double now() const;

  std::string home;
  std::shared_ptr<platform::ManualClock> manualClock;

 private:
  std::string savedHome_;
  bool hadHome_ = false;
};
