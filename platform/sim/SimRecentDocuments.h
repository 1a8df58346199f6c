#pragma once
// The simulated desktop's recent documents: whoever opens a file (another
// application, or this program through the workspace) puts it first in
// ~/.local/share/recently-used.xbel. The list is shared with other programs:
// only the opened file's entry is written (by GLib, as desktop programs write
// it) and moved to the end; every other byte of the file stays.
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform::sim {

// `path` was opened by the application named `applicationName` now (the
// run's clock). A list file that cannot be read is left as it is.
Result<void> noteRecentDocumentOpened(const std::string& path, const std::string& applicationName);
// Writes the list with these paths, most recent first, when the home has no
// list file yet.
Result<void> seedRecentDocuments(const std::vector<std::string>& paths);

}  // namespace platform::sim
