#pragma once
// Callbacks that must not keep their target alive: weakBind(owner, &T::method,
// bound...) makes a callable that calls owner->method(bound..., args...) while
// the owner lives and does nothing once it has gone. Arguments the method does
// not take (a timer, an event) are dropped, and so is any result.
#include <cassert>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace weak_bind_detail {

// The owner's weak reference, typed as T even when enable_shared_from_this
// sits on a base class.
template <class T>
std::weak_ptr<T> weakOf(T* object) {
  auto base = object->weak_from_this().lock();
  // Not yet owned (a constructor): the callback could never run.
  assert(base && "weakBind(this, ...) before this is owned by a shared_ptr");
  if (!base) return {};
  return std::shared_ptr<T>(base, object);
}

// The call without the caller's arguments. Its explicit Args make the call
// depend on the callback's own parameters, so clang does not check it where
// those arguments are taken.
template <class... Args, class Method, class T, class... Bound>
void invokeWithoutArguments(Method method, T* self, const Bound&... bound) {
  (void)std::invoke(method, self, bound...);
}

template <class T, class Method, class... Bound>
auto bind(std::weak_ptr<T> owner, Method method, Bound... bound) {
  static_assert(std::is_member_function_pointer_v<Method>, "weakBind takes a member function");
  return [owner = std::move(owner), method, ... bound = std::move(bound)](auto&&... args) {
    auto self = owner.lock();
    if (!self) return;
    if constexpr (std::is_invocable_v<Method, T*, const Bound&..., decltype(args)...>)
      (void)std::invoke(method, self.get(), bound..., std::forward<decltype(args)>(args)...);
    else
      invokeWithoutArguments<decltype(args)...>(method, self.get(), bound...);
  };
}

}  // namespace weak_bind_detail

template <class T, class Method, class... Bound>
auto weakBind(const std::weak_ptr<T>& owner, Method method, Bound... bound) {
  return weak_bind_detail::bind(owner, method, std::move(bound)...);
}

template <class T, class Method, class... Bound>
auto weakBind(const std::shared_ptr<T>& owner, Method method, Bound... bound) {
  return weak_bind_detail::bind(std::weak_ptr<T>(owner), method, std::move(bound)...);
}

// From inside a member: `this` must already be owned by a shared_ptr.
template <class T, class Method, class... Bound>
auto weakBind(T* owner, Method method, Bound... bound) {
  return weak_bind_detail::bind(weak_bind_detail::weakOf(owner), method, std::move(bound)...);
}
