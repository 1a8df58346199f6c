#pragma once
// An exclusive advisory lock on a file (flock), held while the object lives.
// The system drops the lock of a process that ends however it ends, so a
// killed holder never leaves a stale lock behind. The file itself holds
// nothing and is left in place.
#include <optional>
#include <string>

#include "platform/Error.h"

namespace platform {

class FileLock {
 public:
  // Takes the lock without waiting, making the file (0600) when missing.
  // None when another holder has it; an error when the file cannot be
  // opened or locked.
  static Result<std::optional<FileLock>> tryLock(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
