#pragma once
// The live items in order of registration. Lookups by owner and by
// identifier are indexed, so registering or letting go of a row of many
// items costs a logarithm per item, not a walk of the whole registry.
// Entries are weak: an item leaves when it goes away (its destructor asks),
// and until then an entry whose item is gone reads as missing. Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class Item;

class ItemRegistry {
 public:
  // At the end of the order; an item registered already keeps its place.
  void add(const std::shared_ptr<Item>& item, const std::string& uniqueID);
  // By owner, so an item in teardown (which can no longer lock itself) leaves too.
  void remove(const std::weak_ptr<Item>& item);
  // A registered item took a new identifier; it keeps its place in the order.
  void identifierChanged(const std::weak_ptr<Item>& item, const std::string& uniqueID);
  // The live items registered under the identifier, first registered first.
  std::vector<std::shared_ptr<Item>> itemsWithUniqueID(const std::string& uniqueID) const;

  // Entries, including those of items gone but not yet removed.
  std::size_t count() const { return byOrder_.size(); }
  // The live items, in registration order.
  std::vector<std::shared_ptr<Item>> allObjects() const;

 private:
  struct Entry {
    std::weak_ptr<Item> item;
    std::string uniqueID;
  };
  void unindex(std::uint64_t order, const std::string& uniqueID);

  std::uint64_t nextOrder_ = 0;
  std::map<std::uint64_t, Entry> byOrder_;
  std::map<std::weak_ptr<Item>, std::uint64_t, std::owner_less<std::weak_ptr<Item>>> byOwner_;
  std::unordered_map<std::string, std::set<std::uint64_t>> byUniqueID_;
};
