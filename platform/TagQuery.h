#pragma once
// Searches for files by their Finder tags and labels (platform/FileTags.h)
// below one folder, the run's home by default: every file and folder there,
// its own tags and label read where it lies. Symbolic links are never
// entered or reported, names beginning with "." (and what lies in them) are
// left out, and at most kMaximumTagQueryEntries entries are looked at. Tag
// names are compared as values, whole and exactly. No other program runs.
// Unreadable folders and a spent budget are logged with what was left out.
//
// A live query gathers its first results on the background queue and keeps
// them up to date: it watches its folder (platform/FolderMonitor, attribute
// changes included) and looks again at what changed, and it hears of the
// platform's own tag and label writes at once. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaximumTagQueryEntries = 100000;

// One comparison; a query matches a file when any of its terms does.
struct TagQueryTerm {
  // AnyTagName: the file carries at least one tag name.
  enum class Kind { LabelEquals, TagsContain, AnyTagName };
  Kind kind = Kind::TagsContain;
  int label = 0;     // LabelEquals: the label number (0 matches files without one)
  std::string name;  // TagsContain: one of the file's tag names equals it

  static TagQueryTerm labelEquals(int label) { return {Kind::LabelEquals, label, {}}; }
  static TagQueryTerm tagsContain(std::string name) {
    return {Kind::TagsContain, 0, std::move(name)};
  }
  static TagQueryTerm anyTagName() { return {Kind::AnyTagName, 0, {}}; }
};

struct TagQueryResult {
  std::string displayName;  // the file's name, U+FFFD for bytes that are not UTF-8
  std::string path;
  bool operator==(const TagQueryResult&) const = default;
};

// Display names ignoring the case of ASCII letters, then bytewise; paths
// break ties.
bool tagQueryResultPrecedes(const TagQueryResult& a, const TagQueryResult& b);

// Whether the entry at `path` (not followed when it is a link) matches.
bool entryMatchesTagQuery(const std::string& path, const std::vector<TagQueryTerm>& terms);

// The entries below `root` that match, sorted by display name.
std::vector<TagQueryResult> runTagQuery(const std::vector<TagQueryTerm>& terms,
                                        const std::string& root);
std::vector<TagQueryResult> runTagQuery(const std::vector<TagQueryTerm>& terms);

// The paths of the entries below `root` (default: the home folder) that
// carry at least one tag name, in walking order.
std::vector<std::string> pathsOfEntriesWithTagNames(const std::string& root);
std::vector<std::string> pathsOfEntriesWithTagNames();

// The platform's own writes call it: every live query looks at the entry
// again, at once on the main thread (from elsewhere on the main queue).
void noteFileTagsChanged(const std::string& path);

// For quitting: every gathering under way stops after its current entry;
// returns once none runs. Main thread.
void endTagQueryGatherings();

class LiveTagQuery {
 public:
  // Nothing is gathered until start.
  LiveTagQuery(std::vector<TagQueryTerm> terms, std::string root);
  explicit LiveTagQuery(std::vector<TagQueryTerm> terms);
  // Stops first.
  ~LiveTagQuery();
  LiveTagQuery(const LiveTagQuery&) = delete;
  LiveTagQuery& operator=(const LiveTagQuery&) = delete;

  const std::vector<TagQueryTerm>& terms() const;
  const std::string& root() const;

  // Starts watching and gathers the results in the background; they arrive
  // on the main thread, which calls the handler. A folder that cannot be
  // watched still gives its first results (and those of the platform's own
  // writes). False when already running.
  bool start();
  // Also ends a gathering under way after its current entry.
  void stop();
  bool isRunning() const;
  // Running, and the first results are not in yet.
  bool isGathering() const;

  // The current results, sorted by display name.
  const std::vector<TagQueryResult>& results() const;

  // Called on the main thread once the first results are in, and after an
  // update changed them (never within start). Replaces the one before.
  void setUpdateHandler(std::function<void()> handler);
  // While disabled, changes wait and the results stay as they are; enabling
  // looks at what waited.
  void disableUpdates();
  void enableUpdates();

  // Looks again at these paths (and what lies below a folder among them), as
  // after the folder monitor's events; `rescan` looks at everything. Answers
  // whether the results changed (the handler was then called).
  bool update(const std::vector<std::string>& paths, bool rescan = false);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
