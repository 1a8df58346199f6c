// Any process of the user can send a datagram to our notification socket.
// Whatever it holds, it is dropped or delivered as a notification with a
// name; it never stops the next, sound notification from arriving. An input
// starting "memfd" is a memory file passed with an announcement of its size:
// the next byte picks the seals (bits 0-3) and a wrong announced size
// (bit 4); the rest is the file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzHome.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/testing/TestControls.h"

namespace {

int sender = -1;
sockaddr_un address{};
int delivered = 0;
bool sawSentinel = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  // Every malformed input is logged; only errors would be worth reading.
  platform::setStderrLogLevel(platform::LogLevel::Error);
  platform::setClock(std::make_shared<platform::ManualClock>());
  platform::RunLoop::main().adoptCurrentThreadAsMain();
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  long token = center.addObserver(
      "", "",
      [](const std::string& name, const std::string& object, const platform::PlistDictionary&) {
        fuzzing::check(!name.empty());
        ++delivered;
        if (name == "fuzz sentinel" && object == "end") sawSentinel = true;
      });
  fuzzing::check(token != 0);
  std::string path = platform::runtimeDirectory() + "/dnc-" + std::to_string(getpid()) + ".sock";
  address.sun_family = AF_UNIX;
  fuzzing::check(path.size() < sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  fuzzing::check(sender >= 0);
  return 0;
}

namespace {

// Sends the announcement with a memory file of the rest; false when the
// input cannot be sent.
bool sendMemoryFile(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  const std::uint8_t choice = data[0];
  ++data;
  --size;
  if (size > platform::DistributedNotificationCenter::kMaximumMessageSize) return false;
  int file = memfd_create("fuzz", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  fuzzing::check(file >= 0);
  if (size && write(file, data, size) != static_cast<ssize_t>(size)) {
    close(file);
    return false;
  }
  int seals = 0;
  if (choice & 1) seals |= F_SEAL_SHRINK;
  if (choice & 2) seals |= F_SEAL_GROW;
  if (choice & 4) seals |= F_SEAL_WRITE;
  if (choice & 8) seals |= F_SEAL_SEAL;
  if (seals) fuzzing::check(fcntl(file, F_ADD_SEALS, seals) == 0);
  const long long announced = static_cast<long long>(size) + ((choice & 16) ? 1 : 0);
  auto announcement = platform::plistToBinary(
      platform::PlistValue(platform::PlistDictionary{{"memfd", platform::PlistValue(announced)}}));
  fuzzing::check(announcement.ok());
  iovec io{announcement->data(), announcement->size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &file, sizeof file);
  const bool sent = sendmsg(sender, &message, 0) == static_cast<ssize_t>(announcement->size());
  close(file);
  return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  if (size >= 5 && std::memcmp(data, "memfd", 5) == 0) {
    if (!sendMemoryFile(data + 5, size - 5)) return 0;
  } else {
    // Too large for the socket's buffer: the kernel refuses it before we see it.
    if (size > platform::DistributedNotificationCenter::kMaximumDatagramSize) return 0;
    ssize_t sent =
        sendto(sender, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (sent != static_cast<ssize_t>(size)) return 0;
  }
  sawSentinel = false;
  fuzzing::check(center.post("fuzz sentinel", "end").ok());
  fuzzing::check(platform::TestControls::flushDistributedNotifications());
  platform::waitUntilIdle();
  fuzzing::check(sawSentinel);
  return 0;
}
