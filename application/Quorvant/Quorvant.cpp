/*
 * Builds and owns the application's controller: a global shared pointer to it, a private Parts
 * holding the service objects and managers, and methods that forward to the app delegate, its host
 * view or one of those services. quorvantWithAppDelegate makes the object and then runs
 * initWithAppDelegate, which creates settings and services first, then managers, the drag registry
 * and the row hooks, then registers the providers, so each step finds what it needs. Forwarders to
 * the app delegate answer 0, false or null when there is none; forwarders to Parts assume
 * initialisation has run.
 */
#include "Quorvant/Quorvant.h"

#include "AppDelegate/AppDelegate.h"
#include "CalendarManager/CalendarManager.h"
#include "TagManager/TagManager.h"
#include "ApplicationManager/ApplicationManager.h"
#include "ClipboardManager/ClipboardManager.h"
#include "DecorationManager/DecorationManager.h"
#include "DockManager/DockManager.h"
#include "DocumentManager/DocumentManager.h"
#include "DropboxManager/DropboxManager.h"
#include "Providers/DropboxContentsProvider.h"
#include "Providers/SnagItCapturesProvider.h"
#include "FolderManager/FolderManager.h"
#include "HostView/HostView.h"
#include "ImageManager/ImageManager.h"
#include "ImageManager/WebPageSnapshotClient.h"
#include "Providers/ActiveApplicationsProvider.h"
#include "Providers/ClipboardHistoryProvider.h"
#include "Providers/CalendarItemsProvider.h"
#include "Providers/CustomProvider.h"
#include "Providers/FavoriteItemsProvider.h"
#include "Providers/FolderContentsProvider.h"
#include "Providers/TaggedItemsProvider.h"
#include "Providers/DockItemsProvider.h"
#include "Providers/RecentProviders.h"
#include "Services/AccessibilityTrust.h"
#include "Quorvant/DragRegistry.h"
#include "Services/LogCapture.h"
#include "Services/Notices.h"
#include "Services/ObjectStore.h"
#include "Services/Prompts.h"
#include "Services/SystemServices.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "VoiceControlManager/VoiceControlManager.h"
#include "WindowManager/WindowManager.h"
#include "common/Settings.h"
#include "maker-common/Threads.h"
#include "platform/Log.h"
#include "platform/StoredFile.h"
#include "platform/ThreadCheck.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Window.h"

// Set in initWithAppDelegate before any manager is made; the too-large handler and
// ScopedUserInteraction check it for null before use.
std::shared_ptr<Quorvant> quorvant;

namespace {
// Duration passed for the notice shown when a stored file is refused as too large.
constexpr double kStoreTooLargeNoticeDuration = 2.0;
}  // namespace

// Adding a manager: a member here, its making in initWithAppDelegate and an
// instantiation of manager<> below; the header does not change.
struct Quorvant::Parts {
  // Made with Parts itself, so store, system services and log capture exist from construction; the
  // other services wait for settings and the app delegate.
  std::shared_ptr<ObjectStore> store = std::make_shared<ObjectStore>();
  std::shared_ptr<SystemServices> system = std::make_shared<SystemServices>();
  std::shared_ptr<LogCapture> logCapture = std::make_shared<LogCapture>();
  std::shared_ptr<Notices> notices;
  std::shared_ptr<Prompts> prompts;
  std::shared_ptr<AccessibilityTrust> accessibility;
  // Owned only here; dragRegistry() hands out references into it.
  std::unique_ptr<DragRegistry> drags;
  // What each manager is handed when it is made.
  ManagerServices services;

  // Each find overload is chosen by the pointer type of its unused argument, which is how
  // manager<> picks a member without a switch.
  std::shared_ptr<DockManager> dockManager;
  std::shared_ptr<DockManager> find(DockManager*) const { return dockManager; }
  std::shared_ptr<ImageManager> imageManager;
  std::shared_ptr<DropboxManager> dropboxManager;
  std::shared_ptr<DropboxManager> find(DropboxManager*) const { return dropboxManager; }
  std::shared_ptr<ClipboardManager> clipboardManager;
  std::shared_ptr<ClipboardManager> find(ClipboardManager*) const { return clipboardManager; }
  std::shared_ptr<FolderManager> folderManager;
  std::shared_ptr<FolderManager> find(FolderManager*) const { return folderManager; }
  std::shared_ptr<ImageManager> find(ImageManager*) const { return imageManager; }
  std::shared_ptr<DecorationManager> decorationManager;
  std::shared_ptr<DecorationManager> find(DecorationManager*) const { return decorationManager; }
  std::shared_ptr<ApplicationManager> applicationManager;
  std::shared_ptr<ApplicationManager> find(ApplicationManager*) const { return applicationManager; }
  std::shared_ptr<WindowManager> windowManager;
  std::shared_ptr<WindowManager> find(WindowManager*) const { return windowManager; }
  std::shared_ptr<DocumentManager> documentManager;
  std::shared_ptr<DocumentManager> find(DocumentManager*) const { return documentManager; }
  std::shared_ptr<VoiceControlManager> voiceControlManager;
  std::shared_ptr<VoiceControlManager> find(VoiceControlManager*) const {
    return voiceControlManager;
  }
  // Mutable because find is const: the calendar manager is made on first request, with the
  // services stored above, not during initWithAppDelegate.
  mutable std::shared_ptr<CalendarManager> calendarManager;
  std::shared_ptr<CalendarManager> find(CalendarManager*) const {
    if (!calendarManager) calendarManager = CalendarManager::calendarManager(services);
    return calendarManager;
  }
};

// Defined in this file, so only the types instantiated below link; a type without a find overload
// fails to compile here.
template <class Manager>
std::shared_ptr<Manager> Quorvant::manager() const {
  // The typed null serves only to select the overload.
  return parts_->find(static_cast<Manager*>(nullptr));
}
template std::shared_ptr<DockManager> Quorvant::manager<DockManager>() const;
template std::shared_ptr<ImageManager> Quorvant::manager<ImageManager>() const;
template std::shared_ptr<DropboxManager> Quorvant::manager<DropboxManager>() const;
template std::shared_ptr<FolderManager> Quorvant::manager<FolderManager>() const;
template std::shared_ptr<ClipboardManager> Quorvant::manager<ClipboardManager>() const;
template std::shared_ptr<DecorationManager> Quorvant::manager<DecorationManager>() const;
template std::shared_ptr<ApplicationManager> Quorvant::manager<ApplicationManager>() const;
template std::shared_ptr<WindowManager> Quorvant::manager<WindowManager>() const;
template std::shared_ptr<VoiceControlManager> Quorvant::manager<VoiceControlManager>() const;
template std::shared_ptr<DocumentManager> Quorvant::manager<DocumentManager>() const;
template std::shared_ptr<CalendarManager> Quorvant::manager<CalendarManager>() const;

std::shared_ptr<Quorvant> Quorvant::quorvantWithAppDelegate(
    const std::shared_ptr<AppDelegate>& appDelegate) {
  platform::assertMainThread("Quorvant::quorvantWithAppDelegate");
  // Construction goes through here so initWithAppDelegate runs after make_shared; shared_from_this
  // needs an owning shared_ptr, which the constructor does not yet have.
  auto controller = std::make_shared<Quorvant>(Key());
  controller->initWithAppDelegate(appDelegate);
  return controller;
}

// Parts exists from the first moment, so its default members are ready before initWithAppDelegate.
Quorvant::Quorvant(Key) : parts_(std::make_unique<Parts>()) {}

Quorvant::~Quorvant() = default;

void Quorvant::initWithAppDelegate(const std::shared_ptr<AppDelegate>& appDelegate) {
  // The global comes first: managers reach the controller while being made.
  quorvant = shared_from_this();
  appDelegate_ = appDelegate;
  // A store its reader would refuse is not saved: the user hears of it.
  platform::setStoredFileTooLargeHandler([](const std::string& what) {
    // Shown on the main thread, where displayQuorvantNotification asserts it runs; the global is
    // read when the block runs, so a controller gone by then shows nothing.
    executeBlockOnMainThread(
        [what] {
          if (quorvant)
            quorvant->displayQuorvantNotification("Unable to save " + what + ": too large",
                                                  kStoreTooLargeNoticeDuration);
        },
        0);
  });
  // Settings come first: Notices and the ManagerServices bundle both take them.
  settings_ = Settings::sharedSettings();
  parts_->notices = std::make_shared<Notices>(settings_);
  parts_->prompts = std::make_shared<Prompts>(appDelegate, parts_->system);
  parts_->accessibility = std::make_shared<AccessibilityTrust>(parts_->system, parts_->prompts);
  // Holds every service made above plus the app delegate; it is complete before the first manager
  // receives it.
  parts_->services = ManagerServices{settings_,         parts_->notices, parts_->prompts,
                                     parts_->store,     parts_->logCapture, parts_->system,
                                     appDelegate};
  const ManagerServices& services = parts_->services;
  // The shared tag manager gets its services before registerTaggedItemsProvider runs below.
  TagManager::sharedManager()->setServices(services);
  // Made early because the voice control manager later takes it as a constructor argument.
  parts_->applicationManager = ApplicationManager::applicationManager(services);
  parts_->dockManager = DockManager::dockManager();
  parts_->imageManager = ImageManager::imageManager(services);
  parts_->imageManager->setWebPageSnapshot(WebPageSnapshotClient::client());
  parts_->dropboxManager = DropboxManager::dropboxManager(services);
  parts_->clipboardManager = ClipboardManager::clipboardManager();
  parts_->folderManager = FolderManager::folderManager(services);
  registeredItems_ = ItemRegistry();
  // The registry's queries and the row hooks hold a weak pointer; a strong one kept inside Parts
  // would keep the controller alive through its own member.
  std::weak_ptr<Quorvant> weak = shared_from_this();
  parts_->drags = std::make_unique<DragRegistry>(
      [weak] {
        auto controller = weak.lock();
        // With the controller gone the registry sees no rows, so its row loops do nothing.
        return controller ? controller->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
      },
      [weak] {
        auto controller = weak.lock();
        return controller ? controller->defaultTabRowItemFrame() : platform::Rect();
      });
  // Rows keep their refreshes for the drag's end while one is registered.
  tabrow::setDragOperationQuery([weak] {
    auto controller = weak.lock();
    return controller && controller->dragOperationIsInProgress();
  });
  parts_->decorationManager = std::make_shared<DecorationManager>(services);
  // Providers register after TagManager has its services and the drag hooks are in place.
  registerApplicationProviders();
  registerCustomProvider();
  registerFolderContentsProvider();
  registerTaggedItemsProvider();
  registerFavoriteItemsProvider();
  registerClipboardHistoryProvider();
  registerRecentProviders();
  registerDockItemsProvider();
  registerCalendarItemsProvider();
  registerDropboxContentsProvider();
  registerSnagItCapturesProvider();
  parts_->voiceControlManager =
      std::make_shared<VoiceControlManager>(services, parts_->applicationManager);
  parts_->windowManager =
      WindowManager::windowManagerWithQuorvantWindow(appDelegate ? appDelegate->window() : nullptr);
  eventListeners_ = WeakArray<EventListener>::arrayWithWeakReferences();
  parts_->documentManager = DocumentManager::documentManager();
  // The controller registers itself as the dock manager's delegate; the static cast is checked at
  // compile time against DockManagerDelegate.
  parts_->dockManager->addDelegate(
      std::static_pointer_cast<DockManagerDelegate>(shared_from_this()));
  // Runs after every provider is registered.
  maintainItemHotKeys();
  // Rows forget the hot keys of the items they trash, move or remove.
  tabrow::setClearItemHotKeyHandler(
      [weakSelf = weak_from_this()](const std::shared_ptr<Item>& item) {
        // Once the controller is gone, an item's hot key is left as it is.
        if (auto self = weakSelf.lock()) self->clearItemHotKey(item);
      });
  // The last step, so notification callbacks reach a fully set-up controller.
  platform::UserNotificationCenter::defaultCenter().setDelegate(shared_from_this());
}

// ---------------------------------------------------------------- forwarders

void Quorvant::dismissQuorvant() {
  platform::assertMainThread("Quorvant::dismissQuorvant");
  if (appDelegate_) appDelegate_->dismissQuorvant();
}

// 0 without an app delegate, which a caller cannot tell apart from a delegate state of 0.
int Quorvant::quorvantActivationState() const {
  return appDelegate_ ? appDelegate_->state() : 0;
}

void Quorvant::presentQuorvant() {
  platform::assertMainThread("Quorvant::presentQuorvant");
  if (appDelegate_) appDelegate_->activateApplicationWithActivationMethod(kActivationMethodPresent);
}

// Count of items invoked; 0 without an app delegate.
std::size_t Quorvant::invokeItemsWithName(const std::string& name) {
  return appDelegate_ ? appDelegate_->invokeItemsWithName(name) : 0;
}

std::size_t Quorvant::invokeContainedItemsOfItemsNamed(const std::string& name) {
  return appDelegate_ ? appDelegate_->invokeContainedItemsOfItemWithName(name) : 0;
}

void Quorvant::relaunchQuorvant() {
  if (appDelegate_) appDelegate_->relaunchQuorvant();
}

void Quorvant::addKeyEventMonitor(const std::shared_ptr<EventMonitorProtocol>& monitor) {
  if (appDelegate_) appDelegate_->addKeyEventMonitor(monitor);
}

void Quorvant::installKeyCodeHandler(long keyCode, std::weak_ptr<void> target,
                                     std::function<void(const platform::PlistDictionary&)> action) {
  if (appDelegate_)
    appDelegate_->installKeyCodeHandler(keyCode, std::move(target), std::move(action));
}

void Quorvant::removeKeyCodeHandler(long keyCode, const std::shared_ptr<void>& target) {
  if (appDelegate_) appDelegate_->removeKeyCodeHandler(keyCode, target);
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

bool Quorvant::locationIsInAnyCorner(platform::Point location, int corner,
                                     long& screenIndex) const {
  // False without an app delegate, and screenIndex is then left untouched.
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
  // Empty when the app delegate or its host view is missing.
  return view ? view->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
}

bool Quorvant::quorvantWindowIsVisible() const {
  auto view = hostView();
  auto window = view ? view->window() : nullptr;
  // True only when a host view, its window and that window's visibility all exist and agree.
  return window && window->isVisible();
}

void Quorvant::saveState() {
  if (auto view = hostView()) view->saveState();
}

std::shared_ptr<TabRow> Quorvant::addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>& row,
                                                            int relativePlacement) {
  auto view = hostView();
  return view ? view->addTabRowRelativeToTabRow(row, relativePlacement) : nullptr;
}

void Quorvant::saveStateCoallesced() {
  if (auto view = hostView()) view->saveStateCoallesced();
}

platform::Size Quorvant::tabRowItemSize() const {
  const auto rows = tabRows();
  // Item size comes from the top row; with no rows, or a null first row, it is 0 by 0.
  return rows.empty() || !rows.front() ? platform::Size{0, 0} : rows.front()->itemSize();
}

platform::Rect Quorvant::defaultTabRowItemFrame() const {
  // Placed at the origin, so a decoded saved state makes an item of row size; a top row with 48 by
  // 48 items gives Rect(0, 0, 48, 48).
  const platform::Size size = tabRowItemSize();
  return platform::Rect(0, 0, size.width, size.height);
}

DragRegistry& Quorvant::dragRegistry() const {
  // Precondition: initWithAppDelegate has made the registry, since this dereferences it unchecked.
  return *parts_->drags;
}

// ---------------------------------------------------------------- listeners

void Quorvant::addEventListener(const std::shared_ptr<EventListener>& listener) {
  // Null listeners are ignored rather than stored.
  if (listener) eventListeners_.addObject(listener);
}

void Quorvant::removeEventListener(const std::shared_ptr<EventListener>& listener) {
  if (listener) eventListeners_.removeObject(listener);
}

void Quorvant::sendDisplayConfigurationEvent() {
  for (const auto& listener : eventListeners_.allObjects()) listener->displayConfigurationChanged();
}

void Quorvant::noteMouseHasMovedSignificatly() {
  // Nothing happens without an app delegate or while its content view is hidden.
  if (!appDelegate_ || !appDelegate_->contentViewIsVisible()) return;
  int method = appDelegate_->activationMethod();
  // Command-tab and option-tab activations each have their own setting; every other method goes
  // straight on. Example: option-tab with its setting off returns without change.
  if (method == kActivationMethodCommandTab &&
      !settings_->keepQuorvantActiveWhenMouseMovedWithCommandTabActivation())
    return;
  if (method == kActivationMethodOptionTab &&
      !settings_->keepQuorvantActiveWhenMouseMovedWithOptionTabActivation())
    return;
  appDelegate_->setAllowableDismissalMethodsForPersistingUserInterface();
}

void Quorvant::breakOnDebugFlagSet() {
  // Only logs; nothing else here depends on debugFlag_.
  if (debugFlag_) platform::logFormat("Breaking on Debug Flag");
}

platform::Error Quorvant::errorWithCode(long code, const std::string& description) const {
  // Every error made here carries the controller's error domain.
  return platform::makeError(QuorvantErrorDomain, code, description);
}

// ---------------------------------------------------------------- keyed object store

bool Quorvant::saveArray(const platform::PlistArray& array, const std::string& forKey) {
  // Storage calls pass straight to ObjectStore, which does the key checks and the older dictionary
  // location.
  return parts_->store->saveArray(array, forKey);
}

std::optional<platform::PlistArray> Quorvant::loadArrayForKey(const std::string& key) {
  return parts_->store->loadArrayForKey(key);
}

void Quorvant::deleteArrayForKey(const std::string& key) {
  parts_->store->deleteArrayForKey(key);
}

bool Quorvant::saveDictionary(const platform::PlistDictionary& dictionary,
                              const std::string& forKey) {
  return parts_->store->saveDictionary(dictionary, forKey);
}

std::optional<platform::PlistDictionary> Quorvant::loadDictionaryForKey(const std::string& key) {
  return parts_->store->loadDictionaryForKey(key);
}

void Quorvant::deleteDictionaryForKey(const std::string& key) {
  parts_->store->deleteDictionaryForKey(key);
}

platform::Result<std::string> Quorvant::savedObjectPathWithKey(const std::string& key) {
  return parts_->store->savedObjectPathWithKey(key);
}

platform::Result<std::string> Quorvant::savedDictionaryLegacyPathWithKey(
    const std::string& key) const {
  return parts_->store->savedDictionaryLegacyPathWithKey(key);
}

// ---------------------------------------------------------------- system services

std::string Quorvant::versionString() const {
  return parts_->system->versionString();
}

std::optional<std::vector<std::string>> Quorvant::runOpenPanelWithAllowFiles(
    bool allowFiles, bool allowDirectories,
    const std::optional<std::vector<std::string>>& allowedFileTypes,
    const std::optional<std::string>& directoryURL) {
  // The prompts object is passed by reference, so it must exist, which it does once
  // initWithAppDelegate has run.
  return parts_->system->runOpenPanelWithAllowFiles(allowFiles, allowDirectories, allowedFileTypes,
                                                    directoryURL, *parts_->prompts);
}

std::shared_ptr<platform::Image> Quorvant::imageNamed(const std::string& name) const {
  return parts_->system->imageNamed(name);
}

void Quorvant::hideAllBackgroundApplications() {
  parts_->system->hideAllBackgroundApplications();
}

bool Quorvant::isSystemTrashEmpty() {
  return parts_->system->isSystemTrashEmpty();
}

void Quorvant::emptySystemTrash() {
  parts_->system->emptySystemTrash();
}

bool Quorvant::isDirectoryAtPathEmpty(const std::string& path) const {
  return parts_->system->isDirectoryAtPathEmpty(path);
}

std::optional<std::string> Quorvant::filePathForSystemFolderWithID(unsigned kind) const {
  return parts_->system->filePathForSystemFolderWithID(kind);
}

std::vector<std::string> Quorvant::contentsForSystemFolderWithID(unsigned kind) const {
  return parts_->system->contentsForSystemFolderWithID(kind);
}

void Quorvant::systemVersionFromString(const std::string& text, std::int16_t* major,
                                       std::int16_t* minor, std::int16_t* revision) {
  // Static: parsing needs no controller.
  SystemServices::systemVersionFromString(text, major, minor, revision);
}

void Quorvant::systemVersion(std::int16_t* major, std::int16_t* minor,
                             std::int16_t* revision) const {
  parts_->system->systemVersion(major, minor, revision);
}

bool Quorvant::isMountainLionOrEarlier() const {
  return parts_->system->isMountainLionOrEarlier();
}
bool Quorvant::isMavericksOrLater() const {
  return parts_->system->isMavericksOrLater();
}
bool Quorvant::isYosemiteOrLater() const {
  return parts_->system->isYosemiteOrLater();
}
bool Quorvant::isElCapitanOrLater() const {
  return parts_->system->isElCapitanOrLater();
}

std::string Quorvant::fileNameFromFullPath(const std::string& path, bool withPathExtension) {
  return SystemServices::fileNameFromFullPath(path, withPathExtension);
}

std::string Quorvant::stringFromCGRect(const platform::Rect& rect) {
  return SystemServices::stringFromCGRect(rect);
}

void Quorvant::logRect(const platform::Rect& rect) const {
  parts_->system->logRect(rect);
}
void Quorvant::logPoint(const platform::Point& point) const {
  parts_->system->logPoint(point);
}

// ---------------------------------------------------------------- notices

std::shared_ptr<platform::Window> Quorvant::createQuorvantNotification(const std::string& text) {
  // Creating and displaying notices assert the main thread; showing and dismissing an existing one
  // do not check here.
  platform::assertMainThread("Quorvant::createQuorvantNotification");
  return parts_->notices->createQuorvantNotification(text);
}

std::shared_ptr<platform::Window> Quorvant::displayQuorvantNotification(const std::string& text,
                                                                        double duration) {
  // No delay: after is 0.
  return displayQuorvantNotification(text, duration, 0);
}

std::shared_ptr<platform::Window> Quorvant::displayQuorvantNotification(const std::string& text,
                                                                        double duration,
                                                                        double after) {
  platform::assertMainThread("Quorvant::displayQuorvantNotification");
  return parts_->notices->displayQuorvantNotification(text, duration, after);
}

void Quorvant::showQuorvantNotification(const std::shared_ptr<platform::Window>& notice) {
  parts_->notices->showQuorvantNotification(notice);
}

void Quorvant::dismissQuorvantNotification(const std::shared_ptr<platform::Window>& notice) {
  parts_->notices->dismissQuorvantNotification(notice);
}

void Quorvant::displaySystemNotificationWithTitle(const std::string& title,
                                                  const std::string& details) {
  parts_->notices->displaySystemNotificationWithTitle(title, details);
}

// ---------------------------------------------------------------- accessibility trust

bool Quorvant::hasAccessibilityAccess() {
  return parts_->accessibility->hasAccessibilityAccess();
}

void Quorvant::openAccessibilitySettingsWithOption(int option) {
  parts_->accessibility->openAccessibilitySettingsWithOption(option);
}

void Quorvant::showEnableAssistiveDevicesHelpWithOption(int option) {
  parts_->accessibility->showEnableAssistiveDevicesHelpWithOption(option);
}

void Quorvant::openQuorvantSettingsAfterDelay(double seconds) {
  parts_->accessibility->openQuorvantSettingsAfterDelay(seconds);
}

void Quorvant::openPreferencePaneAtPath(const std::string& path) {
  parts_->accessibility->openPreferencePaneAtPath(path);
}

std::optional<bool> Quorvant::accessibilityAccessFromInformationPasteboard() {
  // Static, so it can be asked without a controller instance.
  return AccessibilityTrust::accessibilityAccessFromInformationPasteboard();
}

// ---------------------------------------------------------------- log capture

std::shared_ptr<FileLogger> Quorvant::fileLogger() const {
  return parts_->logCapture->fileLogger();
}
void Quorvant::beginCapturingLogging() {
  parts_->logCapture->beginCapturingLogging();
}
void Quorvant::endCapturingLogging() {
  parts_->logCapture->endCapturingLogging();
}
bool Quorvant::isCapturingLogging() const {
  return parts_->logCapture->isCapturingLogging();
}
QuorvantLogBlock Quorvant::log() {
  return parts_->logCapture->log();
}

// ---------------------------------------------------------------- modal questions

void Quorvant::beginUserInteraction() {
  parts_->prompts->beginUserInteraction();
}
void Quorvant::endUserInteraction() {
  parts_->prompts->endUserInteraction();
}

// Begin and end are paired by scope, so an early return or exception still ends the interaction;
// with no global controller both do nothing.
ScopedUserInteraction::ScopedUserInteraction() {
  if (quorvant) quorvant->beginUserInteraction();
}
ScopedUserInteraction::~ScopedUserInteraction() {
  if (quorvant) quorvant->endUserInteraction();
}

void Quorvant::displayMessage(const std::string& message, const std::string& withTitle) {
  // Every modal question asserts the main thread before reaching Prompts.
  platform::assertMainThread("Quorvant::displayMessage");
  parts_->prompts->displayMessage(message, withTitle);
}

bool Quorvant::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                        const std::string& actionButtonText) {
  platform::assertMainThread("Quorvant::getConfirmationWithTitle");
  return parts_->prompts->getConfirmationWithTitle(title, message, actionButtonText);
}

bool Quorvant::getConfirmationWithTitle(const std::string& title, const std::string& message,
                                        const std::string& actionButtonText,
                                        const std::string& cancelButtonText) {
  platform::assertMainThread("Quorvant::getConfirmationWithTitle");
  return parts_->prompts->getConfirmationWithTitle(title, message, actionButtonText,
                                                   cancelButtonText);
}

long Quorvant::getOptionWithTitle(const std::string& title, const std::string& message,
                                  const std::string& firstOptionText,
                                  const std::string& secondOptionText,
                                  const std::string& cancelButtonText) {
  platform::assertMainThread("Quorvant::getOptionWithTitle");
  return parts_->prompts->getOptionWithTitle(title, message, firstOptionText, secondOptionText,
                                             cancelButtonText);
}

std::string Quorvant::changeNameOfObject(const std::string& object, const std::string& from) {
  platform::assertMainThread("Quorvant::changeNameOfObject");
  // Returns the name Prompts gives back; what a cancelled edit yields is decided there.
  return parts_->prompts->changeNameOfObject(object, from);
}
