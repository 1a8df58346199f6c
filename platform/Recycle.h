#pragma once
// The workspace's recycle: moves files and folders into the user's Trash
// (~/.Trash), each under a free name, on the background queue, and reports on
// the main queue.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform {

// newURLs maps each recycled path to its place in the Trash; error is set
// when any path could not be recycled (the others still are).
using RecycleCompletion = std::function<void(const std::map<std::string, std::string>& newURLs,
                                             const std::optional<Error>& error)>;
void recycleURLs(const std::vector<std::string>& paths, RecycleCompletion completion);

// The first name in `folder` not yet taken: "name.ext", "name 2.ext", ...
std::string freeNameInFolder(const std::string& folder, const std::string& fileName);

}  // namespace platform
