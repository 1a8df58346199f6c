// Saved searches and script files of file items: the search under its own
// name or a copy's, the result entries and their titles, the notice of a
// long search, and scripts that run instead of opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DecorationManager/DecorationManager.h"
#include "Item/Files/FileItem.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimEvents.h"

namespace file_item_saved_search_tests {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::sim::SimEvents;
using MenuItems = std::vector<std::shared_ptr<platform::MenuItem>>;

namespace {

// Lists entry titles, with each separator shown as "-".
std::vector<std::string> titles(const MenuItems& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

// Each result takes `step` seconds to make.
class SlowSearchItem : public FileItem {
 public:
  // Builds the item through Item::make with no name, then sets the per-result delay after
  // construction.
  static std::shared_ptr<SlowSearchItem> make(const std::string& path, double step) {
    auto item = Item::make<SlowSearchItem>([&](SlowSearchItem& i) {
      return i.initWithFrame(platform::Rect(0, 0, 64, 64), std::nullopt, path);
    });
    item->step_ = step;
    return item;
  }
  // Advances the manual clock by `step_` before each result entry is built, so search time is
  // simulated and exact.
  std::shared_ptr<platform::MenuItem> menuItemForSearchPath(const std::string& path) override {
    platform::manualClock()->setNow(platform::clock().now() + step_);
    return FileItem::menuItemForSearchPath(path);
  }

 private:
  double step_ = 0;
};

// Fixture that writes saved-search property lists and reads back the searches the simulation ran.
class FileItemSavedSearchTest : public ItemTest {
 protected:
  // A search for names matching `pattern` below the home folder.
  std::string saveSearch(const std::string& relative, const std::string& pattern) {
    const std::string path = home + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The query matches file names against `pattern`, scoped to the home folder.
    PlistDictionary search{{"RawQuery", "kMDItemFSName == \"" + pattern + "\""},
                           {"SearchCriteria", PlistDictionary{{"FXScopeArrayOfPaths",
                                                               PlistArray{"kMDQueryScopeHome"}}}}};
    EXPECT_TRUE(platform::writePlistFile(path, PlistValue(search)));
    return path;
  }
  std::shared_ptr<FileItem> item(const std::string& path) {
    return FileItem::itemWithFrame(kFrame, std::nullopt, path);
  }
  // Runs appendSavedSearchEntries on an empty vector, so the result holds only what it appends.
  static MenuItems entriesOf(FileItem& item) {
    MenuItems entries;
    item.appendSavedSearchEntries(entries);
    return entries;
  }
  // Each "search" event's text is the name under which a search was run.
  static std::vector<std::string> searchedNames() {
    return SimEvents::shared().textsOfKind("search");
  }
  // Uses the error_code form, so a missing folder yields an empty list instead of throwing.
  static std::vector<std::string> savedSearchesFolder() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e :
         std::filesystem::directory_iterator(platform::savedSearchesDirectory(), error))
      names.push_back(e.path().filename().string());
    return names;
  }
};

// A saved search gets a label only when saved-search names are on, and a plain file only when file
// names are on. The label drops the extension, so "Reports.txt" shows as "Reports".
TEST_F(FileItemSavedSearchTest, ASavedSearchShowsItsNameOnlyWithItsOwnOverlaySetting) {
  const std::string search = saveSearch("Library/Saved Searches/Reports.savedSearch", "*.pdf");
  const std::string plain = makeFile("Reports.txt");
  struct Case {
    std::string path;
    bool fileNames, savedSearchNames;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      // The defaults: file names on, saved search names off.
      {search, true, false, std::nullopt},
      {plain, true, false, "Reports"},
      {search, false, true, "Reports"},
      {plain, false, true, std::nullopt},
  };
  DecorationManager decorations;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.fileNames ? " files" : "") + (c.savedSearchNames ? " searches" : ""));
    quorvant->settings()->setOverlayFileNames(c.fileNames);
    quorvant->settings()->setOverlaySavedSearchNames(c.savedSearchNames);
    auto file =
        FileItem::itemWithFrame(kFrame, std::filesystem::path(c.path).filename().string(), c.path);
    EXPECT_EQ(decorations.labelForItem(*file), c.label);
  }
}

// The name is kept verbatim, quotes and semicolons included. Results start with a separator, and
// only Report.pdf matches "*.pdf".
TEST_F(FileItemSavedSearchTest, ASearchInTheFolderRunsUnderItsOwnNameAndCopiesNothing) {
  makeFile("Docs/Report.pdf");
  makeFile("Docs/Notes.txt");
  const std::string name = "Blanks \"quotes\"; semicolons";
  auto search = item(saveSearch("Library/Saved Searches/" + name + ".savedSearch", "*.pdf"));
  const auto entries = entriesOf(*search);
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"-", "Report.pdf"}));
  EXPECT_EQ(searchedNames(), std::vector<std::string>{name});
  // The folder still holds only the original file, so no copy was made.
  EXPECT_EQ(savedSearchesFolder(), std::vector<std::string>{name + ".savedSearch"});
}

// The search runs under a 36-character uppercase hex name with dashes. Afterwards the folder is
// empty again, and the original file is left where it was.
TEST_F(FileItemSavedSearchTest, ASearchKeptElsewhereRunsAsAUUIDCopyThatIsDeletedAfterwards) {
  makeFile("Docs/Report.pdf");
  // Creates the destination folder so the copy into it can succeed.
  makeFolder("Library/Saved Searches");
  // A folder of the same name elsewhere is not the saved searches folder.
  for (const std::string place :
       {"Documents/Pdfs.savedSearch", "Elsewhere/Saved Searches/Pdfs.savedSearch"}) {
    SimEvents::shared().clear();
    auto search = item(saveSearch(place, "*.pdf"));
    EXPECT_EQ(titles(entriesOf(*search)), (std::vector<std::string>{"-", "Report.pdf"})) << place;
    const auto names = searchedNames();
    ASSERT_EQ(names.size(), 1u) << place;
    EXPECT_EQ(names[0].size(), 36u) << names[0];
    EXPECT_EQ(names[0].find_first_not_of("0123456789ABCDEF-"), std::string::npos) << names[0];
    EXPECT_TRUE(savedSearchesFolder().empty()) << place;
    EXPECT_TRUE(std::filesystem::exists(home + "/" + place));
  }
}

// The destination folder is missing, so the copy fails. The result is one disabled entry, and no
// search is run.
TEST_F(FileItemSavedSearchTest, AFailedCopyGivesADisabledEntryAndNoSearch) {
  makeFile("Docs/Report.pdf");
  // No saved searches folder to copy into.
  auto search = item(saveSearch("Documents/Pdfs.savedSearch", "*.pdf"));
  const auto entries = entriesOf(*search);
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"-", "Unable to Execute Saved Search"}));
  EXPECT_FALSE(entries[1]->isEnabled());
  EXPECT_TRUE(searchedNames().empty());
}

// The sort is case-sensitive byte order, so uppercase comes first: B, C, a, b. The result under
// Xcode/DerivedData is dropped entirely.
TEST_F(FileItemSavedSearchTest, EntriesAreSortedCaseSensitivelyAndOpenTheirFile) {
  // Found in the order of their folders: a, b, C, B.
  for (const char* name : {"1/b.pdf", "1/a.pdf", "2/C.pdf", "3/B.pdf", "Xcode/DerivedData/x.pdf"})
    makeFile(std::string("Docs/") + name);
  auto search = item(saveSearch("Library/Saved Searches/Pdfs.savedSearch", "*.pdf"));
  const auto entries = entriesOf(*search);
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"-", "B.pdf", "C.pdf", "a.pdf", "b.pdf"}));
  const auto& first = entries[1];
  EXPECT_TRUE(first->isEnabled());
  // Each result entry targets the search item and carries the full path, with an 18×18 icon and no
  // key equivalent.
  EXPECT_EQ(first->target().lock(), search);
  EXPECT_EQ(std::any_cast<std::string>(first->representedObject()), home + "/Docs/3/B.pdf");
  ASSERT_TRUE(first->image());
  EXPECT_EQ(first->image()->size(), platform::Size(18, 18));
  EXPECT_TRUE(first->keyEquivalent().empty());

  first->action()(first);
  EXPECT_EQ(SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{home + "/Docs/3/B.pdf"});
}

// The configure menu ends with a separator and then the results.
TEST_F(FileItemSavedSearchTest, TheConfigureMenuEndsWithTheResults) {
  makeFile("Docs/Report.pdf");
  auto search = item(saveSearch("Library/Saved Searches/Pdfs.savedSearch", "*.pdf"));
  auto plain = item(makeFile("Docs/Notes.txt"));
  const auto entries = search->configureMenuItems();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_TRUE(entries[entries.size() - 2]->isSeparatorItem());
  EXPECT_EQ(entries.back()->title(), "Report.pdf");
  // A file that is no saved search ends with its own entries, no results.
  auto inherited =
      titles(static_cast<FileSystemItem&>(*plain).FileSystemItem::configureMenuItems());
  inherited.insert(inherited.end(), {"Copy Contents to Clipboard...", "Share via Email..."});
  EXPECT_EQ(titles(plain->configureMenuItems()), inherited);
  // Only the saved search ran a query; the plain file added none.
  EXPECT_EQ(searchedNames().size(), 1u);
}

// Even with no results, the separator is still appended.
TEST_F(FileItemSavedSearchTest, ASearchWithoutResultsEndsWithTheSeparator) {
  auto search = item(saveSearch("Library/Saved Searches/None.savedSearch", "*.nothing"));
  EXPECT_EQ(titles(entriesOf(*search)), std::vector<std::string>{"-"});
  // A query the tool does not understand finds nothing either.
  auto broken = item(saveSearch("Library/Saved Searches/Broken.savedSearch", "\\"));
  // Overwrites the saved file so it is no longer a property list; it still yields only the
  // separator.
  std::ofstream(*broken->path()) << "not a property list";
  EXPECT_EQ(titles(entriesOf(*broken)), std::vector<std::string>{"-"});
}

// Worked titles. A DerivedData path is skipped. A web history entry uses the first non-empty q=
// value up to '&', or to the end of the name. A %2F path titles by its "Swift" segment, but only
// when there is a site part. A mail message uses its whole Subject and From lines, with an empty
// subject when none exists; without a message it falls back to the file name. Newlines become
// spaces, a bad byte becomes a replacement character, and "%" sequences stay literal.
TEST_F(FileItemSavedSearchTest, ResultsAreTitledByTheirKind) {
  struct Case {
    std::string path;
    std::optional<std::string> message;
    std::optional<std::string> title;  // none: skipped
    std::string image;
  };
  const std::string mail =
      "1234\nFrom: Ann <ann@example.com>\r\nTo: me\nSubject: Lunch: today?\nX-Subject: no\n\nHi";
  const Case cases[] = {
      {"/Users/u/Library/Developer/Xcode/DerivedData/App/x.o", {}, std::nullopt, ""},
      {"/h/History/www.search.com/search?x=1&q=swift+arrays&hl=en.webhistory",
       {},
       "Web Search: swift+arrays",
       "WebPage"},
      // "q=" with nothing after it does not count.
      {"/h/a&q=&q=second.webhistory", {}, "Web Search: second.webhistory", "WebPage"},
      {"/h/site.com%2Fwiki%2FSwift%2Findex.webhistory", {}, "Web Search: Swift", "WebPage"},
      {"/h/plain%2Fpage.webhistory", {}, "plain%2Fpage.webhistory", ""},
      {"/h/Mail/1.emlx", mail, "Email: Subject: Lunch: today? - From: Ann <ann@example.com>",
       "EmailIcon"},
      {"/h/Mail/2.emlx", std::string("From: b@x\n"), "Email:  - From: b@x", "EmailIcon"},
      {"/h/Mail/3.emlx", std::nullopt, "3.emlx", ""},
      {"/h/Docs/Report.final.pdf", {}, "Report.final.pdf", ""},
      {"/h/Docs/two\nlines\r.txt", {}, "two lines .txt", ""},
      {"/h/Docs/-rf %@ %n", {}, "-rf %@ %n", ""},
      {"/h/Docs/bad\xff.txt", {}, "bad\xEF\xBF\xBD.txt", ""},
  };
  for (const auto& c : cases) {
    auto shown = FileItem::searchResultTitle(c.path, c.message);
    ASSERT_EQ(shown.has_value(), c.title.has_value()) << c.path;
    if (!shown) continue;
    EXPECT_EQ(shown->title, *c.title) << c.path;
    EXPECT_EQ(shown->imageName, c.image) << c.path;
  }
  // "Subject:x" lacks the space in the prefix "Subject: ", so the second line matches. Empty
  // contents give an empty string.
  EXPECT_EQ(FileItem::lineFromEmailContents("Subject:x\nSubject: y\n", "Subject: "), "Subject: y");
  EXPECT_EQ(FileItem::lineFromEmailContents("", "From: "), "");
}

// Only valid UTF-8 is returned. Invalid bytes, a directory, or a missing file all give nullopt.
TEST_F(FileItemSavedSearchTest, MailMessagesAreReadBoundedAndOnlyAsUTF8) {
  const std::string good = makeFile("Mail/good.emlx", "Subject: Caf\xC3\xA9\n");
  const std::string bad = makeFile("Mail/bad.emlx", "Subject: \xff\xfe\n");
  EXPECT_EQ(FileItem::mailMessageTextAtPath(good), "Subject: Caf\xC3\xA9\n");
  EXPECT_FALSE(FileItem::mailMessageTextAtPath(bad));
  EXPECT_FALSE(FileItem::mailMessageTextAtPath(home + "/Mail"));
  EXPECT_FALSE(FileItem::mailMessageTextAtPath(home + "/Mail/missing.emlx"));
  // A long message is read up to the bound, never cutting a character.
  std::string big = "Subject: Big\n" + std::string(300 * 1024, 'x');
  // Fills everything after the 13-byte header with two-byte "é" sequences, so any cut near the
  // bound could split a character.
  for (std::size_t i = 13; i + 2 < big.size(); i += 2) big.replace(i, 2, "\xC3\xA9");
  const std::string large = makeFile("Mail/large.emlx", big);
  auto text = FileItem::mailMessageTextAtPath(large);
  ASSERT_TRUE(text);
  EXPECT_LT(text->size(), big.size());
  // The read stops at about 256 KiB, backing off at most 3 bytes to end on a whole character.
  EXPECT_GE(text->size(), 256u * 1024 - 3);
  EXPECT_TRUE(text->starts_with("Subject: Big\n"));
  auto search = item(saveSearch("Library/Saved Searches/Mail.savedSearch", "*.emlx"));
  // Sorted case-sensitively, so the "Email:" titles come before the "bad.emlx" fallback. The large
  // message has no From line, so its title ends in "- ".
  EXPECT_EQ(titles(entriesOf(*search)),
            (std::vector<std::string>{"-", "Email: Subject: Big - ", "Email: Subject: Café - ",
                                      "bad.emlx"}));
}

// With six results, the notice appears with the first result made after 0.25 s. At a 0.04 s step
// the whole search takes 0.24 s, so no notice appears. At a 0.1 s step the third result arrives at
// 0.3 s. At a 0.3 s step the first result arrives at 0.3 s.
TEST_F(FileItemSavedSearchTest, TheSearchingNoticeComesAfterAQuarterSecondAndStaysASecond) {
  for (int i = 0; i < 6; ++i) makeFile("Docs/" + std::to_string(i) + ".pdf");
  struct Case {
    double step;
    bool shown;
    double shownAt;  // after the search began
  };
  // Six results: the notice comes with the first one made after 0.25 s.
  for (const Case c : {Case{0.04, false, 0}, Case{0.1, true, 0.3}, Case{0.3, true, 0.3}}) {
    SimEvents::shared().clear();
    auto search = SlowSearchItem::make(
        saveSearch("Library/Saved Searches/Pdfs.savedSearch", "*.pdf"), c.step);
    const double start = now();
    MenuItems entries;
    search->appendSavedSearchEntries(entries);
    // Seven entries: one separator plus six results.
    EXPECT_EQ(entries.size(), 7u);
    const auto shown = SimEvents::shared().ofKind("notice");
    const auto closed = SimEvents::shared().ofKind("notice closed");
    if (!c.shown) {
      EXPECT_TRUE(shown.empty()) << c.step;
      EXPECT_DOUBLE_EQ(now() - start, 6 * c.step);
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.step;
    EXPECT_EQ(shown[0].text, "- Searching -");
    EXPECT_NEAR(shown[0].time - start, c.shownAt, 1e-9) << c.step;
    ASSERT_EQ(closed.size(), 1u) << c.step;
    // Up at least a second, and no longer than making the entries needs.
    EXPECT_NEAR(closed[0].time - shown[0].time, std::max(1.0, 6 * c.step - c.shownAt + 0.001), 1e-6)
        << c.step;
  }
}

TEST_F(FileItemSavedSearchTest, ScriptFilesRunInsteadOfOpening) {
  auto script = item(makeFile("Scripts/Hello.scpt"));
  auto text = item(makeFile("Docs/Notes.txt"));
  // Invoking a script must not produce an "open" event. The clock advance lets any deferred work
  // happen before the check.
  script->invoke();
  advance(1);
  EXPECT_TRUE(SimEvents::shared().ofKind("open").empty());
  text->invoke();
  EXPECT_EQ(SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{home + "/Docs/Notes.txt"});
  script->openAppleScriptSelected();
  // Opening in the script editor adds no "open" event, so only the text file's open is counted.
  EXPECT_EQ(SimEvents::shared().textsOfKind("open").size(), 1u);
}

}  // namespace

}  // namespace file_item_saved_search_tests
