/*
 * Builds server items from recentServers_, which numberOfItems empties before counting, so the
 * count it returns is zero.
 */
#include "Providers/RecentServersProvider.h"

#include "Item/Files/ServerItem.h"

std::uint64_t RecentServersProvider::numberOfItems() const {
  updateRecentServers();
  return recentServers_.size();
}

void RecentServersProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame(0, 0, size.width, size.height);
  for (const auto& server : recentServers_)
    if (auto item = ServerItem::itemWithFrame(frame, server.name, server.filePath)) addItem(item);
}
