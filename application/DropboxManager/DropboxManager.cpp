#include "DropboxManager/DropboxManager.h"

#include <filesystem>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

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

long DropboxManager::numberOfItemsInDropboxFolder() const {
  if (!dropboxFolderPath_) return 0;
  long count = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(*dropboxFolderPath_, ec);
  if (ec) return 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') ++count;
  }
  return count;
}

bool DropboxManager::isDropboxInstalled() const {
  return platform::Workspace::shared()
      .absolutePathForAppBundleWithIdentifier(kDropboxBundleIdentifier)
      .has_value();
}

bool DropboxManager::isDropboxRunning() const {
  for (const auto& app : platform::Workspace::shared().runningApplications())
    if (app && app->bundleIdentifier() == kDropboxBundleIdentifier && !app->isTerminated())
      return true;
  return false;
}
