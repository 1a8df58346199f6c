#include "platform/sim/SimRecentDocuments.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RecentDocuments.h"

namespace platform::sim {

namespace {

struct BookmarkFree {
  void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFree>;

Error listError(const std::string& what) {
  return makeError("SimRecentDocuments", 1, what);
}

std::string uriOfPath(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}

void stamp(GBookmarkFile* file, const std::string& uri, const std::string& application,
           double secondsSince1970) {
  GDateTime* time = g_date_time_new_from_unix_utc(static_cast<gint64>(secondsSince1970));
  g_bookmark_file_set_mime_type(file, uri.c_str(), "application/octet-stream");
  g_bookmark_file_set_application_info(file, uri.c_str(), application.c_str(), "true", 1, time,
                                       nullptr);
  g_bookmark_file_set_visited_date_time(file, uri.c_str(), time);
  g_date_time_unref(time);
}

Result<void> save(GBookmarkFile* file) {
  gsize length = 0;
  GError* error = nullptr;
  gchar* data = g_bookmark_file_to_data(file, &length, &error);
  if (!data) {
    std::string what = error ? error->message : "cannot write the list";
    if (error) g_error_free(error);
    return listError(what);
  }
  const std::string path = recentDocumentsFilePath();
  auto made = ensureDirectory(path.substr(0, path.rfind('/')));
  if (!made) {
    g_free(data);
    return made;
  }
  auto written = writeFileAtomically(path, data, length);
  g_free(data);
  return written;
}

// Only the most recently visited stay.
void trim(GBookmarkFile* file) {
  gsize count = 0;
  gchar** uris = g_bookmark_file_get_uris(file, &count);
  std::vector<std::pair<gint64, std::string>> visits;
  for (gsize i = 0; i < count; ++i) {
    GDateTime* time = g_bookmark_file_get_visited_date_time(file, uris[i], nullptr);
    visits.emplace_back(time ? g_date_time_to_unix(time) : G_MININT64, uris[i]);
  }
  g_strfreev(uris);
  std::stable_sort(visits.begin(), visits.end(),
                   [](auto& a, auto& b) { return a.first > b.first; });
  for (std::size_t i = kSimRecentDocumentsKept; i < visits.size(); ++i)
    g_bookmark_file_remove_item(file, visits[i].second.c_str(), nullptr);
}

}  // namespace

Result<void> noteRecentDocumentOpened(const std::string& path, const std::string& applicationName) {
  const std::string uri = uriOfPath(path);
  if (uri.empty()) return listError("not a path: " + path);
  BookmarkFile file(g_bookmark_file_new());
  auto contents = readFileContents(recentDocumentsFilePath(), kRecentDocumentsFileLimit);
  if (contents) {
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_data(file.get(), contents->data(), contents->size(), &error)) {
      std::string what = error ? error->message : "unreadable";
      if (error) g_error_free(error);
      // Someone else's list: not replaced by ours.
      return listError("the recent documents list cannot be read: " + what);
    }
  } else if (contents.error().code != ENOENT) {
    return contents.error();
  }
  stamp(file.get(), uri, applicationName.empty() ? "Desktop" : applicationName,
        Date::now().secondsSince1970);
  trim(file.get());
  return save(file.get());
}

Result<void> seedRecentDocuments(const std::vector<std::string>& paths) {
  struct stat st;
  if (lstat(recentDocumentsFilePath().c_str(), &st) == 0) return {};
  BookmarkFile file(g_bookmark_file_new());
  const double now = Date::now().secondsSince1970;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string uri = uriOfPath(paths[i]);
    if (uri.empty()) return listError("not a path: " + paths[i]);
    // One second apart, the first most recent.
    stamp(file.get(), uri, "Desktop", now - 1.0 - static_cast<double>(i));
  }
  return save(file.get());
}

}  // namespace platform::sim
