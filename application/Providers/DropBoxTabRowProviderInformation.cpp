/*
 * Decides whether the cloud storage row is offered in the selector by asking the controller's
 * cloud folder manager, each time it is asked.
 */
#include "Providers/DropBoxTabRowProviderInformation.h"

#include "DropboxManager/DropboxManager.h"
#include "Quorvant/Quorvant.h"

bool DropBoxTabRowProviderInformation::shouldAppearInProviderSelector() const {
  auto manager = quorvant ? quorvant->dropboxManager() : nullptr;
  return manager && manager->isDropboxInstalled();
}
