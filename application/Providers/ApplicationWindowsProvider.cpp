/*
 * Builds the Application Windows row from the shared window manager. updateWindows takes either
 * the front application's windows or all windows, and groups them by bundle identifier when
 * sorting by application. Unless hidden windows are included, it drops hidden and minimized ones,
 * then asks the row to refresh. numberOfItems and createItemsWithSize must agree: both count one
 * item per window plus one separator at each change of application, or exactly one access button
 * when accessibility access is missing. Menu actions change the scope, sort or flags, then reload
 * and save, while restoreState and state move the same settings to and from a property-list
 * dictionary.
 */
#include "Providers/ApplicationWindowsProvider.h"

#include "Item/ButtonItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Item/Applications/WindowItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "WindowManager/WindowManager.h"
#include "platform/Bundle.h"
#include "platform/ProcessManager.h"

namespace {

const std::string kAccessibilityButtonName = "Open System Preferences to grant Quorvant access...";
const std::string kMountainLionAccessibilityButtonName =
    "Open Accessibilty to enable access to assistive devices...";
const std::string kNoAccessMessage =
    "Application Windows requires that you grant certain access to Quorvant in the System "
    "Preferences.";
const std::string kMountainLionNoAccessMessage =
    "Application Windows requires that you enable access to assistive devices in the "
    "Accessibility System Preferences.";

// Systems up to 10.8 name the access after assistive devices.
bool mountainLionOrEarlier() {
  // A null quorvant counts as a later system, so the newer wording is used.
  return quorvant && quorvant->isMountainLionOrEarlier();
}

std::string identifierOf(const std::shared_ptr<Window>& window) {
  // Gives an empty string when the window or its owner is null, and sameApplication then treats
  // that string as matching nothing.
  auto owner = window ? window->owningApplication() : nullptr;
  return owner ? owner->bundleIdentifier() : std::string();
}

// Missing identifiers match nothing, another missing one included.
bool sameApplication(const std::string& a, const std::string& b) {
  return !a.empty() && a == b;
}

// Read by type: anything but a non-negative integer is 0.
int integerIn(const platform::PlistDictionary& state, const std::string& key) {
  const platform::PlistValue* v = platform::find(state, key);
  // Example: -3 or 2^31 gives 0, 7 gives 7, and a boolean stored under the key also gives 0.
  if (!v || !v->isInteger() || *v->integer() < 0 || *v->integer() > 0x7fffffff) return 0;
  return static_cast<int>(*v->integer());
}

bool hasAccess() {
  // Without the quorvant object, access is assumed, so the row lists windows instead of showing
  // the access button.
  return !quorvant || quorvant->hasAccessibilityAccess();
}

}  // namespace

std::shared_ptr<ApplicationWindowsProvider> ApplicationWindowsProvider::make() {
  auto provider = std::make_shared<ApplicationWindowsProvider>();
  // The window list is filled once here, so a new provider already has its windows before any
  // change notice arrives.
  provider->setCanBeConfigured(true);
  wantsNotifications(provider, true);
  provider->updateWindows();
  return provider;
}

std::shared_ptr<TabRowProviderInformation> ApplicationWindowsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kApplicationWindowsProviderName,
                                                     "ApplicationWindowsProvider");
}

void ApplicationWindowsProvider::noteThatWindowsHaveChanged(const WindowList&) {
  // Ignores the passed list and rebuilds from the window manager, so scope, grouping and the
  // hidden filter are applied again.
  updateWindows();
}

std::string ApplicationWindowsProvider::name() const {
  // Any scope other than front application is named as all windows.
  return windowsToDisplay_ == kWindowScopeFrontApplication ? "Front Application Windows"
                                                           : "All Application Windows";
}

bool ApplicationWindowsProvider::removeItemFromTabRow(const std::shared_ptr<Item>& item, bool) {
  // Only a pressed close button counts as removed; a window that cannot be
  // closed stays in its row.
  auto windowItem = std::dynamic_pointer_cast<WindowItem>(item);
  if (!windowItem || !windowItem->canBeClosed()) return false;
  windowItem->close();
  return true;
}

std::shared_ptr<platform::RunningApplication> ApplicationWindowsProvider::getFrontApplication()
    const {
  // Each step can fail: there may be no front process, no pid for it, or no running application
  // for that pid. Any failure yields nullptr.
  auto psn = platform::getFrontProcess();
  auto pid = psn ? platform::getProcessPID(*psn) : std::nullopt;
  return pid ? platform::RunningApplication::runningApplicationWithProcessIdentifier(*pid)
             : nullptr;
}

std::int64_t ApplicationWindowsProvider::separatorsForWindows() const {
  // Separators exist only when they are enabled and windows are grouped by application (sort type
  // 0). Example: identifiers A, A, B, empty, empty give 3, because an empty identifier differs
  // from each neighbour, another empty one included.
  if (!includeApplicationSeparators_ || windowsSortType_ != 0) return 0;
  std::int64_t count = 0;
  for (std::size_t i = 1; i < windows_.size(); ++i)
    if (!sameApplication(identifierOf(windows_[i]), identifierOf(windows_[i - 1]))) ++count;
  return count;
}

void ApplicationWindowsProvider::createItemsWithSize(platform::Size size) {
  // Every window item and separator gets the full row size as its frame.
  const platform::Rect frame(0, 0, size.width, size.height);
  // Reset so the count reflects only the separators this call adds.
  numberOfSeparators_ = 0;
  // Without access, the row holds only the access button, matching the 1 that numberOfItems
  // returns in that case.
  if (!hasAccess()) {
    // The button holds a weak pointer, so it does not keep the provider alive, and a click does
    // nothing once the provider is gone.
    std::weak_ptr<ApplicationWindowsProvider> weak =
        std::static_pointer_cast<ApplicationWindowsProvider>(shared_from_this());
    auto button = ButtonItem::itemWithFrame(
        platform::Rect(0, 0, 16, 16), platform::Bundle::main().imageNamed("AccessibilityButton"),
        mountainLionOrEarlier() ? kMountainLionAccessibilityButtonName : kAccessibilityButtonName,
        std::weak_ptr<void>(weak.lock()), [weak](const auto&) {
          if (auto self = weak.lock()) self->openAccessibility();
        });
    if (button) addItem(button);
    return;
  }
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    // Uses the same test as separatorsForWindows, so the separators added match what numberOfItems
    // counted; change one only together with the other.
    if (includeApplicationSeparators_ && windowsSortType_ == 0 && i > 0 &&
        !sameApplication(identifierOf(windows_[i]), identifierOf(windows_[i - 1]))) {
      addItem(visualSeparatorWithFrame(frame));
      ++numberOfSeparators_;
    }
    if (auto item = WindowItem::itemWithFrame(frame, windows_[i])) addItem(item);
  }
}

bool ApplicationWindowsProvider::haveItemsChanged() {
  // Only refreshes the shown name, which follows the scope; item changes are signalled from
  // updateWindows instead.
  if (auto row = tabRow()) row->updateProviderName();
  return false;
}

void ApplicationWindowsProvider::openAccessibility() {
  // Without quorvant nothing happens; otherwise dismissQuorvant runs before the accessibility
  // settings are opened.
  if (!quorvant) return;
  quorvant->dismissQuorvant();
  quorvant->openAccessibilitySettingsWithOption(1);
}

std::uint64_t ApplicationWindowsProvider::numberOfItems() const {
  auto row = tabRow();
  // Besides counting, this shows or hides the row's instructional message, which is why
  // updateWindows calls it and discards the result.
  if (!hasAccess()) {
    if (row)
      row->showInstructionalMessage(mountainLionOrEarlier() ? kMountainLionNoAccessMessage
                                                            : kNoAccessMessage);
    return 1;
  }
  // Example: windows A, A, B, with separators on and sorting by application, give 3 + 1 = 4.
  const auto count = windows_.size() + static_cast<std::size_t>(separatorsForWindows());
  if (row) {
    if (count == 0)
      row->showInstructionalMessage(noOpenWindowsMessage());
    else
      row->hideInstructionalMessage();
  }
  return count;
}

std::string ApplicationWindowsProvider::noOpenWindowsMessage() const {
  if (windowsToDisplay_ != kWindowScopeFrontApplication) return "There are no open windows.";
  auto front = getFrontApplication();
  // With no front application, the name part is empty and the message reads "There are no windows
  // open in ."
  return "There are no windows open in " + (front ? front->localizedName() : std::string()) + ".";
}

std::string ApplicationWindowsProvider::bundleIdentifierOfWindowAtIndex(std::size_t index) const {
  // An index out of range gives an empty identifier instead of failing.
  return index < windows_.size() ? identifierOf(windows_[index]) : std::string();
}

void ApplicationWindowsProvider::updateWindows() {
  auto manager = quorvant ? quorvant->windowManager() : nullptr;
  if (windowsToDisplay_ == kWindowScopeFrontApplication) {
    auto front = getFrontApplication();
    // In front-application scope no grouping or sort is applied here; the windows keep the order
    // the manager returns for that bundle identifier.
    windows_ = manager && front ? manager->windowsForApplicationWithBundleIdentifier(
                                      front->bundleIdentifier(), true)
                                : WindowList{};
  } else if (windowsToDisplay_ == kWindowScopeAll) {
    windows_ = manager ? manager->windows() : WindowList{};
    // Grouping keeps each application at its first appearance and keeps the original order within
    // it. Example: A1, B1, A2, C1, B2 becomes A1, A2, B1, B2, C1. Windows with no identifier never
    // match and keep their own slot. With two or fewer windows grouping cannot change the order,
    // so it is skipped.
    if (windowsSortType_ == 0 && windows_.size() > 2) {
      WindowList grouped;
      // taken marks windows already pulled forward into an earlier group, so they are not added
      // twice.
      std::vector<bool> taken(windows_.size(), false);
      for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (taken[i]) continue;
        grouped.push_back(windows_[i]);
        const std::string identifier = identifierOf(windows_[i]);
        for (std::size_t j = i + 1; j < windows_.size(); ++j) {
          if (!taken[j] && sameApplication(identifier, identifierOf(windows_[j]))) {
            grouped.push_back(windows_[j]);
            taken[j] = true;
          }
        }
      }
      windows_ = std::move(grouped);
    }
  }
  // The one flag drops both hidden and minimized windows.
  if (!includeHiddenWindows_)
    std::erase_if(windows_, [](const auto& w) { return w->hidden() || w->minimized(); });
  auto row = tabRow();
  if (row) row->updateProviderName();
  (void)numberOfItems();
  if (row) row->itemsHaveChangedWithMaintainSelection(false, false);
}

MenuItems ApplicationWindowsProvider::menuItemsForConfigure() {
  // Starts from the base provider's entries and appends this provider's own.
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  std::weak_ptr<ApplicationWindowsProvider> weak =
      std::static_pointer_cast<ApplicationWindowsProvider>(shared_from_this());
  // Each entry holds a weak pointer and a member-function pointer, so choosing it after the
  // provider is gone does nothing.
  auto entry = [weak](const std::string& title, void (ApplicationWindowsProvider::*member)(),
                      bool enabled, bool checked) {
    auto item = platform::MenuItem::make(title, [weak, member](const auto&) {
      if (auto self = weak.lock()) ((*self).*member)();
    });
    item->setEnabled(enabled);
    item->setState(checked ? 1 : 0);
    return item;
  };
  // Sort choices are enabled only in all scope, and the separator choice only when also sorting by
  // application, which mirrors where updateWindows and createItemsWithSize use them.
  const bool all = windowsToDisplay_ == kWindowScopeAll;
  entries.push_back(entry("Front Application Windows",
                          &ApplicationWindowsProvider::frontApplicationWindowsSelected, true,
                          windowsToDisplay_ == kWindowScopeFrontApplication));
  entries.push_back(entry("All Application Windows",
                          &ApplicationWindowsProvider::allApplicationWindowsSelected, true, all));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(entry("Sort By Recent Use",
                          &ApplicationWindowsProvider::sortByRecentUseSelected, all,
                          windowsSortType_ == 1));
  entries.push_back(entry("Sort By Application",
                          &ApplicationWindowsProvider::sortByApplicationSelected, all,
                          windowsSortType_ == 0));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(entry("Include Hidden Windows",
                          &ApplicationWindowsProvider::includeHiddenWindowsSelected, true,
                          includeHiddenWindows_));
  entries.push_back(entry("Include Application Separators",
                          &ApplicationWindowsProvider::includeSpearatorsSelected,
                          all && windowsSortType_ == 0, includeApplicationSeparators_));
  return entries;
}

void ApplicationWindowsProvider::save() {
  if (quorvant) quorvant->saveState();
}

void ApplicationWindowsProvider::allApplicationWindowsSelected() {
  // Choosing the scope already in use returns early, skipping the reload and the save.
  if (windowsToDisplay_ == kWindowScopeAll) return;
  windowsToDisplay_ = kWindowScopeAll;
  updateWindows();
  save();
}

void ApplicationWindowsProvider::frontApplicationWindowsSelected() {
  if (windowsToDisplay_ == kWindowScopeFrontApplication) return;
  windowsToDisplay_ = kWindowScopeFrontApplication;
  updateWindows();
  save();
}

void ApplicationWindowsProvider::includeHiddenWindowsSelected() {
  // Each toggle flips its flag, then reloads so the filter or separators take effect, then saves.
  includeHiddenWindows_ = !includeHiddenWindows_;
  updateWindows();
  save();
}

void ApplicationWindowsProvider::includeSpearatorsSelected() {
  includeApplicationSeparators_ = !includeApplicationSeparators_;
  updateWindows();
  save();
}

void ApplicationWindowsProvider::sortByApplicationSelected() {
  // The sort type is set both here and on the window manager. There is no early return, so
  // choosing the sort already checked still reloads and saves.
  windowsSortType_ = 0;
  if (auto manager = quorvant ? quorvant->windowManager() : nullptr) manager->setWindowsSortType(0);
  updateWindows();
  save();
}

void ApplicationWindowsProvider::sortByRecentUseSelected() {
  windowsSortType_ = 1;
  if (auto manager = quorvant ? quorvant->windowManager() : nullptr) manager->setWindowsSortType(1);
  updateWindows();
  save();
}

void ApplicationWindowsProvider::restoreState(const platform::PlistDictionary& state) {
  // Anything but 1, a missing key included, means sort by application (0).
  windowsSortType_ = integerIn(state, kWindowSortTypeKey) == 1 ? 1 : 0;
  const int scope = integerIn(state, kWindowScopeKey);
  // Any scope but front application, invalid values included, falls back to all windows.
  windowsToDisplay_ = scope == kWindowScopeFrontApplication ? scope : kWindowScopeAll;
  // A flag accepts a boolean or a nonzero integer; a missing key gives the default, and any other
  // type gives false.
  auto flag = [&](const std::string& key, bool missing) {
    const platform::PlistValue* v = platform::find(state, key);
    if (!v) return missing;
    return v->isBoolean() ? *v->boolean() : (v->isInteger() && *v->integer() != 0);
  };
  includeMinimizedWindows_ = flag(kIncludeMinimizedWindowsKey, false);
  includeApplicationSeparators_ = flag(kIncludeApplicationSeparatorsKey, false);
  // Hidden windows default to included, matching the field's initial value.
  includeHiddenWindows_ = flag(kIncludeHiddenWindowsKey, true);
  // Only the name is refreshed here; the window list keeps its old scope and filter until
  // updateWindows next runs.
  if (auto row = tabRow()) row->updateProviderName();
}

platform::PlistDictionary ApplicationWindowsProvider::state() const {
  // Builds on the base provider's dictionary. The two integers are written unsigned and are never
  // negative, so integerIn reads them back unchanged.
  platform::PlistDictionary state = TabRowProvider::state();
  state[kWindowSortTypeKey] = platform::PlistValue(static_cast<unsigned>(windowsSortType_));
  state[kWindowScopeKey] = platform::PlistValue(static_cast<unsigned>(windowsToDisplay_));
  state[kIncludeMinimizedWindowsKey] = platform::PlistValue(includeMinimizedWindows_);
  state[kIncludeApplicationSeparatorsKey] = platform::PlistValue(includeApplicationSeparators_);
  state[kIncludeHiddenWindowsKey] = platform::PlistValue(includeHiddenWindows_);
  return state;
}
