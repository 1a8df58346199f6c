/*
 * Records that a file was opened in a shared XBEL bookmark list by editing only that file's entry
 * in the file's text. noteRecentDocumentOpened first checks that GLib can parse the whole list.
 * layoutOf then finds, in the raw text, the root tags and the entry whose href matches the file's
 * URI. A small list made of the root start tag and that entry is loaded by GLib, stamped and
 * serialised again, and bookmarkElementOf cuts the new element out of it. That element is inserted
 * before the root end tag and the old one is erased; the result must read back before it is
 * written atomically. When no list file exists, a fresh GLib list is stamped and written through
 * save; seedRecentDocuments does the same for several paths.
 */
#include "platform/sim/SimRecentDocuments.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RecentDocuments.h"

namespace platform::sim {

namespace {

// Deleter for BookmarkFile, so each GLib list is freed on every return path.
struct BookmarkFree {
  void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFree>;

// All list errors share this domain and code 1; only the message tells them apart.
Error listError(const std::string& what) {
  return makeError("SimRecentDocuments", 1, what);
}

// Empty result when GLib cannot convert the path; a relative path fails, since g_filename_to_uri
// needs an absolute one. Callers treat empty as "not a path".
std::string uriOfPath(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}

// Adds or updates the entry for `uri`, passing exec "true" and count 1 for the application. The
// cast drops the fraction, so 12.9 seconds becomes 12.
void stamp(GBookmarkFile* file, const std::string& uri, const std::string& application,
           double secondsSince1970) {
  GDateTime* time = g_date_time_new_from_unix_utc(static_cast<gint64>(secondsSince1970));
  g_bookmark_file_set_mime_type(file, uri.c_str(), "application/octet-stream");
  g_bookmark_file_set_application_info(file, uri.c_str(), application.c_str(), "true", 1, time,
                                       nullptr);
  g_bookmark_file_set_visited_date_time(file, uri.c_str(), time);
  g_date_time_unref(time);
}

// Writes the whole GLib list over the list file, so it is used only where no existing text has to
// be kept. `data` is freed on each path out.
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
  // The folder part of the path, up to its last slash, is made first.
  auto made = ensureDirectory(path.substr(0, path.rfind('/')));
  if (!made) {
    g_free(data);
    return made;
  }
  auto written = writeFileAtomically(path, data, length);
  g_free(data);
  return written;
}

// Where one element of the list's text lies: [begin, end).
struct Span {
  // A begin of npos means "not found"; found() looks at begin alone.
  std::size_t begin = std::string::npos, end = std::string::npos;
  bool found() const { return begin != std::string::npos; }
};

// The text of an attribute value with XML's entities read.
std::string unescapedAttribute(const std::string& value) {
  // A value that does not parse, such as one holding a bare '&' or '<', gives an empty string.
  // Since the URI is never empty, that value then matches no entry.
  GError* error = nullptr;
  // GLib's markup parser does the reading: a one-element document.
  std::string result;
  GMarkupParser parser{};
  parser.start_element = [](GMarkupParseContext*, const gchar*, const gchar** names,
                            const gchar** values, gpointer data, GError**) {
    // `names[0]` is set only when the attribute `v` is present; its value is copied into `result`
    // through the user data.
    if (names[0]) *static_cast<std::string*>(data) = values[0];
  };
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS,
                                                            &result, nullptr);
  // Wrapped in double quotes, so a '"' taken from a single-quoted attribute makes the parse fail.
  const std::string element = "<a v=\"" + value + "\"/>";
  // On failure `result` is cleared, even if the callback already set it.
  if (!g_markup_parse_context_parse(context, element.data(), static_cast<gssize>(element.size()),
                                    &error))
    result.clear();
  if (error) g_error_free(error);
  g_markup_parse_context_free(context);
  return result;
}

// The value of attribute `name` in a start tag's text, as written.
std::optional<std::string> attributeOf(const std::string& tag, const std::string& name) {
  // A match counts only when whitespace comes before it and optional spaces, '=', optional spaces
  // and a quote come after it. For example, `<bookmark href = 'a&amp;b'>` with "href" gives
  // `a&amp;b`, with entities still unread.
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (starts && p < tag.size() && tag[p] == '=') {
      ++p;
      while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        const std::size_t close = tag.find(tag[p], p + 1);
        // An unterminated quote gives none.
        if (close == std::string::npos) return std::nullopt;
        return tag.substr(p + 1, close - p - 1);
      }
    }
    // Search again past this occurrence, e.g. past "href" inside "xhref".
    at += name.size();
  }
  return std::nullopt;
}

// The '>' that ends the tag starting at `at`; one inside a quoted value does not.
std::size_t tagEnd(const std::string& text, std::size_t at) {
  // `quote` holds the open quote character while one is open.
  char quote = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

// Lets "<bookmark" match "<bookmark href=...>" but not "<bookmarks>".
bool isNameEnd(char c) {
  return c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c));
}

// The list's parts as written: the root's start tag, the root's end tag and
// the bookmark element of `uri` (comments, CDATA and instructions skipped).
struct Layout {
  Span root, rootEnd, bookmark;
};

// The root is the first `<xbel` tag, and rootEnd is the last `</xbel` seen, since it is
// overwritten each time. The entry runs from the first `<bookmark` whose unescaped href equals
// `uri` to the next `</bookmark`.
std::optional<Layout> layoutOf(const std::string& text, const std::string& uri) {
  Layout layout;
  std::size_t i = 0;
  // Only `open.begin` is used, and it is set at the matching start tag.
  Span open;  // a bookmark element being read
  while ((i = text.find('<', i)) != std::string::npos) {
    // When the end marker is missing, `i` becomes npos, which ends the loop below.
    auto skipTo = [&](const char* end) {
      const std::size_t close = text.find(end, i);
      i = close == std::string::npos ? std::string::npos : close + std::strlen(end);
    };
    if (text.compare(i, 4, "<!--") == 0) {
      skipTo("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipTo("]]>");
    } else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
      skipTo(">");
    } else {
      const std::size_t close = tagEnd(text, i);
      if (close == std::string::npos) return std::nullopt;
      const std::string tag = text.substr(i, close + 1 - i);
      const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
      auto named = [&](const char* name) {
        const std::size_t n = std::strlen(name);
        return tag.size() > n && tag.compare(0, n, name) == 0 && isNameEnd(tag[n]);
      };
      if (!layout.root.found() && named("<xbel")) {
        layout.root = {i, close + 1};
      } else if (named("</xbel")) {
        layout.rootEnd = {i, close + 1};
      } else if (!layout.bookmark.found() && named("<bookmark")) {
        auto href = attributeOf(tag, "href");
        if (href && unescapedAttribute(*href) == uri) {
          open.begin = i;
          if (selfClosing) layout.bookmark = {i, close + 1};
        }
      } else if (open.found() && !layout.bookmark.found() && named("</bookmark")) {
        layout.bookmark = {open.begin, close + 1};
      }
      i = close + 1;
    }
    if (i == std::string::npos) break;
  }
  // No layout when either root tag is missing or the end tag comes before the start tag ends.
  if (!layout.root.found() || !layout.rootEnd.found() || layout.rootEnd.begin < layout.root.end)
    return std::nullopt;
  // A matching start tag that never closes cannot be cut out.
  if (open.found() && !layout.bookmark.found()) return std::nullopt;
  return layout;
}

// The element GLib writes for one entry, from a list holding only it.
std::optional<std::string> bookmarkElementOf(GBookmarkFile* file) {
  // The list holds one entry, so the text from the first "<bookmark " to the end of the last
  // "</bookmark>" is that whole element. A serialisation error gives none.
  gsize length = 0;
  gchar* data = g_bookmark_file_to_data(file, &length, nullptr);
  if (!data) return std::nullopt;
  const std::string text(data, length);
  g_free(data);
  const std::size_t begin = text.find("<bookmark ");
  const std::size_t end = text.rfind("</bookmark>");
  if (begin == std::string::npos || end == std::string::npos) return std::nullopt;
  return text.substr(begin, end + std::strlen("</bookmark>") - begin);
}

// [begin, end) widened to whole lines when the span is alone on its line.
Span wholeLines(const std::string& text, Span span) {
  // Example: in "  <a/>\n<b/>" the span [2,6) of "<a/>" widens to [0,7), which takes in its indent
  // and its "\n".
  std::size_t begin = span.begin;
  while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
  std::size_t end = span.end;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  const bool lineStart = begin == 0 || text[begin - 1] == '\n';
  if (!lineStart) return span;
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') return {begin, end + 1};
  return end == text.size() ? Span{begin, end} : span;
}

}  // namespace

Result<void> noteRecentDocumentOpened(const std::string& path, const std::string& applicationName) {
  const std::string uri = uriOfPath(path);
  if (uri.empty()) return listError("not a path: " + path);
  // An empty application name is recorded as "Desktop".
  const std::string application = applicationName.empty() ? "Desktop" : applicationName;
  const double now = Date::now().secondsSince1970;
  auto contents = readFileContents(recentDocumentsFilePath(), kRecentDocumentsFileLimit);
  if (!contents) {
    // Any read failure other than a missing file is returned, and the file is left untouched.
    if (contents.error().code != ENOENT) return contents.error();
    // With no file yet there is nothing to keep, so a list holding only this entry is written.
    BookmarkFile file(g_bookmark_file_new());
    stamp(file.get(), uri, application, now);
    return save(file.get());
  }
  // Someone else's list: unreadable, it is not replaced by ours.
  auto unreadable = [&](const std::string& what) {
    return listError("the recent documents list cannot be read: " + what);
  };
  {
    // The parse is only a check, and the list is freed at the block's end. The edit itself works
    // on the text, so GLib never rewrites other entries.
    BookmarkFile whole(g_bookmark_file_new());
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_data(whole.get(), contents->data(), contents->size(), &error)) {
      std::string what = error ? error->message : "unreadable";
      if (error) g_error_free(error);
      return unreadable(what);
    }
  }
  const std::string& text = *contents;
  auto layout = layoutOf(text, uri);
  if (!layout) return unreadable("its elements cannot be told apart");
  // The entry alone, read and stamped by GLib as the whole list would be:
  // its title, groups and other programs' records go with it.
  std::string single = text.substr(0, layout->root.end);
  if (layout->bookmark.found())
    single += text.substr(layout->bookmark.begin, layout->bookmark.end - layout->bookmark.begin);
  single += "</xbel>";
  BookmarkFile entry(g_bookmark_file_new());
  // If this small document does not load, the whole edit is refused.
  if (!g_bookmark_file_load_from_data(entry.get(), single.data(), single.size(), nullptr))
    return unreadable("the entry of " + path + " cannot be read");
  stamp(entry.get(), uri, application, now);
  auto element = bookmarkElementOf(entry.get());
  if (!element) return listError("cannot write the entry of " + path);
  // Every other byte stays: the old entry leaves, the new one goes last, as
  // the most recently visited.
  Span end = wholeLines(text, layout->rootEnd);
  const bool endOwnsLine = end.begin != layout->rootEnd.begin || end.begin == 0 ||
                           text[end.begin - 1] == '\n';
  // The insertion happens at `end.begin`. The erase below reuses offsets from `text`, which stay
  // valid for an element that lies before that point.
  std::string edited = text.substr(0, end.begin);
  if (!endOwnsLine) edited += "\n";
  edited += "  " + *element + "\n" + text.substr(end.begin);
  if (layout->bookmark.found()) {
    const Span old = wholeLines(text, layout->bookmark);
    edited.erase(old.begin, old.end - old.begin);
  }
  // A list GLib takes but the program's reader does not (a NUL inside, say)
  // is left as it was rather than edited into one nobody reads.
  auto readBack = recentDocumentsFromData(edited);
  if (!readBack || std::none_of(readBack->begin(), readBack->end(),
                                [&](const RecentDocumentItem& item) { return item.path == path; }))
    return unreadable("the edited list would not read back");
  const std::string file = recentDocumentsFilePath();
  // The file already exists here, so no folder is made, unlike in save.
  return writeFileAtomically(file, edited.data(), edited.size());
}

// Any entry at the path, even an unreadable file or a symlink, counts as an existing list and
// gives success without writing.
Result<void> seedRecentDocuments(const std::vector<std::string>& paths) {
  struct stat st;
  if (lstat(recentDocumentsFilePath().c_str(), &st) == 0) return {};
  BookmarkFile file(g_bookmark_file_new());
  const double now = Date::now().secondsSince1970;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string uri = uriOfPath(paths[i]);
    // One bad path stops the seeding before anything is written.
    if (uri.empty()) return listError("not a path: " + paths[i]);
    // One second apart, the first most recent.
    stamp(file.get(), uri, "Desktop", now - 1.0 - static_cast<double>(i));
  }
  return save(file.get());
}

}  // namespace platform::sim
