#pragma once
// Bounded waits measured by the platform's clock.
#include <functional>

namespace platform {

// Blocks the calling thread until `ready()` answers true or the clock
// reaches `deadline` (clock time) and answers `ready()`. No polling: a
// manual clock wakes such waits whenever it moves, and whoever makes
// `ready` true calls notifyClockWaiters() afterwards.
bool waitUntilClockTime(double deadline, const std::function<bool()>& ready);
void notifyClockWaiters();

}  // namespace platform
