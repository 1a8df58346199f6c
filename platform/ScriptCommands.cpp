/*
 * Carries script commands over a Unix socket in the private runtime directory. A client sends one
 * binary property list naming a verb and an optional text parameter, shuts its writing side and
 * reads one reply dictionary. The server's thread polls the listening socket, an eventfd used for
 * waking and each connection still being read. A whole request is parsed and checked as UTF-8,
 * then handed with its connection to the main thread, where the registry builds the verb's
 * command, runs it and sends the encoded reply. A shared session counts connections awaiting
 * answers, so those being read plus those answering stay under kMaximumConnections.
 */
#include "platform/ScriptCommands.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "platform/Clock.h"
#include "platform/ClockWait.h"
#include "platform/Dispatch.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/ThreadCheck.h"
#include "platform/testing/ScriptServerTesting.h"

namespace platform {

namespace {

const std::string kDomain = "ScriptCommands";

// Reads errno when called, so it must run before any call that could change it. The errno value
// doubles as the error code.
Error systemError(const std::string& what) {
  return makeError(kDomain, errno, what + ": " + std::strerror(errno));
}

// Decodes each multi-byte sequence by its lead byte (110xxxxx one continuation byte, 1110xxxx two,
// 11110xxx three). It rejects stray continuation bytes, truncated sequences, overlong forms,
// surrogates and values beyond U+10FFFF. For example, C3 A9 gives 0xE9, at least 0x80, so it
// passes; C0 80 gives 0, below the two-byte minimum, so it fails.
bool isUtf8(const std::string& s) {
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte is at i + extra, which must lie inside the string.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by the count of continuation bytes: the smallest value that needs that many, so
    // longer-than-needed encodings are refused.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Whether the texts of the root dictionary's `keys` are UTF-8 as sent. The
// property list reader mends bad sequences into U+FFFD, so the check reads
// them again through libplist, before any mending. Called only on bytes the
// reader accepted.
bool rootTextsAreUtf8(const std::uint8_t* bytes, std::size_t length,
                      std::initializer_list<const char*> keys) {
  // Input at least 8 bytes long that starts with "bplist" is parsed as binary; anything else is
  // parsed as XML.
  const std::string copy(reinterpret_cast<const char*>(bytes), length);
  plist_t root = nullptr;
  if (length >= 8 && std::memcmp(copy.data(), "bplist", 6) == 0)
    plist_from_bin(copy.data(), static_cast<std::uint32_t>(length), &root);
  else
    plist_from_xml(copy.data(), static_cast<std::uint32_t>(length), &root);
  if (!root) return false;
  // A root that is not a dictionary fails the check. An absent or non-text key is skipped, and the
  // first bad text stops the loop.
  bool sound = plist_get_node_type(root) == PLIST_DICT;
  for (const char* key : keys) {
    if (!sound) break;
    plist_t node = plist_dict_get_item(root, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) continue;
    std::uint64_t size = 0;
    const char* text = plist_get_string_ptr(node, &size);
    sound = text && isUtf8(std::string(text, static_cast<std::size_t>(size)));
  }
  plist_free(root);
  return sound;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL in sun_path; one that would fill it exactly
  // is refused rather than truncated.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads until the peer ends its side, `limit` + 1 bytes arrive or the
// deadline (milliseconds from now) passes. None on a timeout or an error.
std::optional<std::vector<std::uint8_t>> readAll(int fd, std::size_t limit, int milliseconds,
                                                 const std::function<void()>& pump) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Measured on the monotonic clock, so changes to the wall clock neither stretch nor cut the
    // deadline.
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= milliseconds) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // With a pump, poll waits at most 5 ms at a time and the pump runs between waits, so the
    // caller's work keeps going. Without one, poll sleeps for the whole remaining time.
    int wait = pump ? 5 : static_cast<int>(milliseconds - elapsed);
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) {
      if (pump) pump();
      continue;
    }
    ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      // A server that answered without reading the request resets after
      // its answer.
      if (errno == ECONNRESET && !bytes.empty()) return bytes;
      return std::nullopt;
    }
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + got);
    // Stopping once more than `limit` bytes are held means an oversized answer is never read in
    // full.
    if (bytes.size() > limit) return bytes;
  }
}

void sendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero or failed send gives up silently, leaving the peer a short message. MSG_NOSIGNAL
    // keeps a closed peer from raising SIGPIPE.
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

// ---------------------------------------------------------------- registry

ScriptCommandRegistry& ScriptCommandRegistry::shared() {
  static NeverDestroyed<ScriptCommandRegistry> registry;
  return registry.get();
}

void ScriptCommandRegistry::registerCommand(const std::string& verb, Factory factory) {
  // Removing first keeps at most one entry per verb, the newest, placed at the end of the list.
  unregisterCommand(verb);
  commands_.emplace_back(verb, std::move(factory));
}

void ScriptCommandRegistry::unregisterCommand(const std::string& verb) {
  std::erase_if(commands_, [&](const auto& entry) { return entry.first == verb; });
}

bool ScriptCommandRegistry::hasCommand(const std::string& verb) const {
  for (const auto& [name, factory] : commands_)
    if (name == verb) return true;
  return false;
}

ScriptReply ScriptCommandRegistry::execute(const std::string& verb,
                                           const PlistValue* directParameter) const {
  // Commands run only on the main thread, where the server sends them with dispatchMainAsync.
  assertMainThread("ScriptCommandRegistry::execute");
  for (const auto& [name, factory] : commands_) {
    if (name != verb) continue;
    std::optional<std::string> parameter;
    // A present parameter must be text; a missing one reaches the command as an empty optional.
    if (directParameter) {
      if (!directParameter->string())
        return ScriptReply{kScriptErrorWrongParameterType,
                           "The parameter of \"" + verb + "\" must be text.", {}};
      parameter = *directParameter->string();
    }
    auto command = factory();
    command->setDirectParameter(std::move(parameter));
    command->performDefaultImplementation();
    return command->reply();
  }
  return ScriptReply{kScriptErrorUnknownCommand, "The command \"" + verb + "\" is not understood.", {}};
}

// ---------------------------------------------------------------- wire form

std::optional<ScriptRequest> parseScriptRequest(const std::uint8_t* bytes, std::size_t length) {
  // Empty and oversized inputs are refused before any parsing.
  if (length == 0 || length > kMaximumScriptRequestSize) return std::nullopt;
  auto parsed = plistFromBytes(bytes, length);
  if (!parsed || !parsed->dictionary()) return std::nullopt;
  // Checked on the raw bytes before the verb is taken from the reader's mended tree.
  if (!rootTextsAreUtf8(bytes, length,
                        {kScriptCommandKey.c_str(), kScriptDirectParameterKey.c_str()}))
    return std::nullopt;
  const PlistDictionary& root = *parsed->dictionary();
  const PlistValue* command = find(root, kScriptCommandKey);
  if (!command || !command->string() || !isUtf8(*command->string())) return std::nullopt;
  ScriptRequest request;
  request.verb = *command->string();
  // A parameter of any type is kept here. Text must be UTF-8, and anything else is refused later
  // by execute with a wrong-type reply.
  if (const PlistValue* parameter = find(root, kScriptDirectParameterKey)) {
    if (parameter->string() && !isUtf8(*parameter->string())) return std::nullopt;
    request.directParameter = *parameter;
  }
  return request;
}

std::vector<std::uint8_t> encodeScriptReply(const ScriptReply& reply) {
  PlistDictionary root;
  // An error reply carries only its number and string. A success carries the result only when it
  // is not empty, so an empty success encodes as an empty dictionary.
  if (!reply.ok()) {
    root[kScriptErrorNumberKey] = PlistValue(reply.errorNumber);
    root[kScriptErrorStringKey] = PlistValue(reply.errorString);
  } else if (!reply.result.empty()) {
    root[kScriptResultKey] = PlistValue(reply.result);
  }
  auto bytes = plistToBinary(PlistValue(std::move(root)));
  // An encoding failure sends no bytes, which the client reads as a request closed unanswered.
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

Result<std::string> scriptingSocketPath() {
  auto dir = privateRuntimeDirectory();
  if (!dir) return dir.error();
  return *dir + "/" + kScriptingSocketName;
}

// ---------------------------------------------------------------- server

bool scriptPeerIsAllowed(std::optional<uid_t> peerUID, uid_t ownUID) {
  // Only a peer whose credentials were read and whose user matches this process's effective user
  // is let in.
  return peerUID && *peerUID == ownUID;
}

// What the serving thread shares with the answers it hands the main thread:
// how many are still to be answered and the descriptor that wakes the
// thread (closed when the last of them has gone).
struct ScriptServerSession {
  // The eventfd written by wakeUp and drained by the serving loop; -1 until start() creates it.
  int wake = -1;
  std::atomic<bool> stopping{false};
  // The count of live AnsweringConnection objects, each holding one connection slot.
  std::atomic<std::size_t> answering{0};

  ~ScriptServerSession() {
    if (wake >= 0) close(wake);
  }
  void wakeUp() const {
    std::uint64_t one = 1;
    // Adds 1 to the eventfd's counter, which makes it readable for the serving thread's poll.
    ssize_t written = write(wake, &one, sizeof one);
    (void)written;  // a full counter wakes the thread just as well
  }
};

namespace {

// A connection whose request is being read.
struct Connection {
  int fd = -1;
  // Clock time after which the serving loop drops the connection: accept time plus
  // kRequestTimeout.
  double deadline = 0;
  std::vector<std::uint8_t> bytes;
};

// A connection handed to the main thread for its answer; closing it, run or
// not, makes room for another.
class AnsweringConnection {
 public:
  AnsweringConnection(int fd, std::shared_ptr<ScriptServerSession> session)
      : fd_(fd), session_(std::move(session)) {
    // The slot is counted here and released in the destructor, tying it to the object's life. The
    // shared session keeps the eventfd open until the last answer is gone, even after stop().
    session_->answering.fetch_add(1);
  }
  ~AnsweringConnection() {
    close(fd_);
    session_->answering.fetch_sub(1);
    // Waking the loop after a slot frees makes it run its checks again without waiting for other
    // activity.
    session_->wakeUp();
  }
  AnsweringConnection(const AnsweringConnection&) = delete;
  AnsweringConnection& operator=(const AnsweringConnection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::shared_ptr<ScriptServerSession> session_;
};

// Nonzero makes acceptConnection fail with this errno instead of accepting;
// ScriptServerTesting::setAcceptFailure sets it.
std::atomic<int> gForcedAcceptFailure{0};

int acceptConnection(int fd) {
  if (int error = gForcedAcceptFailure.load()) {
    errno = error;
    return -1;
  }
  // Accepted sockets are non-blocking, which readAvailable and the main thread's sendAll depend
  // on.
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

enum class ReadState { Open, Whole, TooLarge, Failed };

// Takes what has arrived without waiting.
ReadState readAvailable(Connection& connection) {
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t got = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      connection.bytes.insert(connection.bytes.end(), buffer, buffer + got);
      // Stops as soon as the buffer passes the maximum, so an oversized request is never read in
      // full.
      if (connection.bytes.size() > kMaximumScriptRequestSize) return ReadState::TooLarge;
      continue;
    }
    if (got == 0) return ReadState::Whole;
    if (errno == EINTR) continue;
    // Would-block means the peer is still sending; any other error fails the connection.
    return errno == EAGAIN || errno == EWOULDBLOCK ? ReadState::Open : ReadState::Failed;
  }
}

std::optional<uid_t> peerUID(int client) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // SO_PEERCRED gives the peer's credentials; a failed or short read yields none.
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
      size == sizeof credentials)
    return credentials.uid;
  return std::nullopt;
}

// How long poll may sleep before `until` (clock time); the manual clock's
// moves wake the loop instead, so it sleeps until something happens.
int pollTimeout(double until, double now) {
  // -1 makes poll wait without limit, either because nothing is due or because a manual clock's
  // move will wake the loop through the eventfd.
  if (until == std::numeric_limits<double>::infinity() || clock().isManual()) return -1;
  // Rounded up so poll does not wake just before the deadline, then held between 0 and one day:
  // 1.2341 s ahead gives 1235 ms, and a passed deadline gives 0.
  const double milliseconds = std::ceil((until - now) * 1000.0);
  return static_cast<int>(std::clamp(milliseconds, 0.0, 24.0 * 3600 * 1000));
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

ScriptReply busyReply() {
  return ScriptReply{kScriptErrorBusy,
                     "The script entrance is busy: " +
                         std::to_string(ScriptServer::kMaximumConnections) +
                         " connections are open. Try again later."};
}

}  // namespace

ScriptServer& ScriptServer::shared() {
  static NeverDestroyed<ScriptServer> server;
  return server.get();
}

ScriptServer::~ScriptServer() {
  stop();
}

Result<void> ScriptServer::start() {
  // A running server is stopped first, so start() also restarts.
  stop();
  auto path = scriptingSocketPath();
  if (!path) return path.error();
  sockaddr_un address;
  if (!socketAddress(*path, address))
    return makeError(kDomain, ENAMETOOLONG, "socket path too long: " + *path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return systemError("cannot make a socket");
  // A socket left by an ended process: nobody answers on it.
  struct stat st;
  // A socket file at the path is probed by connecting. If something listens, another process
  // serves there; otherwise the file is stale and is removed so bind can succeed. A file that is
  // not a socket stays, and bind then fails.
  if (lstat(path->c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool alive =
        probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (alive) {
      close(fd);
      return makeError(kDomain, EADDRINUSE, "another process answers on " + *path);
    }
    unlink(path->c_str());
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    auto error = systemError("cannot listen on " + *path);
    close(fd);
    return error;
  }
  auto session = std::make_shared<ScriptServerSession>();
  session->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (session->wake < 0) {
    auto error = systemError("cannot make an event descriptor");
    close(fd);
    unlink(path->c_str());
    return error;
  }
  // The fields are set only after every step has succeeded, so a failed start leaves the server
  // stopped.
  fd_ = fd;
  path_ = *path;
  session_ = session;
  // Deadlines on the manual clock pass when it moves, not while poll sleeps.
  clockObserver_ = addClockMoveObserver([session] { session->wakeUp(); });
  // The thread takes the descriptor and session by value, so it never reads the fields that stop()
  // clears.
  thread_ = std::thread([this, fd, session] { serveLoop(fd, session); });
  return {};
}

void ScriptServer::stop() {
  if (fd_ < 0) return;
  // The flag is set before waking so the loop sees it after draining the eventfd. Joining before
  // closing keeps the thread from polling a closed descriptor.
  session_->stopping = true;
  session_->wakeUp();
  if (thread_.joinable()) thread_.join();
  removeClockMoveObserver(clockObserver_);
  clockObserver_ = 0;
  close(fd_);
  unlink(path_.c_str());
  fd_ = -1;
  path_.clear();
  // Answers still queued on the main thread hold their own reference to the session, so their
  // eventfd stays valid.
  session_.reset();
}

void ScriptServer::serveLoop(int fd, const std::shared_ptr<ScriptServerSession>& session) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  std::vector<Connection> reading;
  double acceptPausedUntil = -kNever;
  // Doubles after each accept failure up to kLongestAcceptPause.
  double nextAcceptPause = kFirstAcceptPause;
  std::vector<pollfd> polled;

  auto drop = [&](std::size_t index, const std::string& why) {
    if (!why.empty()) systemLog(LogLevel::Notice, "script request dropped: " + why);
    close(reading[index].fd);
    reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(index));
  };
  // Room counts both connections being read and those awaiting the main thread's answer.
  auto hasRoom = [&] { return reading.size() + session->answering.load() < kMaximumConnections; };

  for (;;) {
    const double now = clock().now();
    // Expired connections are dropped before the poll set is built, so poll never watches them.
    for (std::size_t i = reading.size(); i-- > 0;)
      if (reading[i].deadline <= now)
        drop(i, "no whole request within " + seconds(kRequestTimeout) + " s");

    // Accepting goes on when full: a peer beyond the limit is told so at
    // once instead of waiting unseen in the backlog.
    const bool accepting = now >= acceptPausedUntil;
    double until = kNever;
    for (const auto& connection : reading) until = std::min(until, connection.deadline);
    // The sleep ends at the earliest read deadline or at the end of an accept pause. With neither,
    // `until` stays infinite.
    if (!accepting) until = std::min(until, acceptPausedUntil);

    // Slot 0 is the eventfd, and slot 1 is the listening socket only while accepting. `first`
    // marks where connections start, so polled[first + i] matches reading[i].
    polled.assign({{session->wake, POLLIN, 0}});
    if (accepting) polled.push_back({fd, POLLIN, 0});
    const std::size_t first = polled.size();
    for (const auto& connection : reading) polled.push_back({connection.fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), pollTimeout(until, now)) < 0) {
      // Passing poll failures retry. Any other failure ends the thread with a logged error, and
      // the socket stays in place until stop().
      if (errno == EINTR || errno == EAGAIN || errno == ENOMEM) continue;
      systemLog(LogLevel::Error, std::string("script entrance stopped: ") + std::strerror(errno));
      break;
    }
    if (polled[0].revents) {
      std::uint64_t count;
      while (read(session->wake, &count, sizeof count) > 0) {
      }
      // Otherwise a wake only makes the loop work out deadlines and room again.
      if (session->stopping) break;
    }

    // Back to front, so that dropping one keeps the others' places.
    for (std::size_t i = reading.size(); i-- > 0;) {
      if (!polled[first + i].revents) continue;
      switch (readAvailable(reading[i])) {
        case ReadState::Open:
          break;
        case ReadState::TooLarge:
          drop(i, "larger than " + std::to_string(kMaximumScriptRequestSize) + " bytes");
          break;
        case ReadState::Failed:
          drop(i, std::string());
          break;
        case ReadState::Whole: {
          const auto& bytes = reading[i].bytes;
          auto request = parseScriptRequest(bytes.data(), bytes.size());
          if (!request) {
            drop(i, "not a script request");
            break;
          }
          // The descriptor's ownership moves to the AnsweringConnection, so it leaves `reading`
          // without being closed. It closes when the last copy of `client` is released.
          auto client = std::make_shared<AnsweringConnection>(reading[i].fd, session);
          reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(i));
          // Run where the application lives; the answer goes out from there.
          dispatchMainAsync([client, request = std::move(*request)] {
            const PlistValue* parameter =
                request.directParameter ? &*request.directParameter : nullptr;
            ScriptReply reply = ScriptCommandRegistry::shared().execute(request.verb, parameter);
            // The socket does not block: a peer that reads nothing cannot
            // hold the main thread.
            sendAll(client->fd(), encodeScriptReply(reply));
          });
          break;
        }
      }
    }

    // polled[1] is the listening socket only while accepting, so it is tested only then.
    if (!accepting || !polled[1].revents) continue;
    for (;;) {
      int client = acceptConnection(fd);
      if (client < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // Failures that concern one peer alone are retried at once.
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        // Out of descriptors or memory: the peer waits in the backlog while
        // the entrance pauses, instead of failing again at once.
        // The pause starts before it is announced: whoever moves the clock
        // on reading the line moves it past this pause's end.
        const std::string reason = std::strerror(errno);
        // With a first pause of p seconds, repeated failures pause p, 2p, 4p and so on, up to
        // kLongestAcceptPause.
        acceptPausedUntil = clock().now() + nextAcceptPause;
        systemLog(LogLevel::Error, "script entrance cannot accept a connection (" + reason +
                                       "); trying again in " + seconds(nextAcceptPause) + " s");
        nextAcceptPause = std::min(nextAcceptPause * 2, kLongestAcceptPause);
        break;
      }
      // Any accepted descriptor, allowed or not, resets the pause.
      nextAcceptPause = kFirstAcceptPause;
      // A peer of another user, or one whose credentials cannot be read, is closed without a
      // reply.
      if (!scriptPeerIsAllowed(peerUID(client), geteuid())) {
        close(client);
        continue;
      }
      if (!hasRoom()) {
        // The answer is small and the socket new: it never blocks. What
        // the peer sent is taken first, or closing would reset its side
        // before it reads the answer.
        sendAll(client, encodeScriptReply(busyReply()));
        shutdown(client, SHUT_WR);
        Connection unread{client, 0, {}};
        readAvailable(unread);
        close(client);
        continue;
      }
      // The request's deadline counts from accept time, not from its first byte.
      reading.push_back(Connection{client, clock().now() + kRequestTimeout, {}});
    }
  }
  // Connections still being read are closed on exit; those awaiting answers close with their
  // AnsweringConnection.
  for (const auto& connection : reading) close(connection.fd);
}

void ScriptServerTesting::setAcceptFailure(int error) {
  gForcedAcceptFailure = error;
}

// ---------------------------------------------------------------- client

Result<ScriptReply> sendScriptRequest(const std::string& socketPath, const std::string& verb,
                                      const std::optional<std::string>& directParameter,
                                      const std::function<void()>& pump) {
  sockaddr_un address;
  if (!socketAddress(socketPath, address))
    return makeError(kDomain, ENAMETOOLONG, "socket path too long: " + socketPath);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return systemError("cannot make a socket");
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    auto error = systemError("nothing listens on " + socketPath);
    close(fd);
    return error;
  }
  PlistDictionary request{{kScriptCommandKey, PlistValue(verb)}};
  if (directParameter) request[kScriptDirectParameterKey] = PlistValue(*directParameter);
  auto bytes = plistToBinary(PlistValue(std::move(request)));
  if (!bytes) {
    close(fd);
    return bytes.error();
  }
  // The whole request goes out on the blocking socket, then the writing side is shut so the
  // server's read sees the request end.
  sendAll(fd, *bytes);
  shutdown(fd, SHUT_WR);
  // Waits up to 10 seconds, and reading stops once more than kMaximumScriptRequestSize bytes
  // arrive. A read error, a timeout and an empty answer all become the same ECONNRESET error.
  auto answer = readAll(fd, kMaximumScriptRequestSize, 10000, pump);
  close(fd);
  if (!answer || answer->empty())
    return makeError(kDomain, ECONNRESET, "the request was closed unanswered");
  auto parsed = plistFromBytes(answer->data(), answer->size());
  if (!parsed || !parsed->dictionary())
    return makeError(kDomain, EPROTO, "the answer is not a dictionary");
  ScriptReply reply;
  const PlistDictionary& root = *parsed->dictionary();
  // A missing or mistyped key leaves that field as a default-constructed ScriptReply has it, and a
  // 64-bit error number is narrowed to int.
  if (const PlistValue* number = find(root, kScriptErrorNumberKey); number && number->integer())
    reply.errorNumber = static_cast<int>(*number->integer());
  if (const PlistValue* text = find(root, kScriptErrorStringKey); text && text->string())
    reply.errorString = *text->string();
  if (const PlistValue* text = find(root, kScriptResultKey); text && text->string())
    reply.result = *text->string();
  return reply;
}

}  // namespace platform
