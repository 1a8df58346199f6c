#pragma once
// A named timer on the main run loop that calls a block repeatedly at a fixed
// interval, or once after a delay. The scheduled run-loop timer holds its
// Timer until it is invalidated, so a repeating Timer runs without an owner
// until `done`, and a one-shot trigger needs no owner at all.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(const std::any& userInfo)>;

  // Repeating, every `timeInterval` seconds.
  static std::shared_ptr<Timer> timerWithName(const std::string& name, double timeInterval,
                                              Block block);
  static std::shared_ptr<Timer> timerWithName(const std::string& name, double timeInterval,
                                              Block block, std::any userInfo);
  // Fires once, `triggerAfter` seconds from now.
  static std::shared_ptr<Timer> triggerWithName(const std::string& name, double triggerAfter,
                                                Block block);
  // The one maker behind the three: schedules at once in the default mode.
  static std::shared_ptr<Timer> initWithName(const std::string& name, double timeInterval,
                                             Block block, std::any userInfo, bool repeats);

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // The run-loop timer's action.
  void fire();
  // Stops the timer and drops its block and user data; returns null so an
  // owner can write `timer = timer->done();`. Harmless when repeated.
  std::shared_ptr<Timer> done();
  // Also fires in the common, modal panel and event tracking modes.
  void addToAdditionalRunLoops();
  // Reschedules as a repeating timer with the new interval, from now, in the
  // default mode only. A one-shot trigger fires once more, then ends.
  void resetTimeInterval(double timeInterval);

  // How late the current run-loop timer may fire so that it wakes the
  // program together with other work (RunLoopTimer::setTolerance); none
  // unless set. A reset timer starts again without one.
  void setTolerance(double seconds);

  double secondsSinceInception() const;
  // The interval of the current run-loop timer; 0 when done.
  double timeInterval() const;

  const std::string& name() const { return name_; }
  platform::Date dateOfIncpetion() const { return dateOfIncpetion_; }
  bool repeats() const { return repeats_; }
  const std::any& userInfo() const { return userInfo_; }
  bool hasBlock() const { return static_cast<bool>(block_); }
  bool isRunning() const;

 private:
  struct Passkey {};

 public:
  Timer(Passkey, const std::string& name, Block block, std::any userInfo, bool repeats);

 private:
  void schedule(double interval, bool repeats);

  std::shared_ptr<platform::RunLoopTimer> timer_;
  std::any userInfo_;
  std::string name_;
  platform::Date dateOfIncpetion_;
  Block block_;
  bool repeats_;
};
