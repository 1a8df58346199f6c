#pragma once
// The simulated desktop's services are process-wide and never destroyed:
// windows, taps and hot keys held in static storage may still let go of them
// while the process exits. Each service's `shared()` holds one of these; a
// service with a private constructor befriends its holder.
#include <new>
#include <utility>

namespace platform::sim {

template <typename T>
class NeverDestroyed {
 public:
  NeverDestroyed() { ::new (static_cast<void*>(storage_)) T(); }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform::sim
