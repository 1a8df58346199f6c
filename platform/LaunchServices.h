#pragma once
// Launch Services item information: what kind of thing lies at a path.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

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

// The same invisibility rule for the names of one folder, for listing it
// without examining each entry: its ".hidden" is read once, when made.
class InvisibleNames {
 public:
  explicit InvisibleNames(const std::string& folder);
  // A dot name, or a name in the folder's ".hidden"; whether anything is
  // there by that name is not asked.
  bool contains(const std::string& name) const;
  bool isListedInHiddenFile(const std::string& name) const { return listed_.count(name) != 0; }

 private:
  std::unordered_set<std::string> listed_;
};

}  // namespace platform
