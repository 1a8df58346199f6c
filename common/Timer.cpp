/*
 * Implements the named timer: the three makers funnel into initWithName, which builds the object
 * through the passkey constructor and then schedules a run-loop timer whose action holds a
 * shared_ptr to the Timer and calls fire. fire runs copies of the block and user data, and ends a
 * one-shot through done. done invalidates and drops the run-loop timer, block and data, which
 * releases that hold. The interval, tolerance and running queries act on the current run-loop
 * timer, giving 0 or false, or doing nothing, once it is gone.
 */
#include "common/Timer.h"

#include <utility>

#include "platform/Log.h"

std::shared_ptr<Timer> Timer::timerWithName(const std::string& name, double timeInterval,
                                            Block block) {
  // Passes an empty std::any, so the block receives user data whose has_value() is false.
  return initWithName(name, timeInterval, std::move(block), std::any(), true);
}

std::shared_ptr<Timer> Timer::timerWithName(const std::string& name, double timeInterval,
                                            Block block, std::any userInfo) {
  return initWithName(name, timeInterval, std::move(block), std::move(userInfo), true);
}

std::shared_ptr<Timer> Timer::triggerWithName(const std::string& name, double triggerAfter,
                                              Block block) {
  return initWithName(name, triggerAfter, std::move(block), std::any(), false);
}

std::shared_ptr<Timer> Timer::initWithName(const std::string& name, double timeInterval,
                                           Block block, std::any userInfo, bool repeats) {
  auto timer =
      std::make_shared<Timer>(Passkey{}, name, std::move(block), std::move(userInfo), repeats);
  // Scheduling must follow make_shared, because schedule calls shared_from_this, which throws
  // std::bad_weak_ptr before a shared_ptr owns the object.
  timer->schedule(timeInterval, repeats);
  return timer;
}

Timer::Timer(Passkey, const std::string& name, Block block, std::any userInfo, bool repeats)
    : userInfo_(std::move(userInfo)),
      name_(name),
      dateOfIncpetion_(platform::Date::now()),
      block_(std::move(block)),
      repeats_(repeats) {}

Timer::~Timer() {
  if (timer_) timer_->invalidate();
}

void Timer::schedule(double interval, bool repeats) {
  // The run-loop timer holds this Timer until it is invalidated.
  auto self = shared_from_this();
  timer_ = platform::RunLoopTimer::make(interval, repeats,
                                        [self](platform::RunLoopTimer&) { self->fire(); });
  platform::RunLoop::main().addTimer(timer_, platform::kDefaultRunLoopMode);
}

void Timer::fire() {
  if (!block_) {
    platform::systemLog(
        platform::LogLevel::Error,
        platform::format("ERROR: Timer '%@' IS RUNNING WITH NO CODE BLOCK TO EXECUTE!", name_));
    return;
  }
  // Copies: the block may call done() on this Timer, which drops both.
  Block block = block_;
  std::any userInfo = userInfo_;
  block(userInfo);
  if (!repeats_) done();
}

std::shared_ptr<Timer> Timer::done() {
  if (timer_) {
    auto timer = std::move(timer_);
    timer_.reset();
    timer->invalidate();
  }
  userInfo_.reset();
  block_ = nullptr;
  return nullptr;
}

void Timer::addToAdditionalRunLoops() {
  if (!timer_) return;
  auto& loop = platform::RunLoop::main();
  loop.addTimer(timer_, platform::kRunLoopCommonModes);
  loop.addTimer(timer_, platform::kModalPanelRunLoopMode);
  loop.addTimer(timer_, platform::kEventTrackingRunLoopMode);
  loop.addTimer(timer_, platform::kDefaultRunLoopMode);
}

void Timer::resetTimeInterval(double timeInterval) {
  // The old run-loop timer is invalidated first; otherwise it would keep firing beside the new one
  // and keep its own hold on this Timer.
  if (timer_) timer_->invalidate();
  schedule(timeInterval, true);
}

void Timer::setTolerance(double seconds) {
  if (timer_) timer_->setTolerance(seconds);
}

double Timer::secondsSinceInception() const {
  // Measured from construction, not from the last scheduling, so resetTimeInterval does not
  // restart it.
  return platform::Date::now().timeIntervalSince(dateOfIncpetion_);
}

double Timer::timeInterval() const {
  return timer_ ? timer_->interval() : 0;
}

bool Timer::isRunning() const {
  return timer_ && timer_->isValid();
}
