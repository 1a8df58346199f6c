#pragma once
// The images of folder items' menus, drawn for the bundle's registry.
#include "platform/DownloadImages.h"

namespace platform {

// "DownloadingIcon": the mark of an entry still being downloaded.
// "OpenInFinderMenuItemIcon": the entries that show where moved items went.
void registerFolderMenuImages(const NamedImageAdder& add);

}  // namespace platform
