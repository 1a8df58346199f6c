// Saved searches on the simulated desktop: the query language, the scopes,
// the walk over the real files and the run under a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SavedSearch.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSearch.h"
#include "support/TestEnvironment.h"

namespace saved_search_tests {

using namespace platform;
using platform::sim::SearchQuery;

namespace {

// One row of the table: a raw query, a file name to try it on, and whether the parsed query must
// accept that name.
struct QueryCase {
  const char* query;
  const char* name;
  bool matches;
};

// The rows show that * matches any run of characters, even none, so the empty name matches "*". A
// trailing c makes the comparison ignore case, and != turns the answer round. A backslash makes a
// star literal. The whole name must match, so "Report" fails on Report.pdf and "a*b*c" fails on
// aXbYbcd because the d is left over.
TEST(SearchQueryTest, ComparesNamesAsTheQuerySays) {
  const QueryCase cases[] = {
      {R"(kMDItemFSName == "*.pdf")", "Report.pdf", true},
      {R"(kMDItemFSName == "*.pdf")", "Report.PDF", false},
      {R"(kMDItemFSName == "*.pdf"c)", "Report.PDF", true},
      {R"(kMDItemDisplayName == "Re*t.*")", "Report.pdf", true},
      {R"(kMDItemFSName == "Report")", "Report.pdf", false},
      {R"(kMDItemFSName == "*")", "", true},
      {R"(kMDItemFSName == "a*b*c")", "aXbYbc", true},
      {R"(kMDItemFSName == "a*b*c")", "aXbYbcd", false},
      {R"(kMDItemFSName != "*.pdf")", "Report.pdf", false},
      {R"(kMDItemFSName != "*.pdf")", "Notes.txt", true},
      {R"(kMDItemFSName != "*.PDF"c)", "a.pdf", false},
      {R"(kMDItemFSName == "\*.txt")", "*.txt", true},
      {R"(kMDItemFSName == "\*.txt")", "a.txt", false},
      {R"(kMDItemFSName == "say \"hi\"")", "say \"hi\"", true},
      {R"(kMDItemFSName == "*.pdf" && kMDItemFSName == "R*")", "Report.pdf", true},
      {R"(kMDItemFSName == "*.pdf" && kMDItemFSName == "R*")", "Notes.pdf", false},
      {R"(kMDItemFSName == "*.pdf" || kMDItemFSName == "*.txt")", "Notes.txt", true},
      {R"(kMDItemFSName == "*.pdf" || kMDItemFSName == "*.txt")", "Notes.rtf", false},
      // && binds tighter than ||.
      {R"(kMDItemFSName == "a*" || kMDItemFSName == "*.x" && kMDItemFSName == "b*")", "a.y", true},
      {R"((kMDItemFSName == "a*" || kMDItemFSName == "*.x") && kMDItemFSName == "b*")", "a.y",
       false},
      {R"(((kMDItemFSName == "b*")))", "b", true},
  };
  // ASSERT stops at the first query that does not parse, since matches is then called through the
  // result.
  for (const auto& c : cases) {
    auto query = SearchQuery::parse(c.query);
    ASSERT_TRUE(query) << c.query;
    EXPECT_EQ(query->matches(c.name), c.matches) << c.query << " against " << c.name;
  }
}

// Every text here must be refused: a bare field, a single =, a field other than the two name
// fields, an unknown flag after the closing quote, unbalanced quotes or parentheses, a dangling or
// single-character operator, two comparisons with no operator between them, and a lone word.
TEST(SearchQueryTest, AnythingElseIsNotUnderstood) {
  for (const char* text : {
           "",
           "kMDItemFSName",
           R"(kMDItemFSName = "*.pdf")",
           R"(kMDItemContentType == "com.adobe.pdf")",
           R"(kMDItemFSName == "*.pdf"cd)",
           R"(kMDItemFSName == "*.pdf)",
           R"(kMDItemFSName == *.pdf)",
           R"((kMDItemFSName == "a")",
           R"(kMDItemFSName == "a"))",
           R"(kMDItemFSName == "a" &&)",
           R"(kMDItemFSName == "a" & kMDItemFSName == "b")",
           R"(kMDItemFSName == "a" kMDItemFSName == "b")",
           R"(true)",
       })
    EXPECT_FALSE(SearchQuery::parse(text)) << text;
  // Nesting is bounded; the bound itself is fine.
  const int limit = platform::sim::kSearchQueryMaximumNesting;
  // Wraps one comparison in depth pairs of parentheses; depth 2 gives ((kMDItemFSName == "a")).
  // The limit itself must parse and one level more must be refused.
  auto nested = [](int depth) {
    return std::string(depth, '(') + R"(kMDItemFSName == "a")" + std::string(depth, ')');
  };
  EXPECT_TRUE(SearchQuery::parse(nested(limit)));
  EXPECT_FALSE(SearchQuery::parse(nested(limit + 1)));
}

// Runs a 4000-character name of a's against patterns made of many stars. Sixty stars followed by b
// can never match, since the name holds no b. Five a's separated by stars do match.
TEST(SearchQueryTest, PatternsStayCheapOnHostileInput) {
  const std::string name(4000, 'a');
  EXPECT_FALSE(platform::sim::searchPatternMatches(std::string(60, '*') + "b", name, false));
  EXPECT_TRUE(platform::sim::searchPatternMatches("*a*a*a*a*a", name, false));
}

// Fixture helpers that build files under the test home, save searches as property lists in the
// saved-searches folder, and compose the dictionary a saved search is read from.
class SavedSearchTest : public QuorvantTest {
 protected:
  // Creates any missing parent folders, writes a one-byte file and returns its full path, so each
  // test can lay out a tree one call per file.
  std::string file(const std::string& relative) {
    std::string path = home + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  // The ASSERT inside this void helper returns only from the helper on failure, not from the
  // calling test.
  void saveSearch(const std::string& name, PlistDictionary contents) {
    std::filesystem::create_directories(savedSearchesDirectory());
    ASSERT_TRUE(writePlistFile(savedSearchesDirectory() + "/" + name + ".savedSearch",
                               PlistValue(std::move(contents))));
  }
  // Always sets RawQuery. SearchCriteria with FXScopeArrayOfPaths is added only when scopes is not
  // null, so search(q) gives a search with no scopes at all.
  static PlistDictionary search(const std::string& query, PlistValue scopes = {}) {
    PlistDictionary d{{"RawQuery", query}};
    if (!scopes.isNull())
      d["SearchCriteria"] = PlistDictionary{{"FXScopeArrayOfPaths", std::move(scopes)}};
    return d;
  }
};

// No scopes, or the home marker, give the home folder. The computer marker gives the home plus the
// listed folders, and a trailing slash is dropped. Relative paths and non-strings are left out,
// and /a/../b folds to /b. A scope value that is not an array, or criteria that are not a
// dictionary, fall back to the home.
TEST_F(SavedSearchTest, ScopesAreFoldersOrTheHomeAndWrongKindsCountAsMissing) {
  using platform::sim::savedSearchFromBytes;
  // Converts the dictionary to XML first, so the reader sees the same bytes a saved file would
  // hold, with /home/u as the home.
  auto read = [&](const PlistDictionary& d) {
    auto xml = plistToXML(PlistValue(d));
    return savedSearchFromBytes(xml.value(), "/home/u");
  };
  auto scopes = [&](PlistValue value) { return read(search("q", std::move(value)))->scopes; };
  using Folders = std::vector<std::string>;
  EXPECT_EQ(scopes({}), Folders{"/home/u"});
  EXPECT_EQ(scopes(PlistArray{"kMDQueryScopeHome"}), Folders{"/home/u"});
  EXPECT_EQ(scopes(PlistArray{"kMDQueryScopeComputer", "/data/x/"}),
            (Folders{"/home/u", "/data/x"}));
  EXPECT_EQ(scopes(PlistArray{"relative/x", 7, "/a/../b"}), Folders{"/b"});
  EXPECT_EQ(scopes(PlistValue("/data")), Folders{"/home/u"});
  EXPECT_EQ(read(search("q"))->rawQuery, "q");
  // A RawQuery that is not a string, or a missing one, makes the whole read fail rather than give
  // an empty query.
  EXPECT_FALSE(read(PlistDictionary{{"RawQuery", 3}}));
  EXPECT_FALSE(read(PlistDictionary{}));
  EXPECT_FALSE(savedSearchFromBytes("not a property list", "/home/u"));
  auto criteriaOfWrongKind = search("q");
  criteriaOfWrongKind["SearchCriteria"] = PlistArray{"/data"};
  EXPECT_EQ(read(criteriaOfWrongKind)->scopes, Folders{"/home/u"});
}

// Results come back sorted with A before a before b. Names that start with a dot are skipped along
// with everything under them. Symbolic links are matched by their own names but never entered:
// in.pdf is found through its real folder, and the loop link back to home is listed once without
// recursion.
TEST_F(SavedSearchTest, WalksNamesInOrderSkippingDotNamesAndNeverFollowingLinks) {
  file("b.pdf");
  file("A.pdf");
  file("a/z.pdf");
  file("a/c.txt");
  file(".hidden/x.pdf");
  file(".dot.pdf");
  file("outside/target/in.pdf");
  // link.pdf points at a folder that holds a .pdf, and a/loop points back at the home.
  std::filesystem::create_directory_symlink(home + "/outside/target", home + "/link.pdf");
  std::filesystem::create_directory_symlink(home, home + "/a/loop");
  auto query = SearchQuery::parse(R"(kMDItemFSName == "*.pdf" || kMDItemFSName == "loop")");
  auto found = platform::sim::findEntries(*query, {home});
  EXPECT_EQ(found, (std::vector<std::string>{home + "/A.pdf", home + "/a/loop", home + "/a/z.pdf",
                                             home + "/b.pdf", home + "/link.pdf",
                                             home + "/outside/target/in.pdf"}));
  // A scope inside another adds nothing twice.
  EXPECT_EQ(platform::sim::findEntries(*query, {home, home + "/a"}).size(), found.size());
}

// The third argument caps how many entries are taken. With five matching files, a cap of 3 gives
// 3, and the default cap is the 100000 checked below.
TEST_F(SavedSearchTest, LooksAtNoMoreThanTheLimit) {
  for (int i = 0; i < 5; ++i) file("f" + std::to_string(i) + ".pdf");
  auto query = SearchQuery::parse(R"(kMDItemFSName == "*")");
  EXPECT_EQ(platform::sim::findEntries(*query, {home}, 3).size(), 3u);
  EXPECT_EQ(platform::sim::findEntries(*query, {home}).size(), 5u);
  EXPECT_EQ(platform::sim::kSavedSearchMaximumEntries, 100000u);
}

// The name holds quotes and a semicolon. The event keeps it as given, and formatLine quotes it,
// escapes the inner quotes with backslashes and adds the result count. The c flag lets *.PDF match
// Report.pdf, while Notes.txt is left out.
TEST_F(SavedSearchTest, RunsBySavedNameAndRecordsTheRun) {
  file("Docs/Report.pdf");
  file("Docs/Notes.txt");
  const std::string name = "my \"odd\"; search";
  saveSearch(name, search(R"(kMDItemFSName == "*.PDF"c)", PlistArray{"kMDQueryScopeHome"}));
  EXPECT_EQ(runSavedSearch(name), std::vector<std::string>{home + "/Docs/Report.pdf"});
  auto events = sim::SimEvents::shared().ofKind("search");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, name);
  EXPECT_EQ(sim::SimEvents::formatLine(events[0]),
            "[   0.000] search \"my \\\"odd\\\"; search\" (1 results)");
}

// Six names must all give no results: an empty name, a missing file, a query on an unknown field,
// a file that is not a valid property list, and two names with .. parts. Even a failed run records
// a search event with 0 results, so there are six events.
TEST_F(SavedSearchTest, FailsWithoutResultsForBadNamesFilesAndQueries) {
  file("Report.pdf");
  saveSearch("unknown words", search(R"(kMDItemKind == "PDF")"));
  std::filesystem::create_directories(home + "/elsewhere");
  ASSERT_TRUE(writePlistFile(home + "/elsewhere/escape.savedSearch",
                             PlistValue(search(R"(kMDItemFSName == "*")"))));
  // A truncated plist, so the file exists but cannot be read.
  std::ofstream(savedSearchesDirectory() + "/broken.savedSearch") << "<plist>";
  for (const std::string name : {"", "missing", "unknown words", "broken", "../../elsewhere/escape",
                                 "../Saved Searches/unknown words"}) {
    EXPECT_TRUE(runSavedSearch(name).empty()) << name;
  }
  auto texts = sim::SimEvents::shared().ofKind("search");
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(sim::SimEvents::formatLine(texts[1]), "[   0.000] search \"missing\" (0 results)");
}

}  // namespace

}  // namespace saved_search_tests
