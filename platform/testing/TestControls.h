#pragma once
// Controls of process-wide platform state that only the test support and the
// simulated run command use: they start each test, or each scripted run, from
// a clean slate.
#include <functional>
#include <string>

namespace platform {

class TestControls {
 public:
  // Forgets every timer, block, perform request and source of the main loop.
  static void discardMainRunLoop();
  // Drops the standard user defaults' cached contents so the next read loads
  // the file again (after HOME changed).
  static void reloadStandardUserDefaults();
  // Waits until everything sent to this process before the call has been
  // received and handed to the main queue. False when the process cannot
  // receive or nothing came back in time.
  static bool flushDistributedNotifications();
  // Forgets every distributed-notification observer and stops receiving.
  static void resetDistributedNotifications();
  // `observer` runs on the main thread each time a run on the manual clock
  // is about to wait for background work before it moves the clock on; a
  // test holds background work back until then to make it late.
  static void setBackgroundWaitObserver(std::function<void()> observer);
  // Every text layout is first laid out once more, on a copy, inside
  // `scope`, where the font libraries load what the text needs the first
  // time (null: never); for a count of allocations that leaves those loads
  // out. See detail::setFontLoadScope in platform/FontDrawing.h.
  static void setFontLoadScope(void (*scope)(void (*load)(void* data), void* data));
  // When the main loop, waiting in `mode` on the real clock, would wake
  // unless something woke it before (clock time; infinity for never).
  static double mainRunLoopWakeTime(const std::string& mode);
};

}  // namespace platform
