#pragma once
// printf-style formatting of the system's format texts ("%@", "%li", "%ld",
// "%i", "%d", "%lu", "%f", "%.2f", "%g", "%p", "%%"). Outside text is always
// an argument, never the format. A directive without a matching argument, or
// with an argument of another kind, renders the argument as best it can (or
// nothing) and never reads beyond the arguments given.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class FormatArg {
 public:
  FormatArg(const char* s) : v_(std::string(s ? s : "(null)")) {}
  FormatArg(std::string s) : v_(std::move(s)) {}
  FormatArg(std::string_view s) : v_(std::string(s)) {}
  FormatArg(bool b) : v_(std::int64_t{b}) {}
  FormatArg(int i) : v_(std::int64_t{i}) {}
  FormatArg(long i) : v_(std::int64_t{i}) {}
  FormatArg(long long i) : v_(std::int64_t(i)) {}
  FormatArg(unsigned i) : v_(std::int64_t{i}) {}
  FormatArg(unsigned long i) : v_(std::int64_t(i)) {}
  FormatArg(unsigned long long i) : v_(std::int64_t(i)) {}
  FormatArg(double d) : v_(d) {}
  FormatArg(float f) : v_(double{f}) {}
  FormatArg(const void* p) : v_(p) {}

  const std::variant<std::string, std::int64_t, double, const void*>& value() const { return v_; }

 private:
  std::variant<std::string, std::int64_t, double, const void*> v_;
};

std::string formatString(std::string_view format, const std::vector<FormatArg>& args);

template <class... Args>
std::string format(std::string_view fmt, Args&&... args) {
  return formatString(fmt, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

}  // namespace platform
