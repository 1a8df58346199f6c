#include "Item/ApplicationItem.h"
#include "Item/FileItem.h"
#include "Item/FolderItem.h"
#include "Item/Item.h"
#include "Item/ServerItem.h"
#include "Item/VolumeItem.h"

const ItemClass* itemClassNamed(const std::string& name) {
  static const ItemClass* const classes[] = {
      &FileItem::itemClass(),        &FolderItem::itemClass(), &VolumeItem::itemClass(),
      &ApplicationItem::itemClass(), &ServerItem::itemClass(),
  };
  for (const ItemClass* record : classes)
    if (record->name == name) return record;
  return nullptr;
}
