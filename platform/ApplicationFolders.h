#pragma once
// The entries of the folders that hold applications ("/Applications",
// "/Applications/Utilities"): what is on disk, then the installed
// application bundles the desktop keeps there.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Entry names ("Safari.app"), without those beginning with "."; the files on
// disk in the order the file system lists them, then the desktop's installed
// bundles directly inside `folder` in its order. A name appears once.
std::vector<std::string> applicationFolderEntries(const std::string& folder);

// The names of the desktop's installed bundles directly inside `folder`, in
// its order, whether or not the disk has them; nothing on disk is read.
std::vector<std::string> installedBundleNamesInFolder(const std::string& folder);

// The full paths of a settings pane folder's entries: what is on disk in the
// order the file system lists it, unfiltered, then the pane bundles the
// desktop keeps directly inside `folder` that the disk does not have. A
// folder that cannot be read gives only the desktop's.
std::vector<std::string> preferencePaneFolderEntries(const std::string& folder);

// The identifier of the pane bundle the desktop keeps at `path` (which may
// be empty); none when it keeps none there.
std::optional<std::string> desktopPreferencePaneIdentifier(const std::string& path);

}  // namespace platform
