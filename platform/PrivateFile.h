#pragma once
// Files that hold the user's private data (clipboard contents): readable and
// writable by the owner alone from the moment they exist.
#include <cstddef>
#include <string>

#include "platform/Error.h"

namespace platform {

// Writes as writeFileAtomically does (a flushed temporary renamed over the
// path, never half a file), but the file is 0600 whatever the umask or the
// mode of the file it replaces.
Result<void> writePrivateFileAtomically(const std::string& path, const void* bytes,
                                        std::size_t length);

}  // namespace platform
