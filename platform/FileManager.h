#pragma once
// Existence of paths as the desktop sees them: files and folders on disk,
// and the installed application bundles the desktop knows of.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace platform {

bool fileExistsAtPath(const std::string& path);

// Size and dates of a file on disk (links followed).
struct FileAttributes {
  std::int64_t size = 0;
  std::optional<Date> modificationDate;
  // The birth time where the file system keeps one, else the time of the
  // last status change, so a file replaced by a new one still shows a new date.
  std::optional<Date> creationDate;
};
std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path);

}  // namespace platform
