/*
 * Loads the API host and access token from a property list in the application support folder. The
 * file passes its checks in a fixed order: it exists (seen through lstat), is a plain file,
 * belongs to the effective user, has no group or other read bits, and is at most 8 MiB. It must
 * then parse as a dictionary whose two values are strings of at most 64 KiB with a valid shape.
 * Each refusal logs one reason and returns nullopt. The two validators are static and can be
 * called on their own.
 */
#include "DropboxManager/CloudServiceConfiguration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace {

// Compared with st_size before parsing: 8 × 1024 × 1024 = 8388608 bytes.
constexpr off_t kMaximumFileSize = 8 * 1024 * 1024;
constexpr std::size_t kMaximumValueLength = 64 * 1024;

bool isAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Nullopt when the key is absent, the value is not a string, or the value is longer than 64 KiB,
// so an oversized value is reported as missing rather than as malformed.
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
  // Every refusal ends in the same share-link error for the user, so the log
  // says which it was; it names keys, never their values.
  auto refuse = [&path](const std::string& why) -> std::optional<CloudServiceConfiguration> {
    platform::systemLog(
        platform::LogLevel::Error,
        platform::format("Cloud service configuration %@ %@; no share links", path, why));
    return std::nullopt;
  };
  // The token is a secret: a file others can read, or that someone else
  // owns, has already given it away or is not the user's to trust.
  struct stat st {};
  // lstat does not follow a symlink, so a link at this path reaches the S_ISREG test as a link and
  // is refused.
  if (::lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    return refuse(error == ENOENT ? "is missing"
                                  : platform::format("cannot be read (%@)", std::strerror(error)));
  }
  if (!S_ISREG(st.st_mode)) return refuse("is not a plain file");
  if (st.st_uid != ::geteuid()) return refuse("belongs to another user");
  // Only the group and other read bits are tested; write bits do not matter here. Mode 0644 is
  // refused and 0600 passes.
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    // Only the permission bits are printed, as at most three octal digits (0644 becomes "644"),
    // which fits the eight-byte buffer.
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    return refuse(platform::format("is readable by others (mode %@, must be 600)", mode));
  }
  if (st.st_size > kMaximumFileSize) return refuse("is too large");
  auto dictionary = platform::readPlistDictionaryFile(path);
  if (!dictionary) return refuse("is not a readable property list dictionary");
  auto host = stringValue(*dictionary, kCloudServiceAPIHostKey);
  auto token = stringValue(*dictionary, kCloudServiceAccessTokenKey);
  // The host is checked before the token, so when both are bad the log names the host.
  if (!host) return refuse("has no " + kCloudServiceAPIHostKey + " string");
  if (!isValidAPIHost(*host)) return refuse("has a malformed " + kCloudServiceAPIHostKey);
  if (!token) return refuse("has no " + kCloudServiceAccessTokenKey + " string");
  if (!isValidAccessToken(*token)) return refuse("has a malformed " + kCloudServiceAccessTokenKey);
  return CloudServiceConfiguration{*host, *token};
}

bool CloudServiceConfiguration::isValidAccessToken(std::string_view token) {
  // The length must be exactly 64, so a 63-character token is rejected even if every character is
  // allowed.
  if (token.size() != 64) return false;
  for (char c : token)
    if (!isAlphanumeric(c) && c != '-' && c != '_') return false;
  return true;
}

bool CloudServiceConfiguration::isValidAPIHost(std::string_view host) {
  std::string_view name = host;
  // The split is at the first colon, so a second colon lands in the port and fails the digit test.
  // A port of at most five digits stays below 100000, so the sum cannot overflow. "0" and "65536"
  // are rejected; "443" passes.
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
  // The 253-character limit applies to the name alone, without the port.
  if (name.empty() || name.size() > 253) return false;
  std::size_t labelStart = 0;
  // The loop also runs at i == size, so the last label is checked as if a dot followed it.
  // "api.example.com" gives the labels api, example and com. A leading dot, a trailing dot or ".."
  // gives an empty label and fails, and so does "-a.b".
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
