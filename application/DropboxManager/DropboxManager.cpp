#include "DropboxManager/DropboxManager.h"

#include <filesystem>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace {
bool isDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}
}  // namespace

std::shared_ptr<DropboxManager> DropboxManager::dropboxManager() {
  return std::make_shared<DropboxManager>();
}

DropboxManager::DropboxManager() {
  setDefaultDropboxFolderPath();
}

void DropboxManager::setDefaultDropboxFolderPath() {
  auto stored = platform::UserDefaults::standard().stringForKey(kDropboxFolderPathKey);
  if (stored && stored->starts_with("/") && isDirectory(*stored)) {
    setDropboxFolderPath(*stored);
    return;
  }
  const std::string fallback = platform::expandTilde("~/Dropbox");
  if (isDirectory(fallback)) setDropboxFolderPath(fallback);
}

void DropboxManager::setDropboxFolderPath(const std::optional<std::string>& path) {
  dropboxFolderPath_ = path;
  if (path)
    platform::UserDefaults::standard().setString(*path, kDropboxFolderPathKey);
  else
    platform::UserDefaults::standard().removeObject(kDropboxFolderPathKey);
}
