#pragma once
// The entries of the folders that hold applications ("/Applications",
// "/Applications/Utilities"): what is on disk, then the installed
// application bundles the desktop keeps there.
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

}  // namespace platform
