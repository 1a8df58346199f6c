#pragma once
// Existence of paths as the desktop sees them: files and folders on disk,
// and the installed application bundles the desktop knows of.
#include <string>

namespace platform {

bool fileExistsAtPath(const std::string& path);

}  // namespace platform
