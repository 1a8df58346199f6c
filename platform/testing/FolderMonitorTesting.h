#pragma once
// Test-only reach into a folder monitor: what the kernel cannot be made to do
// on demand (overflow its queue, unmount a file system) and what it watches.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderMonitor.h"

namespace platform {

class FolderMonitorTesting {
 public:
  // Handles an inotify event as if read: `mask` bits (IN_Q_OVERFLOW comes
  // with no watch; others come from the watch of `folder`, the root when
  // empty). False when the monitor does not watch that folder.
  static bool injectEvent(FolderMonitor& monitor, std::uint32_t mask,
                          const std::string& folder = {});
  // Reads and throws away what the kernel has queued: events lost.
  static void discardQueuedEvents(FolderMonitor& monitor);
  // The watched folders' paths, sorted.
  static std::vector<std::string> watchedFolders(FolderMonitor& monitor);
};

}  // namespace platform
