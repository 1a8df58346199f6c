#pragma once
// Saved searches: a search stored in the saved searches folder
// (savedSearchesDirectory(), "NAME.savedSearch") is run by the desktop's
// search tool under its name.
#include <string>
#include <vector>

namespace platform {

// Runs the saved search of that name on the calling thread and waits for it:
// the found paths, each whole (a name may hold any byte but NUL, line breaks
// included); none when the search fails or finds nothing.
std::vector<std::string> runSavedSearch(const std::string& name);

}  // namespace platform
