/*
 * Makers and the class record for server items. Both itemWithFrame overloads pass their arguments
 * to inherited helper templates, and itemClass supplies the record named "ServerItem" with
 * descriptor name "Server".
 */
#include "Item/Files/ServerItem.h"

std::shared_ptr<ServerItem> ServerItem::itemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::string& path) {
  return makeWithFrame<ServerItem>(frame, name, path);
}

std::shared_ptr<ServerItem> ServerItem::itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState) {
  return makeWithState<ServerItem>(frame, savedState);
}

const ItemClass& ServerItem::itemClass() {
  // This function-local static is built on the first call and reused afterwards, so the pointer
  // that information() stores stays valid.
  static const ItemClass record = itemClassRecord<ServerItem>("ServerItem", kServerItem);
  return record;
}
