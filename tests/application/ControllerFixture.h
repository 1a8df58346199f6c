#pragma once
// The process-wide controller is set from launch until quit and callers never
// test it for null, so tests make and end it only through these two calls:
// no test leaves a controller behind for the next one, nor resets it by hand.
#include <gtest/gtest.h>

#include <memory>

#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"

inline std::shared_ptr<AppDelegate> launchApplication() {
  EXPECT_EQ(quorvant, nullptr) << "an earlier application was not quit";
  auto delegate = AppDelegate::create();
  delegate->applicationDidFinishLaunching();
  return delegate;
}

inline void quitApplication(std::shared_ptr<AppDelegate>& delegate) {
  if (delegate) delegate->applicationWillTerminate();
  delegate.reset();
  quorvant.reset();
}
