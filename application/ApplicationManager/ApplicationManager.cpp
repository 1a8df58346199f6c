/*
 * Owns the `Application` records, saves them to a stored file and drives them with a one-second
 * tick. `init` loads the records before anything else, then starts the tick, subscribes to
 * recent-application and workspace notifications, and records a weak pointer for
 * `currentApplicationManager`. Workspace events refresh the running list, the front application or
 * the recent list and pass each change on to interested receivers. A most-recent-first list of
 * front bundle identifiers, capped at 10, lets the tick credit a still-running application when
 * the actual front process may not count as front. Each setter finds or creates the record and
 * rewrites the whole saved list at once.
 */
#include "ApplicationManager/ApplicationManager.h"

#include <algorithm>

#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/ProcessManager.h"
#include "platform/PropertyList.h"
#include "platform/RecentApplications.h"
#include "platform/StoredFile.h"
#include "platform/ThreadCheck.h"

namespace {
constexpr double kApplicationTickInterval = 1.0;
// The tick keeps its one-a-second grid; a pass may come this much late to
// wake the program together with other work.
constexpr double kApplicationTickTolerance = kApplicationTickInterval / 10;

// Set at the end of `init`; empty once the manager is destroyed.
std::weak_ptr<ApplicationManager> s_applicationManager;

constexpr std::size_t kMaximumRecentFrontMost = 10;
const std::string kApplicationStatesArrayKey = "ApplicationStatesArrayKey";

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Searching resumes at the erase point, so "X.app.app" becomes "X".
void removeAll(std::string& text, const std::string& part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
    text.erase(at, part.size());
}

}  // namespace

// Services are set before `init`, so the records loaded there receive them through `adopted`.
std::shared_ptr<ApplicationManager> ApplicationManager::applicationManager(
    ManagerServices services) {
  auto manager = std::make_shared<ApplicationManager>(Key());
  manager->services_ = std::move(services);
  manager->init();
  return manager;
}

ApplicationManager::ApplicationManager(Key) {}

// A null pointer passes through unchanged.
std::shared_ptr<Application> ApplicationManager::adopted(std::shared_ptr<Application> application) {
  if (application) application->setServices(services_);
  return application;
}

ApplicationManager::~ApplicationManager() {
  removeApplicationObservers();
  if (recentApplicationsObserver_)
    platform::removeRecentApplicationsObserver(recentApplicationsObserver_);
}

// Loading must come first: `addApplicationObservers` ends in `runningApplicationsChanged`, which
// makes fresh records only for identifiers without one. The recent-applications callback does not
// rebuild inside the notification; it queues the rebuild on the main run loop with a delay of 0.
void ApplicationManager::init() {
  loadApplications();
  std::weak_ptr<ApplicationManager> weak = weak_from_this();
  timer_.start(kApplicationTickInterval, true, [weak] {
    if (auto self = weak.lock()) self->idle();
  });
  timer_.setTolerance(kApplicationTickTolerance);
  updateRecentApplications();
  // The rebuild waits in the default mode, like the timer, while menus track.
  recentApplicationsObserver_ = platform::addRecentApplicationsObserver([weak] {
    auto self = weak.lock();
    if (!self) return;
    platform::RunLoop::main().performAfterDelay(
        self->performToken_, "updateRecentApplications",
        [weak] {
          if (auto manager = weak.lock()) manager->updateRecentApplications();
        },
        0);
  });
  // Identifiers listed here never count as front, and
  // `getEffectiveFrontApplicationBundleIdentifier` falls back past them.
  neverFrontMost_ = {"com.velmora.quorvant", "com.apple.WebKit.PluginProcess"};
  addApplicationObservers();
  s_applicationManager = weak;
}

// A launch refreshes both the recent and running lists; a termination, hide or unhide refreshes
// the running list; activation changes re-check the front application. The final call seeds the
// running list and records and runs one tick.
void ApplicationManager::addApplicationObservers() {
  auto& center = platform::Workspace::shared().notificationCenter();
  std::weak_ptr<ApplicationManager> weak = weak_from_this();
  workspaceObservers_.push_back(
      center.addObserver(platform::kWorkspaceDidLaunchApplicationNotification, [weak](const auto&) {
        if (auto self = weak.lock()) self->applicationDidLaunch();
      }));
  for (const auto& name : {platform::kWorkspaceDidTerminateApplicationNotification,
                           platform::kWorkspaceDidHideApplicationNotification,
                           platform::kWorkspaceDidUnhideApplicationNotification}) {
    workspaceObservers_.push_back(center.addObserver(name, [weak](const auto&) {
      if (auto self = weak.lock()) self->runningApplicationsChanged();
    }));
  }
  for (const auto& name : {platform::kWorkspaceDidActivateApplicationNotification,
                           platform::kWorkspaceDidDeactivateApplicationNotification}) {
    workspaceObservers_.push_back(center.addObserver(name, [weak](const auto&) {
      if (auto self = weak.lock()) self->frontmostApplicationChanged();
    }));
  }
  runningApplicationsChanged();
}

void ApplicationManager::removeApplicationObservers() {
  auto& center = platform::Workspace::shared().notificationCenter();
  for (long token : workspaceObservers_) center.removeObserver(token);
  workspaceObservers_.clear();
}

// ---------------------------------------------------------------- panel

void ApplicationManager::windowWillBeDisplayed(const std::shared_ptr<platform::Window>&,
                                               const platform::PlistDictionary&, std::int32_t) {
  // While the panel is shown, `idle` passes `actuallyInFront` as false, so bring-forward does not
  // fire for the effective front application.
  quorvantUIIsVisible_ = true;
}

void ApplicationManager::windowWillBeDismissed(const std::shared_ptr<platform::Window>&) {
  quorvantUIIsVisible_ = false;
}

// ---------------------------------------------------------------- records

std::shared_ptr<Application> ApplicationManager::applicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  for (auto& application : applications_)
    if (application->bundleIdentifier() == bundleIdentifier) return application;
  return nullptr;
}

// The creating form backs every setter, so changing a setting of an unknown application makes and
// keeps a new record with the services attached.
std::shared_ptr<Application> ApplicationManager::applicationWithBundleIdentifier(
    const std::string& bundleIdentifier, bool createIfNone) {
  if (auto found = applicationWithBundleIdentifier(bundleIdentifier)) return found;
  if (!createIfNone) return nullptr;
  auto made = Application::applicationWithBundleIdentifier(bundleIdentifier);
  made->setServices(services_);
  applications_.push_back(made);
  return made;
}

// Matches the serial number each record stored at its last running-instance lookup.
std::shared_ptr<Application> ApplicationManager::applicationWithProcessSerialNumber(
    const platform::ProcessSerialNumber& psn) {
  for (auto& application : applications_)
    if (platform::sameProcess(application->getProcessSerialNumber(), psn)) return application;
  return nullptr;
}

bool ApplicationManager::applicationWithBundleIdentifierIsRunning(
    const std::string& bundleIdentifier) {
  auto application = applicationWithBundleIdentifier(bundleIdentifier);
  return application && application->isRunning();
}

bool ApplicationManager::applicationWithBundleIdentifierCanBeConsideredFrontMost(
    const std::string& bundleIdentifier) const {
  return !contains(neverFrontMost_, bundleIdentifier);
}

std::shared_ptr<Application> ApplicationManager::mostRecentEffectiveFrontApplication() {
  if (recentFrontMost_.empty()) return nullptr;
  return applicationWithBundleIdentifier(recentFrontMost_.front());
}

// ---------------------------------------------------------------- front application

void ApplicationManager::addMostRecentEffectiveFrontMostApplicationBundleIdentifier(
    const std::optional<std::string>& bundleIdentifier) {
  // Moves the identifier to the head without duplicates: [A, B, C] plus B gives [B, A, C]. An
  // eleventh distinct entry drops the oldest.
  if (!bundleIdentifier) return;
  std::erase(recentFrontMost_, *bundleIdentifier);
  recentFrontMost_.insert(recentFrontMost_.begin(), *bundleIdentifier);
  if (recentFrontMost_.size() > kMaximumRecentFrontMost) recentFrontMost_.pop_back();
}

void ApplicationManager::removeApplicationBundleIdentifierFromRecentEffectiveFrontMostApplications(
    const std::string& bundleIdentifier) {
  // Scans from the back and erases the first match found. `std::next(it).base()` converts the
  // reverse iterator to the forward position of that element.
  for (auto it = recentFrontMost_.rbegin(); it != recentFrontMost_.rend(); ++it) {
    if (*it == bundleIdentifier) {
      recentFrontMost_.erase(std::next(it).base());
      return;
    }
  }
}

// A process without information yields the unknown identifier, while information without a string
// identifier yields nullopt.
std::optional<std::string> ApplicationManager::bundleIdentifierFromProcessSerialNumber(
    const platform::ProcessSerialNumber& psn) const {
  auto info = platform::processInformationCopyDictionary(psn);
  if (!info) return kUnknownBundleIdentifier;
  const platform::PlistValue* identifier = platform::find(*info, "CFBundleIdentifier");
  if (!identifier || !identifier->isString()) return std::nullopt;
  return *identifier->string();
}

// An allowed front process, or nullopt, is returned as is; an allowed one is first pushed to the
// head of the recents when it differs. For an excluded front process the latest running recent
// wins: with [A, B], A quit and B running, B is returned. If none is running, the list is emptied
// through a copy, because the removal changes it.
std::optional<std::string> ApplicationManager::getEffectiveFrontApplicationBundleIdentifier() {
  std::optional<std::string> first;
  if (!recentFrontMost_.empty()) first = recentFrontMost_.front();
  std::optional<std::string> front;
  auto psn = platform::getFrontProcess();
  front = psn ? bundleIdentifierFromProcessSerialNumber(*psn) : kUnknownBundleIdentifier;
  if (!front || applicationWithBundleIdentifierCanBeConsideredFrontMost(*front)) {
    if (front && front != first) addMostRecentEffectiveFrontMostApplicationBundleIdentifier(front);
    return front;
  }
  for (const auto& identifier : recentFrontMost_)
    if (applicationWithBundleIdentifierIsRunning(identifier)) return identifier;
  const auto lookedAt = recentFrontMost_;
  for (const auto& identifier : lookedAt)
    removeApplicationBundleIdentifierFromRecentEffectiveFrontMostApplications(identifier);
  return std::nullopt;
}

// Decisions are cached in two lists, so each identifier asks the process manager once. An
// application flagged background-only or as a UI element is not user-facing.
bool ApplicationManager::runningApplicationIsUserFacingApplication(
    const ApplicationPointer& application) {
  const std::string identifier = application->bundleIdentifier();
  if (contains(nonUserFacing_, identifier)) return false;
  if (contains(userFacing_, identifier)) return true;
  auto psn = platform::getProcessForPID(application->processIdentifier());
  auto info = psn ? platform::processInformationCopyDictionary(*psn) : std::nullopt;
  // No answer: counted as user-facing this time and asked again next time.
  if (!info) return true;
  auto flag = [&](const std::string& key) {
    const platform::PlistValue* v = platform::find(*info, key);
    return v && v->asBool().value_or(false);
  };
  const bool userFacing = !flag(platform::kProcessInformationBackgroundOnlyKey) &&
                          !flag(platform::kProcessInformationUIElementKey);
  (userFacing ? userFacing_ : nonUserFacing_).push_back(identifier);
  return userFacing;
}

// ---------------------------------------------------------------- workspace

void ApplicationManager::applicationDidLaunch() {
  updateRecentApplications();
  runningApplicationsChanged();
}

// Each user-facing running application with an identifier but no record gets a fresh record. A
// tick then runs, and after it the receivers are told.
void ApplicationManager::runningApplicationsChanged() {
  runningApplications_ = platform::Workspace::shared().runningApplications();
  for (const auto& running : runningApplications_) {
    const std::string identifier = running->bundleIdentifier();
    if (identifier.empty() || applicationWithBundleIdentifier(identifier)) continue;
    if (runningApplicationIsUserFacingApplication(running))
      applications_.push_back(adopted(Application::applicationWithBundleIdentifier(identifier)));
  }
  idle();
  notifyThatRunningApplicationsChanged(runningApplications_);
}

// Compares the instance pointers and notifies receivers only when the front instance changed.
void ApplicationManager::frontmostApplicationChanged() {
  auto front = platform::Workspace::shared().frontmostApplication();
  if (front == frontApplication_) return;
  frontApplication_ = front;
  notifyThatFrontApplicationChanged(front);
}

void ApplicationManager::notifyThatFrontApplicationChanged(const ApplicationPointer& application) {
  forReceiversThatRespondTo<FrontApplicationChangedReceiver<ApplicationPointer>>(
      [application](auto& receiver) { receiver.noteThatFrontApplicationChanged(application); });
}

void ApplicationManager::notifyThatRunningApplicationsChanged(
    const RunningApplicationList& applications) {
  forReceiversThatRespondTo<RunningApplicationsChangedReceiver<RunningApplicationList>>(
      [applications](auto& receiver) {
        receiver.noteThatRunningApplicationsChanged(applications);
      });
}

void ApplicationManager::notifyThatRecentApplicationsHaveChanged(
    const RecentApplicationList& applications) {
  forReceiversThatRespondTo<RecentApplicationsHaveChangedReceiver<RecentApplicationList>>(
      [applications](auto& receiver) {
        receiver.noteThatRecentApplicationsHaveChanged(applications);
      });
}

// ---------------------------------------------------------------- tick

void ApplicationManager::idle() {
  // When the running count drops, that pass and the next three do nothing. For example, going from
  // 5 to 4 sets the delay to 3, passes then count 3→2, 2→1, 1→0, and the fifth pass runs. Calls
  // from `runningApplicationsChanged` count as passes too.
  const unsigned long count = runningApplications_.size();
  const bool shrink = count < lastNumberOfRunningApplications_;
  lastNumberOfRunningApplications_ = count;
  if (shrink) {
    idleDelayCount_ = 3;
    return;
  }
  if (idleDelayCount_ > 0) {
    --idleDelayCount_;
    return;
  }
  // `gated_` makes a nested call, such as one from a notification raised during a step, return at
  // once.
  if (hidingFrontMostApplication_ || gated_) return;
  gated_ = true;
  const auto effectiveFront = getEffectiveFrontApplicationBundleIdentifier();
  // Records made by a step are visited at the next pass.
  const auto records = applications_;
  for (const auto& record : records) {
    const bool effectively = effectiveFront && *effectiveFront == record->bundleIdentifier();
    record->idleWithIsEffectivelyInFront(effectively, effectively && !quorvantUIIsVisible_);
  }
  monitorPendingExecutionsWithEffectiveFrontApplicationIdenifier(effectiveFront);
  gated_ = false;
}

// ---------------------------------------------------------------- recent applications

bool ApplicationManager::isFinderRunning() {
  for (const auto& running : runningApplications_) {
    if (running->bundleIdentifier() != kFinderBundleIdentifier) continue;
    if (finderBundlePath_.empty()) {
      finderBundlePath_ = running->bundlePath();
      finderIconImage_ = running->icon();
    }
    return true;
  }
  return false;
}

// Rebuilds the recent list from a snapshot. Entries with an empty path, or an empty name once
// ".app" is removed, are skipped, so "Preview.app" becomes "Preview". The identifier is empty when
// no bundle can be read at the path.
void ApplicationManager::updateRecentApplications() {
  recentApplications_.clear();
  bool finderListed = false;
  if (auto snapshot = platform::recentApplicationsSnapshot()) {
    for (const auto& item : *snapshot) {
      if (item.path.empty()) continue;
      std::string name = item.displayName;
      removeAll(name, ".app");
      auto bundle = platform::Bundle::bundleWithPath(item.path);
      const std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
      if (identifier == kFinderBundleIdentifier) finderListed = true;
      if (name.empty()) continue;
      recentApplications_.push_back(
          std::make_shared<RecentApplication>(RecentApplication{name, item.path, identifier, {}}));
    }
  }
  // The Finder goes first only when it is absent from the snapshot, not running, and its path is
  // known from an earlier sighting.
  if (!finderListed && !isFinderRunning() && !finderBundlePath_.empty()) {
    recentApplications_.insert(recentApplications_.begin(),
                               std::make_shared<RecentApplication>(RecentApplication{
                                   "Finder", finderBundlePath_, {}, finderIconImage_}));
  }
  notifyThatRecentApplicationsHaveChanged(recentApplications_);
}

// ---------------------------------------------------------------- settings

namespace {
const std::string kApplicationsStoreName = "applications";
}  // namespace

// Expands "~" to the user's home directory.
std::string ApplicationManager::savedStatePath() {
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant.applications");
}

// A missing store leaves the list as it was. A missing array, or any entry that is not a
// dictionary with a string identifier, marks the file damaged, but the usable records are still
// loaded.
void ApplicationManager::loadApplications() {
  const std::string path = savedStatePath();
  auto root = platform::readStoredDictionary(path, kApplicationsStoreName);
  if (!root) return;
  const platform::PlistValue* states = platform::find(*root, kApplicationStatesArrayKey);
  // A file without the list, or with records that cannot be used, goes aside
  // before the next save writes what was read.
  bool leftOut = !states || !states->isArray();
  if (!leftOut) {
    for (const auto& state : *states->array()) {
      // A record is found by its identifier: one without is of no use.
      const platform::PlistValue* identifier =
          state.isDictionary() ? platform::find(*state.dictionary(), kBundleIdentifierKey) : nullptr;
      if (!identifier || !identifier->string()) {
        leftOut = true;
        continue;
      }
      applications_.push_back(adopted(Application::initWithState(*state.dictionary())));
    }
  }
  if (leftOut)
    platform::markStoredFileDamaged(path, kApplicationsStoreName,
                                    "application records were left out");
}

// Writes every record's state in one array and ignores the result of the write.
void ApplicationManager::saveApplications() {
  platform::PlistArray states;
  for (const auto& application : applications_) states.emplace_back(application->state());
  platform::PlistDictionary root{{kApplicationStatesArrayKey, platform::PlistValue(states)}};
  (void)platform::writeStoredPlist(savedStatePath(), kApplicationsStoreName,
                                   platform::PlistValue(root));
}

void ApplicationManager::setEnsureRunningSetting(int setting, const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setEnsureRunningSetting(setting);
  saveApplications();
}
void ApplicationManager::setAutoHideDuration(int seconds, const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setAutoHideDuration(seconds);
  saveApplications();
}
void ApplicationManager::setAutoQuitDuration(int minutes, const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setAutoQuitDuration(minutes);
  saveApplications();
}
void ApplicationManager::setAutoSaveFrequency(int frequency, const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setAutoSaveFrequency(frequency);
  saveApplications();
}
void ApplicationManager::setBringWindowsForwardTogether(bool value,
                                                        const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setBringsWindowsForwardTogether(value);
  saveApplications();
}
void ApplicationManager::setPreventSleepWhenInFront(bool value,
                                                    const std::string& bundleIdentifier) {
  applicationWithBundleIdentifier(bundleIdentifier, true)->setPreventsSleepWhenInFront(value);
  saveApplications();
}
// The current value reads false when there is no record, so toggling an unknown application
// creates a record with true.
void ApplicationManager::toggleBringWindowsForwardTogetherForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  setBringWindowsForwardTogether(
      !getBringWindowsForwardTogetherForApplicationWithBundleIdentifier(bundleIdentifier),
      bundleIdentifier);
}
void ApplicationManager::togglePreventsSleepWhenInFrontForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  setPreventSleepWhenInFront(
      !getPreventSleepWhenInFrontForApplicationWithBundleIdentifier(bundleIdentifier),
      bundleIdentifier);
}
// For a missing record the getters return the same values a new record holds: 0, -1 or false.
int ApplicationManager::getEnsureRunningSettingForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a ? a->ensureRunningSetting() : 0;
}
int ApplicationManager::getAutoHideDurationForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a ? a->autoHideDuration() : -1;
}
int ApplicationManager::getAutoQuitDurationForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a ? a->autoQuitDuration() : -1;
}
int ApplicationManager::getAutoSaveFrequencyForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a ? a->autoSaveFrequency() : -1;
}
bool ApplicationManager::getBringWindowsForwardTogetherForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a && a->bringsWindowsForwardTogether();
}
bool ApplicationManager::getPreventSleepWhenInFrontForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  auto a = applicationWithBundleIdentifier(bundleIdentifier);
  return a && a->preventsSleepWhenInFront();
}

std::shared_ptr<ApplicationManager> currentApplicationManager() {
  return s_applicationManager.lock();
}
