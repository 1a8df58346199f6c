#pragma once
// One entry of the recent applications list.
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

struct RecentApplication {
  std::string name;
  std::string bundlePath;
  // Empty on the Finder entry.
  std::string bundleIdentifier;
  // Set only on the Finder entry.
  std::shared_ptr<platform::Image> iconImage;
};

using RecentApplicationList = std::vector<std::shared_ptr<RecentApplication>>;
