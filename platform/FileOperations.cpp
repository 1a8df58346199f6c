#include "platform/FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/UUID.h"
#include "platform/testing/FileOperationsTesting.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::atomic<bool> movesCrossFileSystems{false};

std::mutex& copyObserverLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(const std::string&)>& copyObserver() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

void tellCopyObserver(const std::string& source) {
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard lock(copyObserverLock());
    observer = copyObserver();
  }
  if (observer) observer(source);
}

std::error_code errnoCode(int error) {
  return std::error_code(error, std::generic_category());
}
std::error_code lastError() {
  return errnoCode(errno);
}

// "a/b/" names the same object as "a/b", and its parent is "a".
std::string withoutTrailingSlashes(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::error_code renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return lastError();
  // A file system without no-replace renames (or a folder moved into
  // itself, which the plain rename refuses again). A hard link is as
  // exclusive for anything but a folder; a folder is checked first.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return lastError();
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return {};
      const int error = errno;
      ::unlink(to.c_str());
      return errnoCode(error);
    }
    if (errno == EEXIST || errno == EXDEV) return lastError();
  }
  if (exists(to)) return errnoCode(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  return {};
}

// Removes a tree this operation made, folders it made read-only included.
void removeMadeTree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), 0700);
  if (DIR* dir = ::opendir(path.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) removeMadeTree(path + "/" + name);
  }
  ::rmdir(path.c_str());
}

constexpr std::size_t kMaximumAttributeBytes = 64u << 10;

// The user's attributes (tags, labels, dates) go with the copy; a file
// system that keeps none loses them, as any copy there would.
void copyUserAttributes(const std::string& from, const std::string& to) {
  std::vector<char> names(kMaximumAttributeBytes);
  const ssize_t length = ::llistxattr(from.c_str(), names.data(), names.size());
  if (length <= 0) return;
  std::vector<char> value(kMaximumAttributeBytes);
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.rfind("user.", 0) != 0) continue;
    const ssize_t size = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) continue;
    ::lsetxattr(to.c_str(), name.c_str(), value.data(), static_cast<std::size_t>(size), 0);
  }
}

std::error_code copyContents(int in, int out) {
  bool plain = false;
  char buffer[65536];
  for (;;) {
    if (!plain) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
      if (n > 0) continue;
      if (n == 0) return {};
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EPERM)
        return lastError();
      plain = true;
    }
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return lastError();
      }
      written += w;
    }
  }
}

// One object a move copied, as it was when it was read: only that object,
// unchanged, may go from the source afterwards.
struct CopiedObject {
  std::string path;
  dev_t device = 0;
  std::uint64_t inode = 0;
  bool folder = false;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::uint32_t modifiedNanoseconds = 0;
};

class Copier {
 public:
  explicit Copier(bool forMove) : forMove_(forMove) {}

  // What a move copied, each folder after its contents.
  const std::vector<CopiedObject>& copied() const { return copied_; }

  // Copies `from` to `to`, which this call creates and must not exist.
  std::error_code copy(const std::string& from, const std::string& to, int depth) {
    struct statx st {};
    if (::statx(AT_FDCWD, from.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &st) != 0)
      return lastError();
    std::error_code ec;
    if (S_ISREG(st.stx_mode))
      ec = copyRegular(from, to, st);
    else if (S_ISLNK(st.stx_mode))
      ec = copyLink(from, to, st);
    else if (S_ISDIR(st.stx_mode))
      ec = copyFolder(from, to, st, depth);
    else if (S_ISFIFO(st.stx_mode))
      ec = ::mkfifo(to.c_str(), st.stx_mode & 07777) == 0 ? std::error_code() : lastError();
    else
      ec = errnoCode(ENOTSUP);
    if (ec) return ec;
    if (!S_ISLNK(st.stx_mode)) keepCreationDate(from, to, st);
    if (forMove_)
      copied_.push_back({from, makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino,
                         S_ISDIR(st.stx_mode), st.stx_size, st.stx_mtime.tv_sec,
                         st.stx_mtime.tv_nsec});
    tellCopyObserver(from);
    return {};
  }

 private:
  // A copy keeps its original's creation date: its birth time is now, so
  // the date goes into the attribute unless that came with the copy.
  static void keepCreationDate(const std::string& from, const std::string& to,
                               const struct statx& st) {
    if (!(st.stx_mask & STATX_BTIME)) return;
    char probe[1];
    if (::lgetxattr(from.c_str(), kCreationDateAttribute, probe, 0) >= 0) return;
    const Date birth{static_cast<double>(st.stx_btime.tv_sec) +
                     static_cast<double>(st.stx_btime.tv_nsec) / 1e9};
    setCreationDateOfItemAtPath(to, birth);
  }

  // Access and modification times as the source had them.
  static void setTimes(int fd, const struct statx& st) {
    const struct timespec times[2] = {{st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
                                      {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
    ::futimens(fd, times);
  }
  static void setTimes(const char* path, const struct statx& st, int flags) {
    const struct timespec times[2] = {{st.stx_atime.tv_sec, st.stx_atime.tv_nsec},
                                      {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec}};
    ::utimensat(AT_FDCWD, path, times, flags);
  }

  std::error_code copyRegular(const std::string& from, const std::string& to,
                              const struct statx& st) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return lastError();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
      const int error = errno;
      ::close(in);
      return errnoCode(error);
    }
    std::error_code ec = copyContents(in, out);
    ::close(in);
    if (!ec) {
      copyUserAttributes(from, to);
      if (::fchmod(out, st.stx_mode & 07777) != 0) ec = lastError();
      setTimes(out, st);
    }
    if (::close(out) != 0 && !ec) ec = lastError();
    return ec;
  }

  static std::error_code copyLink(const std::string& from, const std::string& to,
                                  const struct statx& st) {
    if (st.stx_size >= PATH_MAX) return errnoCode(ENAMETOOLONG);
    std::string target(static_cast<std::size_t>(st.stx_size) + 1, '\0');
    const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
    if (length < 0) return lastError();
    // The link changed since it was examined.
    if (static_cast<std::size_t>(length) >= target.size()) return errnoCode(EAGAIN);
    target.resize(static_cast<std::size_t>(length));
    if (::symlink(target.c_str(), to.c_str()) != 0) return lastError();
    setTimes(to.c_str(), st, AT_SYMLINK_NOFOLLOW);
    return {};
  }

  std::error_code copyFolder(const std::string& from, const std::string& to, const struct statx& st,
                             int depth) {
    if (depth >= kMaximumCopyDepth) return errnoCode(ELOOP);
    const std::pair<dev_t, std::uint64_t> identity{makedev(st.stx_dev_major, st.stx_dev_minor),
                                                   st.stx_ino};
    for (const auto& ancestor : ancestors_)
      if (ancestor == identity) return errnoCode(ELOOP);
    // Everything a move copies it must remove afterwards.
    if (forMove_ && ::access(from.c_str(), W_OK | X_OK) != 0) return lastError();
    const int fd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return lastError();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      const int error = errno;
      ::close(fd);
      return errnoCode(error);
    }
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir);
      if (!entry) break;
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) return errnoCode(readError);
    if (::mkdir(to.c_str(), 0700) != 0) return lastError();
    ancestors_.push_back(identity);
    for (const auto& name : names) {
      if (auto ec = copy(from + "/" + name, to + "/" + name, depth + 1)) {
        ancestors_.pop_back();
        return ec;
      }
    }
    ancestors_.pop_back();
    copyUserAttributes(from, to);
    // Last, so a read-only folder could still be filled.
    if (::chmod(to.c_str(), st.stx_mode & 07777) != 0) return lastError();
    setTimes(to.c_str(), st, 0);
    return {};
  }

  bool forMove_;
  std::vector<std::pair<dev_t, std::uint64_t>> ancestors_;
  std::vector<CopiedObject> copied_;
};

// Removes from a moved source what the copy took, as it was then: a file
// changed or replaced since, or one that arrived meanwhile, stays, and so
// does the folder holding it.
void removeCopied(const std::vector<CopiedObject>& copied) {
  for (const auto& object : copied) {
    struct statx st {};
    if (::statx(AT_FDCWD, object.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0)
      continue;
    if (makedev(st.stx_dev_major, st.stx_dev_minor) != object.device || st.stx_ino != object.inode)
      continue;
    if (object.folder) {
      if (S_ISDIR(st.stx_mode)) ::rmdir(object.path.c_str());  // not empty: it stays
      continue;
    }
    if (st.stx_size != object.size || st.stx_mtime.tv_sec != object.modifiedSeconds ||
        st.stx_mtime.tv_nsec != object.modifiedNanoseconds)
      continue;
    ::unlink(object.path.c_str());
  }
}

bool isSameOrInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path relative = a.lexically_relative(b);
  return !relative.empty() && *relative.begin() != "..";
}

// Copies `from` whole under a temporary name in the destination folder, then
// renames it to `to` without replacing anything. A move's copy hands back
// what it copied.
std::error_code copyIntoPlace(const std::string& from, const std::string& to, bool forMove,
                              std::vector<CopiedObject>* copied = nullptr) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return lastError();
  if (exists(to)) return errnoCode(EEXIST);
  const std::string folder = parentFolder(to);
  if (S_ISDIR(st.st_mode) && isSameOrInside(folder, from)) return errnoCode(EINVAL);
  if (forMove && ::access(parentFolder(from).c_str(), W_OK | X_OK) != 0) return lastError();
  // A dot name, so listings do not show a copy in progress.
  const std::string temporary = folder + "/.quorvant-copy-" + generateUUIDString();
  // Only what this copy makes may be removed on failure.
  if (exists(temporary)) return errnoCode(EEXIST);
  Copier copier(forMove);
  std::error_code ec = copier.copy(from, temporary, 0);
  if (!ec) ec = renameWithoutReplacing(temporary, to);
  if (ec) {
    removeMadeTree(temporary);
    return ec;
  }
  if (copied) *copied = copier.copied();
  return {};
}

void stampAdded(const std::string& path, AddedDate added) {
  // Links keep no user attributes; their added date stays the status change.
  if (added == AddedDate::Stamp) setAddedDateOfItemAtPath(path, Date::now());
}

}  // namespace

std::error_code moveFileSystemObject(const fs::path& fromPath, const fs::path& toPath,
                                     AddedDate added) {
  const std::string from = withoutTrailingSlashes(fromPath);
  const std::string to = withoutTrailingSlashes(toPath);
  if (from.empty() || to.empty()) return errnoCode(EINVAL);
  std::error_code ec =
      movesCrossFileSystems.load() ? errnoCode(EXDEV) : renameWithoutReplacing(from, to);
  if (ec == std::errc::cross_device_link) {
    std::vector<CopiedObject> copied;
    ec = copyIntoPlace(from, to, true, &copied);
    if (ec) return ec;
    // Everything asked for is in place: the move is done, whatever of the
    // source cannot go.
    removeCopied(copied);
  }
  if (!ec) stampAdded(to, added);
  return ec;
}

std::error_code copyFileSystemObject(const fs::path& fromPath, const fs::path& toPath,
                                     AddedDate added) {
  const std::string from = withoutTrailingSlashes(fromPath);
  const std::string to = withoutTrailingSlashes(toPath);
  if (from.empty() || to.empty()) return errnoCode(EINVAL);
  std::error_code ec = copyIntoPlace(from, to, false);
  if (!ec) stampAdded(to, added);
  return ec;
}

namespace {

// The path with its folders resolved and the last component itself not
// followed: the object a removal of the path takes.
fs::path objectPath(const fs::path& path) {
  const fs::path plain = fs::path(withoutTrailingSlashes(path)).lexically_normal();
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(plain, ec).parent_path(), ec);
  return ec ? plain : folder / plain.filename();
}

// What a path finally names, every link followed; none when it names
// nothing (a dangling link, a loop).
std::optional<fs::path> resolvedPath(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

bool isSameOrWithin(const fs::path& inner, const fs::path& folder) {
  const fs::path relative = inner.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool removalWouldTake(const fs::path& removed, const fs::path& kept) {
  if (removed.empty() || kept.empty()) return false;
  const fs::path taken = objectPath(removed);
  // The kept object itself, however spelled.
  if (isSameOrWithin(objectPath(kept), taken) ||
      isSameOrWithin(fs::path(withoutTrailingSlashes(kept)).lexically_normal(),
                     fs::path(withoutTrailingSlashes(removed)).lexically_normal()))
    return true;
  // What it resolves to, when that is there.
  const auto keptTarget = resolvedPath(kept);
  if (keptTarget && isSameOrWithin(*keptTarget, taken)) return true;
  // The same file or folder by what both resolve to.
  const auto removedTarget = resolvedPath(removed);
  if (keptTarget && removedTarget && *keptTarget == *removedTarget) return true;
  struct stat a {
  }, b{};
  return ::stat(removed.c_str(), &a) == 0 && ::stat(kept.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---------------------------------------------------------------- test seam
// Defined here, beside the state it reaches into; only tests include its header.

void FileOperationsTesting::setMovesCrossFileSystems(bool on) {
  movesCrossFileSystems.store(on);
}

void FileOperationsTesting::setCopyObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(copyObserverLock());
  copyObserver() = std::move(observer);
}

}  // namespace platform
