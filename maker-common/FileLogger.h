#pragma once
// Appends lines to one file and makes each durable before returning. Lines
// end with a carriage return. Not locked: one thread at a time.
#include <memory>
#include <string>

inline constexpr int kFileLoggerModeAppend = 0;
inline constexpr int kFileLoggerModeRecreate = 1;

class FileLogger {
 public:
  static std::shared_ptr<FileLogger> fileLoggerWithFilePath(const std::string& path, int mode);

  // Mode 1 starts the file empty; any other mode appends to what it holds.
  FileLogger(const std::string& path, int mode);
  ~FileLogger();
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

  // False, writing nothing, when the file no longer exists or cannot be written.
  bool logString(const std::string& line);

  const std::string& path() const { return path_; }
  // The descriptor open for writing, or -1.
  int file() const { return file_; }

 private:
  std::string path_;
  int file_ = -1;
};
