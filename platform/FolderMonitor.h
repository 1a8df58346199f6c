#pragma once
// Watches one folder and every folder below it (inotify) and tells its
// delegate, on the main run loop in the default mode, what changed. Events
// are read on the monitor's own thread and gathered for `latency` seconds of
// the run loop's clock from the first one, then handed over together.
// Symbolic links are never entered; folders that appear are watched as they
// come, breadth first, up to a limit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Flags of a delivered event.
inline constexpr std::uint32_t kFolderEventChange = 0;
// Changes may have been missed: the kernel's queue overflowed, or a folder
// could not be watched (the limit, or the system refused). Rescan everything.
inline constexpr std::uint32_t kFolderEventMustScanSubfolders = 0x1;
// The file system holding the path was unmounted.
inline constexpr std::uint32_t kFolderEventUnmounted = 0x80;

struct FolderEvent {
  std::string path;
  std::uint32_t flags = kFolderEventChange;
  bool operator==(const FolderEvent&) const = default;
};

class FolderMonitorDelegate {
 public:
  virtual ~FolderMonitorDelegate() = default;
  // The events of one delivery, in the order they happened (never empty).
  virtual void folderMonitorDidReceiveEvents(const std::vector<FolderEvent>& events) = 0;
};

class FolderMonitor {
 public:
  static constexpr double kDefaultLatency = 0.25;
  static constexpr std::size_t kDefaultMaximumFolders = 4096;

  explicit FolderMonitor(std::string folderPath, double latency = kDefaultLatency,
                         std::size_t maximumFolders = kDefaultMaximumFolders);
  // Stops first: the thread is joined and nothing is delivered afterwards.
  ~FolderMonitor();
  FolderMonitor(const FolderMonitor&) = delete;
  FolderMonitor& operator=(const FolderMonitor&) = delete;

  const std::string& folderPath() const;

  // Held weakly: a delegate that has gone simply misses its deliveries.
  void setDelegate(std::weak_ptr<FolderMonitorDelegate> delegate);

  // Watches the folder from now on. False when nothing can be watched (no
  // such folder, or the system has no watch to give); a running monitor
  // answers true. Main thread only, as is stop.
  bool start();
  // Prompt: the reading thread is woken and joined, pending events dropped.
  void stop();
  bool isRunning() const;

  // Reads, without blocking, what the kernel has queued for every running
  // monitor, so a change made before the call is on its way to delivery
  // (the latency still applies). The scripted runs call it after each
  // command; tests call it instead of waiting for the reading thread.
  static void drainAll();
  // The same for this monitor only.
  void drain();

  struct Impl;

 private:
  friend class FolderMonitorTesting;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
