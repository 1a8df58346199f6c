/*
 * Wraps one serial platform queue. The callable from run holds the Queue, submits non-null blocks
 * asynchronously and returns the Queue for chaining.
 */
#include "maker-common/Queue.h"

#include <utility>

Queue::Queue(const std::string& label) : queue_(std::make_shared<platform::SerialQueue>(label)) {}

std::function<std::shared_ptr<Queue>(platform::Block)> Queue::run() {
  auto self = shared_from_this();
  return [self](platform::Block block) {
    if (block) self->queue_->async(std::move(block));
    return self;
  };
}
