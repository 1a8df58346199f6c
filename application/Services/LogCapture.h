#pragma once
// Log capture: while it is on, lines given to the `log` block go to the
// system log and to a text file on the Desktop. The block may be used on any
// thread; the rest belongs to the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Format.h"

class FileLogger;

// The block `log` answers: while capture is on it formats a line and writes
// it; otherwise it does nothing at all.
class QuorvantLogBlock {
 public:
  QuorvantLogBlock() = default;
  explicit QuorvantLogBlock(std::function<void(const std::string&)> write)
      : write_(std::move(write)) {}
  template <class... Args>
  void operator()(std::string_view format, Args&&... args) const {
    if (write_) write_(platform::format(format, std::forward<Args>(args)...));
  }

 private:
  std::function<void(const std::string&)> write_;
};

class LogCapture : public std::enable_shared_from_this<LogCapture> {
 public:
  // A new file "Quorvant Log - <date>.txt" on the Desktop; ends any capture before.
  void beginCapturingLogging();
  void endCapturingLogging();
  bool isCapturingLogging() const;
  QuorvantLogBlock log();
  std::shared_ptr<FileLogger> fileLogger() const;

 private:
  mutable std::mutex mutex_;  // the log block writes from any thread
  std::shared_ptr<FileLogger> fileLogger_;
};
