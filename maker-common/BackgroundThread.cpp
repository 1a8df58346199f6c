/*
 * A Thread that runs work off the main thread: mimic makes a fresh BackgroundThread, and queue
 * passes each block and its delay to the global dispatch queue.
 */
#include "maker-common/BackgroundThread.h"

#include <utility>

#include "maker-common/Threads.h"

std::shared_ptr<Thread> BackgroundThread::mimic() {
  return std::make_shared<BackgroundThread>();
}

Thread::DelayedDispatch BackgroundThread::queue() {
  return [](platform::Block block, double delay) {
    platform::dispatchGlobalAsync(std::move(block), delay);
  };
}

void BackgroundThread::executeBlock(platform::Block block) {
  executeBlockInBackground(std::move(block));
}
