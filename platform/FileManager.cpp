#include "platform/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace platform
