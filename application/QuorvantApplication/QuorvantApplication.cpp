/*
 * Keeps one QuorvantApplication installed as the platform's shared application and lets its
 * delegate see some events before normal dispatch.
 */
#include "QuorvantApplication/QuorvantApplication.h"

#include "AppDelegate/AppDelegate.h"
#include "platform/NeverDestroyed.h"

std::shared_ptr<QuorvantApplication> QuorvantApplication::sharedApplication() {
  static platform::NeverDestroyed<std::weak_ptr<QuorvantApplication>> made;
  auto application = made.get().lock();
  // A new object is made when the weak reference has expired or another object has since been
  // installed as the shared application.
  if (!application || &platform::Application::shared() != application.get()) {
    application = std::make_shared<QuorvantApplication>();
    made.get() = application;
    platform::Application::setShared(application);
  }
  return application;
}

void QuorvantApplication::sendEvent(const platform::Event& event) {
  auto delegate = delegate_.lock();
  // Without a delegate every event takes the platform's usual path.
  if (!delegate) {
    platform::Application::sendEvent(event);
    return;
  }
  switch (event.type) {
    case platform::kEventLeftMouseDown:
    case platform::kEventRightMouseDown:
      delegate->monitorMouseDown(event);
      break;
    case platform::kEventLeftMouseUp:
      delegate->monitorMouseUp(event);
      break;
    case platform::kEventKeyDown:
      // Key-down and scroll-wheel events stop here when the delegate returns true; mouse events
      // are only observed and always continue to normal dispatch.
      if (delegate->keyDown(event)) return;
      break;
    case platform::kEventScrollWheel:
      if (delegate->scrollWheel(event)) return;
      break;
    default:
      break;
  }
  platform::Application::sendEvent(event);
}
