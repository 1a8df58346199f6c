#pragma once
// Stand-in provider and item classes for one test's length. The registries
// are process-wide: whatever was registered under a name before (the real
// class, another test's stand-in, nothing) comes back when the scope ends,
// so no test depends on the order in which the suite runs.
// Header-only: it needs the application's registries, which only the
// application suites link.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Item/Item.h"
#include "TabRowProvider/TabRowProviderInformation.h"

class ScopedProviderClasses {
 public:
  ScopedProviderClasses() = default;
  ScopedProviderClasses(const ScopedProviderClasses&) = delete;
  ScopedProviderClasses& operator=(const ScopedProviderClasses&) = delete;
  ~ScopedProviderClasses() { restore(); }

  void stand(TabRowProviderClass providerClass) {
    save(providerClass.name);
    registerTabRowProviderClass(std::move(providerClass));
  }
  void absent(const std::string& name) {
    save(name);
    unregisterTabRowProviderClass(name);
  }
  // Puts back what was there, latest saved last undone first.
  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        registerTabRowProviderClass(*it->second);
      else
        unregisterTabRowProviderClass(it->first);
    }
    saved_.clear();
  }

 private:
  void save(const std::string& name) {
    for (const auto& entry : saved_)
      if (entry.first == name) return;
    const auto* current = tabRowProviderClassNamed(name);
    saved_.emplace_back(name, current ? std::optional(*current) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<TabRowProviderClass>>> saved_;
};

class ScopedItemClasses {
 public:
  ScopedItemClasses() = default;
  ScopedItemClasses(const ScopedItemClasses&) = delete;
  ScopedItemClasses& operator=(const ScopedItemClasses&) = delete;
  ~ScopedItemClasses() { restore(); }

  void stand(const ItemClass& itemClass) {
    save(itemClass.name);
    registerItemClass(itemClass);
  }
  // Built-in classes too: the registry is as a build without the class.
  void absent(const std::string& name) {
    save(name);
    hideItemClass(name);
  }
  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      // A built-in class comes back as itself (callers keep its address);
      // anything else as a copy of what was registered.
      unregisterItemClass(it->name);
      const auto address = reinterpret_cast<std::uintptr_t>(itemClassNamed(it->name));
      if (it->record && address != it->address) registerItemClass(*it->record);
    }
    saved_.clear();
  }

 private:
  struct Saved {
    std::string name;
    std::optional<ItemClass> record;
    std::uintptr_t address = 0;
  };
  void save(const std::string& name) {
    for (const auto& entry : saved_)
      if (entry.name == name) return;
    const auto* current = itemClassNamed(name);
    saved_.push_back({name, current ? std::optional(*current) : std::nullopt,
                      reinterpret_cast<std::uintptr_t>(current)});
  }
  std::vector<Saved> saved_;
};
