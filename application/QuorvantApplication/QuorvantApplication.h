#pragma once
// The application's principal class. Its only change to the platform's
// application: mouse-down, mouse-up, key-down and scroll-wheel events go to
// the delegate first.
#include <memory>

#include "platform/Application.h"

class AppDelegate;

class QuorvantApplication : public platform::Application {
 public:
  // The process's application object, made and installed on the first call.
  static std::shared_ptr<QuorvantApplication> sharedApplication();

  std::shared_ptr<AppDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AppDelegate>& delegate) { delegate_ = delegate; }

  void sendEvent(const platform::Event& event) override;

 private:
  std::weak_ptr<AppDelegate> delegate_;
};
