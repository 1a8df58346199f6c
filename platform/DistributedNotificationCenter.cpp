/*
 * Carries named notifications between processes of the same user through datagram sockets in a
 * private runtime folder, one socket per process, named after its process identifier. post encodes
 * the name, object and user info as a binary property list and sends it to every peer socket in
 * the folder, and a message too large for one datagram travels in a sealed memory file whose
 * descriptor rides along. The first addObserver binds this process's socket and starts a receiver
 * thread. That thread checks each datagram's sender and shape, then hands an accepted notification
 * to the main queue, where deliver calls the matching observers. Flush markers sent to the
 * process's own socket let tests wait until earlier datagrams have been read.
 */
#include "platform/DistributedNotificationCenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/testing/RuntimeFolderTesting.h"

namespace platform {

namespace {

const std::string kDomain = "DistributedNotificationCenter";
const std::string kNameKey = "name";
const std::string kObjectKey = "object";
const std::string kUserInfoKey = "userInfo";
// A flush marker: {"flush": sequence, "pid": sender}; never shown to observers.
const std::string kFlushKey = "flush";
const std::string kPidKey = "pid";
// A notification in a memory file: {"memfd": size}, the file passed along.
const std::string kMemoryFileKey = "memfd";
// A received memory file must carry all four seals, so its sender can no longer write, resize or
// unseal it after handing it over.
constexpr int kRequiredSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
constexpr int kMaximumNesting = 32;

Error systemError(const std::string& what) {
  int code = errno;
  return makeError(kDomain, code, what + ": " + std::strerror(code));
}

// Returns false when the path and its terminating zero would not fit in sun_path, since such a
// path can be neither bound nor reached.
bool socketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Accepts exactly "dnc-", then one or more digits, then ".sock". n must exceed 9 so that at least
// one character sits between the 4-character prefix and the 5-character suffix: "dnc-42.sock"
// passes, and "dnc-.sock" fails.
bool isPeerSocketName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n <= 9 || std::strncmp(name, "dnc-", 4) != 0 || std::strcmp(name + n - 5, ".sock") != 0)
    return false;
  for (std::size_t i = 4; i < n - 5; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Sends one datagram to the socket at `path`. A peer that refuses is a
// stale socket left by a process that ended; it is removed. A peer whose
// queue stays full for a while misses this notification.
void sendTo(const std::string& path, const PlistData& bytes, bool removeStale,
            int memoryFile = -1) {
  sockaddr_un address;
  if (!socketAddress(path, address)) return;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ECONNREFUSED && removeStale) unlink(path.c_str());
    close(fd);
    return;
  }
  iovec io{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  // Room for exactly one passed descriptor, attached only when memoryFile is given.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (memoryFile >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &memoryFile, sizeof(int));
  }
  // At most eight tries, each waiting up to 250 ms for room, so a full peer costs about two
  // seconds before the notification is dropped. Any error other than a full queue or an interrupt
  // ends the attempts at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t sent = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) break;
    if (errno == ECONNREFUSED && removeStale) {
      unlink(path.c_str());
      break;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 250);
  }
  close(fd);
}

// Everything a notification may carry: property-list values without UIDs
// (those belong to archives), nested to a sane depth.
bool isPlainValue(const PlistValue& value, int depth) {
  // The userInfo dictionary itself is depth 0, so anything nested more than 32 levels below it is
  // refused.
  if (depth > kMaximumNesting) return false;
  switch (value.type()) {
    case PlistValue::Type::UID:
    case PlistValue::Type::Null:
      return false;
    case PlistValue::Type::Array:
      for (auto& v : *value.array())
        if (!isPlainValue(v, depth + 1)) return false;
      return true;
    case PlistValue::Type::Dictionary:
      for (auto& [k, v] : *value.dictionary())
        if (!isPlainValue(v, depth + 1)) return false;
      return true;
    default:
      return true;
  }
}

// A sealed memory file holding `bytes`; -1 on failure.
int sealedMemoryFile(const PlistData& bytes) {
  // MFD_ALLOW_SEALING is needed for the F_ADD_SEALS call below to succeed.
  int fd = memfd_create("quorvant-notification", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, kRequiredSeals) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The contents of a memory file another process passed, when it is sealed,
// owned by this user and exactly `size` bytes long.
std::optional<PlistData> sealedContents(int fd, std::int64_t size) {
  // Sizes of zero, negative sizes and sizes above the message limit are refused before the
  // descriptor is examined.
  if (size <= 0 ||
      static_cast<std::uint64_t>(size) > DistributedNotificationCenter::kMaximumMessageSize)
    return std::nullopt;
  struct stat st;
  // Type, owner and size are checked through fstat on the passed descriptor itself. The size must
  // equal the announced one, so no extra or missing bytes are accepted.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size != size)
    return std::nullopt;
  int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) return std::nullopt;
  PlistData bytes(static_cast<std::size_t>(size));
  std::size_t read = 0;
  while (read < bytes.size()) {
    // pread reads from an explicit offset, independent of the shared file position that the
    // sender's writes left at the end.
    ssize_t n = pread(fd, bytes.data() + read, bytes.size() - read, static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    read += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace

namespace {
// -1 means no override, so the effective user owns the folder; any other value is the owner a test
// has forced.
std::atomic<long long> gOwnerForChecks{-1};
}  // namespace

uid_t runtimeFolderOwner() {
  const long long forced = gOwnerForChecks.load();
  return forced >= 0 ? static_cast<uid_t>(forced) : geteuid();
}

void RuntimeFolderTesting::setOwner(std::optional<uid_t> owner) {
  gOwnerForChecks = owner ? static_cast<long long>(*owner) : -1;
}

// Creates missing parent folders and then the folder with mode 0700. The folder is accepted only
// when it is a real folder, owned by runtimeFolderOwner, and writable by neither group nor others.
// A parent writable by others is refused unless its sticky bit is set, because that bit stops
// others from removing or renaming entries they do not own.
Result<std::string> privateFolder(const std::string& dir) {
  if (dir.empty() || dir.find('\0') != std::string::npos)
    return makeError(kDomain, EINVAL, "no private folder: \"" + dir + "\" is not a path");
  const uid_t owner = runtimeFolderOwner();
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  // Errors here are ignored; a failure shows up when mkdir or open fails below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Someone else who may write into the folder around it could swap ours
  // for theirs between the check and its use.
  struct stat around;
  if (!parent.empty() && stat(parent.c_str(), &around) == 0 && (around.st_mode & S_IWOTH) &&
      !(around.st_mode & S_ISVTX))
    return makeError(kDomain, EPERM, parent.string() + " is writable by others");
  // An existing entry is allowed through here and judged by the checks that follow.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return systemError("cannot create " + dir);
  // Checked through a descriptor of the folder itself, never through a link.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    // O_NOFOLLOW makes open fail on a link, and lstat tells that case apart so the error names it.
    if (lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return makeError(kDomain, ELOOP, dir + " is a link");
    if (errno == ENOTDIR) return makeError(kDomain, ENOTDIR, dir + " is not a folder");
    return systemError("cannot open " + dir);
  }
  struct stat st;
  const int statted = fstat(fd, &st);
  close(fd);
  if (statted != 0) return systemError("cannot read " + dir);
  if (st.st_uid != owner) return makeError(kDomain, EPERM, dir + " belongs to another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return makeError(kDomain, EPERM, dir + " is writable by others");
  return dir;
}

Result<std::string> privateRuntimeDirectory() {
  std::string dir = runtimeDirectory();
  if (dir.empty()) return makeError(kDomain, EINVAL, "no runtime folder");
  return privateFolder(dir);
}

// Unlinks peer sockets that no process is bound to, which a connect refused with ECONNREFUSED
// reveals. Names are gathered before any unlink so the folder is not changed while it is being
// read. Only entries that lstat shows to be sockets are probed, and failing to make a probe socket
// ends the sweep.
void removeAbandonedNotificationSockets() {
  auto dir = privateRuntimeDirectory();
  if (!dir) return;
  DIR* folder = opendir(dir->c_str());
  if (!folder) return;
  std::vector<std::string> sockets;
  while (dirent* entry = readdir(folder))
    if (isPeerSocketName(entry->d_name)) sockets.push_back(*dir + "/" + entry->d_name);
  closedir(folder);
  for (const auto& path : sockets) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_un address;
    if (!socketAddress(path, address)) continue;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Nobody bound to it: its process has ended.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED)
      unlink(path.c_str());
    close(fd);
  }
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  // Never destroyed, so the destructor's shutdown does not run at exit for this center.
  static NeverDestroyed<DistributedNotificationCenter> center;
  return center.get();
}

DistributedNotificationCenter::DistributedNotificationCenter() {
  // The run loop must outlive the receiver, which hands it blocks.
  RunLoop::main();
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
  shutdown();
}

long DistributedNotificationCenter::addObserver(const std::string& name, const std::string& object,
                                                Callback callback) {
  // An empty callback, or a socket that cannot be set up, yields 0 and registers nothing.
  if (!callback) return 0;
  // Checked on every add, so adding an observer after the socket file has gone binds a new one.
  if (auto ready = ensureReceiving(); !ready) {
    systemLog(LogLevel::Error,
              "distributed notifications unavailable: " + ready.error().description);
    return 0;
  }
  std::lock_guard lock(mutex_);
  long token = nextToken_++;
  observers_[token] = {name, object, std::move(callback)};
  return token;
}

void DistributedNotificationCenter::removeObserver(long token) {
  std::lock_guard lock(mutex_);
  observers_.erase(token);
}

// Touches no member: a forked child may post through it.
Result<void> DistributedNotificationCenter::post(const std::string& name, const std::string& object,
                                                 const PlistDictionary& userInfo) {
  if (name.empty()) return makeError(kDomain, EINVAL, "notification without a name");
  PlistDictionary message{{kNameKey, PlistValue(name)},
                          {kObjectKey, PlistValue(object)},
                          {kUserInfoKey, PlistValue(userInfo)}};
  auto bytes = plistToBinary(PlistValue(std::move(message)));
  if (!bytes) return bytes.error();
  // The full encoding is measured before any peer is looked up. Up to kMaximumDatagramSize it goes
  // as one datagram, and above that it goes through a memory file.
  if (bytes->size() > kMaximumMessageSize)
    return makeError(kDomain, EMSGSIZE, "notification \"" + name + "\" is too large");
  auto dir = privateRuntimeDirectory();
  if (!dir) return dir.error();
  DIR* folder = opendir(dir->c_str());
  if (!folder) return systemError("cannot list " + *dir);
  std::vector<std::string> peers;
  while (dirent* entry = readdir(folder)) {
    if (!isPeerSocketName(entry->d_name)) continue;
    std::string path = *dir + "/" + entry->d_name;
    struct stat st;
    // Peers must be sockets owned by this effective user. This process's own socket matches too,
    // so its own observers receive what it posts.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    peers.push_back(std::move(path));
  }
  closedir(folder);
  if (bytes->size() <= kMaximumDatagramSize) {
    for (auto& path : peers) sendTo(path, *bytes, true);
    return {};
  }
  // One sealed file serves every peer. Each send installs a new descriptor in the receiving
  // process, so closing this one after the loop leaves the peers' copies open.
  int memoryFile = sealedMemoryFile(*bytes);
  if (memoryFile < 0) return systemError("cannot make a memory file for \"" + name + "\"");
  // The announcement carries only the size, which the receiver checks against the file it gets.
  PlistDictionary announcement{{kMemoryFileKey, PlistValue(static_cast<long long>(bytes->size()))}};
  auto small = plistToBinary(PlistValue(std::move(announcement)));
  if (small) {
    for (auto& path : peers) sendTo(path, *small, true, memoryFile);
  }
  close(memoryFile);
  if (!small) return small.error();
  return {};
}

Result<void> DistributedNotificationCenter::ensureReceiving() {
  auto dir = privateRuntimeDirectory();
  if (!dir) return dir.error();
  std::string path = *dir + "/dnc-" + std::to_string(getpid()) + ".sock";
  std::lock_guard lock(mutex_);
  // Rebinding is skipped only when the open socket's path still carries this process's identifier
  // and the file there is the same inode. A new identifier after fork, or a replaced or missing
  // file, falls through and binds anew.
  if (socketFd_ >= 0 && path == socketPath_) {
    // Still ours? The folder may have been emptied (a test's home removed).
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socketInode_)
      return {};
  }
  // Stops the old receiver and removes its socket file before binding the new one.
  stopReceivingLocked();

  sockaddr_un address;
  if (!socketAddress(path, address))
    return makeError(kDomain, ENAMETOOLONG, "socket path too long: " + path);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return systemError("cannot make a socket");
  int on = 1;
  // With SO_PASSCRED the kernel attaches each sender's credentials, which receive checks against
  // this process's user.
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    auto error = systemError("cannot ask for sender credentials");
    close(fd);
    return error;
  }
  // A socket left by an earlier process with our process identifier.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    auto error = systemError("cannot bind " + path);
    close(fd);
    return error;
  }
  struct stat st;
  // The inode recorded right after bind identifies this socket file in later checks and before
  // unlinking.
  if (lstat(path.c_str(), &st) != 0) {
    auto error = systemError("cannot read " + path);
    close(fd);
    unlink(path.c_str());
    return error;
  }
  // The event descriptor wakes the receiver's poll when receiving stops.
  int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    auto error = systemError("cannot make an event descriptor");
    close(fd);
    unlink(path.c_str());
    return error;
  }
  socketFd_ = fd;
  wakeFd_ = wake;
  socketPath_ = path;
  socketInode_ = st.st_ino;
  // The thread gets its own copies of both descriptors and never reads the members that
  // stopReceivingLocked resets.
  receiver_ = std::thread([this, fd, wake] { receive(fd, wake); });
  return {};
}

// Called with mutex_ held. The join cannot wait on that lock, because the receiver thread takes
// only flushMutex_.
void DistributedNotificationCenter::stopReceivingLocked() {
  if (socketFd_ < 0) return;
  std::uint64_t one = 1;
  // Making the event descriptor readable ends the receiver's poll loop, so the join below returns.
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;
  if (receiver_.joinable()) receiver_.join();
  close(socketFd_);
  close(wakeFd_);
  // Remove the socket only when it is still the one we bound.
  struct stat st;
  if (lstat(socketPath_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socketInode_)
    unlink(socketPath_.c_str());
  socketFd_ = -1;
  wakeFd_ = -1;
  socketPath_.clear();
  socketInode_ = 0;
}

void DistributedNotificationCenter::shutdown() {
  std::lock_guard lock(mutex_);
  stopReceivingLocked();
}

void DistributedNotificationCenter::resetForTesting() {
  std::lock_guard lock(mutex_);
  stopReceivingLocked();
  observers_.clear();
}

void DistributedNotificationCenter::receive(int socketFd, int wakeFd) {
  std::vector<std::uint8_t> buffer(kMaximumDatagramSize + 1);
  // Room for more descriptors than a sound sender passes, so that extra
  // ones arrive and are closed rather than cut off.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(8 * sizeof(int))];
  for (;;) {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake descriptor ends the thread, even with datagrams still queued.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;

    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC marks every received descriptor close-on-exec from the moment it arrives.
    ssize_t length = recvmsg(socketFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (length < 0) continue;
    // Only datagrams from our own user count; every passed descriptor is
    // ours to close, whatever else the datagram holds.
    bool fromUs = false;
    std::vector<int> passed;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET) continue;
      if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        fromUs = credentials.uid == geteuid();
      } else if (c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(0)) {
        // The number of descriptors is the payload length divided by the size of an int: one
        // descriptor gives CMSG_LEN(4) - CMSG_LEN(0) = 4 bytes, so a count of 1.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
          int fd;
          std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
          passed.push_back(fd);
        }
      }
    }
    const bool whole = !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
    // Accepted only when it came from this user, arrived whole and carried at most one descriptor.
    // That one descriptor goes to handleDatagram, which closes it, and it is taken out of passed
    // so it is not closed twice.
    if (fromUs && whole && passed.size() <= 1) {
      const int memoryFile = passed.empty() ? -1 : passed.front();
      passed.clear();
      handleDatagram(buffer.data(), static_cast<std::size_t>(length), memoryFile);
    }
    for (int fd : passed) close(fd);
  }
}

void DistributedNotificationCenter::handleDatagram(const std::uint8_t* bytes, std::size_t length,
                                                   int memoryFile) {
  auto parsed = plistFromBytes(bytes, length);
  std::optional<PlistData> contents;
  if (memoryFile >= 0) {
    // Only the announcement of a memory file comes with one.
    const PlistValue* size = parsed && parsed->isDictionary() && parsed->dictionary()->size() == 1
                                 ? find(*parsed->dictionary(), kMemoryFileKey)
                                 : nullptr;
    if (size && size->integer()) contents = sealedContents(memoryFile, *size->integer());
    close(memoryFile);
    if (!contents) return;
    // The file's contents replace the announcement and go through the same checks as a plain
    // datagram.
    parsed = plistFromBytes(contents->data(), contents->size());
  }
  if (!parsed || !parsed->isDictionary()) return;
  const PlistDictionary& root = *parsed->dictionary();
  // An announcement without its file, or a file announcing another.
  if (find(root, kMemoryFileKey)) return;

  // A flush marker counts only with exactly its two keys and this process's identifier.
  // lastFlushSeen_ keeps the highest sequence seen, so a late, older marker never lowers it.
  if (const PlistValue* flush = find(root, kFlushKey)) {
    const PlistValue* pid = find(root, kPidKey);
    if (root.size() != 2 || !flush->integer() || !pid || !pid->integer() ||
        *pid->integer() != getpid())
      return;
    {
      std::lock_guard lock(flushMutex_);
      lastFlushSeen_ = std::max(lastFlushSeen_, *flush->integer());
    }
    flushed_.notify_all();
    return;
  }

  // Any key other than the three known ones drops the whole notification.
  for (auto& [key, value] : root)
    if (key != kNameKey && key != kObjectKey && key != kUserInfoKey) return;
  const PlistValue* name = find(root, kNameKey);
  const PlistValue* object = find(root, kObjectKey);
  const PlistValue* userInfo = find(root, kUserInfoKey);
  // A name is required and must be a non-empty string. Object and userInfo are optional, but when
  // present they must be a string and a dictionary of plain values.
  if (!name || !name->string() || name->string()->empty()) return;
  if (object && !object->string()) return;
  if (userInfo && (!userInfo->dictionary() || !isPlainValue(*userInfo, 0))) return;

  std::string n = *name->string();
  std::string o = object ? *object->string() : std::string();
  PlistDictionary info = userInfo ? *userInfo->dictionary() : PlistDictionary{};
  // The notification reaches observers on the main thread, never on the receiver thread.
  dispatchMainAsync(
      [this, n = std::move(n), o = std::move(o), info = std::move(info)] { deliver(n, o, info); });
}

void DistributedNotificationCenter::deliver(const std::string& name, const std::string& object,
                                            const PlistDictionary& userInfo) {
  // Matching tokens are gathered under the lock, and then each callback is looked up again and
  // called without the lock, so a callback may add or remove observers. An observer removed by an
  // earlier callback in the same delivery is skipped. An empty wanted name or object matches any.
  std::vector<long> tokens;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, entry] : observers_) {
      auto& [wantedName, wantedObject, callback] = entry;
      if ((wantedName.empty() || wantedName == name) &&
          (wantedObject.empty() || wantedObject == object))
        tokens.push_back(token);
    }
  }
  for (long token : tokens) {
    Callback callback;
    {
      std::lock_guard lock(mutex_);
      auto it = observers_.find(token);
      if (it == observers_.end()) continue;
      // Copied so it can run outside the lock even if its entry is erased meanwhile.
      callback = std::get<2>(it->second);
    }
    callback(name, object, userInfo);
  }
}

// Sends a marker with the next sequence number to this process's own socket and waits until the
// receiver has read it, by which time datagrams queued there before it have been read too. Returns
// false when receiving cannot start, the marker cannot be encoded, or ten seconds pass.
bool DistributedNotificationCenter::flushForTesting() {
  if (!ensureReceiving()) return false;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = socketPath_;
  }
  std::int64_t sequence;
  {
    std::lock_guard lock(flushMutex_);
    sequence = ++lastFlushSent_;
  }
  PlistDictionary marker{{kFlushKey, PlistValue(static_cast<long long>(sequence))},
                         {kPidKey, PlistValue(static_cast<int>(getpid()))}};
  auto bytes = plistToBinary(PlistValue(std::move(marker)));
  if (!bytes) return false;
  // removeStale is false, so a refused send never unlinks this process's own socket.
  sendTo(path, *bytes, false);
  std::unique_lock lock(flushMutex_);
  // A safety net only; the marker normally comes back at once.
  return flushed_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return lastFlushSeen_ >= sequence; });
}

}  // namespace platform
