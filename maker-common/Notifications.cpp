/*
 * Keeps the process-wide list of weakly held receivers under one recursive lock.
 * wantsNotifications edits it from any thread; broadcastToReceivers posts a block to the main
 * thread that prunes dead entries and calls visit for each live receiver on a copy of the list.
 */
#include "maker-common/Notifications.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "maker-common/TestReset.h"
#include "maker-common/Threads.h"
#include "platform/NeverDestroyed.h"

namespace {

// Recursive: a receiver may register or unregister from inside its callback.
std::recursive_mutex& receiversMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::vector<std::weak_ptr<NotificationReceiver>>& receivers() {
  static platform::NeverDestroyed<std::vector<std::weak_ptr<NotificationReceiver>>> list;
  return list.get();
}

void compactReceivers() {
  // Pruning happens only on unregistering and broadcasting, so dead entries stay counted in
  // notificationReceiverEntryCount until one of those runs.
  std::erase_if(receivers(), [](const auto& entry) { return entry.expired(); });
}

}  // namespace

void wantsNotifications(const std::shared_ptr<NotificationReceiver>& receiver, bool wants) {
  if (!receiver) return;
  std::lock_guard lock(receiversMutex());
  auto& list = receivers();
  if (wants) {
    // No duplicate check: a receiver registered twice is visited twice per broadcast until it
    // unregisters twice.
    list.push_back(receiver);
    return;
  }
  compactReceivers();
  // Removes only the first matching entry.
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& entry) { return entry.lock() == receiver; });
  if (it != list.end()) list.erase(it);
}

void broadcastToReceivers(std::function<void(NotificationReceiver&)> visit) {
  // An empty function schedules nothing.
  if (!visit) return;
  executeBlockOnMainThread(
      [visit = std::move(visit)] {
        std::lock_guard lock(receiversMutex());
        compactReceivers();
        // Changes made by the callbacks apply from the next broadcast on.
        const auto snapshot = receivers();
        for (const auto& entry : snapshot) {
          if (auto receiver = entry.lock()) visit(*receiver);
        }
      },
      0);
}

std::size_t notificationReceiverEntryCount() {
  std::lock_guard lock(receiversMutex());
  return receivers().size();
}

void forgetAllNotificationReceivers() {
  std::lock_guard lock(receiversMutex());
  receivers().clear();
}
