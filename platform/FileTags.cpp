#include "platform/FileTags.h"

#include <sys/xattr.h>

#include <cerrno>

namespace platform {

namespace {

// The kernel's own limit on one attribute's value.
constexpr std::size_t kMaximumValueLength = 65536;

enum class Read { Value, Missing, Failed };

Read readAttribute(const std::string& path, const std::string& name, std::string& value) {
  value.resize(256);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ssize_t n = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return Read::Value;
    }
    if (errno == ENODATA) return Read::Missing;
    if (errno != ERANGE) return Read::Failed;
    // Grown since the first try: ask for its size.
    ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0 || static_cast<std::size_t>(size) > kMaximumValueLength) return Read::Failed;
    value.resize(static_cast<std::size_t>(size) + 1);
  }
  return Read::Failed;
}

bool writeAttribute(const std::string& path, const std::string& name, const std::string& value) {
  if (value.empty()) return removexattr(path.c_str(), name.c_str()) == 0 || errno == ENODATA;
  if (value.size() > kMaximumValueLength) return false;
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  auto first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

std::vector<std::string> fileTagNames(const std::string& path) {
  std::string value;
  if (readAttribute(path, kFileTagsAttribute, value) != Read::Value) return {};
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string name = value.substr(start, comma - start);
    if (!name.empty() && name.find('\0') == std::string::npos) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

bool setFileTagNames(const std::string& path, const std::vector<std::string>& names) {
  std::string value;
  for (auto& name : names) {
    if (name.empty() || name.find_first_of(std::string(",\0", 2)) != std::string::npos)
      return false;
    if (!value.empty()) value += ',';
    value += name;
  }
  return writeAttribute(path, kFileTagsAttribute, value);
}

std::optional<int> fileLabelNumber(const std::string& path) {
  std::string value;
  switch (readAttribute(path, kFileLabelAttribute, value)) {
    case Read::Failed:
      return std::nullopt;
    case Read::Missing:
      return 0;
    case Read::Value:
      break;
  }
  value = trimmed(value);
  if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kMaximumFileLabel) return 0;
  return value[0] - '0';
}

bool setFileLabelNumber(const std::string& path, int label) {
  if (label < 0 || label > kMaximumFileLabel) return false;
  return writeAttribute(path, kFileLabelAttribute,
                        label == 0 ? std::string() : std::to_string(label));
}

std::optional<std::string> fileCustomIconName(const std::string& path) {
  std::string value;
  if (readAttribute(path, kFileIconNameAttribute, value) != Read::Value) return std::nullopt;
  if (value.empty() || value.size() > kMaximumFileIconNameLength) return std::nullopt;
  if (value.find_first_of(std::string("/\0", 2)) != std::string::npos) return std::nullopt;
  return value;
}

bool setFileCustomIconName(const std::string& path, const std::string& name) {
  if (name.size() > kMaximumFileIconNameLength) return false;
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos) return false;
  return writeAttribute(path, kFileIconNameAttribute, name);
}

}  // namespace platform
