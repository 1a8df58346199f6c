#pragma once
// The cloud storage folder's row: the folder itself first, then its top
// level. Follows the cloud folder manager's folder and offers a share link
// for each entry.
#include <memory>
#include <string>

#include "DropboxManager/DropboxManager.h"
#include "Providers/FolderContentsProvider.h"

inline const std::string kDropboxContentsProviderName = "Dropbox Contents";
inline const std::string kDropboxContentsProviderClassName = "DropboxContentsProvider";
// The folder item's "Show all ... Contained Items in New Tab Row..." entry.
inline constexpr long kShowContainedItemsMenuTag = 15982;

class DropboxContentsProvider : public FolderContentsProvider, public DropboxManagerDelegate {
 public:
  DropboxContentsProvider() = default;
  ~DropboxContentsProvider() override;
  // Registers with the manager and shows its folder, without a row refresh.
  static std::shared_ptr<DropboxContentsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  std::string name() const override { return kDropboxContentsProviderName; }
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  bool shouldAddOpenFolderInFinderButton() const override { return false; }
  // The folder item (the row's first) loses its entry for showing its
  // contents in a new row: the row already shows them.
  void removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                  MenuItems& existingItems) override;
  MenuItems menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                      const MenuItems& existingItems) override;

  void specifyDropboxFolderPressed(const std::shared_ptr<void>& sender);
  void createShareLinkSelected(const std::shared_ptr<platform::MenuItem>& sender);

  // --- DropboxManagerDelegate
  void dropboxFolderHasBeenSpecified(const std::string& path) override;
  void dropboxFolderHasBecomeUnspecified() override;
};

// Registers "DropboxContentsProvider" (once; a stand-in registered first stays).
void registerDropboxContentsProvider();

// Shared by the cloud and capture rows: removes the last entry tagged 15982
// (at most one) from the folder item's entries.
void removeShowContainedItemsEntry(MenuItems& entries);
