/*
 * Reorders the inherited configure menu so that its Decorate entry, found by tag, comes last,
 * after an appended separator.
 */
#include "Item/Custom/CustomItem.h"

#include <algorithm>

std::vector<std::shared_ptr<platform::MenuItem>> CustomItem::configureMenuItems() {
  auto entries = Item::configureMenuItems();
  // Only the first entry with the Decorate tag is moved; null entries never match.
  auto decorate = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
    return entry && entry->tag() == kDecorateMenuItemTag;
  });
  std::shared_ptr<platform::MenuItem> moved;
  if (decorate != entries.end()) {
    moved = *decorate;
    entries.erase(decorate);
  }
  entries.push_back(platform::MenuItem::separatorItem());
  if (moved) entries.push_back(moved);
  return entries;
}
