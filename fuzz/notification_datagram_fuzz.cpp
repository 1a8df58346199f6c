// Any process of the user can send a datagram to our notification socket.
// Whatever it holds, it is dropped or delivered as a notification with a
// name; it never stops the next, sound notification from arriving.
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  // Too large for the socket's buffer: the kernel refuses it before we see it.
  if (size > platform::DistributedNotificationCenter::kMaximumMessageSize) return 0;
  ssize_t sent =
      sendto(sender, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (sent != static_cast<ssize_t>(size)) return 0;
  sawSentinel = false;
  fuzzing::check(center.post("fuzz sentinel", "end").ok());
  fuzzing::check(platform::TestControls::flushDistributedNotifications());
  platform::waitUntilIdle();
  fuzzing::check(sawSentinel);
  return 0;
}
