#pragma once
// The last component of a slash-separated path and its extension, by name alone.
#include <string>

inline std::string lastComponentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty without a dot, and for a name that only starts with one (".profile").
inline std::string extensionOf(const std::string& path) {
  const std::string name = lastComponentOf(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}
