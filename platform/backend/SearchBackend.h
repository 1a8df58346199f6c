#pragma once
// The desktop's search tool behind platform/SavedSearch.h.
#include <string>
#include <vector>

namespace platform {

class SearchBackend {
 public:
  virtual ~SearchBackend() = default;
  // Runs the saved search stored as NAME.savedSearch in the saved searches
  // folder to completion: the found paths in the tool's order; none when the
  // search cannot run. The name reaches the tool as one argument.
  virtual std::vector<std::string> runSavedSearch(const std::string& name) = 0;
};

}  // namespace platform
