/*
 * Runs the automatic clean-up of managed folders and keeps their settings archive. A timer tick or
 * an explicit request copies the settings table and queues scans on the manager's serial queue.
 * Each scan lists a folder's entries, skips invisible, saved-items, labelled or tagged ones, and
 * ages the rest by the chosen date. What is due goes to a subfolder, the Trash or the Desktop's
 * saved-items folder, or is deleted inside a Trash. Each successful move goes to the front of the
 * source folder's moved-items list in the object store, and names gathered during a run reach the
 * main thread as one notice. The store and notices come through weak pointers that folderManager
 * sets, so a scan finds none once their owner has gone.
 */
#include "FolderManager/FolderManager.h"

#include <filesystem>
#include <future>
#include <mutex>

#include "Item/Files/FolderItem.h"
#include "Services/FileMoves.h"
#include "Services/Notices.h"
#include "Services/ObjectStore.h"
#include "Services/SystemServices.h"
#include "TagManager/TagManager.h"
#include "common/AppleScript/AppleScript.h"
#include "common/Timer.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/FileTags.h"
#include "platform/Format.h"
#include "platform/KeyedArchive.h"
#include "platform/NeverDestroyed.h"
#include "platform/LaunchServices.h"
#include "platform/Paths.h"
#include "platform/Recycle.h"
#include "platform/StoredFile.h"
#include "platform/ThreadCheck.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// The tag by which the user keeps an item in a managed folder.
const std::string kKeepTag = "Keep";
// Another writer may take a free name first; the next one is tried then.

// One lock for every folder's moved-items list: a scan records while the
// main thread reads.
// The store and notices of the manager the controller made last, held
// weakly: the clean-up's scans reach them from their queue, and they go
// with the controller that owns them.
struct FolderServices {
  std::weak_ptr<ObjectStore> objectStore;
  std::weak_ptr<Notices> notices;
};

// A function-local static, so the lock exists before its first use whatever the order of static
// initialisation.
std::mutex& servicesLock() {
  static std::mutex lock;
  return lock;
}

FolderServices& currentServices() {
  static platform::NeverDestroyed<FolderServices> services;
  return services.get();
}

struct HeldFolderServices {
  std::shared_ptr<ObjectStore> objectStore;
  std::shared_ptr<Notices> notices;
};

// Both pointers are locked under the services lock and returned as strong copies, so each stays
// alive while the caller uses it even if its owner lets go meanwhile; either may be null.
HeldFolderServices folderServices() {
  std::lock_guard lock(servicesLock());
  return {currentServices().objectStore.lock(), currentServices().notices.lock()};
}

std::mutex& movedItemsLock() {
  static std::mutex lock;
  return lock;
}

// Keeps a lone "/" whole: "/a//" becomes "/a", and "/" stays "/".
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Trailing slashes go first because fs::path gives an empty filename for "/a/": "/a/b/" gives "b",
// and "/" gives an empty name.
std::string lastPathComponent(const std::string& path) {
  return fs::path(withoutTrailingSlashes(path)).filename().string();
}

// Avoids a double slash at the root: ("/", "x") gives "/x", and ("/a/", "x") gives "/a/x".
std::string joined(const std::string& folder, const std::string& name) {
  const std::string trimmed = withoutTrailingSlashes(folder);
  return trimmed == "/" ? "/" + name : trimmed + "/" + name;
}

// The Desktop folder that holds destination 2's per-folder subfolders.
std::string desktopSavedItemsPath() {
  return joined(platform::desktopDirectory(), FolderManager::kSavedItemsFolderName);
}

// Saved-items folders are known by their place too, so one whose tag could
// not be written is never moved into itself or thrown away.
bool isSavedItemsFolder(const std::string& folder, const std::string& entry) {
  // Every entry of the Desktop's saved-items folder counts, so the per-folder subfolders kept
  // there are never cleaned up themselves.
  return lastPathComponent(entry) == FolderManager::kSavedItemsFolderName ||
         withoutTrailingSlashes(folder) == desktopSavedItemsPath();
}

// Matched by the last component only, so any folder named ".Trash" counts, wherever it is.
bool isTrashFolder(const std::string& folder) {
  return lastPathComponent(folder) == ".Trash";
}

// The caller holds movedItemsLock. Values that are not strings are dropped, and so are paths that
// no longer exist; a missing store or key gives an empty list.
std::vector<std::string> loadMovedItemsLocked(const std::string& folder) {
  std::vector<std::string> items;
  const auto store = folderServices().objectStore;
  if (!store) return items;
  auto stored = store->loadArrayForKey(FolderManager::keyForMovedItemsForFolderAtPath(folder));
  if (!stored) return items;
  for (const auto& value : *stored)
    if (const std::string* moved = value.string()) items.push_back(*moved);
  // From the last to the first, as the list is kept newest first.
  for (auto it = items.size(); it-- > 0;)
    if (!platform::fileExistsAtPath(items[it])) items.erase(items.begin() + it);
  return items;
}

// The caller holds movedItemsLock; without a store nothing is written, and a failed save is
// ignored.
void saveMovedItemsLocked(const std::vector<std::string>& items, const std::string& folder) {
  const auto store = folderServices().objectStore;
  if (!store) return;
  platform::PlistArray array(items.begin(), items.end());
  (void)store->saveArray(array, FolderManager::keyForMovedItemsForFolderAtPath(folder));
}

// The date a criterion ages an entry by; none for an unknown criterion, and
// for the placed-in-folder date on systems that keep none.
std::optional<platform::Date> dateForCriterion(const platform::ItemAttributes& attributes,
                                               std::int32_t criterion, bool yosemiteOrLater) {
  switch (criterion) {
    case 0:
      return attributes.creationDate;
    case 1:
      return attributes.modificationDate;
    case 2:
      // Example: criterion 2 on a system before 10.10 gives no date, so the entry is never due
      // unless all dates are ignored.
      if (yosemiteOrLater) return attributes.addedDate;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The attribute mask to fetch for the criterion; 0 asks for no dates, and an unknown criterion
// gets no date from dateForCriterion either.
platform::ItemDates datesForCriterion(std::int32_t criterion) {
  switch (criterion) {
    case 0:
      return platform::kItemCreationDate;
    case 1:
      return platform::kItemModificationDate;
    case 2:
      return platform::kItemAddedDate;
    default:
      return 0;
  }
}

bool destinationMovesFrom(const std::string& folder, std::int32_t destination) {
  // Destinations 0 to 2 always move; anything else is skipped before any date is read.
  if (destination >= 0 && destination <= 2) return true;
  // Only the Trash deletes for good; a damaged archive elsewhere moves nothing.
  return destination == 3 && isTrashFolder(folder);
}

// Scans one folder's top level once. `ending`, when given, is checked before each entry, so a quit
// stops the scan between moves rather than in the middle of one.
void manageContents(const std::string& path, const FolderSettings& settings, bool ignoreAllDates,
                    bool yosemiteOrLater, std::map<std::string, std::string>* movedItems,
                    const std::atomic<bool>* ending = nullptr) {
  // Nothing managed: the folder is not even listed.
  if (!settings.manageFiles() && !settings.manageFolders()) return;
  const platform::Date now = platform::Date::now();

  // The names first: moves change the folder while it is walked.
  std::vector<std::string> names;
  {
    // A listing error ends the loop but keeps the names gathered so far; entries that deny
    // permission are skipped instead of failing the listing.
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
  }
  // The folder's hidden names, read once for the whole scan.
  const platform::InvisibleNames invisible(path);
  for (const auto& name : names) {
    if (ending && ending->load()) return;
    if (invisible.contains(name)) continue;
    const std::string entry = joined(path, name);
    if (isSavedItemsFolder(path, entry)) continue;
    if (settings.manageExcludeLabelledItems() &&
        TagManager::doesFileSystemItemAtPathHaveAFinderLabel(entry))
      continue;
    // With this setting only the user's tag protects an entry; the internal tag checked next,
    // which folders made by createFolderAtPath carry, protects whatever the settings say.
    if (settings.manageExcludeTaggedItems() && TagManager::isFileSystemItemAtPath(entry, kKeepTag))
      continue;
    if (TagManager::isFileSystemItemAtPath(entry, QuorvantInternalKeepTag)) continue;

    // The kind alone first; dates only for what is managed.
    auto attributes = platform::itemAttributesAtPath(entry, 0);
    if (!attributes) continue;  // gone meanwhile
    bool isFolder = attributes->kind == platform::FileKind::Directory;
    // A package is a directory on disk but is handled as a file, so the file settings apply to it.
    if (isFolder) {
      const auto flags = platform::copyItemInfoForPath(entry);
      if (flags && (*flags & platform::kLSItemInfoIsPackage)) isFolder = false;
    }
    std::int64_t threshold = 0;
    std::int32_t destination = 0, criterion = 0;
    if (isFolder && settings.manageFolders()) {
      threshold = settings.manageFoldersThresholdMinutes();
      destination = settings.manageFoldersDestination();
      criterion = settings.manageFoldersCriterion();
    } else if (!isFolder && settings.manageFiles()) {
      threshold = settings.manageFilesThresholdMinutes();
      destination = settings.manageFilesDestination();
      criterion = settings.manageFilesCriterion();
    }
    // A threshold of 0 skips the entry: its kind is not managed, or its threshold is zero or
    // negative.
    if (threshold <= 0) continue;
    if (!destinationMovesFrom(path, destination)) continue;

    // With ignoreAllDates every managed entry is due, and no dates are read.
    bool due = ignoreAllDates;
    if (!due) {
      const auto dated = platform::itemAttributesAtPath(entry, datesForCriterion(criterion));
      if (!dated) continue;  // gone meanwhile
      if (const auto date = dateForCriterion(*dated, criterion, yosemiteOrLater)) {
        // Example: with a threshold of 7200, an entry added 7199.5 minutes ago gives 7199 and is
        // not due; half a minute later it gives 7200 and is. With no date for the criterion the
        // entry stays not due.
        const auto minutes =
            static_cast<std::int64_t>(now.timeIntervalSince(*date) / 60.0);  // cut off
        due = minutes >= threshold;
      }
    }
    if (!due) continue;
    // Static and free of manager state, so it can run here on the queue.
    FolderManager::moveItemAtPath(entry, path, destination);
    // A failed move counts too: it is tried again on the next tick.
    if (movedItems)
      (*movedItems)[SystemServices::fileNameFromFullPath(entry, false)] =
          FolderSettings::folderNameForContentsManageDestination(destination);
  }
}

}  // namespace

// Example: "/Users/a/Desktop" with ".movedItems" gives "Users.a.Desktop.movedItems".
std::string folderStoreKey(const std::string& folderPath, const std::string& suffix) {
  std::string key = folderPath;
  for (char& c : key)
    if (c == '/') c = '.';
  if (!key.empty() && key.front() == '.') key.erase(0, 1);
  return key + suffix;
}

std::shared_ptr<FolderManager> FolderManager::folderManager(ManagerServices services) {
  {
    std::lock_guard lock(servicesLock());
    // Published before anything can scan; a later call replaces what the helpers reach.
    currentServices() = {services.objectStore, services.notices};
  }
  auto manager = std::make_shared<FolderManager>(
      services.system ? services.system->isYosemiteOrLater() : true);
  manager->services_ = services;
  // The store works out its folder on first use: here, before a scan
  // records from the queue.
  if (services.objectStore)
    (void)services.objectStore->savedObjectPathWithKey(keyForMovedItemsForFolderAtPath("/"));
  // Loaded before the first run below, which copies the table; an empty table makes that run
  // return at once.
  manager->loadFolderSettings();
  manager->startFolderManagementTimer();
  manager->manageFolderContentsEvenIfQuorvantIsActive(false, false);
  return manager;
}

FolderManager::FolderManager(bool yosemiteOrLater)
    : defaultSettings_(makeDefaultSettings(yosemiteOrLater)),
      queue_(std::make_shared<platform::SerialQueue>(kFolderManagementTimerName)),
      yosemiteOrLater_(yosemiteOrLater) {}

FolderManager::~FolderManager() {
  if (timer_) timer_ = timer_->done();
}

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
  // Compared by value, so the table keeps only folders that differ and a reset to the defaults
  // shrinks the archive; the archive is rewritten either way, and a failed write is ignored.
  if (settings->areEqualTo(*defaultSettings_))
    folderSettings_.erase(*path);
  else
    folderSettings_[*path] = settings;
  (void)saveFolderSettings();
}

std::string FolderManager::keyForMovedItemsForFolderAtPath(const std::string& path) {
  // Example: "/a/b" gives "a.b.movedItems".
  return folderStoreKey(path, ".movedItems");
}

std::vector<std::string> FolderManager::loadRecentlyMovedItemsForFolderAtPath(
    const std::string& path) const {
  std::lock_guard lock(movedItemsLock());
  return loadMovedItemsLocked(path);
}

void FolderManager::saveRecentlyMovedItems(const std::vector<std::string>& items,
                                           const std::string& forFolderAtPath) {
  std::lock_guard lock(movedItemsLock());
  saveMovedItemsLocked(items, forFolderAtPath);
}

void FolderManager::recordRecentlyMovedItemAtPath(const std::string& newPath,
                                                  const std::string& forSourceFolderAtPath) {
  // Empty paths are never recorded.
  if (newPath.empty() || forSourceFolderAtPath.empty()) return;
  // Read, changed and stored as one step: two scans never lose each other's.
  std::lock_guard lock(movedItemsLock());
  // Vanished paths are pruned on load, so the six kept were live at this moment.
  auto items = loadMovedItemsLocked(forSourceFolderAtPath);
  items.insert(items.begin(), newPath);
  // Example: six stored plus the new one at the front makes seven, and the oldest is cut.
  if (items.size() > kMaximumRecentlyMovedItems) items.resize(kMaximumRecentlyMovedItems);
  saveMovedItemsLocked(items, forSourceFolderAtPath);
}

std::vector<std::string> FolderManager::recentlyMovedItemsOfFolderItem(
    const FolderItem& item) const {
  const auto& path = item.path();
  if (!path) return {};
  auto items = loadRecentlyMovedItemsForFolderAtPath(*path);
  // A list written by saveRecentlyMovedItems may hold more than six, so the cut is repeated here.
  if (items.size() > kMaximumRecentlyMovedItems) items.resize(kMaximumRecentlyMovedItems);
  return items;
}

// ---------------------------------------------------------------- the archive

namespace {
const std::string kFolderSettingsStoreName = "folder settings";
}  // namespace

std::string FolderManager::folderSettingsPath() {
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant.folders");
}

std::optional<std::vector<std::uint8_t>> FolderManager::archivedFolderSettings(
    const std::map<std::string, std::shared_ptr<FolderSettings>>& table) {
  platform::PlistDictionary root;
  for (const auto& [path, settings] : table) {
    // A key the archiver would read as a class name is no folder path.
    if (!settings || path == platform::kKeyedArchiveClassKey ||
        path == platform::kKeyedArchiveClassesKey)
      continue;
    // Each record is encoded under its folder path, so the root is a plain dictionary of records.
    root[path] = settings->encodeWithCoder();
  }
  // A failure at either step gives none, and saveFolderSettings then writes nothing.
  auto archive = platform::archiveRootObject(root);
  if (!archive) return std::nullopt;
  auto bytes = platform::plistToBinary(*archive);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::map<std::string, std::shared_ptr<FolderSettings>>>
FolderManager::unarchivedFolderSettings(const void* bytes, std::size_t length, bool* leftOut) {
  // Only the settings class may be decoded.
  auto root = platform::unarchiveObjectWithData(bytes, length, {FolderSettings::kClassName});
  if (!root) return std::nullopt;
  const platform::PlistDictionary* dictionary = root->dictionary();
  if (!dictionary) return std::nullopt;
  // A record at the root is an object, not a dictionary of records.
  if (const auto* className = platform::find(*dictionary, platform::kKeyedArchiveClassKey);
      className && className->string())
    return std::nullopt;
  // Entries that are not dictionaries tagged with the settings class are passed over and flagged;
  // the rest are decoded into records.
  std::map<std::string, std::shared_ptr<FolderSettings>> table;
  for (const auto& [path, value] : *dictionary) {
    const platform::PlistDictionary* object = value.dictionary();
    const auto* className =
        object ? platform::find(*object, platform::kKeyedArchiveClassKey) : nullptr;
    if (!className || !className->string() || *className->string() != FolderSettings::kClassName) {
      if (leftOut) *leftOut = true;
      continue;
    }
    table[path] = FolderSettings::initWithCoder(*object);
  }
  return table;
}

void FolderManager::loadFolderSettings() {
  // Cleared first, so a missing or unreadable file leaves an empty table, not stale records.
  folderSettings_.clear();
  const std::string path = folderSettingsPath();
  auto contents = platform::readStoredFile(path, kFolderSettingsStoreName, platform::kMaximumReadFileSize);
  if (!contents) return;
  // Every folder's record shares the file: one the reader cannot use, or a
  // file it cannot read at all, goes aside before a save writes the others.
  bool leftOut = false;
  auto table = unarchivedFolderSettings(contents->data(), contents->size(), &leftOut);
  if (!table || leftOut)
    platform::markStoredFileDamaged(path, kFolderSettingsStoreName,
                                    table ? "records were left out" : "it is no archive of records");
  // A partial table is still used: the records that could be read stay in effect.
  if (table) folderSettings_ = std::move(*table);
}

bool FolderManager::saveFolderSettings() const {
  auto bytes = archivedFolderSettings(folderSettings_);
  if (!bytes) return false;
  return static_cast<bool>(platform::writeStoredFile(folderSettingsPath(), kFolderSettingsStoreName,
                                                     bytes->data(), bytes->size(), false,
                                                     platform::kMaximumReadFileSize));
}

// ---------------------------------------------------------------- runs

void FolderManager::startFolderManagementTimer() {
  // A second call does nothing, so there is only ever one timer.
  if (timer_) return;
  // weak_from_this needs the manager to be owned by a shared_ptr, as folderManager makes it; the
  // timer never keeps the manager alive, and a tick after the manager is gone does nothing.
  std::weak_ptr<FolderManager> weak = weak_from_this();
  timer_ = Timer::timerWithName(kFolderManagementTimerName, kFolderManagementInterval,
                                [weak](const std::any&) {
                                  if (auto self = weak.lock())
                                    self->manageFolderContentsEvenIfQuorvantIsActive(false, false);
                                });
}

void FolderManager::manageFolderContentsEvenIfQuorvantIsActive(bool evenIfActive,
                                                               bool ignoreAllDates) {
  platform::assertMainThread("FolderManager::manageFolderContentsEvenIfQuorvantIsActive");
  if (!evenIfActive) {
    auto panel = services_.panelControl();
    // An activation state of 1 skips this run; the next tick tries again.
    if (panel && panel->activationState() == 1) return;
  }
  // The records are shared and never changed once stored; the table is not.
  auto table = folderSettings_;
  if (table.empty()) return;
  const bool yosemiteOrLater = yosemiteOrLater_;
  // The copy, the version and the flag are captured by value, so the block never touches the
  // manager; runs follow one another on the serial queue.
  queue_->async([table = std::move(table), ignoreAllDates, yosemiteOrLater, ending = ending_] {
    std::map<std::string, std::string> movedItems;
    for (const auto& [path, settings] : table)
      if (settings)
        manageContents(path, *settings, ignoreAllDates, yosemiteOrLater,
                       settings->notifyWhenMovingItems() ? &movedItems : nullptr, ending.get());
    if (!movedItems.empty())
      platform::dispatchMainAsync([movedItems] { deliverMovedItemsNotice(movedItems); });
  });
}

void FolderManager::endScans() {
  platform::assertMainThread("FolderManager::endScans");
  // The timer stops first, so no tick queues a new scan once the flag is set.
  if (timer_) timer_ = timer_->done();
  ending_->store(true);
  // The queue runs one block at a time: once this one runs, every scan
  // queued before it has returned.
  auto ended = std::make_shared<std::promise<void>>();
  auto done = ended->get_future();
  queue_->async([ended] { ended->set_value(); });
  // Blocks the main thread until the queue reaches the marker; a scan already running first
  // finishes its current entry.
  done.wait();
}

void FolderManager::deliverMovedItemsNotice(const std::map<std::string, std::string>& movedItems) {
  const auto notices = folderServices().notices;
  if (movedItems.empty() || !notices) return;
  // Example: one item gives "\"Report.pdf\" to" followed by its destination name; three give "3
  // Items".
  const std::string what =
      movedItems.size() == 1
          ? platform::format("\"%@\" to %@", movedItems.begin()->first, movedItems.begin()->second)
          : platform::format("%ld Items", static_cast<long>(movedItems.size()));
  notices->displaySystemNotificationWithTitle(
      "Removing Clutter...", platform::format("Quorvant is Auto-Moving %@.", what));
}

void FolderManager::moveApplicableConentsOfFolderItemNow(const FolderItem& item) {
  const auto& path = item.path();
  if (!path) return;
  // The folder's own record or the default one; with the defaults, which manage nothing, the scan
  // returns at once.
  auto settings = settingsForFolderItem(item);
  const bool yosemiteOrLater = yosemiteOrLater_;
  queue_->async([path = *path, settings, yosemiteOrLater, ending = ending_] {
    std::map<std::string, std::string> movedItems;
    manageContents(path, *settings, true, yosemiteOrLater,
                   settings->notifyWhenMovingItems() ? &movedItems : nullptr, ending.get());
    if (!movedItems.empty())
      platform::dispatchMainAsync([movedItems] { deliverMovedItemsNotice(movedItems); });
  });
}

void FolderManager::manageContentsForFolderAtPath(const std::string& path,
                                                  const FolderSettings& withSettings,
                                                  bool ignoreAllDates,
                                                  std::map<std::string, std::string>* movedItems) {
  // No ending flag is passed, so endScans cannot stop this scan.
  manageContents(path, withSettings, ignoreAllDates, yosemiteOrLater_, movedItems);
}

// ---------------------------------------------------------------- moves

void FolderManager::moveItemAtPath(const std::string& path, const std::string& fromParentFolder,
                                   std::int32_t toDestination) {
  std::optional<std::string> newPath;
  switch (toDestination) {
    case 0:
      // Created on demand, so the first move into it has a target.
      newPath = moveItemAtPath(path, olderItemsPathForFolder(fromParentFolder, true));
      break;
    case 1:
      newPath = moveItemAtPathToTrashFolder(path);
      break;
    case 2:
      newPath = moveItemAtPath(path, savedItemsPathForFolder(fromParentFolder, true));
      break;
    case 3:
      // Deletes for good only inside a Trash folder; elsewhere 3 does nothing. A deletion leaves
      // no new path, so nothing is recorded.
      if (isTrashFolder(fromParentFolder)) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
      }
      break;
    default:
      break;
  }
  // A failed move gives no path and is not recorded.
  if (newPath) recordRecentlyMovedItemAtPath(*newPath, fromParentFolder);
}

std::optional<std::string> FolderManager::moveItemAtPath(const std::string& path,
                                                         const std::string& toFolderAtPath) {
  return FileMoves::moveItemToFreeNameInFolder(path, toFolderAtPath);
}

std::optional<std::string> FolderManager::moveItemAtPathToTrashFolder(const std::string& path) {
  // The recycler's new path is passed on; a failure gives none.
  auto trashed = platform::recycleItemAtPath(path);
  if (!trashed) return std::nullopt;
  return *trashed;
}

std::string FolderManager::olderItemsPathForFolder(const std::string& folder, bool withCreate) {
  const std::string path = joined(folder, kSavedItemsFolderName);
  // Created with the custom icon and the internal keep tag, so the scan never moves the folder
  // itself.
  if (withCreate && !platform::fileExistsAtPath(path)) createFolderAtPath(path, true);
  return path;
}

std::string FolderManager::savedItemsPathForFolder(const std::string& folder, bool withCreate) {
  const std::string root = desktopSavedItemsPath();
  std::string name = lastPathComponent(folder);
  // A folder at "/" has no last component, so its items go to "Root". Two folders with the same
  // last name share one subfolder: "/x/Downloads" and "/y/Downloads" both use "Downloads".
  if (name.empty() || name == "/") name = "Root";
  const std::string path = joined(root, name);
  if (withCreate) {
    // Only the Desktop root gets the custom icon; the per-folder subfolders do not.
    if (!platform::fileExistsAtPath(root)) createFolderAtPath(root, true);
    if (!platform::fileExistsAtPath(path)) createFolderAtPath(path, false);
  }
  return path;
}

void FolderManager::createFolderAtPath(const std::string& path, bool assignCustomIcon) {
  std::error_code ignored;
  // Errors are ignored, as are failures to tag or to set the icon; an existing folder is left as
  // it is and tagged again.
  fs::create_directories(path, ignored);
  (void)TagManager::addTag(QuorvantInternalKeepTag, path);
  if (assignCustomIcon) (void)platform::setFileCustomIconName(path, kSavedItemsFolderIconName);
}

// ---------------------------------------------------------------- revealing

void FolderManager::revealSavedFilesOfFolderItem(const FolderItem& item) {
  // The record in use for the folder, else the default record, picks where moved files went.
  revealSavedItemsForForFolderItem(item, settingsForFolderItem(item)->manageFilesDestination());
}

void FolderManager::revealSavedFoldersOfFolderItem(const FolderItem& item) {
  revealSavedItemsForForFolderItem(item, settingsForFolderItem(item)->manageFoldersDestination());
}

void FolderManager::revealSavedItemsForForFolderItem(const FolderItem& item,
                                                     std::int32_t withDestination) {
  const auto& path = item.path();
  if (!path) return;
  // The same destination numbers as moveItemAtPath; 3 and any other value open nothing.
  switch (withDestination) {
    case 0:
      (void)platform::Workspace::shared().openFile(olderItemsPathForFolder(*path, true));
      break;
    case 1: {
      // The Trash is opened by a script sent to the Finder, and the script's result is ignored.
      AppleScript script;
      script.addLine("tell application \"Finder\"");
      script.addLine("   activate");
      script.addLine("   open trash");
      script.addLine("end tell");
      (void)script.execute();
      break;
    }
    case 2:
      (void)platform::Workspace::shared().openFile(savedItemsPathForFolder(*path, true));
      break;
    default:
      break;
  }
}
