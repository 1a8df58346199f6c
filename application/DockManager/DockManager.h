#pragma once
// What the Dock holds, shows and where it sits. The tiles are read from the
// Dock's preferences file as the panel is prepared and then every 0.5 s while
// it shows, and only when that file changed; file system items add and remove
// tiles through here. The badges the Dock draws on its tiles are read through
// accessibility every 5 s for the life of the process. Delegates are told of
// both, at once, in the order they registered.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maker-common/WeakArray.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"

namespace platform {
class Window;
}
class FileSystemItem;
class Item;
class Timer;

// One Dock tile.
struct DockItem {
  std::string name;
  std::string filePath;
  bool operator==(const DockItem&) const = default;
};

// One badge the Dock shows on a tile.
struct StatusLabel {
  std::string text;
  std::string applicationPath;
  bool operator==(const StatusLabel&) const = default;
};

// Both operations are optional.
class DockManagerDelegate {
 public:
  virtual ~DockManagerDelegate() = default;
  // The tile lists changed; the instigator is the manager.
  virtual void dockItemsHaveChangedWithInstigator(const std::shared_ptr<void>& /*instigator*/) {}
  // The set of badges changed.
  virtual void dockStatusLabelsHaveChanged() {}
};

inline const std::string kDockDefaultsDomain = "com.apple.dock";
inline const std::string kDockBundleIdentifier = "com.apple.dock";
// Seconds between two readings of the badges.
inline constexpr double StatusLabelUpdateFrequency = 5.0;
inline const std::string kDockFinderPath = "/System/Library/CoreServices/Finder.app";
// Sections: 0 the applications, 1 the files and folders.
inline constexpr int kDockApplicationsSection = 0;
inline constexpr int kDockFilesAndFoldersSection = 1;

class DockManager : public std::enable_shared_from_this<DockManager> {
 public:
  static std::shared_ptr<DockManager> dockManager();
  DockManager();
  ~DockManager();
  DockManager(const DockManager&) = delete;
  DockManager& operator=(const DockManager&) = delete;

  // The host view prepares (dismisses) the panel.
  void windowWillBeDisplayed(const std::shared_ptr<platform::Window>& window);
  void windowWillBeDismissed(const std::shared_ptr<platform::Window>& window);

  // Held weakly, told in registration order; a delegate removes itself
  // before it goes (one already going passes null: gone entries are dropped).
  void addDelegate(const std::shared_ptr<DockManagerDelegate>& delegate);
  void removeDelegate(const std::shared_ptr<DockManagerDelegate>& delegate);

  // The application tiles followed by the file and folder tiles.
  std::vector<DockItem> dockItems() const;
  const std::vector<DockItem>& dockApplications() const { return dockApplications_; }
  const std::vector<DockItem>& dockFilesAndFolders() const { return dockFilesAndFolders_; }
  const std::string& dockFilePath() const { return dockFilePath_; }

  bool isItemInDock(const FileSystemItem& item) const;
  // Applications go to section 0, everything else to section 1.
  void addItemToDock(const FileSystemItem& item);
  void addItem(const FileSystemItem& item, int toDockSection);
  void removeItemFromDock(const FileSystemItem& item);
  void removeItem(const FileSystemItem& item, int fromDockSection);

  // The badge of an application item's tile; none for other items.
  std::optional<std::string> statusLabelForItem(const Item& item) const;
  const std::vector<StatusLabel>& applicationStatusLabels() const {
    return applicationStatusLabels_;
  }

  // Reads the tiles again when the Dock file changed; true when it did.
  bool updateDockItemsWithInstigator(const std::shared_ptr<void>& instigator);
  // Whether the Dock file differs from the process-wide stamp, which it then takes.
  static bool haveDockItemsChanged(const std::string& dockFilePath);
  void updateDockItems();
  void notifyDelegatesDockItemsHaveChangedWithInstigator(const std::shared_ptr<void>& instigator);
  void quitTheDock();

  // One turn of the badge cycle: schedules the next first, then reads the
  // badges and tells the delegates when they changed.
  void updateApplicationStatusLabels();
  // The badges in reverse Dock order; empty without the Dock's element.
  std::vector<StatusLabel> getApplicationStatusLabels();
  // Makes the Dock's element again when it no longer answers (the Dock
  // restarted); false when there is none.
  bool ensureWeHaveUpToDateDockAccessibilityHook();
  void getDockAccessibilityHook();
  void notifyDelegatesStatusLabelsHaveChanged();
  // Whether a new reading differs: another count, or a label with no equal
  // among the old ones (order does not matter).
  static bool statusLabelsDiffer(const std::vector<StatusLabel>& old,
                                 const std::vector<StatusLabel>& now);

  // --- the Dock file's contents, for the manager and the fuzz target
  // The path of a tile's "_CFURLString" (a file URL or a plain absolute
  // path), without a trailing "/"; nullopt for anything else.
  static std::optional<std::string> pathOfTileURLString(const std::string& string);
  // A tile's label and path; nullopt for a tile without them.
  static std::optional<DockItem> tileOf(const platform::PlistValue& tile);
  // The tiles of a section's array that carry a label and a path (existence
  // is not checked here).
  static std::vector<DockItem> tilesOfSection(const platform::PlistDictionary& domain,
                                              const std::string& key);
  // The tile this manager writes for a path and a label.
  static platform::PlistValue tileForPath(const std::string& path, const std::string& label);
  // The domain with a tile appended to the section's array (started when
  // missing); nullopt when the key holds something other than an array.
  static std::optional<platform::PlistDictionary> domainByAddingTile(
      const platform::PlistDictionary& domain, const std::string& key,
      const platform::PlistValue& tile);
  // The domain without the section's tiles of that path; nullopt when none matched.
  static std::optional<platform::PlistDictionary> domainByRemovingTilesOfPath(
      const platform::PlistDictionary& domain, const std::string& key, const std::string& path);
  static const std::string& keyForSection(int section);

  // The Dock's rectangle on the main screen and its side (1 left, 2 right,
  // 3 bottom, 0 none), written when `orientation` is given.
  platform::Rect dockFrameAndOrientation(std::int32_t* orientation) const;
  // The same from a screen's frame and visible frame.
  static platform::Rect dockFrameAndOrientation(platform::Rect frame, platform::Rect visibleFrame,
                                                std::int32_t* orientation);

 private:
  std::vector<DockItem> dockApplications_;
  std::vector<DockItem> dockFilesAndFolders_;
  std::string dockFilePath_;
  WeakArray<DockManagerDelegate> delegates_ =
      WeakArray<DockManagerDelegate>::arrayWithWeakReferences();
  std::vector<StatusLabel> applicationStatusLabels_;
  platform::AXElement dockAccessibilityHook_;
  std::shared_ptr<Timer> monitor_;
};
