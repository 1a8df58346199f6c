#pragma once
// What the file manager's sidebar shows: the mounted local volumes (those the
// desktop has) and the user's favourites, kept as GTK keeps them in
// "~/.config/gtk-3.0/bookmarks": one "URI [label]" a line. Only "file://"
// entries are favourites here; anything else (an "sftp://" server, say) is
// skipped, never mounted or contacted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SidebarItem {
  std::string name;
  std::string path;
  bool operator==(const SidebarItem&) const = default;
};

// A bookmarks file larger than this is not read; a longer line is skipped.
inline constexpr std::size_t kMaximumSidebarFileSize = 8u << 20;
inline constexpr std::size_t kMaximumSidebarLineLength = 64u << 10;

std::string sidebarBookmarksPath();

// The file:// entries of bookmarks text, in order, duplicates kept: the path
// decoded from the URI, the name its label, else the path's last component
// ("/" for the root). Names that are not UTF-8 have U+FFFD in their place.
std::vector<SidebarItem> parseSidebarBookmarks(std::string_view text);
// The user's favourites whose paths exist now; none without a readable file.
std::vector<SidebarItem> sidebarFavoriteItems();

// The mounted local volumes, in the desktop's order, with their names.
std::vector<SidebarItem> mountedLocalVolumes();
std::vector<std::string> mountedLocalVolumePaths();
bool isMountedLocalVolume(const std::string& path);

}  // namespace platform
