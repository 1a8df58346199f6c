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
    if (name.empty() || name[0] == '.' || !seen.insert(name).second) return;
    names.push_back(name);
  };
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    add(it->path().filename().string());
  for (const auto& name : installedBundleNamesInFolder(folder)) add(name);
  return names;
}

std::vector<std::string> installedBundleNamesInFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  fs::path parent = fs::path(folder).lexically_normal();
  if (parent.has_parent_path() && parent.filename().empty()) parent = parent.parent_path();
  for (const auto& app : backend::workspace().installedApplications()) {
    const fs::path bundle(app.bundlePath.empty() ? "/Applications/" + app.name + ".app"
                                                 : app.bundlePath);
    if (bundle.parent_path().lexically_normal() == parent) names.push_back(bundle.filename().string());
  }
  return names;
}

}  // namespace platform
