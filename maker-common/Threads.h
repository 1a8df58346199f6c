#pragma once
// The four scheduling operations every module uses for deferred and
// background work. Blocks are copied and kept until they have run; nothing
// scheduled here can be cancelled.
#include "platform/Dispatch.h"

// On the main queue after `afterDelay` seconds. Always asynchronous: a delay
// of 0 (or less) runs the block after the current event, never inside the call.
void executeBlockOnMainThread(platform::Block block, double afterDelay);

// At once when called on the main thread; otherwise as soon as possible on
// the main queue.
void executeBlockInForeground(platform::Block block);

// On the global default-priority queue, as soon as possible.
void executeBlockInBackground(platform::Block block);

// On the global default-priority queue after `afterDelay` seconds.
void executeBlockInBackground(platform::Block block, double afterDelay);
