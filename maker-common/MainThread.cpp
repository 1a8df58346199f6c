/*
 * A Thread bound to the main thread: mimic makes a fresh MainThread, and queue passes each block
 * and delay to the main dispatch queue.
 */
#include "maker-common/MainThread.h"

#include <utility>

#include "maker-common/Threads.h"

std::shared_ptr<Thread> MainThread::mimic() {
  return std::make_shared<MainThread>();
}

Thread::DelayedDispatch MainThread::queue() {
  return [](platform::Block block, double delay) {
    platform::dispatchMainAsync(std::move(block), delay);
  };
}

void MainThread::executeBlock(platform::Block block) {
  executeBlockInForeground(std::move(block));
}
