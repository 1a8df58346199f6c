/*
 * Debug-only body of the main-thread check: when the main run loop reports another thread, it
 * prints `where` and aborts.
 */
#include "platform/ThreadCheck.h"

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>

#include "platform/RunLoop.h"

namespace platform {

void assertMainThread(const char* where) {
  if (RunLoop::main().isMainThread()) return;
  std::fprintf(stderr, "%s called off the main thread\n", where);
  std::abort();
}

}  // namespace platform
#endif
