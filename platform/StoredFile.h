#pragma once
// The files this program keeps its own data in (settings, state, lists) are
// read and written through these, so that one that cannot be used whole is
// never written over. Its reader marks it damaged; the next write to that
// path first keeps it aside (keepFileAside: "NAME.damaged", "NAME.damaged-2",
// ...) with a log line naming where it went, then writes. A file that cannot
// be read at all (no permission, an I/O error) is not written over while it
// stays so. Marks are kept per path for the whole process, so every reader
// and writer of one file sees them, whichever object read it.
//
// `what` names the store in log lines ("settings", "panel state").
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace platform {

// Reads the file whole. Missing: ENOENT, and any mark is cleared. Something
// that is not a regular file (a folder, a FIFO) or is larger than
// `maximumSize`: an error, and the path is marked damaged. Any other failure
// marks it unreadable. A successful read clears the mark: the reader marks it
// again if the bytes are of no use.
Result<std::string> readStoredFile(const std::string& path, const std::string& what,
                                   std::size_t maximumSize = kMaximumSettingsFileSize);

// The same, parsed as a property list: bytes that are not one mark the file
// damaged. The dictionary form also marks a file whose root is not a
// dictionary. Errors are readPlistFile's.
Result<PlistValue> readStoredPlist(const std::string& path, const std::string& what,
                                   std::size_t maximumSize = kMaximumSettingsFileSize);
Result<PlistDictionary> readStoredDictionary(const std::string& path, const std::string& what,
                                             std::size_t maximumSize = kMaximumSettingsFileSize);

// The reader could not use what it read whole: a wrong kind under a key, a
// record it had to leave out. Logged once per mark.
void markStoredFileDamaged(const std::string& path, const std::string& what,
                           const std::string& reason);
bool isStoredFileMarkedDamaged(const std::string& path);

// Keeps whatever lies at `path` aside now and logs where it went; clears the
// mark. Succeeds when nothing is there.
Result<void> keepStoredFileAside(const std::string& path, const std::string& what);

// Who tells the user that a store could not be saved because its reader
// would refuse it: the handler (once until that store is saved again), or
// the caller, which reports every failed save of its own.
enum class TooLargeReport { Handler, Caller };

// Makes the file's folder and writes the bytes atomically (0600 when
// `privateFile`), first keeping a file marked damaged aside. Fails, writing
// nothing, over a file marked unreadable or one that could not be kept
// aside. Bytes beyond `maximumSize` (the same limit the store's reader is
// given) fail with EFBIG and leave whatever is at the path as it was.
// Failures are logged. A private file may be given its creation date, which
// it has from the moment it is at the path.
Result<void> writeStoredFile(const std::string& path, const std::string& what, const void* bytes,
                             std::size_t length, bool privateFile = false,
                             std::size_t maximumSize = kMaximumSettingsFileSize,
                             TooLargeReport report = TooLargeReport::Handler,
                             std::optional<Date> creationDate = std::nullopt);
Result<void> writeStoredPlist(const std::string& path, const std::string& what,
                              const PlistValue& value,
                              std::size_t maximumSize = kMaximumSettingsFileSize);

// Told (with the store's `what`) when a store's save is refused for its size
// and nobody else reports it; at most once until that store is written again.
// Run on the thread that saved. None by default (the log line stays).
using StoredFileTooLargeHandler = std::function<void(const std::string& what)>;
void setStoredFileTooLargeHandler(StoredFileTooLargeHandler handler);

}  // namespace platform
