#include "DropboxManager/CloudServiceConfiguration.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace {

constexpr off_t kMaximumFileSize = 8 * 1024 * 1024;
constexpr std::size_t kMaximumValueLength = 64 * 1024;

bool isAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::optional<std::string> stringValue(const platform::PlistDictionary& dictionary,
                                       const std::string& key) {
  const platform::PlistValue* value = platform::find(dictionary, key);
  const std::string* text = value ? value->string() : nullptr;
  if (!text || text->size() > kMaximumValueLength) return std::nullopt;
  return *text;
}

}  // namespace

std::string CloudServiceConfiguration::configurationFilePath() {
  return platform::applicationSupportDirectory() + "/Quorvant/" + kCloudServiceFileName;
}

std::optional<CloudServiceConfiguration> CloudServiceConfiguration::load() {
  return loadFromFile(configurationFilePath());
}

std::optional<CloudServiceConfiguration> CloudServiceConfiguration::loadFromFile(
    const std::string& path) {
  // The token is a secret: a file others can read, or that someone else
  // owns, has already given it away or is not the user's to trust.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRGRP | S_IROTH)) != 0) return std::nullopt;
  if (st.st_size > kMaximumFileSize) return std::nullopt;
  auto dictionary = platform::readPlistDictionaryFile(path);
  if (!dictionary) return std::nullopt;
  auto host = stringValue(*dictionary, kCloudServiceAPIHostKey);
  auto token = stringValue(*dictionary, kCloudServiceAccessTokenKey);
  if (!host || !token || !isValidAPIHost(*host) || !isValidAccessToken(*token))
    return std::nullopt;
  return CloudServiceConfiguration{*host, *token};
}

bool CloudServiceConfiguration::isValidAccessToken(std::string_view token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!isAlphanumeric(c) && c != '-' && c != '_') return false;
  return true;
}

bool CloudServiceConfiguration::isValidAPIHost(std::string_view host) {
  std::string_view name = host;
  if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    long number = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return false;
  }
  if (name.empty() || name.size() > 253) return false;
  std::size_t labelStart = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '.') {
      if (!isAlphanumeric(name[i]) && name[i] != '-') return false;
      continue;
    }
    const std::string_view label = name.substr(labelStart, i - labelStart);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    labelStart = i + 1;
  }
  return true;
}
