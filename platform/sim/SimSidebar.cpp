/*
 * Keeps the simulated volume list behind a mutex and edits the sidebar bookmarks file as whole
 * text: each change reads the current file, rewrites it in memory and writes it back atomically.
 */
#include "platform/sim/SimSidebar.h"

#include <cerrno>

#include "platform/FileURL.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/Sidebar.h"

namespace platform::sim {

namespace {

Result<std::string> currentText() {
  auto text = readFileContents(sidebarBookmarksPath(), kMaximumSidebarFileSize);
  // A missing bookmarks file reads as empty text, so adding a favourite creates the file; any
  // other read error is returned.
  if (!text && text.error().code == ENOENT) return std::string();
  return text;
}

Result<void> writeText(const std::string& text) {
  const std::string path = sidebarBookmarksPath();
  // The parent folder, everything before the last '/', is created first so the atomic write has
  // somewhere to go.
  if (auto made = ensureDirectory(path.substr(0, path.rfind('/'))); !made) return made.error();
  return writeFileAtomically(path, text.data(), text.size());
}

}  // namespace

SimVolumes& SimVolumes::shared() {
  static NeverDestroyed<SimVolumes> instance;
  return instance.get();
}

void SimVolumes::reset() {
  setVolumes({{"/", "Startup Disk"}});
}

void SimVolumes::setVolumes(std::vector<backend::MountedVolume> volumes) {
  std::lock_guard lock(mutex_);
  volumes_ = std::move(volumes);
}

std::vector<backend::MountedVolume> SimVolumes::mountedLocalVolumes() const {
  std::lock_guard lock(mutex_);
  return volumes_;
}

std::string sidebarBookmarkLine(const std::string& pathOrURI, const std::string& label) {
  // Text holding "://" is taken as a URI already and kept as given; anything else is turned into a
  // file URL.
  std::string line =
      pathOrURI.find("://") != std::string::npos ? pathOrURI : fileURLWithPath(pathOrURI, false);
  if (!label.empty()) line += " " + label;
  return line;
}

Result<void> seedSidebarBookmarks(const std::vector<std::string>& lines) {
  // When fileVersionOf reports an existing file nothing is written, so seeding never replaces
  // bookmarks already there.
  if (fileVersionOf(sidebarBookmarksPath())) return {};
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return writeText(text);
}

Result<void> addSidebarFavorite(const std::string& path) {
  auto text = currentText();
  if (!text) return text.error();
  // A last line without its newline is ended first so the new bookmark does not join it.
  if (!text->empty() && text->back() != '\n') *text += "\n";
  *text += sidebarBookmarkLine(path) + "\n";
  return writeText(*text);
}

Result<bool> removeSidebarFavorite(const std::string& path) {
  auto text = currentText();
  if (!text) return text.error();
  std::string kept;
  bool removed = false;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    start = end + 1;
    // Each line is parsed on its own and compared by its first entry's path; lines that parse to
    // nothing are kept, and every kept line is ended with a newline.
    const auto entries = parseSidebarBookmarks(line);
    if (!entries.empty() && entries.front().path == path) {
      removed = true;
      continue;
    }
    kept += line + "\n";
  }
  // When no line matched, the file is not rewritten at all.
  if (!removed) return false;
  if (auto written = writeText(kept); !written) return written.error();
  return true;
}

}  // namespace platform::sim
