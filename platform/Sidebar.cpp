#include "platform/Sidebar.h"

#include <sys/stat.h>

#include "platform/FileURL.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"
#include "platform/backend/VolumesBackend.h"

namespace platform {

namespace {

// At least one character is kept, so "/" and "///" both become "/" rather than empty, while
// "a/b//" becomes "a/b".
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string lastComponent(const std::string& path) {
  const std::string trimmed = withoutTrailingSlashes(path);
  if (trimmed == "/") return trimmed;
  const auto slash = trimmed.rfind('/');
  // Example: "/home/me/Music/" trims to "/home/me/Music" and yields "Music"; a path with no slash
  // is returned whole.
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string sidebarBookmarksPath() {
  return homeDirectory() + "/.config/gtk-3.0/bookmarks";
}

std::vector<SidebarItem> parseSidebarBookmarks(std::string_view text) {
  std::vector<SidebarItem> items;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // No path holds a NUL: such a line is no bookmark.
    if (line.size() > kMaximumSidebarLineLength || line.find('\0') != std::string_view::npos)
      continue;
    // A CRLF line loses its carriage return only after the length check, so the carriage return
    // counts toward the limit.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    const std::string uri(line.substr(0, blank));
    if (uri.compare(0, 7, "file://") != 0) continue;
    auto path = pathOfFileURL(uri);
    if (!path || path->empty()) continue;
    std::string label =
        blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
    const std::string name = label.empty() ? lastComponent(*path) : label;
    if (name.empty()) continue;
    items.push_back({replacingInvalidUTF8(name), *path});
  }
  return items;
}

std::vector<SidebarItem> sidebarFavoriteItems() {
  auto text = readFileContents(sidebarBookmarksPath(), kMaximumSidebarFileSize);
  if (!text) return {};
  std::vector<SidebarItem> items;
  for (auto& item : parseSidebarBookmarks(*text)) {
    struct stat st;
    if (::stat(item.path.c_str(), &st) == 0) items.push_back(std::move(item));
  }
  return items;
}

std::vector<SidebarItem> mountedLocalVolumes() {
  std::vector<SidebarItem> volumes;
  for (auto& volume : backend::volumes().mountedLocalVolumes())
    volumes.push_back({volume.name, volume.path});
  return volumes;
}

std::vector<std::string> mountedLocalVolumePaths() {
  std::vector<std::string> paths;
  for (auto& volume : backend::volumes().mountedLocalVolumes()) paths.push_back(volume.path);
  return paths;
}

bool isMountedLocalVolume(const std::string& path) {
  const std::string wanted = withoutTrailingSlashes(path);
  for (auto& volume : backend::volumes().mountedLocalVolumes())
    if (withoutTrailingSlashes(volume.path) == wanted) return true;
  return false;
}

}  // namespace platform
