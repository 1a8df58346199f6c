#pragma once
// The desktop's list of recently used documents: the freedesktop
// recently-used.xbel file in the home's data folder, read through GLib's
// bookmark file, and its changes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RecentDocumentItem {
  // The entry's title, else the file's name.
  std::string displayName;
  std::string path;
  bool operator==(const RecentDocumentItem&) const = default;
};

// Another program's file: larger files are not read, larger values skipped.
inline constexpr std::size_t kRecentDocumentsFileLimit = 8u << 20;
inline constexpr std::size_t kRecentDocumentsValueLimit = 64u << 10;

// ~/.local/share/recently-used.xbel
std::string recentDocumentsFilePath();

// The entries of an xbel document with a local file behind them, the most
// recently visited first (entries visited at the same time keep the file's
// order, later ones first). Invalid UTF-8 is replaced before parsing; an
// entry whose address is too long or not a local file is left out, a title
// too long is not used. Nullopt when the text is no bookmark file.
std::optional<std::vector<RecentDocumentItem>> recentDocumentsFromData(const std::string& data);

// The list as the file holds it now; empty when there is no file, nullopt
// when it is too large or cannot be read. Any thread.
std::optional<std::vector<RecentDocumentItem>> recentDocumentsSnapshot();

// Observers run on the main run loop in the default mode, once for each
// delivery of the list folder's monitor that touched the file. Returns a
// token for removeRecentDocumentsObserver. Main thread only.
long addRecentDocumentsObserver(std::function<void()> observer);
void removeRecentDocumentsObserver(long token);

}  // namespace platform
