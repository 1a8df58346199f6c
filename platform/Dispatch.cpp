/*
 * Carries blocks to three kinds of queue: the main run loop, a fixed pool of worker threads, and
 * serial queues that run one block at a time on that pool. A serial queue keeps its pending blocks
 * in shared state and, while it drains, submits one drain step to the pool per block, so its order
 * holds without a thread of its own. The pool counts each submitted block until it finishes.
 * waitUntilIdle waits on that count and, on the main thread, alternates with running due main-loop
 * items until neither side has work left.
 */
#include "platform/Dispatch.h"

#include <algorithm>
#include <atomic>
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
    // Between two and four workers whatever the hardware reports: an unknown count (0) clamps to
    // 2, and sixteen cores give 4.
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
      // The count rises under the same lock as the push, so waitIdle never sees zero while a block
      // sits queued.
      ++outstanding_;
    }
    wake_.notify_one();
  }

  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return outstanding_ == 0; });
  }

  std::size_t workerCount() const { return workers_.size(); }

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
        // Reached only when stopping with nothing queued, so a stopping pool still runs every
        // queued block before its workers return.
        if (tasks_.empty()) return;
        block = std::move(tasks_.front());
        tasks_.pop_front();
      }
      block();
      // The block and whatever it captured are destroyed before outstanding_ drops, so a waiter
      // that sees the pool idle also sees that state released.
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

bool isMainThread() {
  return RunLoop::main().isMainThread();
}

void dispatchMainAsync(Block block, double delay) {
  RunLoop::main().enqueue(std::move(block), delay);
}

void dispatchGlobalAsync(Block block, double delay) {
  // An empty block is dropped rather than queued, so it never counts as outstanding work.
  if (!block) return;
  if (delay <= 0) {
    pool().submit(std::move(block));
    return;
  }
  // The delay runs on the loop's clock, so a manual clock governs it too.
  auto timer = RunLoopTimer::make(
      delay, false, [b = std::move(block)](RunLoopTimer&) mutable { pool().submit(std::move(b)); });
  RunLoop::main().addTimer(timer, kRunLoopCommonModes);
}

void dispatchApply(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  if (count == 1) {
    work(0);
    return;
  }
  // Helpers may start after the caller has taken every index; they then find
  // nothing to do, so the shared state outlives the call.
  struct Shared {
    std::function<void(std::size_t)> work;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
  };
  auto shared = std::make_shared<Shared>();
  shared->work = work;
  shared->count = count;
  auto run = [](Shared& s) {
    // Each thread claims the next unclaimed index with fetch_add, so every index runs exactly
    // once, and a thread leaves as soon as its claim reaches count. done is counted under the
    // mutex, and the call that makes it equal count wakes the waiting caller.
    for (std::size_t i; (i = s.next.fetch_add(1)) < s.count;) {
      s.work(i);
      std::lock_guard lock(s.mutex);
      if (++s.done == s.count) s.finished.notify_all();
    }
  };
  // The caller works too, so at most count - 1 helpers are useful: with count 3 and four workers,
  // two helpers are submitted.
  const std::size_t helpers = std::min(count - 1, pool().workerCount());
  for (std::size_t h = 0; h < helpers; ++h) pool().submit([shared, run] { run(*shared); });
  run(*shared);
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&] { return shared->done == shared->count; });
}

struct SerialQueue::State {
  std::string label;
  std::mutex mutex;
  std::deque<Block> pending;
  bool draining = false;
};

namespace {
// Runs one pending block and then submits a fresh drain step instead of looping, so a long serial
// queue gives the worker back between blocks. Finding the queue empty clears draining under the
// same lock async takes, so a block pushed at that moment starts a new drain.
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
  // The finished block is released before the next step is queued, so its captures do not outlive
  // it on this worker.
  next = nullptr;
  pool().submit([state] { drain(state); });
}
}  // namespace

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
}

// Pending blocks still run: the drain holds the state.
SerialQueue::~SerialQueue() = default;

const std::string& SerialQueue::label() const {
  return state_->label;
}

void SerialQueue::async(Block block) {
  if (!block) return;
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(block));
    // Only the push that finds no drain running starts one, and later pushes join it, so at most
    // one block of the queue is in flight at any time.
    if (!state_->draining) {
      state_->draining = true;
      start = true;
    }
  }
  if (start) pool().submit([s = state_] { drain(s); });
}

void waitUntilIdle() {
  // Taken once; off the main thread a single wait on the pool is all this does.
  const bool onMain = isMainThread();
  for (;;) {
    pool().waitIdle();
    if (!onMain) return;
    int ran = RunLoop::main().runDueItems();
    // Main-queue blocks may submit background work and background blocks may post to the main
    // queue, so this returns only after a pass that ran nothing on the main loop while the pool
    // was still idle.
    if (ran == 0 && pool().isIdle()) return;
  }
}

}  // namespace platform
