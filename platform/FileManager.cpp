/*
 * Answers existence, folder status, sizes and dates of file system items, and stores creation and
 * added dates as text in extended attributes. Batch reads open each path's folder once per run of
 * paths, read by name relative to it, and spread large batches over the dispatch pool. Creation
 * dates prefer the stored attribute, then the birth time, then the modification time.
 */
#include "platform/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/ApplicationFolders.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/backend/Backend.h"
#include "platform/backend/WorkspaceBackend.h"

namespace platform {

bool fileExistsAtPath(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  // A path missing on disk still counts when it names a bundle or a folder the workspace keeps for
  // applications.
  return Bundle::bundleWithPath(path).has_value() ||
         backend::workspace().keepsApplicationsFolderAtPath(path);
}

bool isFolderAtPath(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // A bundle the desktop declares is a package, and so a folder, whether
  // or not the disk has it.
  return std::filesystem::is_directory(path, ec) ||
         backend::workspace().keepsApplicationsFolderAtPath(path) ||
         backend::workspace().installedApplicationAtPath(path).has_value() ||
         desktopPreferencePaneIdentifier(path).has_value();
}

namespace {
Date dateOf(const struct statx_timestamp& t) {
  // Nanoseconds become a fraction of a second: 5 s and 250000000 ns give 5.25.
  return Date{static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9};
}

// The longest text the format allows: "-" 12 digits "." 9 digits.
constexpr std::size_t kMaximumDateTextLength = 23;
constexpr double kLargestAttributeSeconds = 999999999999.0;

// Where an object is: its full path, and for reads of many objects in one
// folder that folder's descriptor and the object's name in it, which spares
// the kernel walking the whole path each time.
struct Location {
  // A reference: the Location must not outlive the string it was made from. By default the name is
  // the full path and the folder AT_FDCWD, which reads the path as given.
  const std::string& path;
  int folder = AT_FDCWD;
  const char* name = path.c_str();
};

// getxattrat (Linux 6.13) reads an attribute relative to a folder descriptor
// without following a final link; older kernels answer ENOSYS and the full
// path is read instead.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArguments {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};
// Set once a kernel answers ENOSYS; from then on every thread goes straight to the full-path read.
std::atomic<bool> relativeAttributeReadsFail{false};

ssize_t readAttribute(const Location& location, const char* name, char* buffer, std::size_t size) {
  if (location.folder != AT_FDCWD && !relativeAttributeReadsFail.load(std::memory_order_relaxed)) {
    XattrArguments arguments{reinterpret_cast<std::uintptr_t>(buffer),
                             static_cast<std::uint32_t>(size), 0};
    const long length = ::syscall(SYS_getxattrat, location.folder, location.name,
                                  AT_SYMLINK_NOFOLLOW, name, &arguments, sizeof arguments);
    if (length >= 0) return length;
    // A sandbox that refuses unknown calls may say EPERM: the path read answers.
    if (errno == ENOSYS) relativeAttributeReadsFail.store(true, std::memory_order_relaxed);
    // Any other failure, such as a missing attribute, is final; ENOSYS and EPERM fall through to
    // the full path.
    if (errno != ENOSYS && errno != EPERM) return -1;
  }
  // lgetxattr, like the relative read, does not follow a final symbolic link.
  return ::lgetxattr(location.path.c_str(), name, buffer, size);
}

std::optional<Date> attributeDate(const Location& location, const char* name) {
  char buffer[kMaximumDateTextLength + 1];
  const ssize_t length = readAttribute(location, name, buffer, sizeof buffer);
  // The buffer's spare byte tells an over-long value apart: a 24-byte value is refused, and a
  // longer one makes the read itself fail. A zero length counts as missing.
  if (length <= 0 || static_cast<std::size_t>(length) > kMaximumDateTextLength) return std::nullopt;
  return attributeDateFromText(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::optional<ItemAttributes> itemAttributesAt(const Location& location, ItemDates dates) {
  const bool wantsCreation = (dates & kItemCreationDate) != 0;
  // Only the fields asked for, and no round trip to a network file system's
  // server for them.
  unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE;
  // The modification time is fetched for a creation date too, as its last fallback.
  if (dates & (kItemModificationDate | kItemCreationDate)) mask |= STATX_MTIME;
  if (wantsCreation) mask |= STATX_BTIME;
  if (dates & kItemAddedDate) mask |= STATX_CTIME;
  struct statx st {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, so a link reports SymbolicLink rather than its
  // target's kind.
  if (statx(location.folder, location.name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, mask, &st) !=
      0)
    return std::nullopt;
  ItemAttributes attributes;
  // Other kinds, such as devices, sockets and FIFOs, keep the kind ItemAttributes starts with.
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
    // The birth time is used only when the kernel marked it as filled in; otherwise the
    // modification time stands in.
    if (auto created = attributeDate(location, kCreationDateAttribute))
      attributes.creationDate = *created;
    else if (st.stx_mask & STATX_BTIME)
      attributes.creationDate = dateOf(st.stx_btime);
    else
      attributes.creationDate = modification;
  }
  if (dates & kItemAddedDate) {
    // Without a stored added date, the status change time stands in.
    if (auto added = attributeDate(location, kAddedDateAttribute))
      attributes.addedDate = *added;
    else
      attributes.addedDate = dateOf(st.stx_ctime);
  }
  return attributes;
}

std::optional<Date> creationDateAt(const Location& location) {
  // A stored attribute spares the stat.
  if (auto created = attributeDate(location, kCreationDateAttribute)) return created;
  // Falls back through the same birth and modification time rules as a creation date in
  // itemAttributesAt.
  if (auto attributes = itemAttributesAt(location, kItemCreationDate))
    return attributes->creationDate;
  return std::nullopt;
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
  // Flags 0 follow symbolic links, so a link reports its target's size and dates.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return std::nullopt;
  FileAttributes attributes;
  attributes.size = static_cast<std::int64_t>(st.stx_size);
  if (st.stx_mask & STATX_MTIME) attributes.modificationDate = dateOf(st.stx_mtime);
  // Here a missing birth time falls back to the status change time, not the modification time, and
  // no stored attribute is consulted.
  if (st.stx_mask & STATX_BTIME)
    attributes.creationDate = dateOf(st.stx_btime);
  else if (st.stx_mask & STATX_CTIME)
    attributes.creationDate = dateOf(st.stx_ctime);
  return attributes;
}

std::optional<ItemAttributes> itemAttributesAtPath(const std::string& path, ItemDates dates) {
  if (path.empty()) return std::nullopt;
  // A single path is read by its full path, with no folder opened.
  return itemAttributesAt(Location{path}, dates);
}

std::optional<Date> creationDateOfItemAtPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return creationDateAt(Location{path});
}

namespace {
// Below this many paths the pool's hand-over costs more than it saves.
constexpr std::size_t kPathsReadInline = 512;
constexpr std::size_t kPathsPerPiece = 256;

// The folder of the paths being read, opened once for a run of paths in it.
class OpenFolder {
 public:
  OpenFolder() = default;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // The path's place: in its folder by name, or by the full path when the
  // folder cannot be opened or the path names no entry (a trailing "/").
  Location locate(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    // No slash, as in "notes.txt", or a trailing slash, as in "dir/", reads by the full path.
    if (slash == std::string::npos || slash + 1 == path.size()) return Location{path};
    // A slash at 0 keeps the root: "/etc" gives folder "/" and name "etc", and "/etc/hosts" gives
    // "/etc" and "hosts".
    const std::string_view folder(path.data(), slash == 0 ? 1 : slash);
    // The folder is reopened only when it changes, so consecutive paths in one folder share a
    // descriptor; open_ stays true after a failed open, so the same folder is not retried.
    if (!open_ || folder != folder_) {
      if (descriptor_ >= 0) ::close(descriptor_);
      folder_.assign(folder);
      // O_PATH is enough for the *at calls and needs no read permission on the folder.
      descriptor_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      open_ = true;
    }
    if (descriptor_ < 0) return Location{path};
    return Location{path, descriptor_, path.c_str() + slash + 1};
  }

 private:
  bool open_ = false;
  std::string folder_;
  int descriptor_ = -1;
};

// Calls `read(location of paths[i], i)` for every path, in pieces spread over
// the pool when there are many.
template <class Read>
void readEach(const std::vector<std::string>& paths, const Read& read) {
  auto readPiece = [&](std::size_t begin, std::size_t end) {
    // Each piece has its own OpenFolder, so descriptors are never shared between the pool's
    // threads.
    OpenFolder folder;
    for (std::size_t i = begin; i < end; ++i)
      if (!paths[i].empty()) read(folder.locate(paths[i]), i);
  };
  if (paths.size() < kPathsReadInline) {
    readPiece(0, paths.size());
    return;
  }
  // Rounded up: 1000 paths make 4 pieces, indices 0-256, 256-512, 512-768 and 768-1000, the last
  // one short.
  const std::size_t pieces = (paths.size() + kPathsPerPiece - 1) / kPathsPerPiece;
  dispatchApply(pieces, [&](std::size_t piece) {
    readPiece(piece * kPathsPerPiece, std::min(paths.size(), (piece + 1) * kPathsPerPiece));
  });
}
}  // namespace

std::vector<std::optional<ItemAttributes>> itemAttributesOfItemsAtPaths(
    const std::vector<std::string>& paths, ItemDates dates) {
  // Sized up front so each index has its slot; readEach hands each index to exactly one piece, so
  // the writes need no lock.
  std::vector<std::optional<ItemAttributes>> answers(paths.size());
  readEach(paths, [&](const Location& location, std::size_t i) {
    answers[i] = itemAttributesAt(location, dates);
  });
  return answers;
}

std::vector<std::optional<Date>> creationDatesOfItemsAtPaths(
    const std::vector<std::string>& paths) {
  std::vector<std::optional<Date>> answers(paths.size());
  readEach(paths,
           [&](const Location& location, std::size_t i) { answers[i] = creationDateAt(location); });
  return answers;
}

std::vector<std::optional<Date>> recordedCreationDatesOfItemsAtPaths(
    const std::vector<std::string>& paths) {
  std::vector<std::optional<Date>> answers(paths.size());
  readEach(paths, [&](const Location& location, std::size_t i) {
    answers[i] = attributeDate(location, kCreationDateAttribute);
  });
  return answers;
}

std::error_code setCreationDateOfOpenFile(int descriptor, Date date) {
  const std::string text = textForAttributeDate(date);
  if (::fsetxattr(descriptor, kCreationDateAttribute, text.data(), text.size(), 0) != 0)
    return std::error_code(errno, std::generic_category());
  return {};
}

std::error_code setCreationDateOfItemAtPath(const std::string& path, Date date) {
  return setAttributeDate(path, kCreationDateAttribute, date);
}

std::error_code setAddedDateOfItemAtPath(const std::string& path, Date date) {
  return setAttributeDate(path, kAddedDateAttribute, date);
}

std::string textForAttributeDate(Date date) {
  double seconds = date.secondsSince1970;
  // NaN and infinities are written as 0, and the clamp keeps the whole part within 12 digits.
  if (!std::isfinite(seconds)) seconds = 0;
  seconds = std::clamp(seconds, -kLargestAttributeSeconds, kLargestAttributeSeconds);
  // Microseconds: as fine as a double of today's dates holds.
  const double magnitude = std::fabs(seconds);
  long long whole = static_cast<long long>(magnitude);
  // Rounded to microseconds; a round-up to a full second carries: 2.9999996 gives whole 2 and
  // fraction 1000000, then whole 3 and fraction 0.
  long long fraction = std::llround((magnitude - static_cast<double>(whole)) * 1e6);
  if (fraction >= 1000000) {
    ++whole;
    fraction = 0;
  }
  // A minus is written only when something nonzero is left, so -0.0000001 becomes plain "0".
  const bool negative = seconds < 0 && (whole != 0 || fraction != 0);
  std::string text = (negative ? "-" : "") + std::to_string(whole);
  if (fraction != 0) {
    std::string part = std::to_string(fraction);
    // Padded to six digits, then trailing zeros dropped: 1.000042 keeps "000042", and 1.5 gives
    // "500000", then "5", so "1.5".
    part.insert(0, 6 - part.size(), '0');
    while (part.back() == '0') part.pop_back();
    text += "." + part;
  }
  return text;
}

std::optional<Date> attributeDateFromText(std::string_view text) {
  std::size_t i = 0;
  // The grammar is checked by hand first, since from_chars alone would also accept forms such as
  // exponents; at most 12 whole and 9 fraction digits pass.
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
    // A dot must be followed by digits: "12." and "12.x" are refused, as are the empty string and
    // a lone "-".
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
