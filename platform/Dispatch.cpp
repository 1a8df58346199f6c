#include "platform/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "platform/NeverDestroyed.h"
#include "platform/RunLoop.h"

namespace platform {

namespace {

// The global concurrent queue: a few worker threads. It tracks work in flight
// so tests can wait for quiet.
class Pool {
 public:
  Pool() {
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  void submit(Block block) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(block));
      ++outstanding_;
    }
    wake_.notify_one();
  }

  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return outstanding_ == 0; });
  }

  bool isIdle() {
    std::lock_guard lock(mutex_);
    return outstanding_ == 0;
  }

 private:
  void work() {
    for (;;) {
      Block block;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        block = std::move(tasks_.front());
        tasks_.pop_front();
      }
      block();
      block = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (--outstanding_ == 0) idle_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Block> tasks_;
  std::size_t outstanding_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

Pool& pool() {
  // Never joined: work still queued at exit may reach it.
  static NeverDestroyed<Pool> p;
  return p.get();
}

}  // namespace

bool isMainThread() { return RunLoop::main().isMainThread(); }

void dispatchMainAsync(Block block, double delay) {
  RunLoop::main().enqueue(std::move(block), delay);
}

void dispatchGlobalAsync(Block block, double delay) {
  if (!block) return;
  if (delay <= 0) {
    pool().submit(std::move(block));
    return;
  }
  // The delay runs on the loop's clock, so a manual clock governs it too.
  auto timer = RunLoopTimer::make(delay, false, [b = std::move(block)](RunLoopTimer&) mutable {
    pool().submit(std::move(b));
  });
  RunLoop::main().addTimer(timer, kRunLoopCommonModes);
}

struct SerialQueue::State {
  std::string label;
  std::mutex mutex;
  std::deque<Block> pending;
  bool draining = false;
};

namespace {
void drain(std::shared_ptr<SerialQueue::State> state) {
  Block next;
  {
    std::lock_guard lock(state->mutex);
    if (state->pending.empty()) {
      state->draining = false;
      return;
    }
    next = std::move(state->pending.front());
    state->pending.pop_front();
  }
  next();
  next = nullptr;
  pool().submit([state] { drain(state); });
}
}  // namespace

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
}

// Pending blocks still run: the drain holds the state.
SerialQueue::~SerialQueue() = default;

const std::string& SerialQueue::label() const { return state_->label; }

void SerialQueue::async(Block block) {
  if (!block) return;
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(block));
    if (!state_->draining) {
      state_->draining = true;
      start = true;
    }
  }
  if (start) pool().submit([s = state_] { drain(s); });
}

void waitUntilIdle() {
  const bool onMain = isMainThread();
  for (;;) {
    pool().waitIdle();
    if (!onMain) return;
    int ran = RunLoop::main().runDueItems();
    if (ran == 0 && pool().isIdle()) return;
  }
}

}  // namespace platform
