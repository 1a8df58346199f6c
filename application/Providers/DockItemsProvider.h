#pragma once
// The row of the Dock's tiles: the application tiles (the Finder first),
// then the file and folder tiles, or one of the two kinds, and optionally
// the Trash last. Follows the Dock manager's changes: at once while the row
// shows, else at the next show.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DockManager/DockManager.h"
#include "TabRowProvider/TabRowProvider.h"

inline const std::string kDockItemsProviderName = "Dock Items";
inline const std::string kDockItemsToDisplayKey = "DockItemsToDisplay";
inline const std::string kIncludeTrashItemKey = "IncludeTrashItem";
// itemTypesToDisplay
inline constexpr std::int32_t kDockItemsAll = 0;
inline constexpr std::int32_t kDockItemsApplicationsOnly = 1;
inline constexpr std::int32_t kDockItemsFilesAndFoldersOnly = 2;

class DockItemsProvider : public TabRowProvider, public DockManagerDelegate {
 public:
  // Registers with the controller's Dock manager.
  static std::shared_ptr<DockItemsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  ~DockItemsProvider() override;

  std::string name() const override;
  std::vector<DockItem> dockItems() const;
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  // Answers whether the Dock changed while the row was hidden, and forgets it.
  bool haveItemsChanged() override;
  void dockItemsHaveChangedWithInstigator(const std::shared_ptr<void>& instigator) override;
  MenuItems menuItemsForConfigure() override;
  void allItemsSelected() { selectItemTypes(kDockItemsAll); }
  void onlyApplicationsSelected() { selectItemTypes(kDockItemsApplicationsOnly); }
  void onlyFilesAndFoldersSelected() { selectItemTypes(kDockItemsFilesAndFoldersOnly); }
  void includeTrashSelected();
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;

  std::int32_t itemTypesToDisplay() const { return itemTypesToDisplay_; }
  bool includeTrashItem() const { return includeTrashItem_; }

 private:
  void selectItemTypes(std::int32_t types);
  bool itemsHaveChanged_ = false;
  bool includeTrashItem_ = true;
  std::int32_t itemTypesToDisplay_ = kDockItemsAll;
};

void registerDockItemsProvider();
