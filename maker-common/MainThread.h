#pragma once
#include "maker-common/Thread.h"

class MainThread : public Thread {
 public:
  std::shared_ptr<Thread> mimic() override;
  DelayedDispatch queue() override;
  // At once on the main thread, else as soon as possible on the main queue.
  void executeBlock(platform::Block block) override;
};
