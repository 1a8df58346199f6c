#include "Services/LogCapture.h"

#include <ctime>

#include "maker-common/FileLogger.h"
#include "maker-common/Threads.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

constexpr double kEndCaptureDelay = 0.001;

// The system's default text of a date: "2026-01-05 09:00:00 +0000".
std::string defaultDateDescription(const platform::Date& date) {
  std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

}  // namespace

std::shared_ptr<FileLogger> LogCapture::fileLogger() const {
  std::lock_guard lock(mutex_);
  return fileLogger_;
}

void LogCapture::beginCapturingLogging() {
  endCapturingLogging();
  // A real Desktop folder is always there; a fresh home may lack it.
  (void)platform::ensureDirectory(platform::desktopDirectory());
  std::string path =
      platform::format("%@ - %@.txt", platform::expandTilde("~/Desktop/Quorvant Log"),
                       defaultDateDescription(platform::Date::now()));
  auto logger = FileLogger::fileLoggerWithFilePath(path, kFileLoggerModeRecreate);
  std::lock_guard lock(mutex_);
  fileLogger_ = std::move(logger);
}

void LogCapture::endCapturingLogging() {
  std::lock_guard lock(mutex_);
  fileLogger_.reset();
}

bool LogCapture::isCapturingLogging() const {
  return fileLogger() != nullptr;
}

QuorvantLogBlock LogCapture::log() {
  if (!isCapturingLogging()) return QuorvantLogBlock();
  auto self = shared_from_this();
  return QuorvantLogBlock([self](const std::string& message) {
    platform::logFormat("%@", message);
    std::shared_ptr<FileLogger> logger;
    bool written = false;
    {
      // One writer at a time: the file logger itself is not locked.
      std::lock_guard lock(self->mutex_);
      logger = self->fileLogger_;
      written = logger && logger->logString(message);
    }
    if (written || !logger) return;
    // The file went away: capture ends itself, unless a new one has begun meanwhile.
    std::weak_ptr<FileLogger> failed = logger;
    executeBlockOnMainThread(
        [self, failed] {
          auto current = self->fileLogger();
          if (current && current == failed.lock()) self->endCapturingLogging();
        },
        kEndCaptureDelay);
  });
}
