#include "AppDelegate/AppDelegate.h"

#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "Views/BorderlessWindow.h"
#include "common/Settings.h"
#include "maker-common/Coalesce.h"
#include "maker-common/Threads.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/ProcessManager.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

std::weak_ptr<AppDelegate> appDelegate;

namespace {
// The utility timer's interval and the start-up delays, in seconds.
constexpr double kUtilityTimerInterval = 0.5;
constexpr double kActivationAllowedDelay = 2.25;
constexpr double kRunningNoticeDuration = 2.0;
constexpr double kOptionTabHintDelay = 3.0;
constexpr double kOptionTabHintDuration = 3.0;
constexpr double kPreviewHintInterval = 300.0;
}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create() {
  std::shared_ptr<AppDelegate> delegate(new AppDelegate());
  // The panel window of the main interface file.
  delegate->window_ = BorderlessWindow::make(platform::Rect(0, 0, 1440, 900));
  return delegate;
}

AppDelegate::~AppDelegate() {
  if (utilityTimer_) utilityTimer_->invalidate();
}

void AppDelegate::applicationDidFinishLaunching() {
  platform::logFormat("Quorvant is launching...");
  auto self = shared_from_this();
  auto controller = Quorvant::quorvantWithAppDelegate(self);
  platform::logFormat("Quorvant Version: %@", controller->versionString());
  appDelegate = self;

  activationKeyState_ = 0;
  activationState_ = 0;
  deactivationCornerHasBeenExited_ = true;
  diagnosticsEnabled_ = true;
  activationAllowed_ = false;

  controller->settings()->setDelegate(self);
  interactiveWindowLevel_ = platform::kFloatingWindowLevel;
  defaultWindowLevel_ = platform::kScreenSaverWindowLevel;

  determineScreenFrames();
  setupWindow();
  settingsChanged();
  displayConfigurationChanged();
  installUtilityTimer();

  std::weak_ptr<AppDelegate> weak = self;
  displayCallbackToken_ = platform::addDisplayReconfigurationCallback([weak](std::uint32_t) {
    if (auto delegate = weak.lock()) delegate->displayConfigurationChanged();
  });

  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  distributedObserverTokens_[0] = center.addObserver(
      kSettingsChangedNotification, kPreferencePaneObject,
      [weak](const std::string&, const std::string&, const platform::PlistDictionary&) {
        if (auto delegate = weak.lock()) delegate->settingsChangedInPreferencePane();
      });
  distributedObserverTokens_[1] = center.addObserver(
      kPreviewQuorvantNotification, kPreferencePaneObject,
      [weak](const std::string&, const std::string&, const platform::PlistDictionary&) {
        if (auto delegate = weak.lock()) delegate->previewQuorvantSettings();
      });

  auto& defaults = platform::UserDefaults::standard();
  bool firstLaunch = !defaults.objectForKey(kInitialApplicationLaunchKey).has_value();
  if (firstLaunch) defaults.setObject(platform::PlistValue(platform::Date::now()), kInitialApplicationLaunchKey);

  controller->displayQuorvantNotification(
      platform::format("Quorvant %@ is Running", controller->versionString()), kRunningNoticeDuration);

  executeBlockOnMainThread([weak] {
    if (auto delegate = weak.lock()) delegate->activationAllowed_ = true;
  }, kActivationAllowedDelay);

  if (firstLaunch) {
    executeBlockOnMainThread([] {
      if (quorvant)
        quorvant->displayQuorvantNotification("Press Option-Tab (Keep Option Pressed)",
                                              kOptionTabHintDuration);
    }, kOptionTabHintDelay);
  }
}

void AppDelegate::applicationWillTerminate() {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  for (long& token : distributedObserverTokens_) {
    if (token) center.removeObserver(token);
    token = 0;
  }
  if (displayCallbackToken_) platform::removeDisplayReconfigurationCallback(displayCallbackToken_);
  displayCallbackToken_ = 0;
}

void AppDelegate::displayConfigurationChanged() {
  determineScreenFrames();
  if (quorvant) quorvant->sendDisplayConfigurationEvent();
}

void AppDelegate::installUtilityTimer() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  utilityTimer_ = platform::RunLoopTimer::make(kUtilityTimerInterval, true, [weak](platform::RunLoopTimer&) {
    if (auto delegate = weak.lock()) delegate->utilityTimer();
  });
  auto& loop = platform::RunLoop::main();
  loop.addTimer(utilityTimer_, platform::kDefaultRunLoopMode);
  loop.addTimer(utilityTimer_, platform::kRunLoopCommonModes);
}

void AppDelegate::utilityTimer() {
  if (activationState_ == 1 && hostView_) hostView_->idle();
  // Accessibility trust, the event tap's health and voice control join this
  // tick with their own capabilities.
}

void AppDelegate::settingsChanged() {
  if (hostView_) {
    hostView_->setMaximumFrame(hostViewMaximumFrame());
    hostView_->settingsChanged();
  }
}

void AppDelegate::settingsChangedInPreferencePane() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  coalesce([weak] {
    auto delegate = weak.lock();
    if (!delegate || !quorvant) return;
    quorvant->settings()->load();
    delegate->settingsChanged();
  }, "Settings Update", RollingInterval{0.333});
}

void AppDelegate::previewQuorvantSettings() {
  platform::Date now = platform::Date::now();
  bool hintDue = !lastPreviewDate_ || now.timeIntervalSince(*lastPreviewDate_) > kPreviewHintInterval;
  lastPreviewDate_ = now;
  if (hintDue && quorvant) {
    quorvant->displayQuorvantNotification("Press ESC to exit Preview", 1.0);
    auto& loop = platform::RunLoop::main();
    loop.runUntil(platform::clock().now() + 1.5, loop.currentMode());
  }
  activateApplicationWithActivationMethod(kActivationMethodCommandDoubleTap);
}

void AppDelegate::relaunchQuorvant() {
  platform::logFormat("Quorvant is relaunching itself...");
  (void)platform::Workspace::shared().launchAppWithBundleIdentifier(
      QuorvantRelauncherBundleIdentifier,
      platform::kWorkspaceLaunchAndHide | platform::kWorkspaceLaunchWithoutActivation);
  platform::RunLoop::main().terminate();
}

void AppDelegate::reactivatePreviousApp() { platform::setFrontProcess(previousFrontProcess_); }
