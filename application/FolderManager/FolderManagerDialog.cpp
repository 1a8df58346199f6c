/*
 * Gives FolderManager::manageSettingsOfFolderItem an empty body, so calling it does nothing.
 */
#include "FolderManager/FolderManager.h"
#include "Item/FolderItem.h"

void FolderManager::manageSettingsOfFolderItem(const std::shared_ptr<FolderItem>&) {}
