#pragma once
// The per-folder settings of folder items: a record for each folder whose
// settings differ from the default record, which every other folder shares,
// and the lists of items that clean-up last moved out of each folder.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FolderManager/FolderSettings.h"

class FolderItem;

// The keyed object store's key of a list kept for a folder: the path with
// every "/" as ".", a leading "." dropped, then the suffix.
std::string folderStoreKey(const std::string& folderPath, const std::string& suffix);

class FolderManager {
 public:
  static constexpr std::size_t kMaximumRecentlyMovedItems = 6;

  // With the controller's system version.
  static std::shared_ptr<FolderManager> folderManager();
  explicit FolderManager(bool yosemiteOrLater);

  // Sections on, names from A to Z mixed, nothing managed, files and folders
  // aged 5 days by the date they were placed in the folder (creation date
  // before 10.10, which keeps no such date).
  static std::shared_ptr<FolderSettings> makeDefaultSettings(bool yosemiteOrLater);
  const std::shared_ptr<FolderSettings>& defaultSettings() const { return defaultSettings_; }
  const std::map<std::string, std::shared_ptr<FolderSettings>>& folderSettings() const {
    return folderSettings_;
  }

  // The record stored for the item's path, else the default record itself;
  // never null. Callers read it and do not change it.
  std::shared_ptr<FolderSettings> settingsForFolderItem(const FolderItem& item) const;
  // A record equal to the default removes the folder's entry; any other is
  // stored itself under the item's path.
  void setSettings(const std::shared_ptr<FolderSettings>& settings,
                   const FolderItem& forFolderItem);

  // Newest first, at most six, only those that still exist.
  std::vector<std::string> recentlyMovedItemsOfFolderItem(const FolderItem& item) const;
  static std::string keyForMovedItemsForFolderAtPath(const std::string& path);
  std::vector<std::string> loadRecentlyMovedItemsForFolderAtPath(const std::string& path) const;

  // --- clean-up (FolderManager.cpp)
  // Moves, at once and regardless of ages, what the folder's settings would
  // move.
  void moveApplicableConentsOfFolderItemNow(const FolderItem& item);
  // Opens the place where the folder's moved files, or moved subfolders, went.
  void revealSavedFilesOfFolderItem(const FolderItem& item);
  void revealSavedFoldersOfFolderItem(const FolderItem& item);
  void revealSavedItemsForForFolderItem(const FolderItem& item, std::int32_t withDestination);
  // The scan of one folder, in the caller's thread. `movedItems`, when given,
  // collects display name -> destination notice name of what moved.
  void manageContentsForFolderAtPath(const std::string& path, const FolderSettings& withSettings,
                                     bool ignoreAllDates,
                                     std::map<std::string, std::string>* movedItems);
  // A run over all stored folders; while the panel is up only when forced.
  void manageFolderContentsEvenIfQuorvantIsActive(bool evenIfQuorvantIsActive, bool ignoreAllDates);

  // --- the settings dialog (FolderManagerDialog.cpp)
  // Runs the folder's settings dialog modally; stores what OK returns and
  // runs one clean-up pass afterwards.
  void manageSettingsOfFolderItem(const std::shared_ptr<FolderItem>& item);

 private:
  std::shared_ptr<FolderSettings> defaultSettings_;
  std::map<std::string, std::shared_ptr<FolderSettings>> folderSettings_;
};
