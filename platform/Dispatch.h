#pragma once
// Dispatch queues: the main queue (served by the main run loop in the common
// modes), a global default-priority concurrent queue (a small thread pool)
// and serial queues.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

using Block = std::function<void()>;

bool isMainThread();

// Runs `block` on the main thread after `delay` seconds (0 or less: as soon as
// the current event has been handled). Never runs it inside the call.
void dispatchMainAsync(Block block, double delay = 0);
// Runs `block` on the global concurrent queue after `delay` seconds; the delay
// is measured by the run loop's clock.
void dispatchGlobalAsync(Block block, double delay = 0);

// Calls `work` with each index below `count`, spread over the global pool
// and the calling thread, and returns once every call has ended. For
// independent pieces of one job the caller needs at once.
void dispatchApply(std::size_t count, const std::function<void(std::size_t)>& work);

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  const std::string& label() const;
  // Blocks run one at a time, in submission order, on the global pool.
  void async(Block block);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Once-only initialisation, safe against concurrent first calls.
using OnceFlag = std::once_flag;
template <class F>
void dispatchOnce(OnceFlag& flag, F&& f) {
  std::call_once(flag, std::forward<F>(f));
}

// Blocks the calling thread until background work and serial queues are
// idle. Called on the main thread it also runs main-queue blocks due now,
// repeating until both sides are quiet. Tests use it; nothing else should.
void waitUntilIdle();

}  // namespace platform
