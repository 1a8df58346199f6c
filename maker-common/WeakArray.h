#pragma once
// A mutable array of non-owning references: holding a member does not keep
// it alive. Members are compared by identity. An entry whose member has gone
// away stays in place and reads as null, so members remove themselves (or
// are removed by their owners) before they go away. No lock: main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

template <class T>
class WeakArray {
 public:
  using Entry = std::weak_ptr<T>;

  static WeakArray arrayWithWeakReferences() { return WeakArray(); }
  static WeakArray arrayWithWeakReferencesWithCapacity(std::size_t capacity) {
    WeakArray array;
    array.entries_.reserve(capacity);
    return array;
  }

  std::size_t count() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void addObject(const std::shared_ptr<T>& object) { entries_.push_back(object); }
  void insertObject(const std::shared_ptr<T>& object, std::size_t atIndex) {
    if (atIndex > entries_.size()) atIndex = entries_.size();
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(atIndex), Entry(object));
  }
  // Removes every entry of the object.
  void removeObject(const std::shared_ptr<T>& object) {
    std::erase_if(entries_, [&](const Entry& entry) { return same(entry, object); });
  }
  void removeObjectAtIndex(std::size_t index) {
    if (index < entries_.size())
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void removeAllObjects() { entries_.clear(); }
  // Drops the entries whose members have gone (a member going away can no
  // longer name itself).
  void removeGoneObjects() {
    std::erase_if(entries_, [](const Entry& entry) { return entry.expired(); });
  }

  bool containsObject(const std::shared_ptr<T>& object) const {
    return indexOfObject(object).has_value();
  }
  std::optional<std::size_t> indexOfObject(const std::shared_ptr<T>& object) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (same(entries_[i], object)) return i;
    }
    return std::nullopt;
  }
  // Null when the index is out of range or the member has gone away.
  std::shared_ptr<T> objectAtIndex(std::size_t index) const {
    return index < entries_.size() ? entries_[index].lock() : nullptr;
  }
  // The members still alive, in order (strong references for the caller's loop).
  std::vector<std::shared_ptr<T>> allObjects() const {
    std::vector<std::shared_ptr<T>> live;
    live.reserve(entries_.size());
    for (const auto& entry : entries_) {
      if (auto object = entry.lock()) live.push_back(std::move(object));
    }
    return live;
  }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  static bool same(const Entry& entry, const std::shared_ptr<T>& object) {
    if (!object) return false;
    auto held = entry.lock();
    return held && held.get() == object.get();
  }

  std::vector<Entry> entries_;
};
