/*
 * Opens the settings dialog for a folder item and, on OK, stores the edited settings back for that
 * folder.
 */
#include "FolderManager/FolderManager.h"
#include "FolderSettingsWindowController/FolderSettingsWindowController.h"
#include "Item/Files/FolderItem.h"

void FolderManager::manageSettingsOfFolderItem(const std::shared_ptr<FolderItem>& item) {
  // Returns without a dialog when there is no item or the item has no path.
  if (!item || !item->path()) return;
  // A weak reference keeps the completion from holding the item alive; if the item is gone by the
  // time OK is pressed, the new settings are dropped.
  std::weak_ptr<FolderItem> weakItem = item;
  auto completion = [this, weakItem](const std::shared_ptr<FolderSettings>& settings) {
    if (auto folder = weakItem.lock()) setSettings(settings, *folder);
  };
  // The Trash check comes first; an item that is neither the Trash nor the Desktop passes 0.
  const int identifier =
      item->isTrashFolder()     ? FolderSettingsWindowController::kTrashFolderIdentifier
      : item->isDesktopFolder() ? FolderSettingsWindowController::kDesktopFolderIdentifier
                                : 0;
  auto dialog = FolderSettingsWindowController::initWithFolderSettings(
      *settingsForFolderItem(*item), *item->path(), identifier, completion);
  dialog->runModal();
  // New settings act at once, although the panel is still up.
  manageFolderContentsEvenIfQuorvantIsActive(true, false);
}
