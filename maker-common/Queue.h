#pragma once
// A serial queue with a fluent `run`, made by Thread::createQueue().
#include <functional>
#include <memory>
#include <string>

#include "platform/Dispatch.h"

inline const std::string kQueueLabel = "com.velmora.queue";

class Queue : public std::enable_shared_from_this<Queue> {
 public:
  explicit Queue(const std::string& label = kQueueLabel);
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  platform::SerialQueue& queue() { return *queue_; }
  // Submits the block asynchronously to the serial queue; returns this Queue.
  std::function<std::shared_ptr<Queue>(platform::Block)> run();

 private:
  std::shared_ptr<platform::SerialQueue> queue_;
};
