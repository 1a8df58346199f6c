#pragma once
#include "maker-common/Thread.h"

class BackgroundThread : public Thread {
 public:
  std::shared_ptr<Thread> mimic() override;
  DelayedDispatch queue() override;
  // Asynchronously on the global default-priority queue.
  void executeBlock(platform::Block block) override;
};
