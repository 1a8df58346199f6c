#include "platform/LaunchServices.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/Workspace.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A mount point sits on another device than its parent; the root is one too.
bool isMountPoint(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return false;
  if (resolved == resolved.root_path()) return true;
  struct stat own {}, parent {};
  if (::stat(resolved.c_str(), &own) != 0) return false;
  if (::stat(resolved.parent_path().c_str(), &parent) != 0) return false;
  return own.st_dev != parent.st_dev;
}

}  // namespace

std::optional<LSItemInfoFlags> copyItemInfoForPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (backend::workspace().installedApplicationAtPath(path))
    return kLSItemInfoIsApplication | kLSItemInfoIsPackage | kLSItemInfoIsContainer;
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  if (!fs::is_directory(status)) return kLSItemInfoIsPlainFile;
  LSItemInfoFlags flags = kLSItemInfoIsContainer;
  if (Workspace::shared().isFilePackageAtPath(path)) flags |= kLSItemInfoIsPackage;
  if (isMountPoint(path)) flags |= kLSItemInfoIsVolume;
  return flags;
}

}  // namespace platform
