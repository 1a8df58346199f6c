/*
 * Implements the fluent scheduler. after and every make fresh instances through the kind's mimic.
 * run sends a block through runBlock, which either hands it straight to executeBlock or posts a
 * delayed step through the kind's queue. cancel sets a flag that each step checks when it falls
 * due. The base kind's hooks return null or do nothing.
 */
#include "maker-common/Thread.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "maker-common/BackgroundThread.h"
#include "maker-common/MainThread.h"
#include "maker-common/Queue.h"
#include "platform/NeverDestroyed.h"

std::shared_ptr<Thread> Thread::main() {
  // dispatchOnce makes each singleton on the first call, so concurrent first calls share one
  // instance.
  static platform::OnceFlag once;
  static platform::NeverDestroyed<std::shared_ptr<Thread>> instance;
  platform::dispatchOnce(once, [] { instance.get() = std::make_shared<MainThread>(); });
  return instance.get();
}

std::shared_ptr<Thread> Thread::background() {
  static platform::OnceFlag once;
  static platform::NeverDestroyed<std::shared_ptr<Thread>> instance;
  platform::dispatchOnce(once, [] { instance.get() = std::make_shared<BackgroundThread>(); });
  return instance.get();
}

std::function<std::shared_ptr<Queue>()> Thread::createQueue() {
  return [] { return std::make_shared<Queue>(kQueueLabel); };
}

std::function<void(Thread::InlineWork)> Thread::runInline() {
  return [](InlineWork work) {
    // A null work returns at once without waiting.
    if (!work) return;
    struct Gate {
      std::mutex mutex;
      std::condition_variable opened;
      bool done = false;
    };
    // The gate is shared with the completion, so a copy of the completion that the work keeps and
    // calls later still finds the gate alive. The wait's predicate also covers a completion called
    // inside work, before the wait begins.
    auto gate = std::make_shared<Gate>();
    work([gate] {
      std::lock_guard lock(gate->mutex);
      gate->done = true;
      gate->opened.notify_all();
    });
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->done; });
  };
}

// A null mimic, as from the base kind, gives null. The new instance starts uncancelled.
std::shared_ptr<Thread> Thread::derived(double delay, bool repeats) {
  auto made = mimic();
  if (made) {
    made->delay_ = delay;
    made->repeats_ = repeats;
  }
  return made;
}

std::function<std::shared_ptr<Thread>(double)> Thread::after() {
  auto self = shared_from_this();
  return [self](double delay) { return self->derived(delay, false); };
}

std::function<std::shared_ptr<Thread>(double)> Thread::every() {
  auto self = shared_from_this();
  return [self](double delay) { return self->derived(delay, true); };
}

std::function<void()> Thread::cancel() {
  auto self = shared_from_this();
  return [self] { self->cancelled_ = true; };
}

std::function<std::shared_ptr<Thread>(platform::Block)> Thread::run() {
  auto self = shared_from_this();
  return [self](platform::Block block) {
    self->runBlock(block);
    return self;
  };
}

void Thread::runBlock(const platform::Block& block) {
  if (!block) return;
  double delay = delay_;
  // A zero delay skips the queue and the cancel flag: the kind's executeBlock gets the block
  // directly.
  if (delay == 0) {
    executeBlock(block);
    return;
  }
  auto dispatch = queue();
  if (!dispatch) return;
  // The step holds the instance, so a repeating instance lives until cancelled.
  auto self = shared_from_this();
  dispatch(
      [self, block] {
        if (self->cancelled_) return;
        block();
        // A repeat is scheduled only after the block has run. With delay 2, steps come about 2 s
        // apart, counted from the end of each, and cancel stops the next one.
        if (self->repeats_) self->runBlock(block);
      },
      delay);
}

std::shared_ptr<Thread> Thread::mimic() {
  return nullptr;
}

Thread::DelayedDispatch Thread::queue() {
  return nullptr;
}

void Thread::executeBlock(platform::Block) {}
