#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Item/Files/FileSystemItem.h"
#include "platform/RunLoop.h"

inline const std::string FolderItemName = "Folder";
inline const std::string RecentlyAccessedItemsKey = "RecentlyAccessedItems";

class FolderSettings;
class FolderItemMoreEntryTarget;

// Tags of a folder item's menu entries.
inline constexpr long kManageContentsMenuItemTag = 743;
inline constexpr long kNewTabRowMenuItemTag = 15982;
// One file or folder; may get a submenu.
inline constexpr long kContentMenuItemTag = 192;
// A path still being downloaded.
inline constexpr long kDownloadMenuItemTag = 935;
inline const std::string kFileSubMenuTitle = "QuorvantSubMenu";

// One browser download bundle seen by a folder item.
struct DownloadItem {
  // 0, a browser download bundle; no other value is made.
  std::int32_t type = 0;
  std::string downloadFilePath;
  // The partial file inside the bundle.
  std::optional<std::string> workFilePath;
  // The expected total, read once when the record is made; 0 when unknown.
  std::int64_t fileSizeInBytes = 0;
  std::int64_t bytesDownloaded = 0;
};

class FolderItem : public FileSystemItem, public platform::MenuDelegate {
 public:
  static constexpr std::size_t kMaximumRecentlyAccessedItems = 8;
  // Opening more entries than this at once asks first.
  static constexpr std::size_t kOpenAllWithoutAskingLimit = 8;
  static constexpr double kCleanUpPopUpDelay = 1.0;
  static constexpr double kDroppedFilesDelay = 0.1;

  static std::shared_ptr<FolderItem> itemWithFrame(platform::Rect frame,
                                                   const std::optional<std::string>& name,
                                                   const std::string& path);
  static std::shared_ptr<FolderItem> itemWithFrame(platform::Rect frame,
                                                   const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(FolderItemName, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  std::int32_t type() const override { return kItemTypeFolder; }
  bool decorateable() const override { return true; }
  // System folders draw no name label.
  std::int32_t labelDecorationStyle() const override;
  // Never on the Trash; elsewhere the setting "Overlay Folder Names".
  bool mayUseInherentLabel() const override;
  std::optional<std::string> inherentLabel() const override { return name(); }
  // The user picks the folder again in the open panel (folders only).
  void identifyMissingRepresentedItem() override;

  // --- kinds, computed from the path whenever it is set
  void setPath(const std::optional<std::string>& path) override;
  void establishFolderType();
  bool isDownloadsFolder() const { return isDownloadsFolder_; }
  bool isTrashFolder() const { return isTrashFolder_; }
  bool isDesktopFolder() const { return isDesktopFolder_; }
  bool isSystemFolder() const { return isSystemFolder_; }
  // The very path of the cloud storage folder (the base item's test
  // ignores a trailing "/").
  bool isDropboxFolder() const { return isDropboxFolder_; }

  // --- contents
  // Full paths of the visible entries, in listing order; empty when the
  // folder cannot be read.
  std::vector<std::string> visibleContents() const;
  static std::vector<std::string> visibleContentsOfFolderAtPath(const std::string& folder);
  // A partial download by its extension, compared as written.
  static bool isFileBeingDownloaded(const std::string& path);
  // Partial downloads, in listing order; none unless this is Downloads.
  // Given the visible entries, it takes them instead of listing again.
  std::optional<std::vector<std::string>> downloadingContents(
      const std::vector<std::string>* visible = nullptr) const;
  // The visible entries that are not partial downloads, sorted by the
  // folder's settings; `visible`, when given, receives the visible entries
  // of the same listing, in listing order.
  std::vector<std::string> accessibleContents(std::vector<std::string>* visible = nullptr) const;
  // The sorting of accessibleContents on any list of paths.
  static std::vector<std::string> sortedContents(std::vector<std::string> paths,
                                                 const FolderSettings& settings);
  // The key the name sorts compare: Unicode case folding, ASCII without ICU.
  static std::string caseFoldedName(const std::string& name);
  // The folder manager's record for the path, or the shared default.
  std::shared_ptr<FolderSettings> settings() const;
  // Opens every accessible entry, in order, without asking.
  void invokeContainedItems() override;
  // Asks first when there are more than 8; never dismisses the panel.
  void openAllContainedItems();
  // Adds a "Folder Contents" row showing this folder below the item's row
  // (FolderItemNewTabRow.cpp).
  void newTabRow(const std::shared_ptr<platform::MenuItem>& sender);

  // --- the Trash icon follows the Trash while the panel is up
  void idle() override;

  // --- clean-up summary
  bool shouldDisplayPopUpViewWithDelay(double& delay) const override;
  std::shared_ptr<platform::View> generatePopUpView() override;
  // The text of the pop-up.
  platform::AttributedString cleanUpSummary() const;

  // --- dropped files are copied or moved into the folder
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems) override;

  // --- active downloads
  // 0 to 1, or -1 when the progress is unknown.
  double downloadProgressPercentForItemAtPath(const std::string& path);
  // 16 x 16: a pie of the progress, or "Spinner" when it is unknown.
  std::shared_ptr<platform::Image> downloadImageForItemAtPath(const std::string& path);
  const std::vector<DownloadItem>& downloads() const { return downloads_; }
  static std::string savedDownloadedFileNamesPath();
  // Both take the visible entries when given, instead of listing again.
  void saveDownloadedFileNames(const std::vector<std::string>* visible = nullptr);
  void addNewlyDownloadedItemsToRecentlyAccessedItems(
      const std::vector<std::string>* visible = nullptr);

  // --- recent items
  const std::optional<std::vector<std::string>>& recentlyAccessedItems() const {
    return recentlyAccessedItems_;
  }
  std::string recentlyAccessedItemsKey() const;
  void loadRecentlyAccessedItems();
  void saveRecentlyAccessedItems();
  void addToRecentlyAccessedItems(const std::string& path);
  // In memory only: the store follows at the next addition.
  void removeFromRecentlyAccessedItems(const std::string& path);
  void pruneRecentItemsList();

  // --- live menus (FolderItemMenus.cpp)
  static constexpr double kTrackingInterval = 0.1;
  static constexpr double kDownloadRefreshInterval = 0.25;
  static constexpr double kSubmenuDelay = 0.5;
  static constexpr std::size_t kMenuContentsLimit = 12;
  static constexpr std::size_t kMenuRecentItemsLimit = 6;
  static constexpr std::size_t kMenuMovedItemsLimit = 6;

  std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems() override;
  std::shared_ptr<platform::MenuItem> createMenuItemForContentItemAtPath(const std::string& path,
                                                                         bool isDownloading);
  std::shared_ptr<platform::Menu> menuForFolder(const std::string& folder, bool withOptions);
  std::shared_ptr<platform::Menu> menuForFile(const std::string& file);
  // Pops up the menu of the whole folder below the item and tracks it.
  void showContentsOfFolderAtPath(const std::string& folder, bool withOptions);
  // One tracking step: downloads, the Shift gesture and submenus on hover.
  void trackMenu(const std::shared_ptr<platform::Menu>& menu);
  void menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) override;
  void menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) override;
  void menuDidClose(platform::Menu& menu) override;
  void moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>& item);
  void moreMenuItemInvoked(const std::shared_ptr<platform::MenuItem>& item);
  std::shared_ptr<platform::Image> imageForFileSystemItemAtPath(const std::string& path);
  void setEntryIcon(platform::MenuItem& entry, const std::string& path);
  std::shared_ptr<platform::Image> imageWithImageNamed(const std::string& name);
  void dummy(const std::shared_ptr<platform::MenuItem>&) {}
  const std::shared_ptr<platform::RunLoopTimer>& keyWatchTimer() const { return keyWatchTimer_; }
  std::shared_ptr<platform::MenuItem> moreMenuItem() const { return moreMenuItem_; }
  std::size_t indexOfLastContentItemAdded() const { return indexOfLastContentItemAdded_; }

  // --- menu actions (FolderItemMenuActions.cpp); the sender carries the path
  void openItem(const std::shared_ptr<platform::MenuItem>& sender);
  void revealItem(const std::shared_ptr<platform::MenuItem>& sender);
  void showInFinder(const std::shared_ptr<platform::MenuItem>& sender);
  void trashItem(const std::shared_ptr<platform::MenuItem>& sender);
  void moveToDesktop(const std::shared_ptr<platform::MenuItem>& sender);
  void moveToApplications(const std::shared_ptr<platform::MenuItem>& sender);
  void shareViaEmail(const std::shared_ptr<platform::MenuItem>& sender);
  void moveToDropbox(const std::shared_ptr<platform::MenuItem>& sender);
  void copyToClipboard(const std::shared_ptr<platform::MenuItem>& sender);
  void manageContentsSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void emptyTrashSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void showSavedFilesSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void showSavedFoldersSelected(const std::shared_ptr<platform::MenuItem>& sender);

 private:
  std::vector<DownloadItem> downloads_;
  std::shared_ptr<platform::RunLoopTimer> keyWatchTimer_;
  std::weak_ptr<platform::MenuItem> lastHighlightedMenuItem_;
  double menuItemHighlightDate_ = 0;
  std::shared_ptr<platform::MenuItem> moreMenuItem_;
  std::size_t indexOfLastContentItemAdded_ = 0;
  // How many contents the configure menu shows: the More entry's rest
  // appends after them.
  std::size_t contentItemsAdded_ = 0;
  std::shared_ptr<FolderItemMoreEntryTarget> moreEntryTarget_;
  std::optional<std::vector<std::string>> recentlyAccessedItems_;
  bool isDownloadsFolder_ = false;
  bool isTrashFolder_ = false;
  bool lastTrashIsEmpty_ = false;
  bool isDesktopFolder_ = false;
  bool isSystemFolder_ = false;
  bool isDropboxFolder_ = false;
};
