#pragma once
// The workspace's recycle: moves files and folders into the user's Trash
// (~/.Trash), each under a free name, on the background queue, and reports on
// the main queue; or one path at once.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/FileOperations.h"

namespace platform {

// newURLs maps each recycled path to its place in the Trash; error is set
// when any path could not be recycled (the others still are).
using RecycleCompletion = std::function<void(const std::map<std::string, std::string>& newURLs,
                                             const std::optional<Error>& error)>;
void recycleURLs(const std::vector<std::string>& paths, RecycleCompletion completion);

// Moves one file or folder into the Trash under a free name and answers its
// new path there. The Trash itself, or a folder holding it, is refused.
Result<std::string> recycleItemAtPath(const std::string& path);

// The first name in `folder` not yet taken: "name.ext", "name 2.ext", ...
std::string freeNameInFolder(const std::string& folder, const std::string& fileName);

}  // namespace platform
