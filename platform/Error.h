/*
 * Defines an error value of domain, code and description, and a Result that holds either a value
 * or an Error in one variant, plus a void form holding only an error and a success flag.
 */
#pragma once
// Error values: a domain, a code and a description. Results carry either a
// value or an error; nothing throws across module boundaries.
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
  std::string domain;
  long code = 0;
  std::string description;
  bool operator==(const Error&) const = default;
};

inline const std::string kPlatformErrorDomain = "Platform";

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}
  // Index 0 is the value, so ok() is true exactly when a T is held; value(), * and -> on an error
  // throw std::bad_variant_access from std::get, as error() does on a success.
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }
  T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Default-built means success; error() then answers an empty Error.
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

inline Error makeError(std::string domain, long code, std::string description) {
  return Error{std::move(domain), code, std::move(description)};
}

}  // namespace platform
