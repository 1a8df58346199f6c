#include "FolderManager/FolderManager.h"

#include "Item/FolderItem.h"
#include "Quorvant/Quorvant.h"
#include "platform/FileManager.h"

std::string folderStoreKey(const std::string& folderPath, const std::string& suffix) {
  std::string key = folderPath;
  for (char& c : key)
    if (c == '/') c = '.';
  if (!key.empty() && key.front() == '.') key.erase(0, 1);
  return key + suffix;
}

std::shared_ptr<FolderManager> FolderManager::folderManager() {
  return std::make_shared<FolderManager>(quorvant ? quorvant->isYosemiteOrLater() : true);
}

FolderManager::FolderManager(bool yosemiteOrLater)
    : defaultSettings_(makeDefaultSettings(yosemiteOrLater)) {}

std::shared_ptr<FolderSettings> FolderManager::makeDefaultSettings(bool yosemiteOrLater) {
  auto settings = std::make_shared<FolderSettings>();
  settings->setNotifyWhenMovingItems(true);
  settings->setIncludeRecentContentsInConfigurationMenu(true);
  settings->setIncludeRecentlyMovedContentsInConfigurationMenu(true);
  settings->setIncludeAllContentsInConfigurationMenu(true);
  settings->setContentsSortType(0);
  settings->setContentsSortOrder(-1);
  settings->setContentsSortSegregation(1);
  settings->setManageFiles(false);
  settings->setManageFolders(false);
  settings->setManageExcludeLabelledItems(false);
  settings->setManageExcludeTaggedItems(true);
  const std::int32_t criterion = yosemiteOrLater ? 2 : 0;
  settings->setManageFilesCriterion(criterion);
  settings->setManageFoldersCriterion(criterion);
  settings->setManageFilesDestination(0);
  settings->setManageFoldersDestination(0);
  settings->setManageFilesThresholdMinutes(7200);
  settings->setManageFoldersThresholdMinutes(7200);
  return settings;
}

std::shared_ptr<FolderSettings> FolderManager::settingsForFolderItem(const FolderItem& item) const {
  if (const auto& path = item.path())
    if (auto found = folderSettings_.find(*path); found != folderSettings_.end() && found->second)
      return found->second;
  return defaultSettings_;
}

void FolderManager::setSettings(const std::shared_ptr<FolderSettings>& settings,
                                const FolderItem& forFolderItem) {
  const auto& path = forFolderItem.path();
  if (!path || !settings) return;
  if (settings->areEqualTo(*defaultSettings_))
    folderSettings_.erase(*path);
  else
    folderSettings_[*path] = settings;
}

std::string FolderManager::keyForMovedItemsForFolderAtPath(const std::string& path) {
  return folderStoreKey(path, ".movedItems");
}

std::vector<std::string> FolderManager::loadRecentlyMovedItemsForFolderAtPath(
    const std::string& path) const {
  std::vector<std::string> items;
  if (!quorvant) return items;
  auto stored = quorvant->loadArrayForKey(keyForMovedItemsForFolderAtPath(path));
  if (!stored) return items;
  for (const auto& value : *stored)
    if (const std::string* moved = value.string()) items.push_back(*moved);
  // From the last to the first, as the list is kept newest first.
  for (auto it = items.size(); it-- > 0;)
    if (!platform::fileExistsAtPath(items[it])) items.erase(items.begin() + it);
  return items;
}

std::vector<std::string> FolderManager::recentlyMovedItemsOfFolderItem(
    const FolderItem& item) const {
  const auto& path = item.path();
  if (!path) return {};
  auto items = loadRecentlyMovedItemsForFolderAtPath(*path);
  if (items.size() > kMaximumRecentlyMovedItems) items.resize(kMaximumRecentlyMovedItems);
  return items;
}

// Clean-up comes with the folder management timer; until then nothing moves.
void FolderManager::moveApplicableConentsOfFolderItemNow(const FolderItem&) {}
void FolderManager::revealSavedFilesOfFolderItem(const FolderItem&) {}
void FolderManager::revealSavedFoldersOfFolderItem(const FolderItem&) {}
void FolderManager::revealSavedItemsForForFolderItem(const FolderItem&, std::int32_t) {}
void FolderManager::manageContentsForFolderAtPath(const std::string&, const FolderSettings&, bool,
                                                  std::map<std::string, std::string>*) {}
void FolderManager::manageFolderContentsEvenIfQuorvantIsActive(bool, bool) {}
