/*
 * Keeps every pending coalesced call in one process-wide table keyed by the object-specific key,
 * with gTableMutex guarding each read and write. A first request files its entry from a block
 * handed to Thread::main()->run(), and the entry's timer is made there; later requests under the
 * same key go to absorbRequest, which may swap the block and, for a rolling entry, restart the
 * timer on the main thread. When the timer fires, its callback removes the entry and runs the
 * block outside the lock. cancelCoalesceWithKey and discardPendingCoalescedCalls stop timers and
 * drop entries, so those blocks never run.
 */
#include "maker-common/Coalesce.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "maker-common/TestReset.h"
#include "maker-common/Thread.h"
#include "maker-common/Threads.h"
#include "platform/Format.h"
#include "platform/NeverDestroyed.h"

namespace {

// The process-wide table of pending calls; one lock guards every access.
std::mutex gTableMutex;
// Numbers start at 1 and fetch_add hands each constructed object its own, even when two are built
// on different threads at once.
std::atomic<std::uint64_t> gNextCoalesceToken{1};
std::map<std::string, std::shared_ptr<CoalesceDetails>>& table() {
  static platform::NeverDestroyed<std::map<std::string, std::shared_ptr<CoalesceDetails>>> pending;
  return pending.get();
}

// Does nothing when the entry has no timer; afterwards the entry holds none, ready for a fresh
// one.
void stopTimer(CoalesceDetails& details) {
  if (details.timer) {
    details.timer->invalidate();
    details.timer.reset();
  }
}

// A request that finds a pending entry. Caller holds the lock; the timer is
// only touched on the main thread, whose run loop carries it.
void absorbRequest(const std::shared_ptr<CoalesceDetails>& entry, platform::Block block,
                   std::int32_t mode) {
  // Any other mode keeps the first block. A static entry keeps its timer, so its countdown runs
  // from the first request: with 1 s, requests at 0 and 0.8 s give one run at 1 s. A rolling entry
  // gives one run at 1.8 s.
  if (mode == kCoalesceModeReplace) entry->block = std::move(block);
  if (!entry->isRolling()) return;
  if (platform::isMainThread()) {
    stopTimer(*entry);
    entry->timer = Coalescense::timerForDetails(entry);
    return;
  }
  // Off the main thread the restart is posted. By the time it runs, the entry may have fired or
  // been cancelled, or a new burst may have filed another entry under the key; the lookup and
  // pointer comparison keep a stale restart from touching any of these.
  executeBlockInForeground([entry] {
    std::lock_guard lock(gTableMutex);
    auto it = table().find(entry->key);
    if (it == table().end() || it->second != entry) return;
    stopTimer(*entry);
    entry->timer = Coalescense::timerForDetails(entry);
  });
}

}  // namespace

Coalescense::Coalescense() : coalesceToken_(gNextCoalesceToken.fetch_add(1)) {}

// Delegating gives the copy a new number, so it never shares the original's pending calls.
Coalescense::Coalescense(const Coalescense&) : Coalescense() {}

void Coalescense::coalesce(platform::Block block, const std::string& withKey,
                           StaticInterval withStaticInterval) const {
  coalesce(std::move(block), withKey, kCoalesceModeKeepFirst, withStaticInterval.seconds, 0,
           kCoalesceIntervalTypeStatic);
}

void Coalescense::coalesce(platform::Block block, const std::string& withKey,
                           RollingInterval withRollingInterval) const {
  coalesce(std::move(block), withKey, kCoalesceModeKeepFirst, withRollingInterval.seconds, 0,
           kCoalesceIntervalTypeRolling);
}

void Coalescense::coalesce(platform::Block block, const std::string& withKey,
                           RollingInterval withRollingInterval, double maximumInterval) const {
  coalesce(std::move(block), withKey, kCoalesceModeKeepFirst, withRollingInterval.seconds,
           maximumInterval, kCoalesceIntervalTypeRolling);
}

void Coalescense::coalesce(platform::Block block, const std::string& withKey, std::int32_t mode,
                           double withInterval, double maximumInterval,
                           std::uint64_t intervalType) const {
  // Without a key nothing is filed: the block runs at once on the caller's thread.
  if (withKey.empty()) {
    if (block) block();
    return;
  }
  std::string key = objectSpecificKey(withKey);
  {
    // Fast path: a pending entry absorbs the request on the caller's thread without a trip to the
    // main thread.
    std::lock_guard lock(gTableMutex);
    auto it = table().find(key);
    if (it != table().end()) {
      absorbRequest(it->second, std::move(block), mode);
      return;
    }
  }
  Thread::main()->run()(
      [block = std::move(block), key, mode, withInterval, maximumInterval, intervalType]() mutable {
        std::lock_guard lock(gTableMutex);
        // Another request from a background thread may have filed the key since.
        auto it = table().find(key);
        if (it != table().end()) {
          absorbRequest(it->second, std::move(block), mode);
          return;
        }
        auto entry = std::make_shared<CoalesceDetails>();
        entry->block = std::move(block);
        entry->intervalType = intervalType;
        entry->interval = withInterval;
        entry->maximumInterval = maximumInterval;
        entry->key = key;
        // The maximum interval is measured from here, when the entry is filed, not from the
        // request.
        entry->startTime = platform::Date::now();
        entry->timer = timerForDetails(entry);
        table()[key] = entry;
      });
}

void Coalescense::cancelCoalesceWithKey(const std::string& key) const {
  if (key.empty()) return;
  std::lock_guard lock(gTableMutex);
  auto it = table().find(objectSpecificKey(key));
  if (it == table().end()) return;
  // The timer holds the entry only weakly, so once the entry is erased its callback, if it still
  // runs, finds nothing.
  stopTimer(*it->second);
  table().erase(it);
}

std::string Coalescense::objectSpecificKey(const std::string& key) const {
  char number[24];
  // Example: number 26 and key "refresh" give "refresh+0x1a". Twenty-four bytes hold "+0x",
  // sixteen hex digits and the terminator.
  std::snprintf(number, sizeof number, "+0x%llx", static_cast<unsigned long long>(coalesceToken_));
  return key + number;
}

std::shared_ptr<platform::RunLoopTimer> Coalescense::timerForDetails(
    const std::shared_ptr<CoalesceDetails>& details) {
  double delay = details->interval;
  // A maximum caps the delay at the time left: interval 2 s, maximum 5 s, 4 s since filing gives 1
  // s, so repeated rolling restarts still run the block by startTime plus the maximum.
  if (details->maximumInterval != 0) {
    double elapsed = platform::Date::now().timeIntervalSince(details->startTime);
    double remaining = details->maximumInterval - elapsed;
    if (details->interval > remaining) delay = remaining;
  }
  // The entry owns the timer; a strong pointer back would keep both alive.
  std::weak_ptr<CoalesceDetails> weakDetails = details;
  auto timer = platform::RunLoopTimer::make(delay, false, [weakDetails](platform::RunLoopTimer&) {
    auto entry = weakDetails.lock();
    if (!entry) return;
    platform::Block block;
    {
      std::lock_guard lock(gTableMutex);
      auto it = table().find(entry->key);
      // Erased only if the table still holds this entry, so a newer burst under the same key stays
      // pending.
      if (it != table().end() && it->second == entry) table().erase(it);
      entry->timer.reset();
      // Copied under the lock because absorbRequest may replace the block concurrently.
      block = entry->block;
    }
    // Outside the lock: the block may coalesce again, which starts a new burst.
    if (block) block();
  });
  platform::RunLoop::main().addTimer(timer, platform::kDefaultRunLoopMode);
  return timer;
}

void discardPendingCoalescedCalls() {
  std::lock_guard lock(gTableMutex);
  // Blocks of the dropped entries never run.
  for (auto& [key, details] : table()) stopTimer(*details);
  table().clear();
}
