#include "driver/RunHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Paths.h"

namespace driver {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string runtimeFolderFor(const std::string& home) {
  namespace fs = std::filesystem;
  if (!home.empty()) {
    // Two spellings of one folder (a link, "..", a relative path) are one home.
    std::error_code ec;
    fs::path absolute = fs::absolute(home, ec);
    if (ec) absolute = home;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) resolved = absolute.lexically_normal();
    return withoutTrailingSlashes(resolved.string()) + "/.quorvant-runtime";
  }
  if (std::string dir = environmentValue("QUORVANT_RUNTIME_DIR"); !dir.empty())
    return withoutTrailingSlashes(dir);
  if (std::string xdg = environmentValue("XDG_RUNTIME_DIR"); !xdg.empty())
    return withoutTrailingSlashes(xdg) + "/quorvant";
  // A folder anyone could have made first (as one in the shared temporary
  // folder) cannot hold the lock: the user's own home holds it.
  std::string userHome = environmentValue("HOME");
  if (userHome.empty()) {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) userHome = entry->pw_dir;
  }
  if (userHome.empty() || userHome.front() != '/') return std::string();
  return withoutTrailingSlashes(userHome) + "/.quorvant-default-runtime";
}

std::string describeHome(const std::string& home) {
  return home.empty() ? "the default home" : "the home folder " + home;
}

platform::Result<std::optional<platform::FileLock>> lockRuntimeFolder() {
  auto folder = platform::privateRuntimeDirectory();
  if (!folder) return folder.error();
  return platform::FileLock::tryLock(*folder + "/" + kHomeLockName);
}

}  // namespace driver
