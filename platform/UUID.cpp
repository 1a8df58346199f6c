#include "platform/UUID.h"

#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

// Random bytes fetched from the kernel a page at a time: a row of hundreds
// of items would otherwise cost several system calls per identifier.
struct RandomPool {
  std::array<unsigned char, 4096> bytes;
  std::size_t used = bytes.size();
};

thread_local RandomPool pool;
// Bumped in a forked child, so it never hands out the parent's bytes again.
std::atomic<unsigned> forkGeneration{0};
thread_local unsigned poolGeneration = 0;

void noteFork() {
  forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

bool takeRandomBytes(unsigned char* out, std::size_t count) {
  static const bool registered = pthread_atfork(nullptr, nullptr, noteFork) == 0;
  (void)registered;
  const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
  if (poolGeneration != generation) {
    pool.used = pool.bytes.size();
    poolGeneration = generation;
  }
  if (pool.bytes.size() - pool.used < count) {
    std::size_t filled = 0;
    while (filled < pool.bytes.size()) {
      const ssize_t got = getrandom(pool.bytes.data() + filled, pool.bytes.size() - filled, 0);
      if (got <= 0) return false;
      filled += static_cast<std::size_t>(got);
    }
    pool.used = 0;
  }
  std::memcpy(out, pool.bytes.data() + pool.used, count);
  // Used bytes are not kept around.
  std::memset(pool.bytes.data() + pool.used, 0, count);
  pool.used += count;
  return true;
}

}  // namespace

std::string generateUUIDString() {
  uuid_t uuid;
  if (takeRandomBytes(uuid, sizeof uuid)) {
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);  // the standard variant
  } else {
    uuid_generate_random(uuid);
  }
  char text[37];
  uuid_unparse_upper(uuid, text);
  return std::string(text, 36);
}

}  // namespace platform
