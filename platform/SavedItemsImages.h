#pragma once
// The icon of the folders that folder clean-up moves old items into, drawn
// for the bundle's registry.
#include "platform/DownloadImages.h"

namespace platform {

// "SavedItemsFolderIcon": a folder marked with a clock.
void registerSavedItemsImages(const NamedImageAdder& add);

}  // namespace platform
