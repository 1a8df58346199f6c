/*
 * Tests notifications passed between processes over per-process datagram sockets kept in a private
 * runtime folder. It covers matching and delivery order, a post from a child process, and dropping
 * malformed, foreign-user, oversized and badly packaged messages. It also covers cleanup of
 * sockets nobody reads and the checks that decide whether a folder is private. Each test starts
 * and ends with the notification state reset. Observers append what they hear to received, and
 * deliver first flushes what was sent, then lets the main queue run the observers. Raw datagrams,
 * some carrying descriptors, are written straight to this process's socket to act as a peer
 * sending bad data.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Paths.h"
#include "platform/testing/RuntimeFolderTesting.h"
#include "platform/testing/TestControls.h"
#include "support/OtherProcess.h"
#include "support/TestEnvironment.h"

namespace distributed_notification_tests {

using namespace platform;

namespace {

// Registered under a role name so runInOtherProcess can start a separate process that runs only
// this lambda; its exit code is 0 when the post succeeded.
const testing_support::OtherProcessRoleRegistration kPoster("post settings changed", [] {
  auto posted = DistributedNotificationCenter::defaultCenter().post(
      "Settings Changed", "com.velmora.quorvantPreferences",
      PlistDictionary{{"from", PlistValue("other")}});
  return posted ? 0 : 1;
});

// One observed notification, copied so the test can inspect it after the callback has returned.
struct Received {
  std::string name;
  std::string object;
  PlistDictionary userInfo;
};

class DistributedNotificationTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    TestControls::resetDistributedNotifications();
  }
  void TearDown() override {
    TestControls::resetDistributedNotifications();
    QuorvantTest::TearDown();
  }

  static DistributedNotificationCenter& center() {
    return DistributedNotificationCenter::defaultCenter();
  }

  // An empty name or object matches anything. The returned token is 0 when the observer could not
  // be added, as when the runtime folder is refused.
  long observe(const std::string& name = "", const std::string& object = "") {
    return center().addObserver(
        name, object,
        [this](const std::string& n, const std::string& o, const PlistDictionary& info) {
          received.push_back({n, o, info});
        });
  }

  // Everything sent so far arrives and runs on the main queue.
  void deliver() {
    ASSERT_TRUE(TestControls::flushDistributedNotifications());
    settle();
  }

  std::string ownSocketPath() const {
    // Each process binds its own socket named after its process id, so this names the one this
    // test's observers read from.
    return runtimeDirectory() + "/dnc-" + std::to_string(getpid()) + ".sock";
  }

  // Sends raw bytes to this process's socket, as a misbehaving peer would.
  void sendRaw(const PlistData& bytes, int fd = -1) {
    // With no descriptor given, a fresh unbound datagram socket is opened and closed here; a
    // passed one is left open for the caller.
    bool own = fd < 0;
    if (own) fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = ownSocketPath();
    // Copies the terminator too, so the path must fit in sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address),
              static_cast<ssize_t>(bytes.size()));
    if (own) close(fd);
  }

  // Dereferences the encoding result unchecked, so only values known to encode may be passed.
  static PlistData binary(const PlistValue& value) { return *plistToBinary(value); }

  std::vector<Received> received;
};

TEST_F(DistributedNotificationTest, PostReachesMatchingObserversLaterOnTheMainQueue) {
  ASSERT_NE(observe("Settings Changed", "com.velmora.quorvantPreferences"), 0);
  int any = 0;
  // With an empty name and object, this observer hears all three posts below.
  center().addObserver("", "", [&](auto&, auto&, auto&) { ++any; });

  ASSERT_TRUE(center().post("Settings Changed", "com.velmora.quorvantPreferences"));
  // Same name, other object: only the catch-all observer hears it.
  ASSERT_TRUE(center().post("Settings Changed", "com.example.other"));
  // Other name, same object: again only the catch-all observer.
  ASSERT_TRUE(center().post("Preview Quorvant", "com.velmora.quorvantPreferences",
                            PlistDictionary{{"count", PlistValue(3)}}));
  EXPECT_TRUE(received.empty());
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  EXPECT_TRUE(received.empty());  // received, but not yet run on the main queue
  settle();
  // Only the first post matched both name and object.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, "Settings Changed");
  EXPECT_EQ(received[0].object, "com.velmora.quorvantPreferences");
  EXPECT_EQ(any, 3);

  // The socket lives in the private runtime folder.
  struct stat st;
  ASSERT_EQ(lstat(runtimeDirectory().c_str(), &st), 0);
  // The folder may have only the owner's bits set.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(ownSocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(DistributedNotificationTest, ANotificationPostedByAnotherProcessArrives) {
  // Filtered by name alone, so the object is whatever the message carries.
  ASSERT_NE(observe("Settings Changed"), 0);
  ASSERT_EQ(testing_support::runInOtherProcess("post settings changed"), 0);
  deliver();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].object, "com.velmora.quorvantPreferences");
  // userInfo survives encoding across processes.
  EXPECT_EQ(*find(received[0].userInfo, "from")->string(), "other");
}

TEST_F(DistributedNotificationTest, MalformedMessagesAreDropped) {
  ASSERT_NE(observe(), 0);
  // Flushing once makes sure the socket is bound before raw bytes are sent to its path.
  ASSERT_TRUE(TestControls::flushDistributedNotifications());  // the socket exists
  const PlistData garbage{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xff, 0x13};
  // Each is a well-formed binary property list that breaks one rule. They are a top-level array, a
  // name that is not a string or is empty, an object that is not a string, a userInfo that is not
  // a dictionary, a UID nested inside userInfo, an unknown top-level key, and a flush marker
  // naming another process.
  const std::vector<PlistValue> bad = {
      PlistValue(PlistArray{PlistValue("Settings Changed")}),
      PlistValue(PlistDictionary{{"name", PlistValue(7)}}),
      PlistValue(PlistDictionary{{"name", PlistValue("")}}),
      PlistValue(PlistDictionary{{"name", PlistValue("N")}, {"object", PlistValue(1)}}),
      PlistValue(
          PlistDictionary{{"name", PlistValue("N")}, {"userInfo", PlistValue("not a dictionary")}}),
      PlistValue(
          PlistDictionary{{"name", PlistValue("N")}, {"userInfo", PlistValue(PlistArray{})}}),
      PlistValue(PlistDictionary{
          {"name", PlistValue("N")},
          {"userInfo",
           PlistValue(PlistDictionary{{"ref", PlistValue(PlistArray{PlistValue(PlistUID{3})})}})}}),
      PlistValue(PlistDictionary{{"name", PlistValue("N")}, {"extra", PlistValue(true)}}),
      // A flush marker meant for another process.
      PlistValue(PlistDictionary{{"flush", PlistValue(99)}, {"pid", PlistValue(1)}}),
  };
  // Sent first, so a message that cannot be parsed must not stop the ones after it.
  sendRaw(garbage);
  for (auto& value : bad) sendRaw(binary(value));
  // The only valid message, sent last, shows that receiving went on past every bad one.
  sendRaw(binary(PlistValue(PlistDictionary{{"name", PlistValue("Good")}})));
  deliver();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, "Good");
  // A missing object and userInfo arrive as empty.
  EXPECT_EQ(received[0].object, "");
  EXPECT_TRUE(received[0].userInfo.empty());
}

TEST_F(DistributedNotificationTest, DatagramsFromAnotherUserAreIgnored) {
  // Changing user needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  ASSERT_NE(observe(), 0);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  // Connected here, so the other user needs no access to the private folder.
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = ownSocketPath();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  PlistData message = binary(PlistValue(PlistDictionary{{"name", PlistValue("Intruder")}}));
  // Only system calls in the child: nothing that could need a lock another
  // thread held at the fork.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, because a process that has given up root can no longer
    // change its group. Exit codes 2 and 3 tell a failed identity change apart from a failed send.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(send(fd, message.data(), message.size(), 0) < 0 ? 3 : 0);
  }
  // The parent closes its copy; the child sends on the copy it inherited.
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  deliver();
  // The child exited 0, so the datagram was sent, yet it came from another user and no observer
  // hears it.
  EXPECT_TRUE(received.empty());
}

TEST_F(DistributedNotificationTest, OversizedPostsAndNamelessPostsAreRefused) {
  ASSERT_NE(observe(), 0);
  // A data value as large as the whole limit cannot fit once the name and encoding are added, so
  // the post fails with EMSGSIZE.
  PlistData big(DistributedNotificationCenter::kMaximumMessageSize, 'x');
  auto tooBig = center().post("Big", "", PlistDictionary{{"data", PlistValue(big)}});
  ASSERT_FALSE(tooBig);
  EXPECT_EQ(tooBig.error().code, EMSGSIZE);
  // A post with an empty name is refused.
  EXPECT_FALSE(center().post("", ""));
  // Just under the limit goes through.
  PlistData fits(DistributedNotificationCenter::kMaximumMessageSize - 200, 'x');
  EXPECT_TRUE(center().post("Fits", "", PlistDictionary{{"data", PlistValue(fits)}}));
  deliver();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, "Fits");
}

namespace {

// Makes a sealable memory file holding bytes and adds the given seals when nonzero. The caller
// owns the returned descriptor, and MFD_CLOEXEC keeps it out of programs started by exec.
int memoryFileWith(const PlistData& bytes, int seals) {
  int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  if (seals) EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
  return fd;
}

// Counts entries in /proc/self/fd. The directory descriptor opened for the count is included every
// time, so two counts still compare fairly.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}  // namespace

TEST_F(DistributedNotificationTest, LargeNotificationsComeInSealedMemoryFilesThatAreChecked) {
  ASSERT_NE(observe(), 0);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  // Counted before sending, so a receiver that kept any passed descriptor open would show up at
  // the end.
  const std::size_t before = openDescriptors();
  const int allSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  const PlistData body = binary(PlistValue(PlistDictionary{
      {"name", PlistValue("Large")},
      {"userInfo", PlistValue(PlistDictionary{{"data", PlistValue(PlistData(100000, 7))}})}}));
  // The announcement datagram states only the size of the notification held in the attached file.
  auto announce = [&](long long size) {
    return binary(PlistValue(PlistDictionary{{"memfd", PlistValue(size)}}));
  };
  // Sends the datagram with the descriptors, then closes them here.
  auto sendWith = [&](const PlistData& datagram, std::vector<int> fds) {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = ownSocketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    iovec io{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    // Sized for at least one descriptor so CMSG_SPACE is never taken of zero; the buffer is
    // attached only when descriptors are passed.
    std::vector<char> control(CMSG_SPACE(sizeof(int) * std::max<std::size_t>(fds.size(), 1)));
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      // SCM_RIGHTS gives the receiver its own copies of these descriptors, so closing them here
      // after sending does not take them from it.
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    EXPECT_GE(sendmsg(fd, &message, 0), 0);
    close(fd);
    for (int passed : fds) close(passed);
  };
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Only the read end of an empty pipe is passed, as a descriptor that is not a memory file.
  close(pipeFds[1]);
  const long long size = static_cast<long long>(body.size());
  // Every send but the last breaks one rule. The file must carry all four seals, match the
  // announced size, be the only descriptor and be a memory file. A file must also be attached, it
  // must follow an announcement, and it must hold a notification rather than another announcement.
  sendWith(announce(size), {memoryFileWith(body, 0)});                            // not sealed
  sendWith(announce(size), {memoryFileWith(body, F_SEAL_SHRINK | F_SEAL_GROW)});  // still writable
  PlistData longer = body;
  longer.resize(body.size() + 16, 0);
  sendWith(announce(size), {memoryFileWith(longer, allSeals)});  // another size
  sendWith(announce(size), {memoryFileWith(body, allSeals), memoryFileWith(body, allSeals)});
  sendWith(announce(size), {pipeFds[0]});
  sendWith(announce(size), {});                                          // no file
  // A valid notification datagram is refused too when a descriptor comes with it.
  sendWith(body, {memoryFileWith(body, allSeals)});                      // no announcement
  sendWith(announce(size), {memoryFileWith(announce(size), allSeals)});  // a file announcing
  sendWith(announce(size), {memoryFileWith(body, allSeals)});            // sound
  deliver();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, "Large");
  EXPECT_EQ(find(received[0].userInfo, "data")->data()->size(), 100000u);
  // Every passed descriptor, refused or used, was closed by the receiver.
  EXPECT_EQ(openDescriptors(), before);

  // Posting one: over a datagram's size, under the limit.
  received.clear();
  // 3 << 20 is 3,145,728 bytes; the count check below shows posting and receiving it leave no
  // descriptor open.
  ASSERT_TRUE(
      center().post("Posted", "", PlistDictionary{{"data", PlistValue(PlistData(3 << 20, 1))}}));
  deliver();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(find(received[0].userInfo, "data")->data()->size(), 3u << 20);
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DistributedNotificationTest, StaleSocketsAreRemovedAndRemovedObserversHearNothing) {
  // The token is kept so the observer can be removed before the post.
  long token = observe();
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  // A socket left behind by a process that ended.
  std::string stale = runtimeDirectory() + "/dnc-999999.sock";
  {
    // Closing right after bind leaves the socket file in place with nothing reading from it.
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, stale.c_str(), stale.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  center().removeObserver(token);
  // The post is what finds the stale socket: after it, that file is gone while this process's own
  // remains.
  ASSERT_TRUE(center().post("Anyone", ""));
  deliver();
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(ownSocketPath()));
}

TEST_F(DistributedNotificationTest, AnUnsafeRuntimeFolderIsNotUsed) {
  ASSERT_TRUE(privateRuntimeDirectory());
  // Opening the folder to everyone makes it no longer private, and posting and observing then both
  // fail.
  chmod(runtimeDirectory().c_str(), 0777);
  EXPECT_FALSE(privateRuntimeDirectory());
  EXPECT_FALSE(center().post("Anything", ""));
  EXPECT_EQ(observe(), 0);

  // Nor one that is a symbolic link to somewhere else.
  std::filesystem::remove_all(runtimeDirectory());
  std::filesystem::create_directory(home + "/elsewhere");
  std::filesystem::create_directory_symlink(home + "/elsewhere", runtimeDirectory());
  EXPECT_FALSE(privateRuntimeDirectory());
}

TEST_F(DistributedNotificationTest, OnlyAFolderOfThisUsersAloneIsPrivate) {
  struct Case {
    const char* what;
    // make builds the folder under test; reason is text the refusal's description must contain.
    std::function<void(const std::string& folder)> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"another user's",
       [](const std::string& folder) {
         std::filesystem::create_directories(folder);
         chmod(folder.c_str(), 0700);
         // Tests run as root, who owns every folder they make.
         RuntimeFolderTesting::setOwner(geteuid() + 4242);
       },
       "belongs to another user"},
      {"writable by the group",
       [](const std::string& folder) {
         std::filesystem::create_directories(folder);
         chmod(folder.c_str(), 0770);
       },
       "is writable by others"},
      {"a link to a private folder",
       [this](const std::string& folder) {
         std::filesystem::create_directories(home + "/private");
         chmod((home + "/private").c_str(), 0700);
         // The link's target is itself 0700, so being a link is the only reason to refuse it.
         std::filesystem::create_directory_symlink(home + "/private", folder);
       },
       "is a link"},
      {"a file", [](const std::string& folder) { std::ofstream(folder) << "x"; },
       "is not a folder"},
      {"in a folder others may write to",
       [this](const std::string&) { chmod((home + "/open").c_str(), 0777); },
       "is writable by others"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string parent = home + "/open";
    // Each case starts from a fresh 0755 parent, so one case's changes do not carry into the next.
    // The last case alters only the parent.
    std::filesystem::remove_all(parent);
    std::filesystem::create_directories(parent);
    chmod(parent.c_str(), 0755);
    const std::string folder = parent + "/f" + std::to_string(n++);
    c.make(folder);
    auto made = privateFolder(folder);
    // The owner override is cleared before asserting, because a failing ASSERT_FALSE leaves the
    // test at once and the override would otherwise stay set.
    RuntimeFolderTesting::setOwner(std::nullopt);
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().description.find(c.reason), std::string::npos)
        << made.error().description;
  }
  // A sticky folder open to all (as /tmp) is fine to hold one; a new one is
  // made 0700.
  chmod((home + "/open").c_str(), 01777);
  // The folder does not exist yet, so privateFolder creates it.
  auto made = privateFolder(home + "/open/new");
  ASSERT_TRUE(made) << made.error().description;
  // owner_all is mode 0700.
  EXPECT_EQ(std::filesystem::status(*made).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(DistributedNotificationTest, SocketsNobodyReceivesOnAreRemovedAtOnce) {
  ASSERT_NE(observe("Anything"), 0);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  // A process that was killed left its socket behind.
  const std::string stale = runtimeDirectory() + "/dnc-999999999.sock";
  {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, stale.c_str(), stale.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  // A regular file whose name does not end in .sock, which the sweep must leave alone.
  std::ofstream(runtimeDirectory() + "/dnc-12.sock.txt") << "not a socket of ours";
  // Unlike the earlier test, the sweep runs by itself, with no post.
  removeAbandonedNotificationSockets();
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(ownSocketPath()));
  EXPECT_TRUE(std::filesystem::exists(runtimeDirectory() + "/dnc-12.sock.txt"));
}

TEST_F(DistributedNotificationTest, ReceivingFollowsAChangedRuntimeFolder) {
  ASSERT_NE(observe("Moved"), 0);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());
  // Removing the folder and pointing the runtime-folder environment variable elsewhere takes the
  // old socket with it.
  std::filesystem::remove_all(runtimeDirectory());
  setenv("QUORVANT_RUNTIME_DIR", (home + "/.runtime2").c_str(), 1);
  ASSERT_TRUE(TestControls::flushDistributedNotifications());  // binds again in the new folder
  ASSERT_TRUE(center().post("Moved", ""));
  deliver();
  // The post can reach this process only through the socket bound again in the new folder.
  EXPECT_EQ(received.size(), 1u);
}

}  // namespace

}  // namespace distributed_notification_tests
