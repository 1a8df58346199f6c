/*
 * Watches a folder tree with inotify and hands batches of changed paths to a delegate on the main
 * run loop. A reading thread polls the inotify descriptor and a stop eventfd; under the mutex it
 * reads events, keeps one watch per folder inode, adds watches as folders appear, drops them as
 * they go, and queues FolderEvents. The first event of a batch signals a run loop source, whose
 * pendingArrived delivers at once or sets a timer for latency seconds after that first event;
 * deliver swaps the queue out and passes it to the delegate. stop wakes and joins the thread
 * before closing the inotify descriptor, and a registry of started monitors lets drainAll read
 * every queue synchronously.
 */
#include "platform/FolderMonitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/RunLoop.h"
#include "platform/testing/FolderMonitorTesting.h"

namespace platform {

namespace {

// Everything that changes a folder's contents or an entry in it. Opening,
// reading and closing unchanged files are left out: listing the folder to
// show it must not count as a change of it.
constexpr std::uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_EXCL_UNLINK;

// Far more than one delivery needs; what comes beyond it adds nothing but a
// flag not yet pending.
constexpr std::size_t kMaximumPendingEvents = 1024;

// A reading thread lets go of the lock after this many reads, so a drain on
// the main thread never waits behind a flood.
constexpr int kReadsPerTurn = 16;

// Overflow outranks unmount, which outranks a plain change, when a mask carries more than one.
std::uint32_t deliveredFlags(std::uint32_t mask) {
  if (mask & IN_Q_OVERFLOW) return kFolderEventMustScanSubfolders;
  if (mask & IN_UNMOUNT) return kFolderEventUnmounted;
  return kFolderEventChange;
}

}  // namespace

// Shared ownership lets the run loop source and timer hold weak pointers that do nothing once the
// monitor is freed.
struct FolderMonitor::Impl : std::enable_shared_from_this<Impl> {
  Impl(std::string path, double latency, std::size_t maximumFolders)
      : root(std::move(path)),
        latency(latency),
        maximumFolders(std::max<std::size_t>(1, maximumFolders)) {}

  const std::string root;
  const double latency;
  const std::size_t maximumFolders;

  // Main thread only.
  std::weak_ptr<FolderMonitorDelegate> delegate;
  bool running = false;
  // Runs readerLoop with a raw `this`; stop joins it, and the destructor calls stop, before the
  // Impl can go away.
  std::thread reader;
  // The eventfd stop writes to so the blocked poll returns.
  int wakeFd = -1;
  std::shared_ptr<RunLoopSource> source;
  std::shared_ptr<RunLoopTimer> timer;

  // The rest is guarded by the mutex: the reading thread and drains share it.
  std::mutex mutex;
  int fd = -1;
  struct Watched {
    std::string path;
    dev_t device;
    ino_t inode;
  };
  std::unordered_map<int, Watched> watches;
  // Keyed by device and inode so a folder reached by two paths shares one watch; the path kept is
  // the last one walked.
  std::map<std::pair<dev_t, ino_t>, int> watchOfInode;
  // Keeps running out of watches to one must-scan event per start.
  bool incompleteReported = false;
  std::vector<FolderEvent> pending;
  // Clock time at which the queue went from empty to non-empty; delivery is due at this plus
  // latency.
  double firstPendingTime = 0;
  // Set by the first event of a batch and cleared by signalIfNeeded, so the source is signalled
  // once per batch.
  bool signalNeeded = false;
  // Aligned so records can be read in place as inotify_event.
  alignas(struct inotify_event) char buffer[16384];

  bool start();
  void stop();
  void readerLoop(int inotifyFd, int stopFd);
  // Lock held: reads what is queued, up to `maximumReads` reads (0: all).
  void readQueued(int maximumReads);
  void handle(const struct inotify_event& event);
  void note(std::string path, std::uint32_t flags);
  void reportIncomplete();
  void watchTree(const std::string& top, bool isRoot);
  void unwatchTree(const std::string& top);
  void signalIfNeeded();
  // Main thread.
  void pendingArrived();
  void deliver();
};

namespace {
// Weak pointers to started monitors for drainAll; stop removes its own entry and any expired ones.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<FolderMonitor::Impl>> monitors;
};
Registry& registry() {
  static NeverDestroyed<Registry> r;
  return r.get();
}
}  // namespace

// ---------------------------------------------------------------- watching

void FolderMonitor::Impl::note(std::string path, std::uint32_t flags) {
  // At the cap, plain changes are dropped and any other flag is kept only if no pending event has
  // it. Example: with 1024 queued, a change is dropped but a first unmount is appended as the
  // 1025th.
  if (pending.size() >= kMaximumPendingEvents) {
    if (flags == kFolderEventChange) return;
    if (std::any_of(pending.begin(), pending.end(), [&](auto& e) { return e.flags == flags; }))
      return;
  }
  // Only an empty queue stamps the time and asks for a signal, so latency counts from the oldest
  // undelivered event.
  if (pending.empty()) {
    firstPendingTime = clock().now();
    signalNeeded = true;
  }
  pending.push_back({std::move(path), flags});
}

void FolderMonitor::Impl::reportIncomplete() {
  if (incompleteReported) return;
  incompleteReported = true;
  note(root, kFolderEventMustScanSubfolders);
}

// Breadth first from `top`: every real folder not yet watched gets a watch
// while the limit allows; links are never entered, and a folder met twice
// (a bind mount of its own parent) is walked once.
void FolderMonitor::Impl::watchTree(const std::string& top, bool isRoot) {
  std::deque<std::string> queue{top};
  std::unordered_set<int> seen;
  bool first = true;
  while (!queue.empty()) {
    std::string path = std::move(queue.front());
    queue.pop_front();
    // Only the root itself may be reached through a link; every folder below is opened with
    // O_NOFOLLOW.
    const bool followLink = isRoot && first;
    first = false;
    int dirFd =
        open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (dirFd < 0) continue;  // gone, unreadable, or a link
    struct stat st;
    if (fstat(dirFd, &st) != 0) {
      close(dirFd);
      continue;
    }
    int wd;
    auto key = std::make_pair(st.st_dev, st.st_ino);
    // A known inode reuses its watch and takes the new path, which keeps the path current after a
    // rename seen by a rescan.
    if (auto known = watchOfInode.find(key); known != watchOfInode.end()) {
      wd = known->second;
      watches[wd].path = path;
    } else {
      // At the limit the folder and everything below it go unwatched and the loss is reported
      // once.
      if (watches.size() >= maximumFolders) {
        reportIncomplete();
        close(dirFd);
        continue;
      }
      wd = inotify_add_watch(fd, path.c_str(),
                             kChangeMask | IN_ONLYDIR | (followLink ? 0 : IN_DONT_FOLLOW));
      if (wd < 0) {
        // A folder that vanished or that we may not read holds nothing to
        // show; one the system has no watch for may change unseen.
        if (errno == ENOSPC || errno == ENOMEM) reportIncomplete();
        close(dirFd);
        continue;
      }
      // A descriptor number already in the map belongs to an older entry; its inode key is dropped
      // first so watchOfInode never points a second inode at this descriptor.
      if (auto stale = watches.find(wd); stale != watches.end())
        watchOfInode.erase({stale->second.device, stale->second.inode});
      watches[wd] = {path, st.st_dev, st.st_ino};
      watchOfInode[key] = wd;
    }
    // A descriptor met twice in one walk is not listed again, which stops a folder that contains
    // itself from looping.
    if (!seen.insert(wd).second) {
      close(dirFd);
      continue;
    }
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
      close(dirFd);
      continue;
    }
    while (struct dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      bool isFolder = entry->d_type == DT_DIR;
      // Some file systems leave d_type unknown; fstatat without following links decides, so links
      // to folders are never queued.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat child;
        isFolder =
            fstatat(dirfd(dir), name, &child, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(child.st_mode);
      }
      if (isFolder) queue.push_back(path + "/" + name);
    }
    closedir(dir);
  }
}

void FolderMonitor::Impl::unwatchTree(const std::string& top) {
  // The trailing slash keeps "/a/b" from taking "/a/bc" along with it.
  const std::string prefix = top + "/";
  for (auto it = watches.begin(); it != watches.end();) {
    const std::string& path = it->second.path;
    if (path == top || path.compare(0, prefix.size(), prefix) == 0) {
      inotify_rm_watch(fd, it->first);
      watchOfInode.erase({it->second.device, it->second.inode});
      it = watches.erase(it);
    } else {
      ++it;
    }
  }
}

void FolderMonitor::Impl::handle(const struct inotify_event& event) {
  // After an overflow the whole tree is walked again: known inodes keep their watches and new
  // folders get one.
  if (event.mask & IN_Q_OVERFLOW) {
    // Lost events may have made folders we do not watch yet.
    note(root, deliveredFlags(event.mask));
    watchTree(root, true);
    return;
  }
  auto it = watches.find(event.wd);
  // Events can still arrive for a watch unwatchTree already removed.
  if (it == watches.end()) return;  // a watch already let go of
  // The kernel sends IN_IGNORED when a watch ends; both maps forget it and no event is queued.
  if (event.mask & IN_IGNORED) {
    watchOfInode.erase({it->second.device, it->second.inode});
    watches.erase(it);
    return;
  }
  std::string path = it->second.path;
  if (event.len > 0 && event.name[0]) {
    path += '/';
    path += event.name;
  }
  // A folder leaving drops the watches below it, and one arriving is walked so its subfolders are
  // watched too.
  if (event.mask & IN_ISDIR) {
    if (event.mask & (IN_MOVED_FROM | IN_DELETE)) unwatchTree(path);
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) watchTree(path, false);
  }
  note(std::move(path), deliveredFlags(event.mask));
}

void FolderMonitor::Impl::readQueued(int maximumReads) {
  if (fd < 0) return;
  for (int reads = 0; maximumReads == 0 || reads < maximumReads; ++reads) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // An interrupted read is retried but still counts toward maximumReads.
    if (n < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking, so an empty queue ends the loop with EAGAIN.
    if (n <= 0) break;
    // Each record is a header plus `len` name bytes; a trailing partial header is not read.
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
      handle(*event);
      offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  // One signal after the whole read, however many events were queued.
  signalIfNeeded();
}

void FolderMonitor::Impl::signalIfNeeded() {
  if (!signalNeeded) return;
  signalNeeded = false;
  if (source) source->signal();
}

void FolderMonitor::Impl::readerLoop(int inotifyFd, int stopFd) {
  struct pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A stop request is honoured before any input that arrived with it.
    if (fds[1].revents) break;
    if (fds[0].revents & POLLIN) {
      std::lock_guard lock(mutex);
      readQueued(kReadsPerTurn);
    }
    // An error or hangup on the inotify descriptor ends the thread.
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
  }
}

// ---------------------------------------------------------------- delivery

void FolderMonitor::Impl::pendingArrived() {
  if (!running) return;
  double due;
  {
    std::lock_guard lock(mutex);
    if (pending.empty()) return;
    due = firstPendingTime + latency;
  }
  const double now = clock().now();
  // Example: latency 0.5, first event at 10.0; a wake at 10.6 delivers now, one at 10.2 sets a
  // timer for 10.5.
  if (now >= due) return deliver();
  // A timer already waiting covers events that joined the batch later.
  if (timer && timer->isValid()) return;
  std::weak_ptr<Impl> weak = weak_from_this();
  timer = RunLoopTimer::make(due - now, false, [weak](RunLoopTimer&) {
    if (auto self = weak.lock()) self->deliver();
  });
  timer->setFireTime(due);
  RunLoop::main().addTimer(timer, kDefaultRunLoopMode);
}

void FolderMonitor::Impl::deliver() {
  if (!running) return;
  if (timer) {
    timer->invalidate();
    timer.reset();
  }
  std::vector<FolderEvent> events;
  {
    std::lock_guard lock(mutex);
    // Swapping leaves pending empty, so the next event starts a new batch with a fresh time and
    // signal.
    events.swap(pending);
  }
  if (events.empty()) return;
  // The delegate may stop or free the monitor; nothing here is touched after.
  if (auto client = delegate.lock()) client->folderMonitorDidReceiveEvents(events);
}

// ---------------------------------------------------------------- lifetime

bool FolderMonitor::Impl::start() {
  if (running) return true;
  int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd < 0) {
    systemLog(LogLevel::Info, "Cannot watch \"" + root + "\": " + std::strerror(errno));
    return false;
  }
  int stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopFd < 0) {
    close(inotifyFd);
    return false;
  }
  std::weak_ptr<Impl> weak = weak_from_this();
  // The source holds only a weak pointer, so a signal after the monitor is freed does nothing.
  source = std::make_shared<RunLoopSource>([weak] {
    if (auto self = weak.lock()) self->pendingArrived();
  });
  // The source is added before the walk so an incomplete-walk event queued by it can be signalled
  // below.
  RunLoop::main().addSource(source, kDefaultRunLoopMode);
  {
    std::lock_guard lock(mutex);
    fd = inotifyFd;
    incompleteReported = false;
    watchTree(root, true);
    // Nothing could be watched: everything set up so far is undone and start fails.
    if (watches.empty()) {
      systemLog(LogLevel::Info, "Cannot watch \"" + root + "\"");
      pending.clear();
      signalNeeded = false;
      fd = -1;
      close(inotifyFd);
      close(stopFd);
      source->invalidate();
      source.reset();
      return false;
    }
    signalIfNeeded();
  }
  wakeFd = stopFd;
  running = true;
  // The thread starts only after the first walk, and takes both descriptors by value.
  reader = std::thread([this, inotifyFd, stopFd] { readerLoop(inotifyFd, stopFd); });
  std::lock_guard lock(registry().mutex);
  registry().monitors.push_back(weak);
  return true;
}

void FolderMonitor::Impl::stop() {
  if (!running) return;
  running = false;
  {
    std::lock_guard lock(registry().mutex);
    // Also prunes entries whose monitors are already gone.
    std::erase_if(registry().monitors, [this](auto& w) {
      auto m = w.lock();
      return !m || m.get() == this;
    });
  }
  const std::uint64_t one = 1;
  // Wakes poll; the reader is joined before `fd` is closed, so it never reads a closed descriptor.
  [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
  if (reader.joinable()) reader.join();
  close(wakeFd);
  wakeFd = -1;
  {
    // Setting fd to -1 under the lock makes later drains and reads return at once.
    std::lock_guard lock(mutex);
    close(fd);
    fd = -1;
    watches.clear();
    watchOfInode.clear();
    pending.clear();
    signalNeeded = false;
  }
  if (source) {
    source->invalidate();
    source.reset();
  }
  if (timer) {
    timer->invalidate();
    timer.reset();
  }
}

// ---------------------------------------------------------------- API

FolderMonitor::FolderMonitor(std::string folderPath, double latency, std::size_t maximumFolders)
    : impl_(std::make_shared<Impl>(std::move(folderPath), latency, maximumFolders)) {}

FolderMonitor::~FolderMonitor() {
  impl_->stop();
}

const std::string& FolderMonitor::folderPath() const {
  return impl_->root;
}

void FolderMonitor::setDelegate(std::weak_ptr<FolderMonitorDelegate> delegate) {
  impl_->delegate = std::move(delegate);
}

bool FolderMonitor::start() {
  return impl_->start();
}

void FolderMonitor::stop() {
  impl_->stop();
}

bool FolderMonitor::isRunning() const {
  return impl_->running;
}

// Reads everything queued on the caller's thread; events still reach the delegate through the run
// loop source.
void FolderMonitor::drain() {
  std::lock_guard lock(impl_->mutex);
  impl_->readQueued(0);
}

// Strong references are taken under the registry lock and each monitor is drained after it is
// released, so the two locks are never held together.
void FolderMonitor::drainAll() {
  std::vector<std::shared_ptr<Impl>> monitors;
  {
    std::lock_guard lock(registry().mutex);
    for (auto& weak : registry().monitors)
      if (auto m = weak.lock()) monitors.push_back(std::move(m));
  }
  for (auto& m : monitors) {
    std::lock_guard lock(m->mutex);
    m->readQueued(0);
  }
}

// ---------------------------------------------------------------- test seam
// Defined here, beside the state it reaches into; only tests include its header.

bool FolderMonitorTesting::injectEvent(FolderMonitor& monitor, std::uint32_t mask,
                                       const std::string& folder) {
  auto& impl = *monitor.impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.fd < 0) return false;
  struct inotify_event event {};
  event.mask = mask;
  // Overflow needs no watch: handle checks it before looking up the descriptor.
  event.wd = -1;
  if (!(mask & IN_Q_OVERFLOW)) {
    // An empty folder means the root.
    const std::string& path = folder.empty() ? impl.root : folder;
    auto it = std::find_if(impl.watches.begin(), impl.watches.end(),
                           [&](auto& w) { return w.second.path == path; });
    if (it == impl.watches.end()) return false;
    event.wd = it->first;
  }
  impl.handle(event);
  impl.signalIfNeeded();
  return true;
}

void FolderMonitorTesting::discardQueuedEvents(FolderMonitor& monitor) {
  auto& impl = *monitor.impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.fd < 0) return;
  // The descriptor is non-blocking, so the loop ends when the queue is empty.
  while (read(impl.fd, impl.buffer, sizeof impl.buffer) > 0) {
  }
}

std::vector<std::string> FolderMonitorTesting::watchedFolders(FolderMonitor& monitor) {
  auto& impl = *monitor.impl_;
  std::lock_guard lock(impl.mutex);
  std::vector<std::string> paths;
  for (auto& [wd, watched] : impl.watches) paths.push_back(watched.path);
  // Sorted because the unordered map's order varies.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace platform
