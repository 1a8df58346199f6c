#include "Item/Files/FolderItem.h"
#include "Providers/FolderContentsProvider.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Menu.h"

void FolderItem::newTabRow(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant || !path()) return;
  auto provider = std::dynamic_pointer_cast<FolderContentsProvider>(
      makeTabRowProviderWithClassName(kFolderContentsProviderClassName));
  if (!provider) return;
  // None when the screen holds no more rows; the user has been told.
  auto row = quorvant->addTabRowRelativeToTabRow(tabRow(), 1);
  if (!row) return;
  provider->setFolderPath(*path(), false);
  row->setProvider(provider);
}
