#include "Item/FolderItem.h"
#include "platform/Menu.h"

// The folder row comes with the folder contents provider.
void FolderItem::newTabRow(const std::shared_ptr<platform::MenuItem>&) {}
