#include "platform/DistributedNotificationCenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

namespace platform {

namespace {

const std::string kDomain = "DistributedNotificationCenter";
const std::string kNameKey = "name";
const std::string kObjectKey = "object";
const std::string kUserInfoKey = "userInfo";
// A flush marker: {"flush": sequence, "pid": sender}; never shown to observers.
const std::string kFlushKey = "flush";
const std::string kPidKey = "pid";
constexpr int kMaximumNesting = 32;

Error systemError(const std::string& what) {
  int code = errno;
  return makeError(kDomain, code, what + ": " + std::strerror(code));
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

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
void sendTo(const std::string& path, const PlistData& bytes, bool removeStale) {
  sockaddr_un address;
  if (!socketAddress(path, address)) return;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ECONNREFUSED && removeStale) unlink(path.c_str());
    close(fd);
    return;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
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

}  // namespace

Result<std::string> privateRuntimeDirectory() {
  std::string dir = runtimeDirectory();
  if (dir.empty() || dir.find('\0') != std::string::npos)
    return makeError(kDomain, EINVAL, "no runtime folder");
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return systemError("cannot create " + dir);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return systemError("cannot read " + dir);
  if (!S_ISDIR(st.st_mode)) return makeError(kDomain, ENOTDIR, dir + " is not a folder");
  if (st.st_uid != geteuid()) return makeError(kDomain, EPERM, dir + " belongs to another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return makeError(kDomain, EPERM, dir + " is writable by others");
  return dir;
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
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
  if (!callback) return 0;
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
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    peers.push_back(std::move(path));
  }
  closedir(folder);
  for (auto& path : peers) sendTo(path, *bytes, true);
  return {};
}

Result<void> DistributedNotificationCenter::ensureReceiving() {
  auto dir = privateRuntimeDirectory();
  if (!dir) return dir.error();
  std::string path = *dir + "/dnc-" + std::to_string(getpid()) + ".sock";
  std::lock_guard lock(mutex_);
  if (socketFd_ >= 0 && path == socketPath_) {
    // Still ours? The folder may have been emptied (a test's home removed).
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socketInode_)
      return {};
  }
  stopReceivingLocked();

  sockaddr_un address;
  if (!socketAddress(path, address))
    return makeError(kDomain, ENAMETOOLONG, "socket path too long: " + path);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return systemError("cannot make a socket");
  int on = 1;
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
  if (lstat(path.c_str(), &st) != 0) {
    auto error = systemError("cannot read " + path);
    close(fd);
    unlink(path.c_str());
    return error;
  }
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
  receiver_ = std::thread([this, fd, wake] { receive(fd, wake); });
  return {};
}

void DistributedNotificationCenter::stopReceivingLocked() {
  if (socketFd_ < 0) return;
  std::uint64_t one = 1;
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
  std::vector<std::uint8_t> buffer(kMaximumMessageSize + 1);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  for (;;) {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;

    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length = recvmsg(socketFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (length < 0) continue;
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) continue;
    // Only datagrams from our own user count.
    bool fromUs = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
          c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        fromUs = credentials.uid == geteuid();
      }
    }
    if (!fromUs) continue;
    handleDatagram(buffer.data(), static_cast<std::size_t>(length));
  }
}

void DistributedNotificationCenter::handleDatagram(const std::uint8_t* bytes, std::size_t length) {
  auto parsed = plistFromBytes(bytes, length);
  if (!parsed || !parsed->isDictionary()) return;
  const PlistDictionary& root = *parsed->dictionary();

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

  for (auto& [key, value] : root)
    if (key != kNameKey && key != kObjectKey && key != kUserInfoKey) return;
  const PlistValue* name = find(root, kNameKey);
  const PlistValue* object = find(root, kObjectKey);
  const PlistValue* userInfo = find(root, kUserInfoKey);
  if (!name || !name->string() || name->string()->empty()) return;
  if (object && !object->string()) return;
  if (userInfo && (!userInfo->dictionary() || !isPlainValue(*userInfo, 0))) return;

  std::string n = *name->string();
  std::string o = object ? *object->string() : std::string();
  PlistDictionary info = userInfo ? *userInfo->dictionary() : PlistDictionary{};
  dispatchMainAsync(
      [this, n = std::move(n), o = std::move(o), info = std::move(info)] { deliver(n, o, info); });
}

void DistributedNotificationCenter::deliver(const std::string& name, const std::string& object,
                                            const PlistDictionary& userInfo) {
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
      callback = std::get<2>(it->second);
    }
    callback(name, object, userInfo);
  }
}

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
  sendTo(path, *bytes, false);
  std::unique_lock lock(flushMutex_);
  // A safety net only; the marker normally comes back at once.
  return flushed_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return lastFlushSeen_ >= sequence; });
}

}  // namespace platform
