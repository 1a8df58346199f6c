/*
 * Derives item-info flags for a path. basicFlags classifies it as application, plain file, folder,
 * package or volume from the backend workspace and the file system, and copyItemInfoForPath adds
 * the invisible flag for dot-names or names listed in the parent folder's ".hidden" file. Reading
 * a ".hidden" file is bounded in size, and repeated queries on one folder reuse a single cached
 * name set guarded by a mutex and keyed by folder and file version.
 */
#include "platform/LaunchServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/Paths.h"
#include "platform/Sidebar.h"
#include "platform/Workspace.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A mount point sits on another device than its parent; the root is one too.
bool isMountPoint(const std::string& path) {
  std::error_code ec;
  // canonical follows symlinks, so a link is judged by its target; a path that cannot be resolved
  // is not a mount point.
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return false;
  // The root, such as "/", equals its own root path and has no parent on another device to compare
  // with.
  if (resolved == resolved.root_path()) return true;
  struct stat own {
  }, parent{};
  if (::stat(resolved.c_str(), &own) != 0) return false;
  if (::stat(resolved.parent_path().c_str(), &parent) != 0) return false;
  return own.st_dev != parent.st_dev;
}

// Only this much of a ".hidden" file is read; names past it stay visible.
constexpr std::size_t kMaximumHiddenFileBytes = 256u << 10;

// The first bytes of a regular file, never blocking on anything else.
std::string readPrefix(const std::string& path, std::size_t limit, bool& truncated) {
  truncated = false;
  std::string contents;
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; only regular files are then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return contents;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[16384];
    while (contents.size() < limit) {
      const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - contents.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      contents.append(buffer, static_cast<std::size_t>(n));
    }
    // One extra byte tells a file of exactly limit bytes, which is not truncated, from a longer
    // one.
    if (contents.size() == limit) {
      char more;
      truncated = ::read(fd, &more, 1) == 1;
    }
  }
  ::close(fd);
  return contents;
}

std::unordered_set<std::string> namesOfHiddenFile(const std::string& path) {
  bool truncated = false;
  const std::string contents = readPrefix(path, kMaximumHiddenFileBytes, truncated);
  std::unordered_set<std::string> names;
  std::string_view rest(contents);
  // For contents "a\nb" the result is {a, b}; if the read was truncated, the unterminated "b" is
  // dropped and only {a} remains.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A line cut off by the bound is not a whole name.
    if (end == std::string_view::npos && truncated) break;
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) names.emplace(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return names;
}

// Listing a folder asks about every entry: its ".hidden" file is read once
// and kept while it stays the same file.
bool isListedInHiddenFile(const std::string& folder, const std::string& name) {
  static std::mutex mutex;
  static std::string cachedFolder;
  static std::optional<FileVersion> cachedVersion;
  static std::unordered_set<std::string> cachedNames;

  const std::string hiddenFile = folder + "/.hidden";
  const std::optional<FileVersion> version = fileVersionOf(hiddenFile);
  // With no ".hidden" file the answer is false without taking the lock or touching the cache.
  if (!version) return false;
  std::lock_guard lock(mutex);
  // Only one folder is cached, so alternating between two folders rereads the file each time.
  if (cachedFolder != folder || cachedVersion != version) {
    cachedNames = namesOfHiddenFile(hiddenFile);
    cachedFolder = folder;
    cachedVersion = version;
  }
  return cachedNames.count(name) != 0;
}

bool isInvisible(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty()) return false;
  if (name.front() == '.') return true;
  // A bare name such as "x" is looked up in "."; "/x" has its slash at 0, giving an empty folder
  // that becomes "/".
  std::string folder = slash == std::string::npos ? "." : trimmed.substr(0, slash);
  if (folder.empty()) folder = "/";
  return isListedInHiddenFile(folder, name);
}

std::optional<LSItemInfoFlags> basicFlags(const std::string& path) {
  // An installed application is reported before the file system is consulted.
  if (backend::workspace().installedApplicationAtPath(path))
    return kLSItemInfoIsApplication | kLSItemInfoIsPackage | kLSItemInfoIsContainer;
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    // A missing path is still a container when the backend keeps an applications folder there;
    // otherwise there is no item.
    if (backend::workspace().keepsApplicationsFolderAtPath(path)) return kLSItemInfoIsContainer;
    return std::nullopt;
  }
  if (!fs::is_directory(status)) return kLSItemInfoIsPlainFile;
  LSItemInfoFlags flags = kLSItemInfoIsContainer;
  if (Workspace::shared().isFilePackageAtPath(path)) flags |= kLSItemInfoIsPackage;
  // Either a device change from the parent folder or the volume list marks the folder as a volume.
  if (isMountPoint(path) || isMountedLocalVolume(path)) flags |= kLSItemInfoIsVolume;
  return flags;
}

}  // namespace

InvisibleNames::InvisibleNames(const std::string& folder)
    : listed_(namesOfHiddenFile((folder.empty() ? std::string(".") : folder) + "/.hidden")) {}

bool InvisibleNames::contains(const std::string& name) const {
  if (name.empty()) return false;
  return name.front() == '.' || isListedInHiddenFile(name);
}

std::optional<LSItemInfoFlags> copyItemInfoForPath(const std::string& path) {
  // An empty path yields no flags and is never classified.
  if (path.empty()) return std::nullopt;
  auto flags = basicFlags(path);
  if (flags && isInvisible(path)) *flags |= kLSItemInfoIsInvisible;
  return flags;
}

}  // namespace platform
