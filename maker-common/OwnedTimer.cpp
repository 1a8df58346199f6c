/*
 * Keeps one run-loop timer whose closure captures only the action, never the owner. start stops
 * the old timer, makes a new one and adds it to each given mode of the main run loop.
 */
#include "maker-common/OwnedTimer.h"

#include <utility>

void OwnedTimer::start(double interval, bool repeats, std::function<void()> action,
                       const std::vector<platform::RunLoopMode>& modes) {
  // Stopping first means a restart never leaves the previous timer scheduled beside the new one.
  stop();
  timer_ = platform::RunLoopTimer::make(interval, repeats,
                                        [action = std::move(action)](platform::RunLoopTimer&) {
                                          if (action) action();
                                        });
  for (const auto& mode : modes) platform::RunLoop::main().addTimer(timer_, mode);
}

void OwnedTimer::stop() {
  if (!timer_) return;
  auto timer = std::move(timer_);
  timer_.reset();
  timer->invalidate();
}
