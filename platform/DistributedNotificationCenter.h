#pragma once
// Notifications between this user's processes (the preference pane tells the
// application that the settings changed). Each observing process binds a
// datagram socket "dnc-<pid>.sock" in the private runtime folder; a post
// sends one binary property list {name, object, userInfo} to every socket
// there, this process's own included. A notification too large for one
// datagram travels in a sealed memory file passed with a small datagram
// {memfd: size}. Only datagrams from the same user are accepted, memory
// files only when sealed against change, of the announced size and owned by
// this user; malformed ones are dropped. Observers run on the main thread,
// later on the main queue.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "platform/NeverDestroyed.h"
#include "platform/PropertyList.h"

namespace platform {

// A folder only this user can use: made with mode 0700 when missing (its
// parents too). An error when it is not a real folder (a link, a file) owned
// by this user, when the group or others may write into it, or when others
// may write into the folder that holds it (unless that one is sticky).
Result<std::string> privateFolder(const std::string& path);
// The runtime folder (platform::runtimeDirectory()) as a private folder.
Result<std::string> privateRuntimeDirectory();
// The user a private folder must belong to: this process's effective user.
uid_t runtimeFolderOwner();

// Removes the notification sockets in the runtime folder that nobody
// receives on any more (a process that was killed leaves its own behind).
void removeAbandonedNotificationSockets();

class DistributedNotificationCenter {
 public:
  using Callback = std::function<void(const std::string& name, const std::string& object,
                                      const PlistDictionary& userInfo)>;

  // Larger notifications are refused when posted and dropped when received.
  static constexpr std::size_t kMaximumMessageSize = 8 * 1024 * 1024;
  // Larger ones go in a memory file.
  static constexpr std::size_t kMaximumDatagramSize = 64 * 1024;

  static DistributedNotificationCenter& defaultCenter();

  // `name` empty: every name; `object` empty: any object. Starts receiving
  // on first use. Returns a token for removeObserver (0 when this process
  // cannot receive: the runtime folder is unusable).
  long addObserver(const std::string& name, const std::string& object, Callback callback);
  void removeObserver(long token);

  // Sends to every observing process of this user. Fails for an empty name,
  // a message above the size limit or an unusable runtime folder.
  Result<void> post(const std::string& name, const std::string& object,
                    const PlistDictionary& userInfo = {});

  // Stops receiving and removes this process's socket; observers stay
  // registered and receiving resumes with the next addObserver or flush.
  void shutdown();

  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

 private:
  friend class TestControls;
  friend class NeverDestroyed<DistributedNotificationCenter>;
  // Waits until everything sent to this process before the call has been
  // received and handed to the main queue. False when the process cannot
  // receive or nothing came back in time.
  bool flushForTesting();
  // Forgets every observer and stops receiving.
  void resetForTesting();
  DistributedNotificationCenter();
  Result<void> ensureReceiving();
  void stopReceivingLocked();
  void receive(int socketFd, int wakeFd);
  // `memoryFile`: a descriptor passed with the datagram (-1: none); the
  // call closes it.
  void handleDatagram(const std::uint8_t* bytes, std::size_t length, int memoryFile = -1);
  void deliver(const std::string& name, const std::string& object, const PlistDictionary& userInfo);

  std::mutex mutex_;
  std::map<long, std::tuple<std::string, std::string, Callback>> observers_;
  long nextToken_ = 1;

  // Receiving side.
  int socketFd_ = -1;
  int wakeFd_ = -1;
  std::string socketPath_;
  std::uint64_t socketInode_ = 0;
  std::thread receiver_;

  // Flush markers.
  std::mutex flushMutex_;
  std::condition_variable flushed_;
  std::int64_t lastFlushSent_ = 0;
  std::int64_t lastFlushSeen_ = 0;
};

}  // namespace platform
