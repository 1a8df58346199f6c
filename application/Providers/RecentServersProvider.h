#pragma once
// The row of recent servers. The desktop keeps no recent servers list, so it
// has none; no row is ever made with it (it is not in the catalogue).
#include <memory>
#include <string>
#include <vector>

#include "TabRowProvider/TabRowProvider.h"

inline const std::string kRecentServersProviderName = "Recent Servers";

struct RecentServer {
  std::string name;
  std::string filePath;
};

class RecentServersProvider : public TabRowProvider {
 public:
  static std::shared_ptr<RecentServersProvider> make() {
    return std::make_shared<RecentServersProvider>();
  }
  std::string name() const override { return kRecentServersProviderName; }
  // Reads the list again first.
  std::uint64_t numberOfItems() const override;
  void updateRecentServers() const { recentServers_.clear(); }
  void createItemsWithSize(platform::Size size) override;
  // Every show would rebuild the row.
  bool haveItemsChanged() override { return true; }

 private:
  mutable std::vector<RecentServer> recentServers_;
};
