#pragma once
// Launch Services item information: what kind of thing lies at a path.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using LSItemInfoFlags = std::uint32_t;
inline constexpr LSItemInfoFlags kLSItemInfoIsPlainFile = 1u << 0;
inline constexpr LSItemInfoFlags kLSItemInfoIsPackage = 1u << 1;
inline constexpr LSItemInfoFlags kLSItemInfoIsApplication = 1u << 2;
inline constexpr LSItemInfoFlags kLSItemInfoIsContainer = 1u << 3;
inline constexpr LSItemInfoFlags kLSItemInfoIsInvisible = 1u << 6;
inline constexpr LSItemInfoFlags kLSItemInfoIsVolume = 1u << 7;

// The basic flags of the item at `path`: a volume is a mount point, a
// package what the workspace calls a file package, an installed application
// bundle an application (and a package). Invisible are names that begin with
// "." and names listed in the folder's ".hidden" file (one name a line, as
// Linux file managers keep it). Nullopt when nothing can be examined at the
// path.
std::optional<LSItemInfoFlags> copyItemInfoForPath(const std::string& path);

}  // namespace platform
