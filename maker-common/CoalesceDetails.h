#pragma once
// One pending coalesced call, filed under its object-specific key.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"

inline constexpr std::uint64_t kCoalesceIntervalTypeStatic = 0;
inline constexpr std::uint64_t kCoalesceIntervalTypeRolling = 1;

struct CoalesceDetails {
  platform::Block block;
  // 1 rolling; any other value static.
  std::uint64_t intervalType = kCoalesceIntervalTypeStatic;
  double interval = 0;
  // 0: no maximum.
  double maximumInterval = 0;
  std::string key;
  platform::Date startTime;
  // The one-shot timer that ends the countdown (default run-loop mode).
  std::shared_ptr<platform::RunLoopTimer> timer;

  bool isRolling() const { return intervalType == kCoalesceIntervalTypeRolling; }
};
