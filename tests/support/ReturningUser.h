#pragma once
// The application started as a returning user would find it: no first-launch
// alerts, and past the first seconds in which requests to show do nothing.
#include <memory>

#include "AppDelegate/AppDelegate.h"
#include "QuorvantApplication/QuorvantApplication.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

// The one-time start-up done and this version welcomed.
inline void markInstalledAndWelcomed() {
  Settings settings;
  settings.load();
  settings.setApplicationHasPerformedOneTimeStartUp(true);
  settings.save();
  auto version = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString");
  if (version && version->string())
    platform::UserDefaults::standard().setString("Welcomed", *version->string());
}

inline std::shared_ptr<AppDelegate> launchForReturningUser() {
  markInstalledAndWelcomed();
  auto delegate = AppDelegate::create();
  delegate->applicationDidFinishLaunching();
  QuorvantApplication::sharedApplication()->setDelegate(delegate);
  platform::RunLoop::main().advanceBy(2.5);
  platform::waitUntilIdle();
  return delegate;
}
