#include "platform/testing/TestControls.h"

#include "platform/DistributedNotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace platform {

void TestControls::discardMainRunLoop() {
  RunLoop::main().discardAll();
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

void TestControls::setBackgroundWaitObserver(std::function<void()> observer) {
  RunLoop::main().setBackgroundWaitObserver(std::move(observer));
}

}  // namespace platform
