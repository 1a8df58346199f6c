/*
 * Declares the server item, a file-system item that identifies itself as a server by its class
 * record, descriptor and type number. The state-based maker is the one the record from
 * itemClassRecord calls when a saved server item is restored.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Item/Files/FileSystemItem.h"

/* This is the descriptor name, used by both information() and the class record. */
inline const std::string kServerItem = "Server";

class ServerItem : public FileSystemItem {
 public:
  static std::shared_ptr<ServerItem> itemWithFrame(platform::Rect frame,
                                                   const std::optional<std::string>& name,
                                                   const std::string& path);
  static std::shared_ptr<ServerItem> itemWithFrame(platform::Rect frame,
                                                   const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  static ItemInformation information() { return ItemInformation(kServerItem, &itemClass()); }
  const ItemClass& classRecord() const override { return itemClass(); }

  /* This is the value 2 in Item.h's numbering. */
  std::int32_t type() const override { return kItemTypeServer; }
};
