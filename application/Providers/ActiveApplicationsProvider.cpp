/*
 * Supplies a tab row with the running applications, optionally followed by the front application's
 * windows and then by recent applications, each of those groups after a visual separator.
 * updateProcesses keeps processes_ in step with the system's process list. It drops
 * background-only and UI-element processes, those without a bundle identifier, and new ones whose
 * identifier or path is on the exempt list, and it moves the front process to the start.
 * Notifications, restored state and menu toggles update that list or the options, then ask the row
 * to rebuild, which goes through numberOfItems and createItemsWithSize. Configuration menus, voice
 * phrases and the quit and hide keys act on the list or on the row's selection.
 */
#include "Providers/ActiveApplicationsProvider.h"

#include <algorithm>

#include "AppDelegate/AppDelegate.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Applications/WindowItem.h"
#include "Providers/ApplicationWindowsProvider.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "WindowManager/WindowManager.h"
#include "common/Settings.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/ProcessManager.h"

namespace {

// Shown when the option is switched on; the doubled \r characters break it into paragraphs.
const std::string kKeepHiddenMessage =
    "While this option is in effect, any Application-specific Auto-Hide settings are ignored and "
    "all Applications will be hidden when in the background.\r\rIf you turn this option off, the "
    "Application-specific Auto-Hide settings will again become effective.\r\rAlso, note that you "
    "can temporarily keep background Applications visible by holding down any modifier key.";

// True only for a boolean true; a missing key or a value of another type reads as false, so absent
// options restore as off.
bool boolIn(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* v = platform::find(state, key);
  return v && v->isBoolean() && *v->boolean();
}

std::shared_ptr<platform::MenuItem> entry(const std::string& title, std::function<void()> action) {
  // The action is copied into the menu callback; an empty function makes the entry do nothing.
  return platform::MenuItem::make(title, [action](const auto&) {
    if (action) action();
  });
}

std::shared_ptr<platform::MenuItem> heading(const std::string& title) {
  auto item = platform::MenuItem::make(title);
  item->setEnabled(false);
  // A disabled, tagged entry that titles the group of entries after it.
  item->setTag(kMenuHeadingTag);
  return item;
}

}  // namespace

std::shared_ptr<ActiveApplicationsProvider> ActiveApplicationsProvider::make() {
  auto provider = std::make_shared<ActiveApplicationsProvider>();
  provider->setCanBeConfigured(true);
  wantsNotifications(provider, true);
  // The first scan runs at creation with every option off; restoreState later rescans from scratch
  // with the restored options.
  provider->updateProcesses();
  return provider;
}

std::shared_ptr<TabRowProviderInformation> ActiveApplicationsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kActiveApplicationsProviderName,
                                                     "ActiveApplicationsProvider");
}

ActiveApplicationsProvider::~ActiveApplicationsProvider() = default;

void ActiveApplicationsProvider::refresh(bool maintain) {
  // The flag is passed for both of the row's arguments; nothing happens while no row is attached.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(maintain, maintain);
}

// Front-application changes rescan and rebuild while keeping the selection.
void ActiveApplicationsProvider::noteThatFrontApplicationChanged(const ApplicationPointer&) {
  updateProcesses();
  refresh(true);
}

void ActiveApplicationsProvider::noteThatRunningApplicationsChanged(const RunningApplicationList&) {
  updateProcesses();
  refresh(true);
}

void ActiveApplicationsProvider::noteThatWindowsHaveChanged(const WindowList&) {
  // Window changes matter only while the front application's windows are shown.
  if (!includeFrontApplicationWindows_) return;
  updateProcesses();
  refresh(true);
}

void ActiveApplicationsProvider::restoreState(const platform::PlistDictionary& state) {
  // The exempt list is replaced, not merged, and non-string entries are skipped.
  exemptApplications_.clear();
  if (const platform::PlistValue* list = platform::find(state, kExemptApplicationsKey);
      list && list->isArray()) {
    for (const auto& value : *list->array())
      if (value.isString()) exemptApplications_.push_back(*value.string());
  }
  dimHiddenApplications_ = boolIn(state, kDimHiddenApplicationsKey);
  includeFrontApplicationWindows_ = boolIn(state, kIncludeFrontApplicationWindowsKey);
  includeRecentApplications_ = boolIn(state, kIncludeRecentApplicationsKey);
  // A full reset rather than an update, so entries listed before the exempt list was restored are
  // filtered again.
  resetProcesses();
}

platform::PlistDictionary ActiveApplicationsProvider::state() const {
  // Starts from the base provider's state so its keys are kept.
  platform::PlistDictionary state = TabRowProvider::state();
  platform::PlistArray exempt;
  for (const auto& entry : exemptApplications_) exempt.emplace_back(entry);
  state[kExemptApplicationsKey] = platform::PlistValue(exempt);
  state[kDimHiddenApplicationsKey] = platform::PlistValue(dimHiddenApplications_);
  state[kIncludeFrontApplicationWindowsKey] = platform::PlistValue(includeFrontApplicationWindows_);
  state[kIncludeRecentApplicationsKey] = platform::PlistValue(includeRecentApplications_);
  return state;
}

void ActiveApplicationsProvider::noteEnvironment(const platform::PlistDictionary& environment) {
  // Reads one 32-bit half of the front process's serial number; a missing or non-integer value
  // gives 0, and the cast keeps only the low 32 bits of larger integers.
  auto half = [&](const std::string& key) -> std::uint32_t {
    const platform::PlistValue* v = platform::find(environment, key);
    return v && v->isInteger() ? static_cast<std::uint32_t>(*v->integer()) : 0;
  };
  // Overwritten by the next updateProcesses, which asks the system for the front process itself.
  frontProcessNumber_ = {half(kEnvironmentKeyFrontProcessSerialNumberHighLong),
                         half(kEnvironmentKeyFrontProcessSerialNumberLowLong)};
}

// ---------------------------------------------------------------- the list

void ActiveApplicationsProvider::resetProcesses() {
  // Clearing first makes every running process pass the filters again, the exempt list included.
  processes_.clear();
  updateProcesses();
}

void ActiveApplicationsProvider::updateProcesses() {
  frontProcessNumber_ = platform::getFrontProcess().value_or(platform::ProcessSerialNumber{});
  const platform::ProcessSerialNumber own = platform::getCurrentProcess();
  // This program comes forward only for its own alerts and dialogs and has
  // no menu bar: the application in front for the user is the menu bar's
  // owner, so a first start under its alert orders the row as any start.
  if (platform::sameProcess(frontProcessNumber_, own))
    if (auto owner = platform::Workspace::shared().menuBarOwningApplication())
      frontProcessNumber_ = owner->processSerialNumber();
  // Mark and sweep: every entry is marked stopped, the scan marks those still present, and
  // erase_if removes the rest; entries found again keep their place and data.
  for (auto& process : processes_) process.running = false;
  std::optional<platform::ProcessSerialNumber> psn =
      platform::getNextProcess(platform::ProcessSerialNumber{0, platform::kNoProcess});
  for (; psn; psn = platform::getNextProcess(*psn)) {
    // This program's own process is never listed.
    if (platform::sameProcess(*psn, own)) continue;
    auto listed = std::find_if(processes_.begin(), processes_.end(), [&](const Process& p) {
      return platform::sameProcess(p.processNumber, *psn);
    });
    if (listed != processes_.end()) {
      listed->running = true;
      continue;
    }
    auto info = platform::processInformationCopyDictionary(*psn);
    // A process whose information cannot be read is skipped on this pass and examined again on the
    // next.
    if (!info) continue;
    auto flag = [&](const std::string& key) {
      const platform::PlistValue* v = platform::find(*info, key);
      // Any value convertible to a boolean counts; a missing or unconvertible value reads as
      // false.
      return v && v->asBool().value_or(false);
    };
    if (flag(platform::kProcessInformationBackgroundOnlyKey) ||
        flag(platform::kProcessInformationUIElementKey))
      continue;
    auto text = [&](const std::string& key) {
      const platform::PlistValue* v = platform::find(*info, key);
      // A missing or non-string value gives an empty string.
      return v && v->isString() ? *v->string() : std::string();
    };
    Process process;
    process.processNumber = *psn;
    process.running = true;
    process.name = text("CFBundleName");
    process.bundlePath = text(platform::kProcessInformationBundlePathKey);
    process.bundleIdentifier = text("CFBundleIdentifier");
    // A process without a bundle identifier is never added and is examined again on every scan.
    if (process.bundleIdentifier.empty()) continue;
    auto running = platform::RunningApplication::runningApplicationsWithBundleIdentifier(
        process.bundleIdentifier);
    // Only the first match is kept; it decides the hidden marking in createItemsWithSize.
    if (!running.empty()) process.runningApplication = running.front();
    const bool exempt = std::any_of(
        exemptApplications_.begin(), exemptApplications_.end(), [&](const std::string& entry) {
          // An entry matches either the bundle identifier or the bundle path, since doNotShowItem
          // stores the identifier or, lacking one, the path.
          return entry == process.bundleIdentifier || entry == process.bundlePath;
        });
    // Exemption is checked only when a process is first added; entries already listed stay until
    // resetProcesses clears the list.
    if (!exempt) processes_.push_back(std::move(process));
  }
  std::erase_if(processes_, [](const Process& p) { return !p.running; });
  auto front = std::find_if(processes_.begin(), processes_.end(), [&](const Process& p) {
    return platform::sameProcess(p.processNumber, frontProcessNumber_);
  });
  // Rotating [begin, front+1) moves the front process to index 0 and shifts those before it right
  // by one: A B C with C in front becomes C A B.
  if (front != processes_.end()) std::rotate(processes_.begin(), front, front + 1);
  // windows_ is refreshed only while the option is on; createItemsWithSize and numberOfItems also
  // check the option before using it.
  if (includeFrontApplicationWindows_) {
    std::string identifier;
    // With no PID or no running application the identifier stays empty, and the window manager is
    // asked for that empty identifier.
    if (auto pid = platform::getProcessPID(frontProcessNumber_))
      if (auto app = platform::RunningApplication::runningApplicationWithProcessIdentifier(*pid))
        identifier = app->bundleIdentifier();
    auto manager = quorvant ? quorvant->windowManager() : nullptr;
    windows_ = manager ? manager->windowsForApplicationWithBundleIdentifier(identifier, false)
                       : WindowList{};
  }
}

std::vector<std::shared_ptr<RecentApplication>>
ActiveApplicationsProvider::shownRecentApplications() const {
  std::vector<std::shared_ptr<RecentApplication>> shown;
  auto manager = quorvant ? quorvant->applicationManager() : nullptr;
  // Empty when the option is off or there is no application manager.
  if (!includeRecentApplications_ || !manager) return shown;
  for (const auto& recent : manager->recentApplications())
    if (recent && platform::fileExistsAtPath(recent->bundlePath)) shown.push_back(recent);
  return shown;
}

void ActiveApplicationsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame(0, 0, size.width, size.height);
  for (const auto& process : processes_) {
    // Skipped here and in numberOfItems alike, so the two agree on these entries.
    if (process.bundlePath.empty()) continue;
    auto item = ApplicationItem::itemWithFrame(frame, process.bundleIdentifier, process.name,
                                               process.bundlePath);
    if (!item) continue;
    // Running-list items carry their serial number as represented object, while recent ones below
    // carry their RecentApplication.
    item->setRepresentedObject(process.processNumber);
    item->setDragability(0);
    // Marked hidden only when a running application was found and reports itself hidden; dimming
    // follows the provider's option.
    item->setMarkedAsHidden(process.runningApplication && process.runningApplication->isHidden());
    item->setDimWhenMarkedAsHidden(dimHiddenApplications_);
    addItem(item);
  }
  if (includeFrontApplicationWindows_ && !windows_.empty()) {
    // One separator before the window group, counted as the +1 for windows in numberOfItems.
    addItem(visualSeparatorWithFrame(frame));
    for (const auto& window : windows_)
      if (auto item = WindowItem::itemWithFrame(frame, window)) addItem(item);
  }
  auto recent = shownRecentApplications();
  if (!recent.empty()) {
    addItem(visualSeparatorWithFrame(frame));
    for (const auto& application : recent) {
      // Recent items are built from name and path only, with no bundle identifier, and are never
      // marked hidden.
      auto item = ApplicationItem::itemWithFrame(frame, application->name, application->bundlePath);
      if (!item) continue;
      item->setRepresentedObject(application);
      item->setDragability(0);
      item->setMarkedAsHidden(false);
      item->setDimWhenMarkedAsHidden(false);
      addItem(item);
    }
  }
}

// Counts what createItemsWithSize makes: records without a bundle path and
// recent applications gone from disk get no slot.
std::uint64_t ActiveApplicationsProvider::numberOfItems() const {
  // With 5 processes of which one has no bundle path, 3 windows and 2 recent applications, the
  // count is 4 + (3+1) + (2+1) = 11.
  std::uint64_t count = static_cast<std::uint64_t>(
      std::count_if(processes_.begin(), processes_.end(),
                    [](const Process& p) { return !p.bundlePath.empty(); }));
  if (includeFrontApplicationWindows_ && !windows_.empty()) count += windows_.size() + 1;
  if (auto recent = shownRecentApplications(); !recent.empty()) count += recent.size() + 1;
  return count;
}

// ---------------------------------------------------------------- menus

MenuItems ActiveApplicationsProvider::menuItemsForConfigure() {
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  // Menu actions capture the provider weakly, so an open menu does not keep it alive and a click
  // after it is gone does nothing.
  std::weak_ptr<ActiveApplicationsProvider> weak =
      std::static_pointer_cast<ActiveApplicationsProvider>(shared_from_this());
  // Turns a member function into a callback that runs it only while the provider still exists.
  auto call = [weak](void (ActiveApplicationsProvider::*member)()) {
    return [weak, member] {
      if (auto self = weak.lock()) ((*self).*member)();
    };
  };
  auto checked = [](std::shared_ptr<platform::MenuItem> item, bool on) {
    // State 1 shows a check mark, 0 shows none.
    item->setState(on ? 1 : 0);
    return item;
  };
  entries.push_back(heading("Options"));
  entries.push_back(
      checked(entry("Include Front Application's Windows",
                    call(&ActiveApplicationsProvider::includeFrontApplicationWindowsSelected)),
              includeFrontApplicationWindows_));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(checked(entry("Dim Hidden Applications",
                                  call(&ActiveApplicationsProvider::dimHiddenApplicationsSelected)),
                            dimHiddenApplications_));
  // Read from the shared settings, where this option is stored, rather than from the provider's
  // own state.
  const bool keepHidden =
      quorvant && quorvant->settings() &&
      quorvant->settings()->activeApplicationsProviderHidesAllBackgroundApplications();
  entries.push_back(checked(entry("Keep Background Applications Hidden",
                                  call(&ActiveApplicationsProvider::hideBackgroundApplications)),
                            keepHidden));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(heading("Actions"));
  auto owner = platform::Workspace::shared().menuBarOwningApplication();
  // Titled after the menu-bar owner; with no owner the title ends in "Except ".
  entries.push_back(entry("Hide All Applications Except " + (owner ? owner->localizedName() : ""),
                          call(&ActiveApplicationsProvider::hideAllApplications)));
  entries.push_back(entry("Quit All Applications Except Finder",
                          call(&ActiveApplicationsProvider::quitAllApplications)));
  entries.push_back(platform::MenuItem::separatorItem());
  // The clear entry appears only while the exempt list has entries.
  if (!exemptApplications_.empty()) {
    entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(
        entry("Clear Do Not Show List", call(&ActiveApplicationsProvider::clearDoNotShowList)));
  }
  return entries;
}

MenuItems ActiveApplicationsProvider::menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                                                const MenuItems&) {
  // Only application items get an entry; null and other item types get an empty list.
  if (!item || item->type() != kItemTypeApplication) return {};
  std::weak_ptr<ActiveApplicationsProvider> weak =
      std::static_pointer_cast<ActiveApplicationsProvider>(shared_from_this());
  std::weak_ptr<Item> weakItem = item;
  // Both the provider and the item are held weakly; the entry does nothing once either is gone.
  auto doNotShow = platform::MenuItem::make(
      "Do Not Show " + item->name().value_or("") + " in Active Applications",
      [weak, weakItem](const auto&) {
        auto self = weak.lock();
        auto target = weakItem.lock();
        if (self && target) self->doNotShowItem(target);
      });
  doNotShow->setRepresentedObject(weakItem);
  return {doNotShow};
}

void ActiveApplicationsProvider::doNotShowItem(const std::shared_ptr<Item>& item) {
  auto application = std::dynamic_pointer_cast<ApplicationItem>(item);
  // Items without a path, or whose path opens no bundle, are not exempted.
  if (!application || !application->path()) return;
  auto bundle = platform::Bundle::bundleWithPath(*application->path());
  if (!bundle) return;
  const std::string identifier = bundle->bundleIdentifier();
  // Stores the bundle identifier, or the path when the bundle has none; duplicates are not
  // checked, so exempting an item twice stores it twice.
  exemptApplications_.push_back(identifier.empty() ? *application->path() : identifier);
  // A full reset, not an update: the item's process is listed already and would survive a plain
  // update.
  resetProcesses();
  refresh(false);
  if (quorvant) quorvant->saveState();
}

void ActiveApplicationsProvider::clearDoNotShowList() {
  exemptApplications_.clear();
  // A plain update is enough here: formerly exempt processes are not listed, so the scan adds them
  // as new.
  updateProcesses();
  if (quorvant) quorvant->saveState();
  refresh(false);
}

void ActiveApplicationsProvider::hideBackgroundApplications() {
  if (!quorvant || !quorvant->settings()) return;
  auto settings = quorvant->settings();
  // Toggles the setting; the explanation appears only when turning it on, and the settings are
  // saved either way.
  const bool now = !settings->activeApplicationsProviderHidesAllBackgroundApplications();
  settings->setActiveApplicationsProviderHidesAllBackgroundApplications(now);
  if (now) quorvant->displayMessage(kKeepHiddenMessage, "Keep Background Applications Hidden");
  settings->save();
}

void ActiveApplicationsProvider::quitAllApplications() {
  if (quorvant) quorvant->dismissQuorvant();
  // Dismisses first, then asks every running instance of each listed bundle identifier except
  // Finder's to terminate, ignoring the results.
  for (const auto& process : processes_) {
    if (process.bundleIdentifier.empty() || process.bundleIdentifier == kFinderBundleIdentifier)
      continue;
    for (auto& running : platform::RunningApplication::runningApplicationsWithBundleIdentifier(
             process.bundleIdentifier))
      (void)running->terminate();
  }
}

void ActiveApplicationsProvider::includeRecentApplicationsSelected() {
  // Flips the option, rebuilds the row without keeping its selection, then saves; the two toggles
  // below follow the same steps.
  includeRecentApplications_ = !includeRecentApplications_;
  refresh(false);
  if (quorvant) quorvant->saveState();
}

void ActiveApplicationsProvider::includeFrontApplicationWindowsSelected() {
  includeFrontApplicationWindows_ = !includeFrontApplicationWindows_;
  refresh(false);
  if (quorvant) quorvant->saveState();
}

void ActiveApplicationsProvider::dimHiddenApplicationsSelected() {
  dimHiddenApplications_ = !dimHiddenApplications_;
  refresh(false);
  if (quorvant) quorvant->saveState();
}

void ActiveApplicationsProvider::hideAllApplications() {
  if (!quorvant) return;
  quorvant->dismissQuorvant();
  quorvant->hideAllBackgroundApplications();
}

// ---------------------------------------------------------------- voice and keys

std::shared_ptr<SpeechRecognitionDetails>
ActiveApplicationsProvider::getSpeechRecognitionDetails() {
  auto details = std::make_shared<SpeechRecognitionDetails>();
  details->setResponder(std::static_pointer_cast<ActiveApplicationsProvider>(shared_from_this()));
  details->setScope(kActiveApplicationsProviderName);
  // One "Quit <name>" phrase per listed process except Finder; invokeByVoiceCommand matches
  // commands against the same text.
  for (const auto& process : processes_)
    if (process.bundleIdentifier != kFinderBundleIdentifier)
      details->phrases().push_back("Quit " + process.name);
  return details;
}

void ActiveApplicationsProvider::invokeByVoiceCommand(const std::string& command) {
  for (const auto& process : processes_) {
    // The first process whose phrase matches is quit and the search stops; of two processes with
    // the same name only the first listed is reached.
    if (process.bundleIdentifier.empty() || "Quit " + process.name != command) continue;
    for (auto& running : platform::RunningApplication::runningApplicationsWithBundleIdentifier(
             process.bundleIdentifier))
      (void)running->terminate();
    return;
  }
}

void ActiveApplicationsProvider::gainActiveStatus() {
  TabRowProvider::gainActiveStatus();
  if (!quorvant) return;
  auto self = std::static_pointer_cast<ActiveApplicationsProvider>(shared_from_this());
  std::weak_ptr<ActiveApplicationsProvider> weak = self;
  // Each handler is installed with the provider as its owner and holds it weakly, so a key press
  // after the provider is gone does nothing.
  quorvant->installKeyCodeHandler(kQuitKeyCode, std::weak_ptr<void>(self), [weak](const auto&) {
    if (auto provider = weak.lock()) provider->quitKeyPressed();
  });
  quorvant->installKeyCodeHandler(kHideKeyCode, std::weak_ptr<void>(self), [weak](const auto&) {
    if (auto provider = weak.lock()) provider->hideKeyPressed();
  });
}

void ActiveApplicationsProvider::relinquishActiveStatus() {
  TabRowProvider::relinquishActiveStatus();
  if (!quorvant) return;
  // Removes the two handlers installed in gainActiveStatus, keyed by this provider.
  auto self = std::static_pointer_cast<void>(shared_from_this());
  quorvant->removeKeyCodeHandler(kQuitKeyCode, self);
  quorvant->removeKeyCodeHandler(kHideKeyCode, self);
}

void ActiveApplicationsProvider::quitKeyPressed() {
  auto row = tabRow();
  // Acts only when the row's selection is an application item; window items and separators are
  // ignored.
  if (auto item = std::dynamic_pointer_cast<ApplicationItem>(row ? row->selectedItem() : nullptr))
    item->quit();
}

void ActiveApplicationsProvider::hideKeyPressed() {
  auto row = tabRow();
  if (auto item = std::dynamic_pointer_cast<ApplicationItem>(row ? row->selectedItem() : nullptr))
    item->hide();
}

void registerApplicationProviders() {
  // A class registered already (a stand-in of a test) is left in place.
  if (!tabRowProviderClassNamed("ActiveApplicationsProvider"))
    registerTabRowProviderClass({"ActiveApplicationsProvider",
                                 [] { return ActiveApplicationsProvider::make(); },
                                 &ActiveApplicationsProvider::information});
  // The same guard for the windows provider, checked independently of the first.
  if (!tabRowProviderClassNamed("ApplicationWindowsProvider"))
    registerTabRowProviderClass({"ApplicationWindowsProvider",
                                 [] { return ApplicationWindowsProvider::make(); },
                                 &ApplicationWindowsProvider::information});
}
