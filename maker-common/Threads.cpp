/*
 * Thin wrappers over the platform dispatch calls. Each drops a null block and clamps a negative
 * delay to 0.
 */
#include "maker-common/Threads.h"

#include <utility>

void executeBlockOnMainThread(platform::Block block, double afterDelay) {
  if (!block) return;
  platform::dispatchMainAsync(std::move(block), afterDelay > 0 ? afterDelay : 0);
}

void executeBlockInForeground(platform::Block block) {
  if (!block) return;
  // On the main thread the block runs inside this call, before it returns.
  if (platform::isMainThread()) {
    block();
  } else {
    platform::dispatchMainAsync(std::move(block), 0);
  }
}

void executeBlockInBackground(platform::Block block) {
  if (!block) return;
  platform::dispatchGlobalAsync(std::move(block), 0);
}

void executeBlockInBackground(platform::Block block, double afterDelay) {
  if (!block) return;
  platform::dispatchGlobalAsync(std::move(block), afterDelay > 0 ? afterDelay : 0);
}
