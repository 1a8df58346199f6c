#include "Quorvant/Quorvant.h"

#include "AppDelegate/AppDelegate.h"
#include "DockManager/DockManager.h"
#include "HostView/HostView.h"
#include "ImageManager/ImageManager.h"
#include "common/Settings.h"
#include "platform/Log.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Window.h"

std::shared_ptr<Quorvant> quorvant;

std::shared_ptr<Quorvant> Quorvant::quorvantWithAppDelegate(
    const std::shared_ptr<AppDelegate>& appDelegate) {
  auto controller = std::make_shared<Quorvant>(Key());
  controller->initWithAppDelegate(appDelegate);
  return controller;
}

Quorvant::~Quorvant() = default;

void Quorvant::initWithAppDelegate(const std::shared_ptr<AppDelegate>& appDelegate) {
  // The global comes first: managers reach the controller while being made.
  quorvant = shared_from_this();
  appDelegate_ = appDelegate;
  dockManager_ = DockManager::dockManager();
  imageManager_ = ImageManager::imageManager();
  settings_ = Settings::sharedSettings();
  registeredItems_ = WeakArray<Item>::arrayWithWeakReferences();
  eventListeners_ = WeakArray<EventListener>::arrayWithWeakReferences();
  fileLogger_ = nullptr;
  platform::UserNotificationCenter::defaultCenter().setDelegate(shared_from_this());
}

// ---------------------------------------------------------------- forwarders

void Quorvant::dismissQuorvant() {
  if (appDelegate_) appDelegate_->dismissQuorvant();
}

int Quorvant::quorvantActivationState() const { return appDelegate_ ? appDelegate_->state() : 0; }

void Quorvant::presentQuorvant() {
  if (appDelegate_) appDelegate_->activateApplicationWithActivationMethod(kActivationMethodPresent);
}

void Quorvant::relaunchQuorvant() {
  if (appDelegate_) appDelegate_->relaunchQuorvant();
}

void Quorvant::addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (appDelegate_) appDelegate_->addKeyEventMonitor(monitor);
}

void Quorvant::removeKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (appDelegate_) appDelegate_->removeKeyEventMonitor(monitor);
}

void Quorvant::addMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (appDelegate_) appDelegate_->addMouseEventMonitor(monitor);
}

void Quorvant::removeMouseEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (appDelegate_) appDelegate_->removeMouseEventMonitor(monitor);
}

bool Quorvant::locationIsInAnyCorner(platform::Point location, int corner, long& screenIndex) const {
  return appDelegate_ && appDelegate_->locationIsInAnyCorner(location, corner, screenIndex);
}

bool Quorvant::locationIsInCornerOfScreenWithIndex(platform::Point location, int corner,
                                                   long index) const {
  return appDelegate_ && appDelegate_->locationIsInCornerOfScreenWithIndex(location, corner, index);
}

bool Quorvant::locationIsAwayFromCornerOfScreenWithIndex(platform::Point location, int corner,
                                                         long index) const {
  return appDelegate_ &&
         appDelegate_->locationIsAwayFromCornerOfScreenWithIndex(location, corner, index);
}

std::shared_ptr<HostView> Quorvant::hostView() const {
  return appDelegate_ ? appDelegate_->hostView() : nullptr;
}

std::vector<std::shared_ptr<TabRow>> Quorvant::tabRows() const {
  auto view = hostView();
  return view ? view->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
}

bool Quorvant::quorvantWindowIsVisible() const {
  auto view = hostView();
  auto window = view ? view->window() : nullptr;
  return window && window->isVisible();
}

void Quorvant::saveState() {
  if (auto view = hostView()) view->saveState();
}

void Quorvant::saveStateCoallesced() {
  if (auto view = hostView()) view->saveStateCoallesced();
}

// ---------------------------------------------------------------- listeners

void Quorvant::addEventListener(const std::shared_ptr<EventListener>& listener) {
  if (listener) eventListeners_.addObject(listener);
}

void Quorvant::removeEventListener(const std::shared_ptr<EventListener>& listener) {
  if (listener) eventListeners_.removeObject(listener);
}

void Quorvant::sendDisplayConfigurationEvent() {
  for (const auto& listener : eventListeners_.allObjects()) listener->displayConfigurationChanged();
}

void Quorvant::noteMouseHasMovedSignificatly() {
  if (!appDelegate_ || !appDelegate_->contentViewIsVisible()) return;
  int method = appDelegate_->activationMethod();
  if (method == kActivationMethodCommandTab &&
      !settings_->keepQuorvantActiveWhenMouseMovedWithCommandTabActivation())
    return;
  if (method == kActivationMethodOptionTab &&
      !settings_->keepQuorvantActiveWhenMouseMovedWithOptionTabActivation())
    return;
  appDelegate_->setAllowableDismissalMethodsForPersistingUserInterface();
}

void Quorvant::breakOnDebugFlagSet() {
  if (debugFlag_) platform::logFormat("Breaking on Debug Flag");
}

platform::Error Quorvant::errorWithCode(long code, const std::string& description) const {
  return platform::makeError(QuorvantErrorDomain, code, description);
}
