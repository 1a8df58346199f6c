/*
 * Passes snapshot requests straight to the workspace backend and keeps one process-wide table of
 * change observers keyed by increasing tokens, guarded by a single mutex.
 * recentApplicationsDidChange copies the current tokens under the lock, then queues one block per
 * token on the main run loop. Each block looks its observer up again and calls a copy of it with
 * the lock released, so an observer may add or remove observers without deadlocking.
 */
#include "platform/RecentApplications.h"

#include <map>
#include <mutex>

#include "platform/NeverDestroyed.h"
#include "platform/RunLoop.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {
std::mutex& observerMutex() {
  static std::mutex m;
  return m;
}
std::map<long, std::function<void()>>& observers() {
  static NeverDestroyed<std::map<long, std::function<void()>>> o;
  return o.get();
}
// Read and incremented only under observerMutex; tokens are never handed out twice, so a stale
// token erases nothing.
long nextToken = 1;
}  // namespace

std::optional<std::vector<RecentApplicationItem>> recentApplicationsSnapshot() {
  return backend::workspace().recentApplicationItems();
}

long addRecentApplicationsObserver(std::function<void()> observer) {
  std::lock_guard lock(observerMutex());
  long token = nextToken++;
  observers()[token] = std::move(observer);
  return token;
}

void removeRecentApplicationsObserver(long token) {
  std::lock_guard lock(observerMutex());
  observers().erase(token);
}

void recentApplicationsDidChange() {
  std::vector<long> tokens;
  {
    std::lock_guard lock(observerMutex());
    for (auto& [token, observer] : observers()) tokens.push_back(token);
  }
  // Looked up again when the block runs: an observer removed meanwhile is skipped.
  for (long token : tokens) {
    RunLoop::main().enqueue([token] {
      std::function<void()> observer;
      {
        std::lock_guard lock(observerMutex());
        auto it = observers().find(token);
        if (it == observers().end()) return;
        observer = it->second;
      }
      if (observer) observer();
    });
  }
}

}  // namespace platform
