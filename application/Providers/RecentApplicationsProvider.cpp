/*
 * Keeps a filtered copy of the application manager's recent applications and turns it into row
 * items. updateRecentApplications rebuilds recentApplications_ from the manager and drops each
 * record whose bundle identifier is on exemptApplicationBundleIdentifiers_. It runs on
 * restoreState, excludeItem, resetExemptionListSelected and each change notification; all but
 * restoreState then also ask the row to reload. createItemsWithSize reads only the filtered copy,
 * so the copy must be rebuilt before the row builds its items. The Do Not Show list is saved in
 * the state dictionary, and the two configure menus let the user add to it or empty it.
 */
#include "Providers/RecentApplicationsProvider.h"

#include <algorithm>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"

std::shared_ptr<RecentApplicationsProvider> RecentApplicationsProvider::make() {
  auto provider = std::make_shared<RecentApplicationsProvider>();
  wantsNotifications(provider, true);
  // Fills the list at once, so numberOfItems has a count before any state is restored. With no
  // quorvant or no manager, the list stays empty.
  provider->updateRecentApplications();
  provider->setCanBeConfigured(true);
  return provider;
}

std::shared_ptr<TabRowProviderInformation> RecentApplicationsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kRecentApplicationsProviderName,
                                                     "RecentApplicationsProvider");
}

void RecentApplicationsProvider::refresh() {
  // Does nothing while the provider has no row.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

void RecentApplicationsProvider::restoreState(const platform::PlistDictionary& state) {
  // Cleared first, so a state without the key, or with a value that is not an array, leaves an
  // empty list rather than the old one. Entries that are not strings are skipped.
  exemptApplicationBundleIdentifiers_.clear();
  const platform::PlistValue* list =
      platform::find(state, kRecentApplicationsExemptApplicationsKey);
  if (list && list->isArray())
    for (const auto& value : *list->array())
      if (value.isString()) exemptApplicationBundleIdentifiers_.push_back(*value.string());
  // Reapplies the restored list to the manager's records. No row reload follows here.
  updateRecentApplications();
}

platform::PlistDictionary RecentApplicationsProvider::state() const {
  // Starts from the base class's state so its keys are kept. The exemption key then overwrites any
  // value stored under the same name.
  platform::PlistDictionary state = TabRowProvider::state();
  platform::PlistArray exempt;
  for (const auto& identifier : exemptApplicationBundleIdentifiers_)
    exempt.emplace_back(identifier);
  state[kRecentApplicationsExemptApplicationsKey] = platform::PlistValue(std::move(exempt));
  return state;
}

void RecentApplicationsProvider::updateRecentApplications() {
  // Cleared before the manager check, so with no quorvant or no manager the row becomes empty
  // rather than stale.
  recentApplications_.clear();
  auto manager = quorvant ? quorvant->applicationManager() : nullptr;
  if (!manager) return;
  // Keeps the manager's order and drops null records. For example, records A, B and C, with B's
  // identifier on the list, give A and C.
  for (const auto& application : manager->recentApplications())
    if (application && !recentApplicationIsExempt(*application))
      recentApplications_.push_back(application);
}

bool RecentApplicationsProvider::recentApplicationIsExempt(
    const RecentApplication& application) const {
  // An exact string comparison, linear in the list's length. A duplicate identifier on the list
  // changes nothing here.
  return std::find(exemptApplicationBundleIdentifiers_.begin(),
                   exemptApplicationBundleIdentifiers_.end(),
                   application.bundleIdentifier) != exemptApplicationBundleIdentifiers_.end();
}

void RecentApplicationsProvider::createItemsWithSize(platform::Size size) {
  // Every item gets the same frame, at the origin and of the size the row asks for.
  const platform::Rect frame(0, 0, size.width, size.height);
  for (const auto& application : recentApplications_) {
    // Still installed, as the running applications row asks.
    if (!platform::fileExistsAtPath(application->bundlePath)) continue;
    auto item = ApplicationItem::itemWithFrame(frame, application->name, application->bundlePath);
    if (!item) continue;
    // The record rides on the item, tying the item back to the application it came from.
    item->setRepresentedObject(application);
    addItem(item);
  }
}

MenuItems RecentApplicationsProvider::menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                                                const MenuItems&) {
  // With no item there are no entries. The existing entries passed in are not returned, only this
  // provider's own.
  if (!item) return {};
  // Weak pointers keep the menu action from holding the provider or the item alive. If either is
  // gone when the entry is chosen, the action does nothing.
  std::weak_ptr<RecentApplicationsProvider> weak =
      std::static_pointer_cast<RecentApplicationsProvider>(shared_from_this());
  std::weak_ptr<Item> weakItem = item;
  // An item without a name gives the title "Do Not Show  in Recent Applications", with two spaces.
  const std::string name = item->name().value_or("");
  auto entry = platform::MenuItem::make("Do Not Show " + name + " in Recent Applications",
                                        [weak, weakItem](const auto&) {
                                          auto self = weak.lock();
                                          auto target = weakItem.lock();
                                          if (self && target) self->excludeItem(target);
                                        });
  // Without quorvant the entry keeps its plain title.
  if (quorvant)
    entry->setAttributedTitle(
        quorvant->menuTitleWithBeginning("Do Not Show ", name, " in Recent Applications"));
  entry->setRepresentedObject(weakItem);
  return {entry};
}

void RecentApplicationsProvider::excludeItem(const std::shared_ptr<Item>& item) {
  // Only file system items that have a path can be excluded; any other item is ignored without
  // notice.
  auto fileSystemItem = std::dynamic_pointer_cast<FileSystemItem>(item);
  if (!fileSystemItem || !fileSystemItem->path()) return;
  auto bundle = platform::Bundle::bundleWithPath(*fileSystemItem->path());
  if (!bundle) return;
  // Only identifiers are ever compared: a bundle without one records nothing.
  const std::string identifier = bundle->bundleIdentifier();
  if (identifier.empty()) return;
  // Appended with no duplicate check. The same identifier stored twice still matches only once in
  // recentApplicationIsExempt.
  exemptApplicationBundleIdentifiers_.push_back(identifier);
  // Rebuilds before refreshing, so the reloaded row no longer holds the application.
  updateRecentApplications();
  refresh();
}

MenuItems RecentApplicationsProvider::menuItemsForConfigure() {
  // Keeps the base class's entries and appends the clear entry last.
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  std::weak_ptr<RecentApplicationsProvider> weak =
      std::static_pointer_cast<RecentApplicationsProvider>(shared_from_this());
  entries.push_back(platform::MenuItem::make("Clear Do Not Show List", [weak](const auto&) {
    if (auto self = weak.lock()) self->resetExemptionListSelected();
  }));
  return entries;
}

void RecentApplicationsProvider::resetExemptionListSelected() {
  // Emptying the list lets every manager record back in at the rebuild, apart from those whose
  // bundle is gone.
  exemptApplicationBundleIdentifiers_.clear();
  updateRecentApplications();
  refresh();
}

void RecentApplicationsProvider::noteThatRecentApplicationsHaveChanged(
    const RecentApplicationList&) {
  // The list passed in is ignored. The manager is read again so that the exemptions are applied
  // once more.
  updateRecentApplications();
  refresh();
}
