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

// For a thread that waits on something else (a socket in poll) and keeps
// deadlines on the clock: `observer` runs, on the thread that moved it,
// after every move of the manual clock and every notifyClockWaiters(). It
// must not block. Once removeClockMoveObserver returns it no longer runs.
int addClockMoveObserver(std::function<void()> observer);
void removeClockMoveObserver(int token);

}  // namespace platform
