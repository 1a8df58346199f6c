#pragma once
// The system log stand-in: one line per entry on standard error with a level.
// Observers (tests, the log capture) see every entry.
#include <functional>
#include <string>

#include "platform/Format.h"

namespace platform {

enum class LogLevel { Debug, Info, Notice, Error };

void systemLog(LogLevel level, const std::string& message);

// Formats, then logs at Notice level.
template <class... Args>
void logFormat(std::string_view fmt, Args&&... args) {
  systemLog(LogLevel::Notice, format(fmt, std::forward<Args>(args)...));
}

// Returns a token for removeLogObserver. Observers run on the logging thread.
using LogObserver = std::function<void(LogLevel, const std::string&)>;
int addLogObserver(LogObserver observer);
void removeLogObserver(int token);

// Entries below this level are not written to standard error (observers
// still see them). Default: Notice; QUORVANT_LOG_LEVEL=debug|info|notice|error.
void setStderrLogLevel(LogLevel level);

// Text put before every line written to standard error (the run command's
// time stamp); none by default.
void setStderrLinePrefix(std::function<std::string()> prefix);

}  // namespace platform
