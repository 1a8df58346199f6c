#pragma once
// The time source of the run loop. Deliverables run on the real monotonic
// clock; tests and scripted runs install a ManualClock that only moves when
// the run loop is told to advance it, so everything due runs in due order.
#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds; only differences matter.
  virtual double now() const = 0;
  // Wall-clock seconds since 1970-01-01 00:00 UTC, moving with now().
  virtual double secondsSince1970() const = 0;
  virtual bool isManual() const { return false; }
};

class RealClock : public Clock {
 public:
  double now() const override;
  double secondsSince1970() const override;
  // Sets the wall time shown now (a simulated desktop's start time); it then
  // runs on with the system's clock.
  void setSecondsSince1970(double wall);

 private:
  std::atomic<double> wallOffset_{0};
};

class ManualClock : public Clock {
 public:
  // Starts at monotonic 0 on the given wall time (default 2026-01-05 09:00:00 UTC).
  explicit ManualClock(double wallAtStart = 1767603600.0);
  double now() const override;
  double secondsSince1970() const override;
  bool isManual() const override { return true; }
  // Moves time forward; never backwards. Prefer RunLoop::advanceBy, which
  // also runs what falls due on the way.
  void setNow(double t);
  // Sets the wall time shown now (the desktop's start time); monotonic time
  // is not touched, so timers keep their order.
  void setSecondsSince1970(double wall);

 private:
  std::atomic<double> now_{0};
  std::atomic<double> wallAtStart_;
};

// The process-wide clock (a RealClock until one is installed).
Clock& clock();
std::shared_ptr<Clock> currentClock();
void setClock(std::shared_ptr<Clock> clock);
// The manual clock when one is installed, else null.
ManualClock* manualClock();

// A wall-clock date; seconds since 1970 UTC.
struct Date {
  double secondsSince1970 = 0;
  static Date now();
  double timeIntervalSince(const Date& other) const {
    return secondsSince1970 - other.secondsSince1970;
  }
  double timeIntervalSinceNow() const;
  auto operator<=>(const Date&) const = default;
};

}  // namespace platform
