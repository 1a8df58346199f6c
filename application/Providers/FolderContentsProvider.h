#pragma once
// A row showing the top level of one folder, sorted and grouped as the user
// chose, followed by a button that reveals the folder. Without a folder the
// row offers the user's standard folders and a "Choose Folder..." button.
// The folder is watched, so the row follows changes on disk.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "TabRowProvider/TabRowProvider.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/FolderMonitor.h"

inline const std::string kFolderContentsProviderName = "Folder Contents";
inline const std::string kFolderContentsProviderClassName = "FolderContentsProvider";
// State keys.
inline const std::string kFolderPathKey = "FolderPathKey";
inline const std::string kSortByKey = "SortBy";
inline const std::string kSortOrderKey = "SortOrder";
inline const std::string kSegregationKey = "SegregateBy";

class FolderContentsProvider;

// One listed entry of the folder; the represented object of its item.
class FileOrFolder {
 public:
  bool isFile = true;
  // A directory that is not a package.
  bool isFolder = false;
  // Listed as a symbolic link (never followed by the listing).
  bool isLink = false;
  std::string name;
  // The name as the name sort compares it, folded once per listing; empty
  // until then.
  std::string foldedName;
  std::string fullPath;
  std::optional<platform::Date> creationDate;
  std::optional<platform::Date> modificationDate;
  // Files only; folders keep 0.
  std::uint64_t size = 0;
  // The item last made for this entry, while it lives; a later listing's
  // record of the same entry takes it over.
  std::weak_ptr<Item> item;
};

// One standard folder button.
struct SystemFolder {
  using Selector = void (FolderContentsProvider::*)(const std::shared_ptr<void>& sender);
  std::string name;
  std::string path;
  // A directory kind, or 6666 home, 7777 Utilities, 8888 Library.
  std::uint64_t directoryID = 0;
  Selector invocationSelector = nullptr;
};

inline constexpr std::uint64_t kHomeFolderID = 6666;
inline constexpr std::uint64_t kUtilitiesFolderID = 7777;
inline constexpr std::uint64_t kLibraryFolderID = 8888;

class FolderContentsProvider : public TabRowProvider,
                               public platform::MenuItemTarget,
                               public platform::FolderMonitorDelegate {
 public:
  // Sort methods, orders and groupings.
  static constexpr std::int32_t kSortByName = 0;
  static constexpr std::int32_t kSortBySize = 1;
  static constexpr std::int32_t kSortByCreationDate = 2;
  static constexpr std::int32_t kSortByModificationDate = 3;
  static constexpr std::int64_t kSortDescending = 1;
  static constexpr std::int64_t kSortAscending = -1;
  static constexpr std::int32_t kCombined = 0;
  static constexpr std::int32_t kFilesFirst = 1;
  static constexpr std::int32_t kFoldersFirst = 2;
  // Event flags that make the row list again.
  static constexpr std::uint32_t kRefreshingEventFlags = 0xBC1;
  static constexpr double kFirstChangeCheckDelay = 0.1;
  static constexpr double kSecondChangeCheckDelay = 3.0;
  static constexpr double kFadeStep = 0.05;
  static constexpr double kDropDelay = 0.1;

  FolderContentsProvider();
  ~FolderContentsProvider() override;
  static std::shared_ptr<FolderContentsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  // --- the provider contract
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  void createItemsWithSize(platform::Size size) override;
  // Keeps the items of listed entries for the next build, which takes them
  // again for the entries still there.
  void deleteItems() override;
  void prepareForDeallocation() override;
  // A row that has not made its items makes them while the panel is away.
  void setTabRow(const std::shared_ptr<TabRow>& row) override;
  bool wantsInvocationTabEvent() const override { return false; }
  std::string name() const override;
  std::uint64_t numberOfItems() const override;
  bool haveItemsChanged() override;
  void useSystemFolder(unsigned directoryKind) override;
  MenuItems menuItemsForConfigure() override;
  bool moveItemToTrash(const std::shared_ptr<Item>& item) override;
  bool moveItem(const std::shared_ptr<Item>& item, const std::string& toFolderAtPath) override;
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems,
                            std::int64_t dropIndex) override;
  bool shouldHiliteTabRowOnDragEnter() override { return true; }

  // --- the folder
  void setFolderPath(const std::optional<std::string>& path, bool withItemsHaveChangedNotification);
  const std::optional<std::string>& folderPath() const { return folderPath_; }
  virtual bool shouldAddOpenFolderInFinderButton() const { return true; }
  static std::string folderNameFromFolderPath(const std::string& path);
  std::string instructionalMessage() const;
  // Lists and sorts the folder; without a folder the last list stays. A
  // listing already being read for the same folder is waited for, not read
  // again.
  void createFilesAndFolders() const;
  // Starts reading the folder on the background queue; the result is taken
  // in on the main thread once read, or by whatever needs it first (a
  // count, the items, createFilesAndFolders), which waits for it.
  void requestListing() const;
  void takePendingListing() const;
  // The list matches the folder as last seen: the folder is watched and no
  // change came since it was listed.
  bool listingIsCurrent() const;
  // Takes in a listing still being read first.
  const std::vector<std::shared_ptr<FileOrFolder>>& filesAndFolders() const;
  // Negative when a goes before b, positive after, 0 when their keys are
  // equal (the listing order then stays).
  int compare(const FileOrFolder& a, const FileOrFolder& b) const;

  // The chosen order, as a background read sorts by it.
  struct SortKeys {
    std::int32_t method = kSortByName;
    std::int64_t order = kSortDescending;
    std::int32_t segregation = kCombined;
    bool operator==(const SortKeys&) const = default;
  };
  SortKeys sortKeys() const { return {sortMethod_, sortOrder_, sortSegregation_}; }
  static int compare(const FileOrFolder& a, const FileOrFolder& b, const SortKeys& keys);

  // --- rows whose folder the user points out first (a cloud folder, a
  // capture folder)
  // Without a folder: one item, the button, under `missingMessage`.
  std::uint64_t numberOfItemsOrAskForFolder(const std::string& missingMessage) const;
  // Without a folder, the button titled `buttonTitle` doing `pressed`; with
  // one, the folder's own item (named `folderName`, kept in the row, handed
  // to `prepare` first) before its contents.
  void createItemsLedByFolder(platform::Size size, const std::string& buttonTitle,
                              std::function<void(FolderContentsProvider&)> pressed,
                              const std::string& folderName,
                              const std::function<void(Item&)>& prepare = nullptr);
  // The item stands for this row's folder itself.
  bool isFolderItem(const std::shared_ptr<Item>& item) const;
  static std::optional<std::string> fileSystemPathOfItem(const std::shared_ptr<Item>& item);
  // Without "." or ".." steps or a trailing slash.
  static std::string normalizedPath(const std::string& path);
  static bool isSamePath(const std::optional<std::string>& a, const std::optional<std::string>& b);

  // --- standard folders
  std::vector<SystemFolder> getSystemFolders() const;
  const std::vector<SystemFolder>& systemFolders() const { return systemFolders_; }
  void homeButtonPressed(const std::shared_ptr<void>& sender);
  void applicationsButtonPressed(const std::shared_ptr<void>& sender);
  void documentsButtonPressed(const std::shared_ptr<void>& sender);
  void desktopButtonPressed(const std::shared_ptr<void>& sender);
  void downloadsButtonPressed(const std::shared_ptr<void>& sender);
  void moviesButtonPressed(const std::shared_ptr<void>& sender);
  void musicButtonPressed(const std::shared_ptr<void>& sender);
  void picturesButtonPressed(const std::shared_ptr<void>& sender);
  void publicButtonPressed(const std::shared_ptr<void>& sender);
  void utilitiesButtonPressed(const std::shared_ptr<void>& sender);
  void libraryButtonPressed(const std::shared_ptr<void>& sender);
  void trashButtonPressed(const std::shared_ptr<void>& sender);
  void addButtonPressed(const std::shared_ptr<void>& sender);

  // --- monitoring
  void setupFolderMonitoring();
  void tearDownFolderMonitoring();
  void beginMonitoringFolder();
  void endMonitoringFolder();
  void folderMonitorDidReceiveEvents(const std::vector<platform::FolderEvent>& events) override;
  void noteFolderContentsHaveChanged();
  bool itemsHaveChangedDuringDormancy() const { return itemsHaveChangedDuringDormancy_; }
  void setItemsHaveChangedDuringDormancy(bool flag) { itemsHaveChangedDuringDormancy_ = flag; }
  platform::FolderMonitor* eventStream() const { return eventStream_.get(); }

  // --- configure menu and its actions
  void emptyTrash(const std::shared_ptr<void>& sender);
  void sortByName(const std::shared_ptr<void>& sender);
  void sortBySize(const std::shared_ptr<void>& sender);
  void sortByCreationDate(const std::shared_ptr<void>& sender);
  void sortByModificationDate(const std::shared_ptr<void>& sender);
  void ascendingSelected(const std::shared_ptr<void>& sender);
  void descendingSelected(const std::shared_ptr<void>& sender);
  void combinedSelected(const std::shared_ptr<void>& sender);
  void filesFirstSelected(const std::shared_ptr<void>& sender);
  void foldersFirstSelected(const std::shared_ptr<void>& sender);
  void sortChanged();
  bool sourceFolderIsDownloads() const;
  bool sourceFolderIsTrash() const;
  void moveAllItemsToTrash(const std::shared_ptr<void>& sender);
  void openFolderInFinderButtonPressed(const std::shared_ptr<void>& sender);

  // --- accessors
  std::int32_t sortMethod() const { return sortMethod_; }
  std::int64_t sortOrder() const { return sortOrder_; }
  std::int32_t sortSegregation() const { return sortSegregation_; }

 private:
  std::shared_ptr<FolderContentsProvider> self();
  void refreshRow();
  // Makes the items while the panel is away (again when they changed
  // since), so that the next show only lays them out.
  void makeItemsWhileHidden() const;

  using Records = std::vector<std::shared_ptr<FileOrFolder>>;
  // What a read of the folder found, made into records and sorted on any
  // thread; every directory counts as a folder until the main thread has
  // told the packages apart.
  struct RawListing {
    std::string folder;
    std::uint32_t dates = 0;
    SortKeys keys;
    // In listing order, with their sizes as found.
    Records listed;
    std::vector<std::uint64_t> sizes;
    Records sorted;
    // The list the read started from, and for each listed record that
    // list's record of the same path.
    Records before;
    std::vector<const FileOrFolder*> previous;
  };
  static std::shared_ptr<RawListing> readFolder(const std::string& folder, std::uint32_t dates,
                                                const SortKeys& keys, Records before);
  // Takes a read in on the main thread: packages, the order if it changed
  // since, and the items of entries still there.
  void adoptListing(RawListing& listing) const;
  std::uint32_t datesTheSortNeeds() const;

  std::optional<std::string> folderPath_;
  // Listed anew on every count, which the contract asks of a const provider.
  mutable std::vector<std::shared_ptr<FileOrFolder>> filesAndFolders_;
  // A read under way, and what it reads.
  mutable std::shared_future<std::shared_ptr<RawListing>> pendingListing_;
  mutable std::string pendingFolder_;
  mutable std::uint32_t pendingDates_ = 0;
  // Set by whichever side starts the read: the background or the count.
  mutable std::shared_ptr<std::atomic<bool>> pendingStarted_;
  // Set by a listing, cleared by a change seen and by choices that need
  // another listing.
  mutable bool listed_ = false;
  std::vector<SystemFolder> systemFolders_;
  // The last build's items, alive from deleteItems to the next build, which
  // takes them again through the records of the entries still there: a
  // change in a large folder makes items only for what is new.
  std::vector<std::shared_ptr<Item>> keptItems_;
  std::unique_ptr<platform::FolderMonitor> eventStream_;
  std::int32_t sortMethod_ = kSortByName;
  std::int64_t sortOrder_ = kSortDescending;
  std::int32_t sortSegregation_ = kCombined;
  // Cleared too when a hidden row makes its items anew.
  mutable bool itemsHaveChangedDuringDormancy_ = false;
};

// Maps a missing folder whose last component names a standard folder onto
// the current user's folder of that kind; any other path stays as it is.
std::string reconcileBogusFolderPath(const std::string& path);

// Registers "FolderContentsProvider" (once; a stand-in registered first stays).
void registerFolderContentsProvider();
