#include "maker-common/FileLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::shared_ptr<FileLogger> FileLogger::fileLoggerWithFilePath(const std::string& path, int mode) {
  return std::make_shared<FileLogger>(path, mode);
}

FileLogger::FileLogger(const std::string& path, int mode) : path_(path) {
  if (mode == kFileLoggerModeRecreate) {
    // A missing file is fine; a folder at the path is left alone.
    ::unlink(path.c_str());
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (created >= 0) ::close(created);
  }
  file_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // Every mode but recreate appends: writing from the start would leave the
  // old file's tail behind the new lines.
  if (file_ >= 0 && mode != kFileLoggerModeRecreate) ::lseek(file_, 0, SEEK_END);
}

FileLogger::~FileLogger() {
  if (file_ >= 0) ::close(file_);
}

bool FileLogger::logString(const std::string& line) {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) return false;
  if (file_ < 0) return false;
  std::string bytes = line;
  bytes.push_back('\r');
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(file_, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return ::fsync(file_) == 0;
}
