/*
 * Runs a saved search on the simulated desktop: it reads a .savedSearch property list, turns its
 * raw query into a tree of file-name comparisons, walks the scope folders and returns the matching
 * paths. SearchQuery keeps its nodes in one flat vector with children named by index. QueryParser
 * appends each node after its children, and the query's root is the index it returns.
 * runSavedSearch calls evaluateSavedSearch, which reads the file, then calls savedSearchFromBytes,
 * SearchQuery::parse and findEntries in that order. Every run, failed or not, is recorded as a
 * "search" event.
 */
#include "platform/sim/SimSearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimEvents.h"

namespace platform::sim {

namespace {

// Only ASCII A–Z are folded, so any other byte, including each byte of a non-ASCII letter, must
// match exactly.
char folded(char c, bool ignoringCase) {
  return ignoringCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads a query: or := and ("||" and)*, and := primary ("&&" primary)*,
// primary := "(" or ")" | NAME ("==" | "!=") "PATTERN"[c].
class QueryParser {
 public:
  // Nodes are written straight into the vector it is handed, which is the query's own node list.
  QueryParser(std::string_view text, std::vector<SearchQuery::Node>& nodes)
      : text_(text), nodes_(nodes) {}

  // The whole text must be used up: `kMDItemFSName == "a" junk` parses a comparison, but the
  // leftover text makes it fail.
  std::optional<std::size_t> parseAll() {
    auto root = parseAny(0);
    skipBlanks();
    if (!root || at_ != text_.size()) return std::nullopt;
    return root;
  }

 private:
  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // This is a plain prefix test after blanks, with no word boundary; `kMDItemFSNameX ==` takes the
  // name and then fails at `X`.
  bool take(std::string_view word) {
    skipBlanks();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  std::optional<std::size_t> group(SearchQuery::Node::Kind kind,
                                   std::vector<std::size_t> children) {
    // A single operand is returned as it is, so `a && b` yields one All node while a lone `a` adds
    // no wrapper.
    if (children.size() == 1) return children.front();
    SearchQuery::Node node;
    node.kind = kind;
    node.children = std::move(children);
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
  }
  // depth counts the open parentheses around this point and is passed down to parsePrimary.
  std::optional<std::size_t> parseAny(int depth) {
    std::vector<std::size_t> children;
    do {
      auto child = parseAll(depth);
      if (!child) return std::nullopt;
      children.push_back(*child);
    } while (take("||"));
    return group(SearchQuery::Node::Kind::Any, std::move(children));
  }
  std::optional<std::size_t> parseAll(int depth) {
    std::vector<std::size_t> children;
    do {
      auto child = parsePrimary(depth);
      if (!child) return std::nullopt;
      children.push_back(*child);
    } while (take("&&"));
    return group(SearchQuery::Node::Kind::All, std::move(children));
  }
  std::optional<std::size_t> parsePrimary(int depth) {
    if (take("(")) {
      // An opening parenthesis at the nesting limit fails the parse, which bounds the recursion
      // for texts like "((((...".
      if (depth >= kSearchQueryMaximumNesting) return std::nullopt;
      auto inner = parseAny(depth + 1);
      if (!inner || !take(")")) return std::nullopt;
      return inner;
    }
    SearchQuery::Node node;
    // Both attribute names are matched against the same entry name.
    if (!take("kMDItemFSName") && !take("kMDItemDisplayName")) return std::nullopt;
    if (take("!="))
      node.negated = true;
    else if (!take("=="))
      return std::nullopt;
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    if (at_ >= text_.size()) return std::nullopt;
    node.pattern = std::string(text_.substr(start, at_ - start));
    ++at_;
    // Modifiers stand right after the closing quote.
    while (at_ < text_.size() && text_[at_] >= 'a' && text_[at_] <= 'z') {
      // Any lowercase letter other than c rejects the query; a repeated "cc" is accepted.
      if (text_[at_] != 'c') return std::nullopt;
      node.ignoringCase = true;
      ++at_;
    }
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
  }

  std::string_view text_;
  std::vector<SearchQuery::Node>& nodes_;
  std::size_t at_ = 0;
};

// Any kMDQueryScope constant means the home folder, and relative text is dropped. "/Users/a/Docs/"
// normalizes and loses its trailing slash to become "/Users/a/Docs", while "/" stays "/".
std::string scopeFolder(const std::string& scope, const std::string& home) {
  if (scope.starts_with("kMDQueryScope")) return home;
  if (!scope.starts_with("/")) return {};
  std::string folder = std::filesystem::path(scope).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// For example, "a*c" against "abc": a matches, and the star records starP=2 and starN=1. The c
// fails against b, so it retries from p=2 with n=2. Then c matches and the result is true.
bool searchPatternMatches(std::string_view pattern, std::string_view name, bool ignoringCase) {
  // Greedy matching that goes back only to the latest '*': linear in practice,
  // never worse than pattern length times name length.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      // A backslash makes the next character literal, so "\*" matches a star; a lone trailing
      // backslash is compared literally.
      const bool quoted = pattern[p] == '\\' && p + 1 < pattern.size();
      const char wanted = pattern[quoted ? p + 1 : p];
      if (folded(wanted, ignoringCase) == folded(name[n], ignoringCase)) {
        p += quoted ? 2 : 1;
        ++n;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<SearchQuery> SearchQuery::parse(std::string_view text) {
  // The length check, along with the nesting limit, bounds the parser's work before it starts.
  if (text.size() > kSearchQueryMaximumLength) return std::nullopt;
  SearchQuery query;
  QueryParser parser(text, query.nodes_);
  auto root = parser.parseAll();
  if (!root) return std::nullopt;
  query.root_ = *root;
  return query;
}

bool SearchQuery::matches(std::string_view name) const {
  return matches(root_, name);
}

bool SearchQuery::matches(std::size_t index, std::string_view name) const {
  const Node& node = nodes_[index];
  switch (node.kind) {
    case Node::Kind::Comparison:
      // Comparing with negated turns a match into a failure for "!=".
      return searchPatternMatches(node.pattern, name, node.ignoringCase) != node.negated;
    case Node::Kind::All:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](std::size_t child) { return matches(child, name); });
    case Node::Kind::Any:
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](std::size_t child) { return matches(child, name); });
  }
  return false;
}

// RawQuery must be a string, while SearchCriteria and its scope array are optional. Non-string or
// relative scopes are skipped, and no usable scope means the home folder. Duplicate scopes are
// kept here; findEntries removes duplicate paths.
std::optional<SavedSearchDefinition> savedSearchFromBytes(std::string_view bytes,
                                                          const std::string& home) {
  auto value = plistFromBytes(bytes.data(), bytes.size());
  if (!value) return std::nullopt;
  const auto* root = value.value().dictionary();
  if (!root) return std::nullopt;
  const auto* rawQuery = find(*root, "RawQuery");
  if (!rawQuery || !rawQuery->string()) return std::nullopt;
  SavedSearchDefinition definition;
  definition.rawQuery = *rawQuery->string();
  const auto* criteria = find(*root, "SearchCriteria");
  const auto* scopes = criteria && criteria->dictionary()
                           ? find(*criteria->dictionary(), "FXScopeArrayOfPaths")
                           : nullptr;
  if (scopes && scopes->array())
    for (const auto& scope : *scopes->array())
      if (scope.string())
        if (auto folder = scopeFolder(*scope.string(), home); !folder.empty())
          definition.scopes.push_back(folder);
  if (definition.scopes.empty()) definition.scopes.push_back(home);
  return definition;
}

// This is a depth-first walk with an explicit stack, and each folder's entries are sorted by name.
// Results therefore come in preorder with sorted siblings. The scope folders themselves are never
// matched, only their contents.
std::vector<std::string> findEntries(const SearchQuery& query,
                                     const std::vector<std::string>& folders,
                                     std::size_t maximumEntries) {
  namespace fs = std::filesystem;
  struct Entry {
    std::string name;
    bool isFolder = false;
  };
  struct Level {
    std::string folder;
    std::vector<Entry> entries;
    std::size_t next = 0;
  };
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  // looked counts the non-hidden entries listed across all roots. Once it reaches maximumEntries,
  // no more entries are listed and no folders are opened, though entries already listed are still
  // checked.
  std::size_t looked = 0;
  auto list = [&](const std::string& folder) {
    Level level{folder, {}, 0};
    std::error_code error;
    // A folder that cannot be opened or read gives an empty or partial level instead of an error.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator() && looked < maximumEntries;
         it.increment(error)) {
      std::string name = it->path().filename().string();
      // Dot-named entries are neither matched nor entered.
      if (name.starts_with(".")) continue;
      ++looked;
      // The entry's own type, from the listing where it says: a link to a
      // folder is not a folder here.
      std::error_code typeError;
      const bool isLink = it->is_symlink(typeError);
      const bool isFolder = !isLink && !typeError && it->is_directory(typeError) && !typeError;
      level.entries.push_back({std::move(name), isFolder});
    }
    std::sort(level.entries.begin(), level.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return level;
  };
  for (const auto& root : folders) {
    std::vector<Level> stack;
    stack.push_back(list(root));
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.entries.size()) {
        stack.pop_back();
        continue;
      }
      // The entry is copied, and its path built, before the push below, because a push_back can
      // reallocate the stack and leave `level` dangling.
      const Entry entry = level.entries[level.next++];
      // Under "/" this avoids a doubled slash in the path.
      std::string path = level.folder == "/" ? "/" + entry.name : level.folder + "/" + entry.name;
      // seen keeps overlapping scopes, such as ~ and ~/Documents, from reporting a path twice; the
      // first scope to reach a path keeps it.
      if (query.matches(entry.name) && seen.insert(path).second) found.push_back(path);
      // Folders are entered whether or not their own name matched.
      if (entry.isFolder && looked < maximumEntries) stack.push_back(list(path));
    }
  }
  return found;
}

std::optional<std::vector<std::string>> evaluateSavedSearch(const std::string& name) {
  // The name is a file name, never a path or anything a shell would read.
  if (name.empty()) return std::nullopt;
  auto path = childPath(savedSearchesDirectory(), name + ".savedSearch");
  // Any failure along the way, whether path, read, plist or query, ends the search with no result.
  if (!path) return std::nullopt;
  auto bytes = readFileContents(path.value(), kSavedSearchMaximumFileSize);
  if (!bytes) return std::nullopt;
  auto definition = savedSearchFromBytes(bytes.value(), homeDirectory());
  if (!definition) return std::nullopt;
  auto query = SearchQuery::parse(definition->rawQuery);
  if (!query) return std::nullopt;
  return findEntries(*query, definition->scopes);
}

SimSearch& SimSearch::shared() {
  // NeverDestroyed keeps the single instance alive through program exit.
  static NeverDestroyed<SimSearch> instance;
  return instance.get();
}

std::vector<std::string> SimSearch::runSavedSearch(const std::string& name) {
  // A failed search counts as zero results, and its event is still recorded with the quoted name
  // and that count.
  auto found = evaluateSavedSearch(name).value_or(std::vector<std::string>{});
  SimEvents::shared().record(
      "search", name, SimEvents::quote(name) + " (" + std::to_string(found.size()) + " results)");
  return found;
}

}  // namespace platform::sim
