#pragma once
// The simulated desktop's search tool: the searches are simulated, the files
// are real. A saved search is the property list
// "~/Library/Saved Searches/NAME.savedSearch" with the query under
// "RawQuery" and the folders searched under "SearchCriteria" ->
// "FXScopeArrayOfPaths" (absolute paths; the scope words "kMDQueryScope..."
// mean the home folder; none given: the home folder).
//
// Queries compare a file's name, `kMDItemFSName` or `kMDItemDisplayName`
// (here the same), with `==` or `!=` against a quoted pattern in which `*`
// stands for any run of characters and a backslash takes the next character
// as it is; the modifier `c` after the closing quote ignores the case of
// ASCII letters. Comparisons combine with `&&` (binding tighter) and `||`
// and group with parentheses. Anything else makes the search fail.
//
// Each run is recorded as a "search" event: `search "NAME" (N results)`.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/SearchBackend.h"

namespace platform::sim {

// Entries looked at by one search, at most; the rest are not searched.
inline constexpr std::size_t kSavedSearchMaximumEntries = 100000;
// Saved-search files larger than this are not read.
inline constexpr std::size_t kSavedSearchMaximumFileSize = 1u << 20;
inline constexpr std::size_t kSearchQueryMaximumLength = 64u * 1024;
inline constexpr int kSearchQueryMaximumNesting = 64;

// Whether `name` fits `pattern` ('*' any run of bytes, '\' quotes the next).
bool searchPatternMatches(std::string_view pattern, std::string_view name, bool ignoringCase);

class SearchQuery {
 public:
  // None for text outside the language above.
  static std::optional<SearchQuery> parse(std::string_view text);
  bool matches(std::string_view name) const;

  struct Node {
    enum class Kind { Comparison, All, Any } kind = Kind::Comparison;
    bool negated = false;
    bool ignoringCase = false;
    std::string pattern;
    std::vector<std::size_t> children;
  };

 private:
  bool matches(std::size_t node, std::string_view name) const;
  std::vector<Node> nodes_;
  std::size_t root_ = 0;
};

struct SavedSearchDefinition {
  std::string rawQuery;
  // Absolute folders, in the file's order.
  std::vector<std::string> scopes;
};

// A saved search read from property-list bytes; none without a "RawQuery"
// text. Values of the wrong kind count as missing.
std::optional<SavedSearchDefinition> savedSearchFromBytes(std::string_view bytes,
                                                          const std::string& home);

// The paths of the entries below the folders whose names the query accepts:
// each folder's entries in name order, depth first, names beginning with "."
// and what lies inside them left out, links listed but never followed, at
// most `maximumEntries` entries looked at, each path once.
std::vector<std::string> findEntries(const SearchQuery& query,
                                     const std::vector<std::string>& folders,
                                     std::size_t maximumEntries = kSavedSearchMaximumEntries);

// Reads and runs the saved search of that name; none when the name is not a
// plain file name, the file cannot be read or its query is not understood.
std::optional<std::vector<std::string>> evaluateSavedSearch(const std::string& name);

class SimSearch : public SearchBackend {
 public:
  static SimSearch& shared();
  std::vector<std::string> runSavedSearch(const std::string& name) override;
};

}  // namespace platform::sim
