#include "AppDelegate/AppDelegate.h"

#include "AutoTypeWindowController/AutoTypeWindowController.h"
#include "Item/Custom/WebPageItem.h"
#include "WebPageUtilityWindowController/WebPageUtilityWindowController.h"
#include "ClipboardManager/ClipboardManager.h"
#include "FolderManager/FolderManager.h"
#include "HostView/HostView.h"
#include "Item/Custom/AutoTypeItem.h"
#include "Item/Custom/ScreenShotItem.h"
#include "ScreenShotWindowController/ScreenShotWindowController.h"
#include "Quorvant/Quorvant.h"
#include "Scripting/ScriptingCommands.h"
#include "Views/BorderlessWindow.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "common/Settings.h"
#include "maker-common/Coalesce.h"
#include "maker-common/Threads.h"
#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/ProcessManager.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ScriptCommands.h"
#include "platform/TagQuery.h"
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
// The two modes of the event tap that the run loop has no name for.
const platform::RunLoopMode kGraphicsRunLoopMode = "NSGraphicsRunLoopMode";
const platform::RunLoopMode kEventOnlyRunLoopMode = "EventOnlyMode";
}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create() {
  auto delegate = std::make_shared<AppDelegate>(Key());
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
  // Auto-type items are edited in their dialog.
  AutoTypeItem::setDialogRunner(&AutoTypeWindowController::runForItem);
  ScreenShotItem::setDialogRunner(&ScreenShotWindowController::runForConfiguration);
  // The screen shots' work folder is cleaned hourly.
  ScreenShotItem::load();
  WebPageItem::setEditorRunner(&WebPageUtilityWindowController::runForSettings);

  activationKeyState_ = 0;
  activationState_ = 0;
  deactivationCornerHasBeenExited_ = true;
  diagnosticsEnabled_ = true;
  activationAllowed_ = false;

  controller->settings()->setDelegate(self);
  interactiveWindowLevel_ = platform::kFloatingWindowLevel;
  defaultWindowLevel_ = platform::kScreenSaverWindowLevel;
  keyHandlers_.clear();
  // The tap also works while menus track and modal panels run.
  runLoopModesToTap_ = {platform::kDefaultRunLoopMode, platform::kEventTrackingRunLoopMode,
                        kGraphicsRunLoopMode, platform::kModalPanelRunLoopMode,
                        kEventOnlyRunLoopMode};

  determineScreenFrames();
  setupWindow();
  installGlobalKeyEventMonitor();
  settingsChanged();
  displayConfigurationChanged();
  installEventTaps();
  installUtilityTimer();
  installPrimaryHotKeys();

  std::weak_ptr<AppDelegate> weak = self;
  displayCallbackToken_ = platform::addDisplayReconfigurationCallback(
      weakBind(self, &AppDelegate::displayConfigurationChanged));

  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  distributedObserverTokens_[0] =
      center.addObserver(kSettingsChangedNotification, kPreferencePaneObject,
                         weakBind(self, &AppDelegate::settingsChangedInPreferencePane));
  distributedObserverTokens_[1] =
      center.addObserver(kPreviewQuorvantNotification, kPreferencePaneObject,
                         weakBind(self, &AppDelegate::previewQuorvantSettings));

  registerScriptCommands();
  if (auto listening = platform::ScriptServer::shared().start(); !listening)
    platform::systemLog(platform::LogLevel::Error,
                        "script commands unavailable: " + listening.error().description);

  auto& defaults = platform::UserDefaults::standard();
  bool firstLaunch = !defaults.objectForKey(kInitialApplicationLaunchKey).has_value();
  if (firstLaunch)
    defaults.setObject(platform::PlistValue(platform::Date::now()), kInitialApplicationLaunchKey);

  // Both may run modal alerts: launching waits for the user.
  performOneTimeStartUp();
  welcomeUserIfNewVersion();

  controller->displayQuorvantNotification(
      platform::format("Quorvant %@ is Running", controller->versionString()),
      kRunningNoticeDuration);

  executeBlockOnMainThread(
      [weak] {
        if (auto delegate = weak.lock()) delegate->activationAllowed_ = true;
      },
      kActivationAllowedDelay);

  if (firstLaunch) {
    executeBlockOnMainThread(
        [] {
          quorvant->displayQuorvantNotification("Press Option-Tab (Keep Option Pressed)",
                                                kOptionTabHintDuration);
        },
        kOptionTabHintDelay);
  }
}

void AppDelegate::applicationWillTerminate() {
  // Listening turned the system volume down: it is put back before the end.
  if (auto voice = quorvant ? quorvant->voiceControlManager() : nullptr) voice->stopListening();
  // Background clean-up reaches the controller, which goes once this returns.
  if (auto folders = quorvant ? quorvant->manager<FolderManager>() : nullptr) folders->endScans();
  platform::endTagQueryGatherings();
  // A change asked to be saved a moment from now is saved before the end.
  if (hostView_) hostView_->writePendingState();
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  for (long& token : distributedObserverTokens_) {
    if (token) center.removeObserver(token);
    token = 0;
  }
  platform::ScriptServer::shared().stop();
  if (displayCallbackToken_) platform::removeDisplayReconfigurationCallback(displayCallbackToken_);
  displayCallbackToken_ = 0;
  cancelInputMonitor();
  // The Option-Tab hot keys, the global key monitor and the utility timer
  // end with the process.
  removePrimaryHotKeys();
  removeEventTaps();
}

void AppDelegate::displayConfigurationChanged() {
  determineScreenFrames();
  quorvant->sendDisplayConfigurationEvent();
}

void AppDelegate::installUtilityTimer() {
  utilityTimer_ = platform::RunLoopTimer::make(kUtilityTimerInterval, true,
                                               weakBind(this, &AppDelegate::utilityTimer));
  auto& loop = platform::RunLoop::main();
  loop.addTimer(utilityTimer_, platform::kDefaultRunLoopMode);
  loop.addTimer(utilityTimer_, platform::kRunLoopCommonModes);
}

void AppDelegate::utilityTimer() {
  const bool tapWasEnabled = eventTap_ && eventTap_->isEnabled();
  if (activationState_ == 0 && quorvant->isYosemiteOrLater())
    if (auto voice = quorvant->voiceControlManager()) voice->idleWithEnvironment(environment());
  if (activationState_ == 1 && hostView_) hostView_->idle();

  const bool trusted = quorvant->hasAccessibilityAccess();
  if (trusted && utilityAccessibilityState_ == 0) {
    // Access was just granted: now the tap can be made.
    removeEventTaps();
    installEventTaps();
    if (diagnosticsEnabled_)
      platform::logFormat("Re-installing event taps after Accessibilty Enabled");
    scheduleAccessibilityAlert(&AppDelegate::displayFullyFunctionalAlert,
                               "displayFullyFunctionalAlert");
  }
  if (!trusted && utilityAccessibilityState_ == 1)
    scheduleAccessibilityAlert(&AppDelegate::displayLossInFunctionalityAlert,
                               "displayLossInFunctionalityAlert");
  // An alert about a state that no longer holds is closed.
  if ((!trusted && fullyFunctionalAlert_) || (trusted && lossInFunctionalityAlert_))
    platform::Application::shared().abortModal();
  utilityAccessibilityState_ = trusted ? 1 : 0;

  // Tap health: a source that dropped out of a mode means a new tap; a tap
  // the system turned off (a time-out) is turned on again.
  if (eventTapSource_) {
    auto& loop = platform::RunLoop::main();
    for (const auto& mode : runLoopModesToTap_) {
      if (!loop.containsSource(eventTapSource_, mode)) {
        removeEventTaps();
        installEventTaps();
        break;
      }
    }
  }
  if (!tapWasEnabled && eventTap_) eventTap_->setEnabled(true);
}

void AppDelegate::settingsChanged() {
  cancelInputMonitor();
  installInputMonitor();
  auto settings = quorvant->settings();
  if (settings && settings->applicationActivatesOnOptionTab())
    installPrimaryHotKeysForOptionTabActivationMethod();
  else
    removePrimaryHotKeysForOptionTabActivationMethod();
  if (hostView_) {
    hostView_->setMaximumFrame(hostViewMaximumFrame());
    hostView_->settingsChanged();
  }
  if (auto clipboard = quorvant->clipboardManager(); clipboard && settings)
    clipboard->setHistoryCaptureMode(settings->clipboardManagerHistoryCaptureMode());
}

void AppDelegate::settingsChangedInPreferencePane() {
  settingsUpdatePending_ = true;
  coalesce(weakBind(this, &AppDelegate::applyPendingSettingsUpdate), "Settings Update",
           RollingInterval{0.333});
}

void AppDelegate::applyPendingSettingsUpdate() {
  settingsUpdatePending_ = false;
  if (quorvant) quorvant->settings()->load();
  settingsChanged();
}

void AppDelegate::previewQuorvantSettings() {
  // A preview right after a change shows the change, not the settings before it.
  if (settingsUpdatePending_) {
    cancelCoalesceWithKey("Settings Update");
    applyPendingSettingsUpdate();
  }
  // The rows refreshed for the change are drawn at once, not after their delay.
  if (hostView_) hostView_->runScheduledRefreshes();
  platform::Date now = platform::Date::now();
  bool hintDue =
      !lastPreviewDate_ || now.timeIntervalSince(*lastPreviewDate_) > kPreviewHintInterval;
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

void AppDelegate::reactivatePreviousApp() {
  platform::setFrontProcess(previousFrontProcess_);
}
