#pragma once
// How log lines look on standard error, for programs other than the
// application and for lines another process logged (platform/Log.h).
#include <string>

namespace platform {

// The program's name at the start of each line: "NAME[PID] <Level>: ...".
// Default "Quorvant".
void setLogProcessName(std::string name);

// Writes a line another process logged (it names itself) to standard error
// with this process's prefix, as one of its own lines.
void writeStderrLine(const std::string& line);

}  // namespace platform
