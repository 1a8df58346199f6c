#pragma once
// Keyed call coalescing: the first request under a key starts a countdown,
// later requests under the same key within it are absorbed (a rolling
// interval restarts it), and one block runs when it ends. Derive from
// Coalescense to offer it; the key is made specific to the receiving object
// through a number no other object ever had, so an object made where a freed
// one lived never meets that one's pending calls.
#include <cstdint>
#include <memory>
#include <string>

#include "maker-common/CoalesceDetails.h"
#include "platform/Dispatch.h"

// Tags that choose the interval type of the short forms.
struct StaticInterval {
  double seconds = 0;
};
struct RollingInterval {
  double seconds = 0;
};

// `mode` 1: a later request's block replaces the pending one; other values
// keep the first request's block.
inline constexpr std::int32_t kCoalesceModeKeepFirst = 0;
inline constexpr std::int32_t kCoalesceModeReplace = 1;

class Coalescense {
 public:
  Coalescense();
  // A copy is another receiver: it gets its own number.
  Coalescense(const Coalescense&);
  Coalescense& operator=(const Coalescense&) { return *this; }
  virtual ~Coalescense() = default;

  void coalesce(platform::Block block, const std::string& withKey,
                StaticInterval withStaticInterval) const;
  void coalesce(platform::Block block, const std::string& withKey,
                RollingInterval withRollingInterval) const;
  void coalesce(platform::Block block, const std::string& withKey,
                RollingInterval withRollingInterval, double maximumInterval) const;
  // The general form. An empty key runs the block at once, inside the call.
  void coalesce(platform::Block block, const std::string& withKey, std::int32_t mode,
                double withInterval, double maximumInterval, std::uint64_t intervalType) const;

  // Drops the pending call under the key; its block does not run.
  void cancelCoalesceWithKey(const std::string& key) const;

  // "key+0x<the receiving object's number, in hex>".
  std::string objectSpecificKey(const std::string& key) const;

  // Makes and schedules the one-shot timer that ends the entry's countdown.
  static std::shared_ptr<platform::RunLoopTimer> timerForDetails(
      const std::shared_ptr<CoalesceDetails>& details);

 private:
  std::uint64_t coalesceToken_;
};
