/*
 * Mirrors the Dock's tiles and badges. Tiles are read at once when the panel is displayed and then
 * by a polling timer, but the Dock file is parsed again only when its size or dates differ from a
 * stamp shared by the whole process. The applications list starts with the Finder, and only tiles
 * whose path exists are kept. Adding and removing read the Dock's defaults domain, build a changed
 * copy with the static helpers, write it back, update the lists in memory, quit the Dock so that
 * it rereads, and tell the delegates. Badges come from a self-rescheduling cycle that reads the
 * Dock's accessibility tree.
 */
#include "DockManager/DockManager.h"

#include <algorithm>

#include "Item/Files/FileSystemItem.h"
#include "Services/SystemServices.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "maker-common/WeakBind.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/LaunchServices.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// Seconds between two checks of the Dock file while the panel shows.
constexpr double kDockPollInterval = 0.5;
// 64u << 10 is 65536 bytes; a longer accessibility string is dropped.
constexpr std::size_t kDockValueLimit = 64u << 10;
const std::string kPersistentApps = "persistent-apps";
const std::string kPersistentOthers = "persistent-others";
const std::string kTileData = "tile-data";
const std::string kFileData = "file-data";
const std::string kFileLabel = "file-label";
const std::string kURLString = "_CFURLString";
const std::string kURLStringType = "_CFURLStringType";
// Written under "_CFURLStringType" in the tiles this manager makes.
constexpr long long kURLStringTypeAbsolute = 15;

// The Dock file as last seen, one for the whole process.
struct DockFileStamp {
  // Zero size and no dates, so the first check of an existing file always reports a change.
  std::int64_t size = 0;
  std::optional<platform::Date> modificationDate;
  std::optional<platform::Date> creationDate;
  // The file could not be read at the last check.
  bool missing = false;
};
// Shared by every manager: once one manager's check takes in a change, another manager's check no
// longer sees it.
DockFileStamp s_stamp;

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> comparablePath(const FileSystemItem& item) {
  // Without a path an item never matches a tile, and callers then do nothing.
  if (!item.path() || item.path()->empty()) return std::nullopt;
  return withoutTrailingSlash(*item.path());
}

// As FileSystemItem::exists sees it: on disk or an installed application.
bool existsAtPath(const std::string& path) {
  return platform::copyItemInfoForPath(path).has_value();
}

const platform::PlistArray* arrayUnder(const platform::PlistDictionary& dictionary,
                                       const std::string& key) {
  const platform::PlistValue* value = platform::find(dictionary, key);
  return value ? value->array() : nullptr;
}

platform::UserDefaults& dockDefaults() {
  // Built on first use and never destroyed.
  static platform::NeverDestroyed<platform::UserDefaults> defaults(kDockDefaultsDomain);
  return defaults.get();
}

}  // namespace

std::shared_ptr<DockManager> DockManager::dockManager() {
  // The badge cycle uses weak_from_this, which is empty inside the constructor, so it can only
  // start once a shared_ptr owns the manager.
  auto manager = std::make_shared<DockManager>();
  manager->updateApplicationStatusLabels();
  return manager;
}

DockManager::DockManager()
    : dockFilePath_(platform::expandTilde("~/Library/Preferences/com.apple.dock.plist")) {}

DockManager::~DockManager() {
  // Stops the poll. The badge cycle ends on its own once its weak pointer no longer locks.
  if (monitor_) monitor_->done();
}

// ---------------------------------------------------------------- polling

void DockManager::windowWillBeDisplayed(const std::shared_ptr<platform::Window>&) {
  // The tiles are read at once, so the panel is current before the first tick; shared_from_this
  // needs shared ownership.
  updateDockItemsWithInstigator(shared_from_this());
  // Any earlier timer is stopped first, so a second display does not leave two timers running.
  if (monitor_) monitor_ = monitor_->done();
  std::weak_ptr<DockManager> weak = weak_from_this();
  // The weak capture keeps the timer from holding the manager alive.
  monitor_ = Timer::timerWithName("Dock Manager Poll", kDockPollInterval, [weak](const std::any&) {
    if (auto self = weak.lock()) self->updateDockItemsWithInstigator(self);
  });
}

void DockManager::windowWillBeDismissed(const std::shared_ptr<platform::Window>&) {
  // Polling happens only while the panel shows.
  if (monitor_) monitor_ = monitor_->done();
}

bool DockManager::updateDockItemsWithInstigator(const std::shared_ptr<void>& instigator) {
  // No change: no reparse and no notice.
  if (!haveDockItemsChanged(dockFilePath_)) return false;
  updateDockItems();
  notifyDelegatesDockItemsHaveChangedWithInstigator(instigator);
  return true;
}

bool DockManager::haveDockItemsChanged(const std::string& dockFilePath) {
  auto attributes = platform::attributesOfItemAtPath(dockFilePath);
  if (!attributes) {
    // Still missing is no change: the row would rebuild, losing its
    // selection, at every poll.
    const bool changed = !s_stamp.missing;
    // The reset stamp has zero size and no dates, so a returning file reads as changed.
    s_stamp = DockFileStamp{};
    s_stamp.missing = true;
    return changed;
  }
  // A missing date never equals, so a file without one always reads as changed.
  auto same = [](const std::optional<platform::Date>& a, const std::optional<platform::Date>& b) {
    return a && b && *a == *b;
  };
  // Equal size and equal dates on both sides mean no change; any difference is a change.
  bool changed = attributes->size != s_stamp.size ||
                 !same(attributes->modificationDate, s_stamp.modificationDate) ||
                 !same(attributes->creationDate, s_stamp.creationDate);
  // The stamp is replaced at every check, so each change is reported once.
  s_stamp = DockFileStamp{attributes->size, attributes->modificationDate, attributes->creationDate};
  return changed;
}

void DockManager::updateDockItems() {
  // Cleared first, so an unreadable file leaves both lists empty.
  dockApplications_.clear();
  dockFilesAndFolders_.clear();
  auto domain = platform::readPlistDictionaryFile(dockFilePath_);
  if (!domain) return;
  // The Finder goes ahead of the file's applications whenever it exists on disk.
  if (existsAtPath(kDockFinderPath))
    dockApplications_.push_back(DockItem{"Finder", kDockFinderPath});
  for (auto& tile : tilesOfSection(*domain, kPersistentApps))
    if (existsAtPath(tile.filePath)) dockApplications_.push_back(std::move(tile));
  for (auto& tile : tilesOfSection(*domain, kPersistentOthers))
    if (existsAtPath(tile.filePath)) dockFilesAndFolders_.push_back(std::move(tile));
}

// ---------------------------------------------------------------- the Dock file

std::optional<std::string> DockManager::pathOfTileURLString(const std::string& string) {
  std::optional<std::string> path;
  // "/Library/Docs/" gives "/Library/Docs"; a file URL gives its path with any trailing slash
  // dropped; any other scheme gives nullopt.
  if (string.starts_with("file:"))
    path = platform::pathOfFileURL(string);
  else if (string.starts_with("/"))
    path = string;
  // An empty path or one holding a NUL is rejected.
  if (!path || path->empty() || path->find('\0') != std::string::npos) return std::nullopt;
  return withoutTrailingSlash(*path);
}

std::optional<DockItem> DockManager::tileOf(const platform::PlistValue& tile) {
  // Another program's file: a wrong type anywhere skips the tile.
  const platform::PlistDictionary* dictionary = tile.dictionary();
  const platform::PlistValue* tileData =
      dictionary ? platform::find(*dictionary, kTileData) : nullptr;
  if (!tileData || !tileData->dictionary()) return std::nullopt;
  const platform::PlistValue* label = platform::find(*tileData->dictionary(), kFileLabel);
  const platform::PlistValue* fileData = platform::find(*tileData->dictionary(), kFileData);
  // Both a string label and a file-data dictionary are required.
  if (!label || !label->string() || !fileData || !fileData->dictionary()) return std::nullopt;
  const platform::PlistValue* url = platform::find(*fileData->dictionary(), kURLString);
  if (!url || !url->string()) return std::nullopt;
  auto path = pathOfTileURLString(*url->string());
  if (!path) return std::nullopt;
  return DockItem{*label->string(), *path};
}

std::vector<DockItem> DockManager::tilesOfSection(const platform::PlistDictionary& domain,
                                                  const std::string& key) {
  std::vector<DockItem> tiles;
  if (const platform::PlistArray* array = arrayUnder(domain, key))
    for (const auto& tile : *array)
      if (auto item = tileOf(tile)) tiles.push_back(std::move(*item));
  return tiles;
}

platform::PlistValue DockManager::tileForPath(const std::string& path, const std::string& label) {
  // As the desktop spells a URL: a folder's (and a bundle's) ends in "/".
  bool directory =
      platform::isFolderAtPath(path) || platform::Bundle::bundleWithPath(path).has_value();
  // The keys match what tileOf reads, so a tile written here parses back to the same label and
  // path.
  platform::PlistDictionary fileData{
      {kURLString, platform::PlistValue(platform::fileURLWithPath(path, directory))},
      {kURLStringType, platform::PlistValue(kURLStringTypeAbsolute)}};
  platform::PlistDictionary tileData{{kFileData, platform::PlistValue(std::move(fileData))},
                                     {kFileLabel, platform::PlistValue(label)}};
  return platform::PlistValue(
      platform::PlistDictionary{{kTileData, platform::PlistValue(std::move(tileData))}});
}

std::optional<platform::PlistDictionary> DockManager::domainByAddingTile(
    const platform::PlistDictionary& domain, const std::string& key,
    const platform::PlistValue& tile) {
  // A copy; the caller's domain is left untouched.
  platform::PlistDictionary result = domain;
  platform::PlistArray tiles;
  if (const platform::PlistValue* existing = platform::find(domain, key)) {
    // The key exists but does not hold an array, so it is left alone rather than written over.
    if (!existing->array()) return std::nullopt;
    tiles = *existing->array();
  }
  // Appended at the end, without a check for the same path.
  tiles.push_back(tile);
  result.insert_or_assign(key, platform::PlistValue(std::move(tiles)));
  return result;
}

std::optional<platform::PlistDictionary> DockManager::domainByRemovingTilesOfPath(
    const platform::PlistDictionary& domain, const std::string& key, const std::string& path) {
  const platform::PlistArray* array = arrayUnder(domain, key);
  // A missing or non-array section has nothing to remove.
  if (!array) return std::nullopt;
  // The argument is normalized, so "/A/" matches a tile stored as "/A".
  const std::string wanted = withoutTrailingSlash(path);
  platform::PlistArray kept;
  kept.reserve(array->size());
  bool dropped = false;
  for (const auto& tile : *array) {
    // Only a tile of this very path goes; another file of the same name stays.
    auto item = tileOf(tile);
    if (item && item->filePath == wanted) {
      dropped = true;
      continue;
    }
    // Tiles tileOf cannot parse are kept as they are.
    kept.push_back(tile);
  }
  // Nothing matched, so the caller skips the write and the Dock restart.
  if (!dropped) return std::nullopt;
  platform::PlistDictionary result = domain;
  result.insert_or_assign(key, platform::PlistValue(std::move(kept)));
  return result;
}

const std::string& DockManager::keyForSection(int section) {
  // Any section other than 0 maps to the files and folders.
  return section == kDockApplicationsSection ? kPersistentApps : kPersistentOthers;
}

// ---------------------------------------------------------------- items

bool DockManager::isItemInDock(const FileSystemItem& item) const {
  auto path = comparablePath(item);
  if (!path) return false;
  // Checks the in-memory lists, which hold the last reading plus local changes.
  for (const auto* list : {&dockApplications_, &dockFilesAndFolders_})
    for (const auto& tile : *list)
      if (tile.filePath == *path) return true;
  return false;
}

void DockManager::addItemToDock(const FileSystemItem& item) {
  addItem(item, item.type() == kItemTypeApplication ? kDockApplicationsSection
                                                    : kDockFilesAndFoldersSection);
}

void DockManager::addItem(const FileSystemItem& item, int toDockSection) {
  auto path = comparablePath(item);
  if (!path) return;
  const std::string& key = keyForSection(toDockSection);
  // Read through user defaults, not from dockFilePath_.
  auto domain = dockDefaults().persistentDomain();
  platform::PlistDictionary current;
  if (domain) {
    // A domain that does not exist yet (ENOENT) starts as an empty dictionary.
    current = std::move(*domain);
  } else if (domain.error().code != ENOENT) {
    // Whatever the Dock keeps there, it is not ours to replace.
    platform::systemLog(platform::LogLevel::Error,
                        "Not adding to the unreadable Dock file: " + domain.error().description);
    return;
  }
  // Without a name of its own, the item is labeled with the last part of its path.
  const std::string name = item.name().value_or(SystemServices::fileNameFromFullPath(*path, false));
  auto changed = domainByAddingTile(current, key, tileForPath(*path, name));
  if (!changed) {
    platform::systemLog(platform::LogLevel::Error,
                        "Not adding to the Dock: \"" + key + "\" is not a list of tiles");
    return;
  }
  // A failed write changes nothing in memory and leaves the Dock running.
  if (!dockDefaults().setPersistentDomain(*changed)) return;
  (toDockSection == kDockApplicationsSection ? dockApplications_ : dockFilesAndFolders_)
      .push_back(DockItem{name, *path});
  // Quitting the Dock makes it read the changed file as it comes back.
  quitTheDock();
  notifyDelegatesDockItemsHaveChangedWithInstigator(shared_from_this());
}

void DockManager::removeItemFromDock(const FileSystemItem& item) {
  // Each section that held the path writes and restarts the Dock separately.
  removeItem(item, kDockApplicationsSection);
  removeItem(item, kDockFilesAndFoldersSection);
}

void DockManager::removeItem(const FileSystemItem& item, int fromDockSection) {
  auto path = comparablePath(item);
  if (!path) return;
  const std::string& key = keyForSection(fromDockSection);
  auto domain = dockDefaults().persistentDomain();
  // An unreadable or missing domain has nothing to remove.
  if (!domain) return;
  auto changed = domainByRemovingTilesOfPath(*domain, key, *path);
  if (!changed) return;
  if (!dockDefaults().setPersistentDomain(*changed)) return;
  auto& list =
      fromDockSection == kDockApplicationsSection ? dockApplications_ : dockFilesAndFolders_;
  // Drops every in-memory tile of the path, matching the file's removal of all of them.
  std::erase_if(list, [&](const DockItem& tile) { return tile.filePath == *path; });
  quitTheDock();
  notifyDelegatesDockItemsHaveChangedWithInstigator(shared_from_this());
}

void DockManager::quitTheDock() {
  // The Dock reads its file again as it comes back; its answer does not matter.
  platform::AppleScriptRunner runner("tell application \"Dock\" to quit");
  (void)runner.execute();
}

// ---------------------------------------------------------------- delegates

void DockManager::addDelegate(const std::shared_ptr<DockManagerDelegate>& delegate) {
  // A null delegate is ignored.
  if (delegate) delegates_.addObject(delegate);
}

void DockManager::removeDelegate(const std::shared_ptr<DockManagerDelegate>& delegate) {
  // Null means a delegate already going, so only the gone entries are swept.
  if (delegate)
    delegates_.removeObject(delegate);
  else
    delegates_.removeGoneObjects();
}

void DockManager::notifyDelegatesDockItemsHaveChangedWithInstigator(
    const std::shared_ptr<void>& instigator) {
  for (const auto& delegate : delegates_.allObjects())
    delegate->dockItemsHaveChangedWithInstigator(instigator);
}

void DockManager::notifyDelegatesStatusLabelsHaveChanged() {
  for (const auto& delegate : delegates_.allObjects()) delegate->dockStatusLabelsHaveChanged();
}

std::vector<DockItem> DockManager::dockItems() const {
  // Applications first, then files and folders.
  std::vector<DockItem> items = dockApplications_;
  items.insert(items.end(), dockFilesAndFolders_.begin(), dockFilesAndFolders_.end());
  return items;
}

// ---------------------------------------------------------------- badges

std::optional<std::string> DockManager::statusLabelForItem(const Item& item) const {
  // Only applications carry badges.
  if (item.type() != kItemTypeApplication) return std::nullopt;
  // Only a file system item has a path to match.
  const auto* fileSystemItem = dynamic_cast<const FileSystemItem*>(&item);
  if (!fileSystemItem) return std::nullopt;
  auto path = comparablePath(*fileSystemItem);
  if (!path) return std::nullopt;
  // The first match in reverse Dock order wins.
  for (const auto& label : applicationStatusLabels_)
    if (label.applicationPath == *path) return label.text;
  return std::nullopt;
}

void DockManager::updateApplicationStatusLabels() {
  // The next turn is scheduled first, so a failing reading never ends the cycle.
  std::weak_ptr<DockManager> weak = weak_from_this();
  // The weak capture lets the cycle stop once the manager is gone.
  executeBlockOnMainThread(
      [weak] {
        if (auto self = weak.lock()) self->updateApplicationStatusLabels();
      },
      StatusLabelUpdateFrequency);
  auto labels = getApplicationStatusLabels();
  // Compared before the old list is replaced.
  const bool changed = statusLabelsDiffer(applicationStatusLabels_, labels);
  applicationStatusLabels_ = std::move(labels);
  if (changed) notifyDelegatesStatusLabelsHaveChanged();
}

bool DockManager::statusLabelsDiffer(const std::vector<StatusLabel>& old,
                                     const std::vector<StatusLabel>& now) {
  // Old {A,B} against new {B,A}: same count and each is found, so no change.
  if (old.size() != now.size()) return true;
  for (const auto& label : now)
    if (std::find(old.begin(), old.end(), label) == old.end()) return true;
  return false;
}

void DockManager::getDockAccessibilityHook() {
  // The element is cached once made.
  if (dockAccessibilityHook_) return;
  auto docks =
      platform::RunningApplication::runningApplicationsWithBundleIdentifier(kDockBundleIdentifier);
  // No Dock running: the hook stays empty and no badges are read.
  if (docks.empty()) return;
  // The first running instance is used.
  dockAccessibilityHook_ = platform::axApplicationElement(docks.front()->processIdentifier());
}

bool DockManager::ensureWeHaveUpToDateDockAccessibilityHook() {
  getDockAccessibilityHook();
  if (!dockAccessibilityHook_) return false;
  platform::AXValue title;
  // Reading the title checks whether the element still answers.
  if (platform::axCopyAttributeValue(dockAccessibilityHook_, platform::kAXTitleAttribute, title) !=
      platform::AXError::Success) {
    // The Dock restarted since: a new process, a new element.
    dockAccessibilityHook_ = {};
    getDockAccessibilityHook();
  }
  return static_cast<bool>(dockAccessibilityHook_);
}

std::vector<StatusLabel> DockManager::getApplicationStatusLabels() {
  std::vector<StatusLabel> labels;
  // No element gives an empty list, which differs from any earlier non-empty one.
  if (!ensureWeHaveUpToDateDockAccessibilityHook()) return labels;
  auto childrenOf = [](const platform::AXElement& element) {
    platform::AXValue value;
    if (platform::axCopyAttributeValue(element, platform::kAXChildrenAttribute, value) !=
        platform::AXError::Success)
      return std::vector<platform::AXElement>{};
    auto* children = std::get_if<std::vector<platform::AXElement>>(&value);
    return children ? *children : std::vector<platform::AXElement>{};
  };
  // The Dock element's first child is taken as the tile list; its children are the tiles.
  auto lists = childrenOf(dockAccessibilityHook_);
  if (lists.empty()) return labels;
  const auto tiles = childrenOf(lists.front());
  auto stringOf = [](const platform::AXElement& element,
                     const std::string& attribute) -> std::optional<std::string> {
    platform::AXValue value;
    if (platform::axCopyAttributeValue(element, attribute, value) != platform::AXError::Success)
      return std::nullopt;
    auto* text = std::get_if<std::string>(&value);
    // Another process's text: kept small and valid.
    if (!text || text->size() > kDockValueLimit) return std::nullopt;
    return platform::replacingInvalidUTF8(*text);
  };
  // Walked from the last tile back, which gives the reverse Dock order.
  for (auto tile = tiles.rbegin(); tile != tiles.rend(); ++tile) {
    auto text = stringOf(*tile, platform::kAXStatusLabelAttribute);
    auto url = stringOf(*tile, platform::kAXURLAttribute);
    // A tile needs both a badge text and a URL.
    if (!text || !url) continue;
    // Parsed like the file's tiles, so the paths compare with comparablePath.
    auto path = pathOfTileURLString(*url);
    if (!path) continue;
    labels.push_back(StatusLabel{*text, *path});
  }
  return labels;
}

// ---------------------------------------------------------------- frame

platform::Rect DockManager::dockFrameAndOrientation(std::int32_t* orientation) const {
  auto screen = platform::Screen::mainScreen();
  // No main screen: an empty rect and orientation 0.
  if (!screen) {
    if (orientation) *orientation = 0;
    return {};
  }
  return dockFrameAndOrientation(screen->frame(), screen->visibleFrame(), orientation);
}

platform::Rect DockManager::dockFrameAndOrientation(platform::Rect f, platform::Rect v,
                                                    std::int32_t* orientation) {
  if (orientation) *orientation = 0;
  // With frame 1440x900 and visible frame 1440x875, the result is {0,875,1440,25} with orientation
  // 3.
  if (f.width() == v.width()) {
    if (orientation) *orientation = 3;
    return {0, v.height(), f.width(), f.height() - v.height()};
  }
  // Measured from the screen's own left edge, so a main screen that is not
  // the primary one (x > 0) is not mistaken for one with a left Dock.
  if (v.minX() > f.minX()) {
    if (orientation) *orientation = 1;
    // With frame minX 0 and visible minX 60, the Dock is 60 wide on the left.
    return {0, 0, v.minX() - f.minX(), f.height()};
  }
  if (f.width() > v.width()) {
    if (orientation) *orientation = 2;
    // With frame width 1440 and visible width 1380, the result is {1380,0,60,900} on the right.
    return {v.width(), 0, f.width() - v.width(), f.height()};
  }
  // None of the cases matched: an empty rect, and orientation stays 0.
  return {};
}
