#pragma once
// A callback waiting for an application to be the effective front one.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"

// Launch the application when queued.
inline constexpr std::int32_t kPendingExecutionLaunch = 1;
// Activate it when queued.
inline constexpr std::int32_t kPendingExecutionActivate = 2;
// Wait while any modifier key is held.
inline constexpr std::int32_t kPendingExecutionWaitForModifiers = 4;

struct PendingExecution {
  std::int32_t flags = 0;
  std::string bundleIdentifier;
  // Monotonic clock time after which the entry is dropped unrun.
  double cancelByDate = 0;
  std::function<void()> block;
};
