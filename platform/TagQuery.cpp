/*
 * Finds files and folders below a root (the home folder by default) whose extended attributes
 * match tag terms, either once or live. Both kinds walk the tree breadth first, skipping hidden
 * names and links, up to kMaximumTagQueryEntries entries, and sort matches with
 * tagQueryResultPrecedes. A live query gathers its first results on a background thread, then
 * applies folder-monitor events and noteFileTagsChanged reports, queuing them while it is still
 * gathering or its updates are disabled. A process-wide registry lets noteFileTagsChanged reach
 * running queries, and a counter lets endTagQueryGatherings cancel background walks and wait for
 * them.
 */
#include "platform/TagQuery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/Dispatch.h"
#include "platform/FileTags.h"
#include "platform/FolderMonitor.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/RtfReader.h"

namespace platform {

namespace {

// The kernel's own limit on one attribute's value; longer values are skipped.
constexpr std::size_t kMaximumValueLength = 65536;

// The attribute's value, without following a link; none when absent or
// unreadable.
std::optional<std::string> attribute(const std::string& path, const std::string& name) {
  // A value that fits 256 bytes is read in one call. On ERANGE the size is asked for and a buffer
  // one byte larger is tried. This repeats up to three times in case the value grows between
  // calls, and values over 65536 bytes are refused.
  char small[256];
  ssize_t n = lgetxattr(path.c_str(), name.c_str(), small, sizeof small);
  if (n >= 0) return std::string(small, static_cast<std::size_t>(n));
  if (errno != ERANGE) return std::nullopt;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0 || static_cast<std::size_t>(size) > kMaximumValueLength) return std::nullopt;
    std::string value(static_cast<std::size_t>(size) + 1, '\0');
    n = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

// As fileLabelNumber reads it: one digit 0 to 7 between blanks, else 0.
int labelOf(const std::string& path) {
  // Examples: " 3\n" gives 3, "12" gives 0 because its first and last non-blanks differ, and "x"
  // gives 0; a missing attribute also gives 0.
  auto value = attribute(path, kFileLabelAttribute);
  if (!value) return 0;
  const char* space = " \t\r\n";
  auto first = value->find_first_not_of(space);
  if (first == std::string::npos) return 0;
  auto last = value->find_last_not_of(space);
  if (last != first) return 0;
  const char c = (*value)[first];
  return c >= '0' && c <= '0' + kMaximumFileLabel ? c - '0' : 0;
}

std::string lastComponent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TagQueryResult resultFor(const std::string& path) {
  return {replacingInvalidUTF8(lastComponent(path)), path};
}

char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a walk left out, for the log.
struct WalkReport {
  std::size_t unreadable = 0;
  std::string firstUnreadable;
  bool budgetSpent = false;
  void noteUnreadable(const std::string& folder) {
    if (unreadable++ == 0) firstUnreadable = folder;
  }
};

// Walks `top` breadth first: each entry that is no link and whose name does
// not begin with "." is handed to `visit` (with whether it is a folder);
// folders are entered. Stops once `budget` entries were looked at, or when
// `cancelled` is set. Links are never entered, so a link loop is no loop.
template <class Visit>
void walk(const std::string& top, std::size_t& budget, Visit&& visit, WalkReport* report = nullptr,
          const std::atomic<bool>* cancelled = nullptr) {
  // The budget is passed by reference, so the caller sees what is left. Each name not starting
  // with "." costs one unit, even a link or an entry fstatat fails on, which is then skipped;
  // hidden names cost nothing.
  std::deque<std::string> folders{top};
  while (!folders.empty() && budget > 0) {
    if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
    const std::string folder = std::move(folders.front());
    folders.pop_front();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (report) report->noteUnreadable(folder);
      continue;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      if (report) report->noteUnreadable(folder);
      continue;
    }
    while (budget > 0) {
      if (cancelled && cancelled->load(std::memory_order_relaxed)) break;
      struct dirent* entry = ::readdir(dir);
      if (!entry) break;
      const char* name = entry->d_name;
      if (name[0] == '.') continue;
      --budget;
      unsigned char type = entry->d_type;
      // Where d_type is unknown, fstatat without following links decides, and anything that is
      // neither a folder nor a link counts as a file.
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_LNK) continue;
      // Joining under "/" avoids a double slash: "/" and "usr" give "/usr", while "/home" and "u"
      // give "/home/u".
      std::string path = folder == "/" ? "/" + std::string(name) : folder + "/" + name;
      const bool isFolder = type == DT_DIR;
      visit(path, isFolder);
      if (isFolder) folders.push_back(std::move(path));
    }
    ::closedir(dir);
  }
  if (report && budget == 0 && !folders.empty()) report->budgetSpent = true;
}

void logLeftOut(const std::string& root, const WalkReport& report) {
  if (report.unreadable > 0)
    systemLog(LogLevel::Notice,
              format("Tag search below %@ left out %ld unreadable folder(s), the first %@", root,
                     static_cast<long>(report.unreadable), report.firstUnreadable));
  if (report.budgetSpent)
    systemLog(LogLevel::Notice,
              format("Tag search below %@ stopped after %ld entries; the rest was left out", root,
                     static_cast<long>(kMaximumTagQueryEntries)));
}

// Background gatherings under way, so quitting can wait for their end.
struct Gatherings {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
};
Gatherings& gatherings() {
  static NeverDestroyed<Gatherings> g;
  return g.get();
}

}  // namespace

bool tagQueryResultPrecedes(const TagQueryResult& a, const TagQueryResult& b) {
  // Names compare byte by byte with ASCII letters folded, then the shorter one first, then
  // case-sensitively, then by path. So "apple" precedes "Banana", and "ABC" precedes "abc" because
  // 'A' is below 'a'.
  const std::string& x = a.displayName;
  const std::string& y = b.displayName;
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char p = folded(x[i]), q = folded(y[i]);
    if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  }
  if (x.size() != y.size()) return x.size() < y.size();
  if (x != y) return x < y;
  return a.path < b.path;
}

bool entryMatchesTagQuery(const std::string& path, const std::vector<TagQueryTerm>& terms) {
  // Terms are alternatives: the first that matches returns true, and an empty list matches
  // nothing. Each attribute is read at most once per entry, by the first term that needs it.
  if (terms.empty()) return false;
  std::optional<int> label;
  std::optional<std::vector<std::string>> names;
  for (const auto& term : terms) {
    if (term.kind == TagQueryTerm::Kind::LabelEquals) {
      if (!label) label = labelOf(path);
      if (*label == term.label) return true;
    } else {
      // One read of the names serves every term that needs them.
      if (!names) {
        auto value = attribute(path, kFileTagsAttribute);
        names = value ? decodeFileTagNames(*value) : std::vector<std::string>{};
      }
      // AnyTagName matches an entry with at least one decoded name; any other name term needs an
      // exactly equal, case-sensitive name.
      if (term.kind == TagQueryTerm::Kind::AnyTagName) {
        if (!names->empty()) return true;
      } else if (std::find(names->begin(), names->end(), term.name) != names->end()) {
        return true;
      }
    }
  }
  return false;
}

std::vector<TagQueryResult> runTagQuery(const std::vector<TagQueryTerm>& terms,
                                        const std::string& root) {
  std::vector<TagQueryResult> results;
  if (terms.empty()) return results;
  std::size_t budget = kMaximumTagQueryEntries;
  WalkReport report;
  walk(
      root, budget,
      [&](const std::string& path, bool) {
        if (entryMatchesTagQuery(path, terms)) results.push_back(resultFor(path));
      },
      &report);
  logLeftOut(root, report);
  std::sort(results.begin(), results.end(), tagQueryResultPrecedes);
  return results;
}

std::vector<TagQueryResult> runTagQuery(const std::vector<TagQueryTerm>& terms) {
  return runTagQuery(terms, homeDirectory());
}

std::vector<std::string> pathsOfEntriesWithTagNames(const std::string& root) {
  std::vector<std::string> paths;
  std::size_t budget = kMaximumTagQueryEntries;
  WalkReport report;
  walk(
      root, budget,
      [&](const std::string& path, bool) {
        auto value = attribute(path, kFileTagsAttribute);
        // Unlike runTagQuery, paths come back in walk order, unsorted; an attribute that decodes
        // to no names does not count.
        if (value && !decodeFileTagNames(*value).empty()) paths.push_back(path);
      },
      &report);
  logLeftOut(root, report);
  return paths;
}

std::vector<std::string> pathsOfEntriesWithTagNames() {
  return pathsOfEntriesWithTagNames(homeDirectory());
}

// ---------------------------------------------------------------- live queries

struct LiveTagQuery::Impl : FolderMonitorDelegate, std::enable_shared_from_this<Impl> {
  Impl(std::vector<TagQueryTerm> t, std::string r) : terms(std::move(t)), root(std::move(r)) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
  }

  std::vector<TagQueryTerm> terms;
  std::string root;
  bool running = false;
  std::unique_ptr<FolderMonitor> monitor;
  // The matching entries by path, and the same sorted for callers.
  std::map<std::string, TagQueryResult> matches;
  std::vector<TagQueryResult> results;
  std::function<void()> handler;
  // Counts disableUpdates calls not yet matched by enableUpdates; while it is positive, changes
  // only collect in waiting and rescanWaiting.
  int disabled = 0;
  std::set<std::string> waiting;
  bool rescanWaiting = false;
  // The first gathering runs in the background; until its results are in,
  // changes wait as while disabled.
  bool gathered = false;
  std::shared_ptr<std::atomic<bool>> cancelled;

  void folderMonitorDidReceiveEvents(const std::vector<FolderEvent>& events) override {
    std::vector<std::string> paths;
    bool rescan = false;
    for (const auto& event : events) {
      // One event that asks for subfolders to be scanned, or reports an unmount, turns the whole
      // batch into a full rescan.
      if (event.flags & (kFolderEventMustScanSubfolders | kFolderEventUnmounted)) rescan = true;
      paths.push_back(event.path);
    }
    update(paths, rescan);
  }

  // Inside the root, below it, and no name on the way begins with ".".
  bool isSearched(const std::string& path) const {
    // With root "/home/u", "/home/u" itself is not searched but "/home/u/a" is. "/home/uv/a" fails
    // the separator check, and "/home/u/.cache/x" is left out for its hidden name, as walk would
    // leave it.
    if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0) return false;
    if (root != "/" && path[root.size()] != '/') return false;
    for (std::size_t i = root.size(); i < path.size(); ++i)
      if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '.') return false;
    return path.back() != '/';
  }

  // Touches only what it is handed: runs on any thread.
  static std::map<std::string, TagQueryResult> gather(const std::vector<TagQueryTerm>& terms,
                                                      const std::string& root, WalkReport* report,
                                                      const std::atomic<bool>* cancelled) {
    std::map<std::string, TagQueryResult> found;
    std::size_t budget = kMaximumTagQueryEntries;
    walk(
        root, budget,
        [&](const std::string& path, bool) {
          if (entryMatchesTagQuery(path, terms)) found[path] = resultFor(path);
        },
        report, cancelled);
    return found;
  }

  void gatherAll() {
    WalkReport report;
    matches = gather(terms, root, &report, nullptr);
    logLeftOut(root, report);
  }

  // The first gathering's results arrive on the main thread.
  void gatheringEnded(std::map<std::string, TagQueryResult> found, const WalkReport& report) {
    // The walk's results replace matches, then changes queued during the walk are applied. If
    // updates are disabled, those changes are put back to wait and the results are only sorted.
    // The handler runs either way.
    gathered = true;
    logLeftOut(root, report);
    matches = std::move(found);
    // What changed while the walk ran is looked at again.
    std::set<std::string> now;
    now.swap(waiting);
    const bool all = rescanWaiting;
    rescanWaiting = false;
    if (disabled > 0) {
      waiting.swap(now);
      rescanWaiting = all;
      sortResults();
    } else {
      apply(now, all);
    }
    if (auto call = handler) call();
  }

  bool eraseBelow(const std::string& path) {
    // Keys are sorted, so everything below the path lies together from lower_bound of path + "/".
    // For "/h/a" this removes "/h/a/x" and "/h/a/y/z" but not "/h/ab".
    bool changed = matches.erase(path) > 0;
    const std::string prefix = path + "/";
    for (auto it = matches.lower_bound(prefix);
         it != matches.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
      it = matches.erase(it);
      changed = true;
    }
    return changed;
  }

  bool lookAt(const std::string& path) {
    bool changed = eraseBelow(path);
    struct stat st;
    // A path that is gone or is a link only loses its matches. Otherwise it is tested again, and a
    // folder is walked with a fresh budget and no report, so nothing is logged for it.
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return changed;
    auto note = [&](const std::string& entry) {
      if (entryMatchesTagQuery(entry, terms)) {
        matches[entry] = resultFor(entry);
        changed = true;
      }
    };
    note(path);
    if (S_ISDIR(st.st_mode)) {
      std::size_t budget = kMaximumTagQueryEntries;
      walk(path, budget, [&](const std::string& entry, bool) { note(entry); });
    }
    return changed;
  }

  bool apply(const std::set<std::string>& paths, bool rescan) {
    // Change is judged by comparing the sorted results with this copy, so callers hear of an
    // update only when what they see differs.
    const auto before = results;
    if (rescan) {
      gatherAll();
    } else {
      // A folder looked at covers what lies in it.
      std::string covered;
      for (const auto& path : paths) {
        // Descendants that directly follow a looked-at folder in the sorted set are skipped: of
        // "/h/a", "/h/a/x" and "/h/b", only the first and last are looked at.
        if (!covered.empty() && path.compare(0, covered.size() + 1, covered + "/") == 0) continue;
        lookAt(path);
        covered = path;
      }
    }
    sortResults();
    return results != before;
  }

  void sortResults() {
    results.clear();
    results.reserve(matches.size());
    for (const auto& [path, result] : matches) results.push_back(result);
    std::sort(results.begin(), results.end(), tagQueryResultPrecedes);
  }

  bool update(const std::vector<std::string>& paths, bool rescan) {
    if (!running) return false;
    for (const auto& path : paths) {
      std::string p = path;
      while (p.size() > 1 && p.back() == '/') p.pop_back();
      if (isSearched(p)) waiting.insert(std::move(p));
    }
    rescanWaiting = rescanWaiting || rescan;
    // Paths and any rescan request accumulate until the first gathering is in and no
    // disableUpdates is outstanding; true is returned only when the results changed.
    if (!gathered || disabled > 0 || (waiting.empty() && !rescanWaiting)) return false;
    std::set<std::string> now;
    now.swap(waiting);
    const bool all = rescanWaiting;
    rescanWaiting = false;
    if (!apply(now, all)) return false;
    // The handler may stop or free the query: a copy is called.
    if (auto call = handler) call();
    return true;
  }
};

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<LiveTagQuery::Impl>> queries;
};
Registry& registry() {
  static NeverDestroyed<Registry> r;
  return r.get();
}

void tellQueries(const std::string& path) {
  std::vector<std::shared_ptr<LiveTagQuery::Impl>> live;
  {
    // Strong references are taken under the lock, and updates run after it is released, because a
    // handler that calls stop takes this same lock.
    std::lock_guard lock(registry().mutex);
    auto& list = registry().queries;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }),
               list.end());
    for (auto& weak : list)
      if (auto query = weak.lock()) live.push_back(std::move(query));
  }
  for (auto& query : live) query->update({path}, false);
}

}  // namespace

void noteFileTagsChanged(const std::string& path) {
  // Queries are always updated on the main thread; from another thread, the path is copied into a
  // block posted there.
  if (isMainThread()) return tellQueries(path);
  dispatchMainAsync([path] { tellQueries(path); });
}

LiveTagQuery::LiveTagQuery(std::vector<TagQueryTerm> terms, std::string root)
    : impl_(std::make_shared<Impl>(std::move(terms), std::move(root))) {}

LiveTagQuery::LiveTagQuery(std::vector<TagQueryTerm> terms)
    : LiveTagQuery(std::move(terms), homeDirectory()) {}

LiveTagQuery::~LiveTagQuery() {
  stop();
}

const std::vector<TagQueryTerm>& LiveTagQuery::terms() const {
  return impl_->terms;
}

const std::string& LiveTagQuery::root() const {
  return impl_->root;
}

bool LiveTagQuery::start() {
  // Starting a running query returns false. Otherwise earlier matches and results are dropped and
  // gathered is cleared, so isGathering holds until the first walk reports.
  if (impl_->running) return false;
  impl_->running = true;
  impl_->gathered = false;
  impl_->matches.clear();
  impl_->results.clear();
  // Watching starts before the walk, so nothing changed during it is missed.
  impl_->monitor = std::make_unique<FolderMonitor>(impl_->root);
  impl_->monitor->setDelegate(impl_);
  // A monitor that fails to start is dropped, and start still returns true. The query then hears
  // of changes only through noteFileTagsChanged and update.
  if (!impl_->monitor->start()) impl_->monitor.reset();
  {
    std::lock_guard lock(registry().mutex);
    registry().queries.push_back(impl_);
  }
  // Each start gets a fresh flag. A result from an earlier start that is still in flight fails the
  // impl->cancelled != cancelled check and is discarded.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  impl_->cancelled = cancelled;
  std::weak_ptr<Impl> weak = impl_;
  {
    std::lock_guard lock(gatherings().mutex);
    ++gatherings().running;
  }
  dispatchGlobalAsync([weak, cancelled, terms = impl_->terms, root = impl_->root] {
    auto report = std::make_shared<WalkReport>();
    auto found = std::make_shared<std::map<std::string, TagQueryResult>>(
        Impl::gather(terms, root, report.get(), cancelled.get()));
    // A cancelled walk posts nothing. The main thread checks again, since a stop or a restart may
    // come after posting.
    if (!cancelled->load())
      dispatchMainAsync([weak, cancelled, found, report] {
        auto impl = weak.lock();
        if (!impl || cancelled->load() || impl->cancelled != cancelled) return;
        impl->gatheringEnded(std::move(*found), *report);
      });
    std::lock_guard lock(gatherings().mutex);
    if (--gatherings().running == 0) gatherings().ended.notify_all();
  });
  return true;
}

bool LiveTagQuery::isGathering() const {
  return impl_->running && !impl_->gathered;
}

void endTagQueryGatherings() {
  {
    // Every registered query's current walk is told to stop; walk checks the flag before each
    // entry.
    std::lock_guard lock(registry().mutex);
    for (auto& weak : registry().queries)
      if (auto query = weak.lock())
        if (query->cancelled) query->cancelled->store(true);
  }
  std::unique_lock lock(gatherings().mutex);
  gatherings().ended.wait(lock, [] { return gatherings().running == 0; });
}

void LiveTagQuery::stop() {
  // Stopping twice does nothing more. Dropping the flag discards a gathering in flight, while
  // matches and results are kept, so results() still returns the last list.
  if (!impl_->running) return;
  impl_->running = false;
  if (impl_->cancelled) impl_->cancelled->store(true);
  impl_->cancelled.reset();
  impl_->monitor.reset();
  impl_->waiting.clear();
  impl_->rescanWaiting = false;
  std::lock_guard lock(registry().mutex);
  auto& list = registry().queries;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](auto& w) {
                              auto query = w.lock();
                              return !query || query == impl_;
                            }),
             list.end());
}

bool LiveTagQuery::isRunning() const {
  return impl_->running;
}

const std::vector<TagQueryResult>& LiveTagQuery::results() const {
  return impl_->results;
}

void LiveTagQuery::setUpdateHandler(std::function<void()> handler) {
  impl_->handler = std::move(handler);
}

void LiveTagQuery::disableUpdates() {
  ++impl_->disabled;
}

void LiveTagQuery::enableUpdates() {
  // An enable without a matching disable is ignored. The last matching one applies what collected
  // meanwhile, passing an empty path list.
  if (impl_->disabled > 0 && --impl_->disabled == 0) impl_->update({}, false);
}

bool LiveTagQuery::update(const std::vector<std::string>& paths, bool rescan) {
  return impl_->update(paths, rescan);
}

}  // namespace platform
