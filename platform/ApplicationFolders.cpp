/*
 * Lists the entries of application folders and settings-pane folders by merging a directory
 * listing with what the workspace backend reports. applicationFolderEntries reads the disk first,
 * then appends names from installedBundleNamesInFolder, and drops hidden and repeated names.
 * preferencePaneFolderEntries works the same way with full paths, adding only panes whose file
 * name the disk did not list. desktopPreferencePaneIdentifier maps a pane path back to its bundle
 * identifier.
 */
#include "platform/ApplicationFolders.h"

#include <filesystem>
#include <set>

#include "platform/backend/Backend.h"
#include "platform/backend/WorkspaceBackend.h"

namespace platform {

std::vector<std::string> applicationFolderEntries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](const std::string& name) {
    // insert(...).second is false for a repeat, so a name found both on disk and in the backend is
    // listed once, at its disk position.
    if (name.empty() || name[0] == '.' || !seen.insert(name).second) return;
    names.push_back(name);
  };
  std::error_code ec;
  // A folder that cannot be opened sets ec and skips the loop. An error partway through ends the
  // listing with what was read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    add(it->path().filename().string());
  for (const auto& name : installedBundleNamesInFolder(folder)) add(name);
  return names;
}

std::vector<std::string> installedBundleNamesInFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  fs::path parent = fs::path(folder).lexically_normal();
  // lexically_normal keeps a trailing slash as an empty last element, so dropping it makes
  // "/Applications/" compare equal to "/Applications".
  if (parent.has_parent_path() && parent.filename().empty()) parent = parent.parent_path();
  for (const auto& app : backend::workspace().installedApplications()) {
    // An application without a bundlePath is placed at /Applications/<name>.app; for example, name
    // "X" gives "/Applications/X.app".
    const fs::path bundle(app.bundlePath.empty() ? "/Applications/" + app.name + ".app"
                                                 : app.bundlePath);
    if (bundle.parent_path().lexically_normal() == parent) names.push_back(bundle.filename().string());
  }
  return names;
}

namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> preferencePaneFolderEntries(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string base = withoutTrailingSlashes(folder);
  std::vector<std::string> paths;
  std::set<std::string> onDisk;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    onDisk.insert(name);
    paths.push_back(base + "/" + name);
  }
  for (const auto& pane : backend::workspace().preferencePanes()) {
    const fs::path path(pane.path);
    // This is a plain string comparison, so only panes whose parent matches base exactly are
    // added.
    if (path.parent_path().string() != base) continue;
    if (onDisk.insert(path.filename().string()).second) paths.push_back(pane.path);
  }
  return paths;
}

std::optional<std::string> desktopPreferencePaneIdentifier(const std::string& path) {
  const std::string wanted = withoutTrailingSlashes(path);
  for (const auto& pane : backend::workspace().preferencePanes())
    if (pane.path == wanted) return pane.bundleIdentifier;
  return std::nullopt;
}

}  // namespace platform
