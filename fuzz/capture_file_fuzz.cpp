// Capture files are archives written by another program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Utilities/FileTypes.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, before the first input, so stderr shows only errors.
  static const bool quiet = [] {
    platform::setStderrLogLevel(platform::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  // The size is passed, so zero bytes stay in the string; the result is dropped because only a
  // fault fails.
  imageOfCaptureFileData(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
