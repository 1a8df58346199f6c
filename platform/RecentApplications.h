#pragma once
// The system's list of recently used applications and its changes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/WorkspaceBackend.h"

namespace platform {

// A snapshot of the list, most recent first; nullopt when the system keeps
// no list. Any thread.
std::optional<std::vector<RecentApplicationItem>> recentApplicationsSnapshot();

// Observers run on the main queue, in the default run-loop mode, after the
// list changed. Returns a token for removeRecentApplicationsObserver.
long addRecentApplicationsObserver(std::function<void()> observer);
void removeRecentApplicationsObserver(long token);

}  // namespace platform
