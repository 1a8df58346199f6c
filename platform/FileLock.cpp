/*
 * Takes a non-blocking exclusive flock on a file it opens or creates, and ties the lock's life to
 * a single open descriptor owned by a movable FileLock.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

Result<std::optional<FileLock>> FileLock::tryLock(const std::string& path) {
  // An embedded NUL would cut the path short in c_str(), so it is refused like an empty path.
  if (path.empty() || path.find('\0') != std::string::npos)
    return makeError(kPlatformErrorDomain, EINVAL, "invalid lock file path");
  // Close-on-exec: a program started from here must not keep the lock alive.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0)
    return makeError(kPlatformErrorDomain, errno,
                     "cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  // O_NOFOLLOW already refuses a final symbolic link; this also refuses anything that opened but
  // is not a regular file, such as a FIFO.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return makeError(kPlatformErrorDomain, EINVAL, "not a regular file: " + path);
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<FileLock>(FileLock(fd));
    const int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    // A holder elsewhere answers an empty optional rather than an error.
    if (err == EWOULDBLOCK) return std::optional<FileLock>();
    return makeError(kPlatformErrorDomain, err, "cannot lock " + path + ": " + std::strerror(err));
  }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Our own descriptor is closed first, dropping its lock; the source is left at -1 so its
    // destructor closes nothing.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the only descriptor drops the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
