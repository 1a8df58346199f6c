/*
 * Forwards each control to the process-wide object that owns the state: the main run loop, the
 * standard user defaults, the default distributed-notification center or the font drawing code.
 * Nothing is kept in this file.
 */
#include "platform/testing/TestControls.h"

#include "platform/DistributedNotificationCenter.h"
#include "platform/FontDrawing.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace platform {

void TestControls::discardMainRunLoop() {
  RunLoop::main().discardAll();
}

// From RunLoop.cpp, which knows the loop's insides.
double realClockWakeTime(const RunLoop::Impl& impl, const RunLoopMode& mode);

double TestControls::mainRunLoopWakeTime(const std::string& mode) {
  return realClockWakeTime(*RunLoop::main().impl_, mode);
}

void TestControls::reloadStandardUserDefaults() {
  UserDefaults::resetStandard();
}

bool TestControls::flushDistributedNotifications() {
  return DistributedNotificationCenter::defaultCenter().flushForTesting();
}

void TestControls::resetDistributedNotifications() {
  DistributedNotificationCenter::defaultCenter().resetForTesting();
}

void TestControls::setFontLoadScope(void (*scope)(void (*load)(void* data), void* data)) {
  detail::setFontLoadScope(scope);
}

void TestControls::setBackgroundWaitObserver(std::function<void()> observer) {
  RunLoop::main().setBackgroundWaitObserver(std::move(observer));
}

}  // namespace platform
