/*
 * Parses the desktop's recently-used bookmark file with GLib into local-file items, the most
 * recently used first, and watches the file's folder for changes. recentDocumentsSnapshot reads
 * the file and hands its text to recentDocumentsFromData, which filters entries through
 * localPathOfURI, dates them through visitOf and names them through displayNameOf. Observers live
 * in a single ListWatcher that the folder monitor holds as its delegate. The first observer
 * creates the watcher and monitor, and removing the last one destroys both.
 */
#include "platform/RecentDocuments.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "platform/FolderMonitor.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/ThreadCheck.h"

namespace platform {

namespace {

// Deleter that lets unique_ptr release a GLib object through its own free function, and does
// nothing for null.
template <class T, void (*Free)(T*)>
struct GFree {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
// g_free takes a gpointer, so this wrapper supplies the void(gchar*) signature that GFree's
// template parameter requires.
void freeChars(gchar* p) {
  g_free(p);
}
using GString_ = std::unique_ptr<gchar, GFree<gchar, freeChars>>;
using BookmarkFile = std::unique_ptr<GBookmarkFile, GFree<GBookmarkFile, g_bookmark_file_free>>;

// Microseconds since the epoch; entries without a date sort last.
gint64 usecOf(GDateTime* time) {
  if (!time) return G_MININT64;
  return g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
}

// Tries the three getters in turn and frees any GError each sets; an entry with none of the three
// dates gets G_MININT64.
gint64 visitOf(GBookmarkFile* file, const char* uri) {
  // The time of the last visit, else of the last change, else of the adding.
  for (auto get : {g_bookmark_file_get_visited_date_time, g_bookmark_file_get_modified_date_time,
                   g_bookmark_file_get_added_date_time}) {
    GError* error = nullptr;
    GDateTime* time = get(file, uri, &error);
    if (error) g_error_free(error);
    if (time) return usecOf(time);
  }
  return G_MININT64;
}

std::optional<std::string> localPathOfURI(const char* uri) {
  // The length is checked first, so an oversized address is never parsed.
  if (std::strlen(uri) > kRecentDocumentsValueLimit) return std::nullopt;
  // Only file: URIs, compared without regard to case, can name a local path.
  if (g_ascii_strncasecmp(uri, "file:", 5) != 0) return std::nullopt;
  GError* error = nullptr;
  gchar* host = nullptr;
  // The path and the host are both owned here and freed by the GString_ wrappers; on failure the
  // path is null and the error is dropped.
  GString_ path(g_filename_from_uri(uri, &host, &error));
  if (error) g_error_free(error);
  GString_ hostName(host);
  // Another machine's file would have to be mounted first: never.
  if (hostName && g_ascii_strcasecmp(hostName.get(), "localhost") != 0) return std::nullopt;
  // An empty or relative result is rejected, so every item carries an absolute path.
  if (!path || !*path || path.get()[0] != '/') return std::nullopt;
  return std::string(path.get());
}

std::string displayNameOf(GBookmarkFile* file, const char* uri, const std::string& path) {
  GError* error = nullptr;
  GString_ title(g_bookmark_file_get_title(file, uri, &error));
  if (error) g_error_free(error);
  // A missing, empty or overlong title falls back to the display basename, and to the raw path if
  // even that fails.
  if (title && *title && std::strlen(title.get()) <= kRecentDocumentsValueLimit)
    return std::string(title.get());
  GString_ name(g_filename_display_basename(path.c_str()));
  return name ? std::string(name.get()) : path;
}

}  // namespace

std::string recentDocumentsFilePath() {
  return homeDirectory() + "/.local/share/recently-used.xbel";
}

std::optional<std::vector<RecentDocumentItem>> recentDocumentsFromData(const std::string& data) {
  // Checked before g_utf8_make_valid, so the copy that call makes is bounded by the file limit.
  if (data.size() > kRecentDocumentsFileLimit) return std::nullopt;
  GString_ valid(g_utf8_make_valid(data.data(), static_cast<gssize>(data.size())));
  BookmarkFile file(g_bookmark_file_new());
  GError* error = nullptr;
  if (!g_bookmark_file_load_from_data(file.get(), valid.get(), std::strlen(valid.get()), &error)) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  gsize count = 0;
  // The URI array is freed with g_strfreev only after every entry has been read from it; order
  // records each URI's index in it.
  gchar** uris = g_bookmark_file_get_uris(file.get(), &count);
  // Keeps the sort key and the original position beside each item, so ties are broken the same way
  // every time.
  struct Entry {
    gint64 visited;
    std::size_t order;
    RecentDocumentItem item;
  };
  std::vector<Entry> entries;
  for (gsize i = 0; i < count; ++i) {
    auto path = localPathOfURI(uris[i]);
    if (!path) continue;
    entries.push_back(Entry{visitOf(file.get(), uris[i]), i,
                            RecentDocumentItem{displayNameOf(file.get(), uris[i], *path), *path}});
  }
  g_strfreev(uris);
  // Descending by visit time, then by position: two entries with the same time at positions 0 and
  // 3 come out as 3, then 0.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.visited != b.visited ? a.visited > b.visited : a.order > b.order;
  });
  std::vector<RecentDocumentItem> items;
  items.reserve(entries.size());
  for (auto& entry : entries) items.push_back(std::move(entry.item));
  return items;
}

std::optional<std::vector<RecentDocumentItem>> recentDocumentsSnapshot() {
  auto contents = readFileContents(recentDocumentsFilePath(), kRecentDocumentsFileLimit);
  if (!contents) {
    // A missing file is an empty list, not a failure; any other read error, including a file over
    // the limit, is nullopt.
    if (contents.error().code == ENOENT) return std::vector<RecentDocumentItem>{};
    return std::nullopt;
  }
  return recentDocumentsFromData(*contents);
}

// ---------------------------------------------------------------- changes

namespace {

// The folder monitor's delegate. It owns the observer table and remembers the file's last seen
// version, which decides whether a batch with lost events touched the list.
class ListWatcher : public FolderMonitorDelegate {
 public:
  explicit ListWatcher(std::string filePath)
      : filePath_(std::move(filePath)), seen_(fileVersionOf(filePath_)) {}
  void folderMonitorDidReceiveEvents(const std::vector<FolderEvent>& events) override {
    bool touched = false;
    for (const auto& event : events) {
      // Events may have been lost: only a file that changed counts.
      if (event.flags & kFolderEventMustScanSubfolders)
        touched = touched || fileVersionOf(filePath_) != seen_;
      else if (event.path == filePath_)
        touched = true;
    }
    // Updated after every batch, whether or not it touched the file, so the next comparison starts
    // from what was last delivered.
    seen_ = fileVersionOf(filePath_);
    if (!touched) return;
    std::vector<long> tokens;
    for (auto& [token, observer] : observers) tokens.push_back(token);
    // An observer may remove others (or itself) while they are told.
    for (long token : tokens) {
      auto it = observers.find(token);
      if (it == observers.end()) continue;
      // A copy, so that erasing the entry during the call does not destroy the function that is
      // running.
      auto observer = it->second;
      if (observer) observer();
    }
  }
  const std::string& filePath() const { return filePath_; }
  std::map<long, std::function<void()>> observers;

 private:
  std::string filePath_;
  // nullopt compares unequal to any real version, so the file appearing or vanishing counts as a
  // change.
  std::optional<FileVersion> seen_;
};

// The one watcher and its monitor; both are null while no observer is registered.
struct Watch {
  std::shared_ptr<ListWatcher> watcher;
  std::unique_ptr<FolderMonitor> monitor;
};

Watch& watch() {
  // Outlives every observer, also at exit.
  static NeverDestroyed<Watch> w;
  return w.get();
}
// Used only on the main thread, like the functions that increment it.
long nextObserverToken = 1;

}  // namespace

long addRecentDocumentsObserver(std::function<void()> observer) {
  assertMainThread("addRecentDocumentsObserver");
  Watch& w = watch();
  const std::string path = recentDocumentsFilePath();
  // A new watcher is made on first use and whenever the list's path has changed since the last
  // one; the registered observers move over to it.
  if (!w.watcher || w.watcher->filePath() != path) {
    auto observers = w.watcher ? std::move(w.watcher->observers) : decltype(w.watcher->observers){};
    // The old monitor is destroyed before the watcher it delegates to is replaced.
    w.monitor.reset();
    w.watcher = std::make_shared<ListWatcher>(path);
    w.watcher->observers = std::move(observers);
    const std::string folder = path.substr(0, path.rfind('/'));
    // Programs that keep the list make the folder as they write it; it is
    // made here so its changes can be watched from the start.
    (void)ensureDirectory(folder);
    // The list lies directly in the folder: nothing below it is watched.
    w.monitor = std::make_unique<FolderMonitor>(folder, 0.0, 1);
    w.monitor->setDelegate(w.watcher);
    (void)w.monitor->start();
  }
  long token = nextObserverToken++;
  w.watcher->observers[token] = std::move(observer);
  return token;
}

void removeRecentDocumentsObserver(long token) {
  assertMainThread("removeRecentDocumentsObserver");
  Watch& w = watch();
  if (!w.watcher) return;
  w.watcher->observers.erase(token);
  // Once the last observer is gone the folder is no longer watched, and the next add starts a
  // fresh watcher.
  if (w.watcher->observers.empty()) {
    w.monitor.reset();
    w.watcher.reset();
  }
}

}  // namespace platform
