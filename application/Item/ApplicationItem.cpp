/*
 * Builds application items through the shared item factories and keeps the cached bundle
 * identifier in step with the item's path.
 */
#include "Item/ApplicationItem.h"

#include "platform/Bundle.h"

std::shared_ptr<ApplicationItem> ApplicationItem::itemWithFrame(platform::Rect frame,
                                        const std::optional<std::string>& name,
                                        const std::string& path) {
  return makeWithFrame<ApplicationItem>(frame, name, path);
}

std::shared_ptr<ApplicationItem> ApplicationItem::itemWithFrame(platform::Rect frame,
                                        const platform::PlistDictionary& savedState) {
  return makeWithState<ApplicationItem>(frame, savedState);
}

const ItemClass& ApplicationItem::itemClass() {
  static const ItemClass record = itemClassRecord<ApplicationItem>("ApplicationItem");
  return record;
}

void ApplicationItem::setPath(const std::optional<std::string>& path) {
  FileSystemItem::setPath(path);
  // Clearing first means a null path, or a path with no readable bundle, leaves the identifier
  // empty instead of stale.
  bundleIdentifier_.clear();
  if (!path) return;
  if (auto bundle = platform::Bundle::bundleWithPath(*path)) bundleIdentifier_ = bundle->bundleIdentifier();
}
