/*
 * Hands a saved search's name to the backend's search and returns its paths.
 */
#include "platform/SavedSearch.h"

#include "platform/backend/Backend.h"

namespace platform {

std::vector<std::string> runSavedSearch(const std::string& name) {
  return backend::search().runSavedSearch(name);
}

}  // namespace platform
