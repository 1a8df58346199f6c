#include "platform/FileManager.h"

#include <filesystem>
#include <system_error>

#include "platform/Bundle.h"

namespace platform {

bool fileExistsAtPath(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  return Bundle::bundleWithPath(path).has_value();
}

}  // namespace platform
