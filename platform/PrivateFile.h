#pragma once
// Files that hold the user's private data (clipboard contents): readable and
// writable by the owner alone from the moment they exist.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Error.h"

namespace platform {

// Writes as writeFileAtomically does (a flushed temporary renamed over the
// path, never half a file), but the file is 0600 whatever the umask or the
// mode of the file it replaces. A creation date given is on the file before
// it takes its name, so the name is never seen without it.
Result<void> writePrivateFileAtomically(const std::string& path, const void* bytes,
                                        std::size_t length,
                                        std::optional<Date> creationDate = std::nullopt);

// When `name` in `folder` is the temporary file of an atomic write whose
// writer is gone (another process that no longer runs, or a minute old), the
// name of the file it was meant to become; none for anything else (links,
// folders, a live writer's file, names that only look alike).
std::optional<std::string> abandonedTemporaryTarget(const std::string& folder,
                                                    const std::string& name);

}  // namespace platform
