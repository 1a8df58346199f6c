#include "platform/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/Bundle.h"

namespace platform {

bool fileExistsAtPath(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  return Bundle::bundleWithPath(path).has_value();
}

namespace {
Date dateOf(const struct statx_timestamp& t) {
  return Date{static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9};
}

// The longest text the format allows: "-" 12 digits "." 9 digits.
constexpr std::size_t kMaximumDateTextLength = 23;
constexpr double kLargestAttributeSeconds = 999999999999.0;

std::optional<Date> attributeDate(const std::string& path, const char* name) {
  char buffer[kMaximumDateTextLength + 1];
  const ssize_t length = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) > kMaximumDateTextLength) return std::nullopt;
  return attributeDateFromText(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::error_code setAttributeDate(const std::string& path, const char* name, Date date) {
  const std::string text = textForAttributeDate(date);
  if (::lsetxattr(path.c_str(), name, text.data(), text.size(), 0) != 0)
    return std::error_code(errno, std::generic_category());
  return {};
}
}  // namespace

std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return std::nullopt;
  FileAttributes attributes;
  attributes.size = static_cast<std::int64_t>(st.stx_size);
  if (st.stx_mask & STATX_MTIME) attributes.modificationDate = dateOf(st.stx_mtime);
  if (st.stx_mask & STATX_BTIME)
    attributes.creationDate = dateOf(st.stx_btime);
  else if (st.stx_mask & STATX_CTIME)
    attributes.creationDate = dateOf(st.stx_ctime);
  return attributes;
}

std::optional<ItemAttributes> itemAttributesAtPath(const std::string& path, ItemDates dates) {
  if (path.empty()) return std::nullopt;
  const bool wantsCreation = (dates & kItemCreationDate) != 0;
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
            STATX_BASIC_STATS | (wantsCreation ? STATX_BTIME : 0u), &st) != 0)
    return std::nullopt;
  ItemAttributes attributes;
  if (S_ISREG(st.stx_mode))
    attributes.kind = FileKind::Regular;
  else if (S_ISDIR(st.stx_mode))
    attributes.kind = FileKind::Directory;
  else if (S_ISLNK(st.stx_mode))
    attributes.kind = FileKind::SymbolicLink;
  attributes.size = static_cast<std::int64_t>(st.stx_size);
  const Date modification = dateOf(st.stx_mtime);
  if (dates & kItemModificationDate) attributes.modificationDate = modification;
  if (wantsCreation) {
    if (auto created = attributeDate(path, kCreationDateAttribute))
      attributes.creationDate = *created;
    else if (st.stx_mask & STATX_BTIME)
      attributes.creationDate = dateOf(st.stx_btime);
    else
      attributes.creationDate = modification;
  }
  if (dates & kItemAddedDate) {
    if (auto added = attributeDate(path, kAddedDateAttribute))
      attributes.addedDate = *added;
    else
      attributes.addedDate = dateOf(st.stx_ctime);
  }
  return attributes;
}

std::optional<Date> creationDateOfItemAtPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (auto created = attributeDate(path, kCreationDateAttribute)) return created;
  if (auto attributes = itemAttributesAtPath(path, kItemCreationDate))
    return attributes->creationDate;
  return std::nullopt;
}

std::error_code setCreationDateOfItemAtPath(const std::string& path, Date date) {
  return setAttributeDate(path, kCreationDateAttribute, date);
}

std::error_code setAddedDateOfItemAtPath(const std::string& path, Date date) {
  return setAttributeDate(path, kAddedDateAttribute, date);
}

std::string textForAttributeDate(Date date) {
  double seconds = date.secondsSince1970;
  if (!std::isfinite(seconds)) seconds = 0;
  seconds = std::clamp(seconds, -kLargestAttributeSeconds, kLargestAttributeSeconds);
  // Microseconds: as fine as a double of today's dates holds.
  const double magnitude = std::fabs(seconds);
  long long whole = static_cast<long long>(magnitude);
  long long fraction = std::llround((magnitude - static_cast<double>(whole)) * 1e6);
  if (fraction >= 1000000) {
    ++whole;
    fraction = 0;
  }
  const bool negative = seconds < 0 && (whole != 0 || fraction != 0);
  std::string text = (negative ? "-" : "") + std::to_string(whole);
  if (fraction != 0) {
    std::string part = std::to_string(fraction);
    part.insert(0, 6 - part.size(), '0');
    while (part.back() == '0') part.pop_back();
    text += "." + part;
  }
  return text;
}

std::optional<Date> attributeDateFromText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  auto digitsFrom = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end - from;
  };
  const std::size_t whole = digitsFrom(i);
  if (whole < 1 || whole > 12) return std::nullopt;
  i += whole;
  if (i < text.size()) {
    if (text[i] != '.') return std::nullopt;
    const std::size_t fraction = digitsFrom(++i);
    if (fraction < 1 || fraction > 9) return std::nullopt;
    i += fraction;
  }
  if (i != text.size()) return std::nullopt;
  double seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return Date{seconds};
}

}  // namespace platform
