/*
 * Reads and writes the program's stored files and remembers, per path in a process-wide table,
 * whether the last read found the file damaged or unreadable. Unreadable paths are never written
 * over. A damaged file is moved aside by keepStoredFileAside before the next write replaces it. A
 * successful read or a missing file clears the mark, and a successful write clears the oversize
 * note. Each mark, and each first oversize refusal, is logged once until it is cleared.
 */
#include "platform/StoredFile.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/PrivateFile.h"

namespace platform {

namespace {

enum class Mark { Damaged, Unreadable };

struct Marks {
  std::mutex lock;
  std::map<std::string, Mark> byPath;
  // Stores whose last save was refused for its size: told once.
  std::set<std::string> refusedForSize;
  StoredFileTooLargeHandler tooLarge;
};

Marks& marks() {
  static NeverDestroyed<Marks> shared;
  return shared.get();
}

std::optional<Mark> markOf(const std::string& path) {
  Marks& m = marks();
  std::lock_guard guard(m.lock);
  auto it = m.byPath.find(path);
  if (it == m.byPath.end()) return std::nullopt;
  return it->second;
}

// True when the mark is new (so it is logged once).
bool setMark(const std::string& path, std::optional<Mark> mark) {
  Marks& m = marks();
  std::lock_guard guard(m.lock);
  auto it = m.byPath.find(path);
  if (!mark) {
    if (it != m.byPath.end()) m.byPath.erase(it);
    return false;
  }
  // Setting the same mark again returns false, so repeated failed reads log once, while a change
  // from Unreadable to Damaged counts as new.
  if (it != m.byPath.end() && it->second == *mark) return false;
  m.byPath[path] = *mark;
  return true;
}

void markUnreadable(const std::string& path, const std::string& what, const Error& error) {
  if (setMark(path, Mark::Unreadable))
    systemLog(LogLevel::Error, "Cannot read the " + what +
                                   " file, it will not be written over: " + error.description);
}

// True the first time a save of `path` is refused since it was last written.
bool noteRefusedForSize(const std::string& path, bool refused) {
  Marks& m = marks();
  std::lock_guard guard(m.lock);
  if (!refused) {
    m.refusedForSize.erase(path);
    return false;
  }
  // insert reports true only when the path was not already noted.
  return m.refusedForSize.insert(path).second;
}

StoredFileTooLargeHandler tooLargeHandler() {
  Marks& m = marks();
  std::lock_guard guard(m.lock);
  // The handler is copied under the lock, so the caller runs it without holding the lock.
  return m.tooLarge;
}

}  // namespace

void setStoredFileTooLargeHandler(StoredFileTooLargeHandler handler) {
  Marks& m = marks();
  std::lock_guard guard(m.lock);
  m.tooLarge = std::move(handler);
}

Result<std::string> readStoredFile(const std::string& path, const std::string& what,
                                   std::size_t maximumSize) {
  auto contents = readFileContents(path, maximumSize);
  if (contents) {
    setMark(path, std::nullopt);
    return contents;
  }
  const Error& error = contents.error();
  // A missing file is no fault: the mark is cleared, so the next write goes ahead.
  if (error.code == ENOENT && error.domain == kPlatformErrorDomain) {
    setMark(path, std::nullopt);
  } else if (error.domain == kPlatformErrorDomain &&
             (error.code == EISDIR || error.code == EINVAL || error.code == EFBIG)) {
    markStoredFileDamaged(path, what, error.description);
  } else {
    // Any other error, such as a permission failure or a failure from another domain, marks the
    // path unreadable, so saves are refused until a later read succeeds.
    markUnreadable(path, what, error);
  }
  return contents;
}

Result<PlistValue> readStoredPlist(const std::string& path, const std::string& what,
                                   std::size_t maximumSize) {
  auto contents = readStoredFile(path, what, maximumSize);
  if (!contents) return contents.error();
  auto value = plistFromBytes(std::move(*contents));
  if (!value) {
    // Bytes that do not parse as a property list count as damage; the returned error keeps its
    // domain and code, with the path appended.
    markStoredFileDamaged(path, what, value.error().description);
    return makeError(value.error().domain, value.error().code,
                     value.error().description + " (" + path + ")");
  }
  return value;
}

Result<PlistDictionary> readStoredDictionary(const std::string& path, const std::string& what,
                                             std::size_t maximumSize) {
  auto value = readStoredPlist(path, what, maximumSize);
  if (!value) return value.error();
  if (PlistDictionary* dictionary = value->dictionary()) return std::move(*dictionary);
  markStoredFileDamaged(path, what, "its root is not a dictionary");
  return makeError(kPlatformErrorDomain, kPlistWrongRootError,
                   "property list root is not a dictionary (" + path + ")");
}

void markStoredFileDamaged(const std::string& path, const std::string& what,
                           const std::string& reason) {
  if (setMark(path, Mark::Damaged))
    systemLog(LogLevel::Notice, "The " + what + " file " + path + " cannot be used whole (" +
                                    reason + "); it will be kept aside before it is written over");
}

bool isStoredFileMarkedDamaged(const std::string& path) {
  return markOf(path) == Mark::Damaged;
}

Result<void> keepStoredFileAside(const std::string& path, const std::string& what) {
  auto aside = keepFileAside(path);
  if (!aside) {
    // The file is gone, so there is nothing to keep: the mark is dropped and the write may
    // proceed.
    if (aside.error().code == ENOENT) {
      setMark(path, std::nullopt);
      return {};
    }
    systemLog(LogLevel::Error,
              "Cannot keep the damaged " + what + " file aside: " + aside.error().description);
    // The damaged mark stays, so this save fails and the move is tried again on the next save.
    return aside.error();
  }
  setMark(path, std::nullopt);
  systemLog(LogLevel::Notice, "The damaged " + what + " file " + path + " was kept as " + *aside);
  return {};
}

Result<void> writeStoredFile(const std::string& path, const std::string& what, const void* bytes,
                             std::size_t length, bool privateFile, std::size_t maximumSize,
                             TooLargeReport report, std::optional<Date> creationDate) {
  // What the reader would refuse is not written: the file stays as it was.
  if (length > maximumSize) {
    // The size refusal is logged on the first refusal since the last successful write, or every
    // time with Caller. The handler runs only on that first refusal and only with Handler: three
    // oversized saves with Handler log once and call it once.
    const bool first = noteRefusedForSize(path, true);
    if (first || report == TooLargeReport::Caller)
      systemLog(LogLevel::Error, "Not saving the " + what + " file " + path + ": " +
                                     std::to_string(length) + " bytes, more than the " +
                                     std::to_string(maximumSize) + " it may hold");
    if (first && report == TooLargeReport::Handler)
      if (auto handler = tooLargeHandler()) handler(what);
    return makeError(kPlatformErrorDomain, EFBIG, "the " + what + " file would be too large");
  }
  const auto mark = markOf(path);
  if (mark == Mark::Unreadable) {
    systemLog(LogLevel::Error, "Not saving the " + what + " file over the unreadable " + path);
    return makeError(kPlatformErrorDomain, EACCES, "the " + what + " file cannot be read");
  }
  // keepStoredFileAside clears the mark on success, so later saves do not move the new file aside.
  if (mark == Mark::Damaged)
    if (auto kept = keepStoredFileAside(path, what); !kept) return kept.error();
  const auto slash = path.find_last_of('/');
  // A path with no slash, or only a leading one, needs no parent directory; otherwise the parent
  // is created first, and a failure there skips the write.
  Result<void> written = slash == std::string::npos || slash == 0
                             ? Result<void>()
                             : ensureDirectory(path.substr(0, slash));
  if (written)
    written = privateFile ? writePrivateFileAtomically(path, bytes, length, creationDate)
                          : writeFileAtomically(path, bytes, length);
  if (!written)
    systemLog(LogLevel::Error, "Cannot save the " + what + " file: " + written.error().description);
  else
    noteRefusedForSize(path, false);
  return written;
}

Result<void> writeStoredPlist(const std::string& path, const std::string& what,
                              const PlistValue& value, std::size_t maximumSize) {
  auto xml = plistToXML(value);
  if (!xml) {
    systemLog(LogLevel::Error, "Cannot save the " + what + " file: " + xml.error().description);
    return xml.error();
  }
  // Plist stores are written without the private-file path and with writeStoredFile's default
  // report and creation date.
  return writeStoredFile(path, what, xml->data(), xml->size(), false, maximumSize);
}

}  // namespace platform
