/*
 * Keeps three indexes in step. byOrder_ maps a registration number to the weak item and its
 * identifier. byOwner_ maps the item, compared by owner so it still matches after the item is
 * gone, to that number. byUniqueID_ maps each identifier to the set of numbers under it. add fills
 * all three; remove and identifierChanged go from owner to number to entry; readers lock each weak
 * entry and skip the dead ones.
 */
#include "Services/ItemRegistry.h"

void ItemRegistry::add(const std::shared_ptr<Item>& item, const std::string& uniqueID) {
  if (!item) return;
  std::weak_ptr<Item> weak = item;
  // A second add of the same item stops here, so it keeps its first number and its first
  // identifier; a new identifier has to come through identifierChanged.
  if (byOwner_.contains(weak)) return;
  // Numbers only grow and are never reused, so walking byOrder_ or an identifier's std::set gives
  // registration order. For example, items added as 0, 1 and 2, with 1 removed and added again,
  // come back in the order 0, 2, 3.
  const std::uint64_t order = nextOrder_++;
  byOwner_.emplace(weak, order);
  byOrder_.emplace(order, Entry{std::move(weak), uniqueID});
  byUniqueID_[uniqueID].insert(order);
}

void ItemRegistry::unindex(std::uint64_t order, const std::string& uniqueID) {
  auto found = byUniqueID_.find(uniqueID);
  if (found == byUniqueID_.end()) return;
  found->second.erase(order);
  // An emptied set is erased, so byUniqueID_ holds only identifiers that still have entries.
  if (found->second.empty()) byUniqueID_.erase(found);
}

void ItemRegistry::remove(const std::weak_ptr<Item>& item) {
  auto owner = byOwner_.find(item);
  if (owner == byOwner_.end()) return;
  const std::uint64_t order = owner->second;
  byOwner_.erase(owner);
  if (auto entry = byOrder_.find(order); entry != byOrder_.end()) {
    unindex(order, entry->second.uniqueID);
    byOrder_.erase(entry);
  }
}

void ItemRegistry::identifierChanged(const std::weak_ptr<Item>& item, const std::string& uniqueID) {
  auto owner = byOwner_.find(item);
  if (owner == byOwner_.end()) return;
  auto entry = byOrder_.find(owner->second);
  if (entry == byOrder_.end() || entry->second.uniqueID == uniqueID) return;
  unindex(entry->first, entry->second.uniqueID);
  entry->second.uniqueID = uniqueID;
  byUniqueID_[uniqueID].insert(entry->first);
}

std::vector<std::shared_ptr<Item>> ItemRegistry::itemsWithUniqueID(
    const std::string& uniqueID) const {
  std::vector<std::shared_ptr<Item>> items;
  auto found = byUniqueID_.find(uniqueID);
  if (found == byUniqueID_.end()) return items;
  // Numbers whose item is gone are skipped, so the result can be shorter than the set.
  for (std::uint64_t order : found->second)
    if (auto entry = byOrder_.find(order); entry != byOrder_.end())
      if (auto item = entry->second.item.lock()) items.push_back(std::move(item));
  return items;
}

std::vector<std::shared_ptr<Item>> ItemRegistry::allObjects() const {
  std::vector<std::shared_ptr<Item>> items;
  items.reserve(byOrder_.size());
  for (const auto& [order, entry] : byOrder_)
    if (auto item = entry.item.lock()) items.push_back(std::move(item));
  return items;
}
