#pragma once
// The per-folder settings of folder items: a record for each folder whose
// settings differ from the default record, which every other folder shares,
// and the lists of items that clean-up last moved out of each folder.
#include "Services/ManagerServices.h"
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FolderManager/FolderSettings.h"

class FolderItem;
class Timer;
namespace platform {
class SerialQueue;
}

// The keyed object store's key of a list kept for a folder: the path with
// every "/" as ".", a leading "." dropped, then the suffix.
std::string folderStoreKey(const std::string& folderPath, const std::string& suffix);

class FolderManager : public std::enable_shared_from_this<FolderManager> {
 public:
  static constexpr std::size_t kMaximumRecentlyMovedItems = 6;
  static inline const std::string kFolderManagementTimerName = "Folder Management";
  static constexpr double kFolderManagementInterval = 60;
  // The subfolder that destination 0 moves into, and the Desktop's folder
  // that holds destination 2's folders.
  static inline const std::string kSavedItemsFolderName = "Quorvant Saved Items";
  static inline const std::string kSavedItemsFolderIconName = "SavedItemsFolderIcon";

  // With the controller's system version: loads the archive, starts the
  // timer and runs a first clean-up at once.
  static std::shared_ptr<FolderManager> folderManager(ManagerServices services = {});
  // The default record and an empty table only; nothing is read or started.
  explicit FolderManager(bool yosemiteOrLater);
  ~FolderManager();
  FolderManager(const FolderManager&) = delete;
  FolderManager& operator=(const FolderManager&) = delete;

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

  // --- the folders archive
  // "~/Library/Preferences/com.velmora.quorvant.folders", tilde expanded.
  static std::string folderSettingsPath();
  // Replaces the table with the archive's records; anything that does not
  // read as an archive of a dictionary leaves it empty. A file not used whole
  // is kept aside before the next save.
  void loadFolderSettings();
  // Writes the whole table atomically; false when that failed (nothing is
  // written over a file that could not be kept aside or read).
  bool saveFolderSettings() const;
  // The archive's bytes for a table, and a table from them (none when they do
  // not decode to a dictionary of records; `leftOut` learns whether entries
  // that are no records were passed over).
  static std::optional<std::vector<std::uint8_t>> archivedFolderSettings(
      const std::map<std::string, std::shared_ptr<FolderSettings>>& table);
  static std::optional<std::map<std::string, std::shared_ptr<FolderSettings>>>
  unarchivedFolderSettings(const void* bytes, std::size_t length, bool* leftOut = nullptr);

  // --- runs
  // Starts the repeating timer; each tick is a run that waits while the
  // panel is up.
  void startFolderManagementTimer();
  // Scans every stored folder on the manager's serial queue, from a copy of
  // the table, and notifies of what moved. Nothing while the panel is up
  // unless told otherwise.
  void manageFolderContentsEvenIfQuorvantIsActive(bool evenIfActive, bool ignoreAllDates);
  // For quitting: stops the timer, lets no new scan start, tells a running
  // one to stop after its current entry and waits until it has. Scans reach
  // the controller, which quitting takes away. Main thread.
  void endScans();
  // "Removing Clutter..." with one display name and its destination, or the
  // number of items.
  static void deliverMovedItemsNotice(const std::map<std::string, std::string>& movedItems);

  // --- moving one item (any thread)
  static void moveItemAtPath(const std::string& path, const std::string& fromParentFolder,
                             std::int32_t toDestination);
  // Under the first free name, never replacing anything; the new path, or
  // none when the move failed.
  static std::optional<std::string> moveItemAtPath(const std::string& path,
                                                   const std::string& toFolderAtPath);
  static std::optional<std::string> moveItemAtPathToTrashFolder(const std::string& path);
  // "%@/Quorvant Saved Items" of the folder.
  static std::string olderItemsPathForFolder(const std::string& folder, bool withCreate);
  // The folder's own subfolder of "~/Desktop/Quorvant Saved Items".
  static std::string savedItemsPathForFolder(const std::string& folder, bool withCreate);
  // With its intermediate folders, tagged to be kept.
  static void createFolderAtPath(const std::string& path, bool assignCustomIcon);
  // Puts the new path at the front of the folder's list, at most six kept.
  static void recordRecentlyMovedItemAtPath(const std::string& newPath,
                                            const std::string& forSourceFolderAtPath);
  static void saveRecentlyMovedItems(const std::vector<std::string>& items,
                                     const std::string& forFolderAtPath);

  // --- the settings dialog (FolderManagerDialog.cpp)
  // Runs the folder's settings dialog modally; stores what OK returns and
  // runs one clean-up pass afterwards.
  void manageSettingsOfFolderItem(const std::shared_ptr<FolderItem>& item);

 private:
  std::shared_ptr<FolderSettings> defaultSettings_;
  std::map<std::string, std::shared_ptr<FolderSettings>> folderSettings_;
  std::shared_ptr<Timer> timer_;
  // Runs one at a time, so two never move the same entry.
  std::shared_ptr<platform::SerialQueue> queue_;
  bool yosemiteOrLater_ = true;
  // Set by endScans; read by the scans between entries.
  std::shared_ptr<std::atomic<bool>> ending_ = std::make_shared<std::atomic<bool>>(false);
  ManagerServices services_;
};
