#pragma once
// A timer held as a member: it stops when its owner goes, so its action may
// use the owner freely. Unlike the named Timer it never keeps itself alive.
#include <functional>
#include <memory>
#include <vector>

#include "platform/RunLoop.h"

class OwnedTimer {
 public:
  OwnedTimer() = default;
  ~OwnedTimer() { stop(); }
  OwnedTimer(const OwnedTimer&) = delete;
  OwnedTimer& operator=(const OwnedTimer&) = delete;

  // (Re)starts on the main run loop: first after `interval` seconds, then
  // every `interval` when it repeats. A running timer is replaced.
  void start(double interval, bool repeats, std::function<void()> action,
             const std::vector<platform::RunLoopMode>& modes = {platform::kDefaultRunLoopMode});
  // Harmless when not running; safe from inside the action.
  void stop();
  bool isRunning() const { return timer_ && timer_->isValid(); }
  // Of the running timer (RunLoopTimer::setTolerance); a restart has none.
  void setTolerance(double seconds) {
    if (timer_) timer_->setTolerance(seconds);
  }
  double interval() const { return timer_ ? timer_->interval() : 0; }

 private:
  std::shared_ptr<platform::RunLoopTimer> timer_;
};
