#pragma once
// Process-wide services are never destroyed. Their clients (the controller,
// windows, timers, observers) may be held in static storage of their own and
// let go of a service while the process exits, in an order no translation
// unit controls; a service that is still there makes that safe. Each
// service's accessor holds one of these as a static; a service with a private
// constructor befriends its holder. What a service holds stays reachable from
// static storage, so leak checkers do not report it.
#include <new>
#include <utility>

namespace platform {

template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform
