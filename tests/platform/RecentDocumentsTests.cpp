// The recent documents list: reading another program's xbel file, the
// simulated desktop's writes to it, and its change callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FolderMonitor.h"
#include "platform/Paths.h"
#include "platform/RecentDocuments.h"
#include "platform/RtfReader.h"
#include "platform/sim/SimRecentDocuments.h"
#include "support/TestEnvironment.h"

namespace recent_documents_tests {

using platform::RecentDocumentItem;
namespace fs = std::filesystem;

namespace {

// Builds one bookmark element whose modified and visited attributes both take the given time, so
// the visit time alone sets the order; an empty title leaves out the title element entirely.
std::string bookmark(const std::string& href, const std::string& visited,
                     const std::string& title = "") {
  // Plain concatenation with no escaping, so callers pass the href already percent-encoded and the
  // title already in its final text.
  return "<bookmark href=\"" + href + "\" added=\"2026-01-01T00:00:00Z\" modified=\"" + visited +
         "\" visited=\"" + visited + "\">" + (title.empty() ? "" : "<title>" + title + "</title>") +
         "</bookmark>\n";
}

// Wraps bookmark elements in an xbel document that declares the bookmark and mime namespaces; the
// closing tag is always the final line, which the byte-for-byte test relies on when it strips that
// tag.
std::string xbel(const std::string& bookmarks) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
         "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
         "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
         bookmarks + "</xbel>\n";
}

// Keeps only the paths, in order, so tests can compare ordering without display names.
std::vector<std::string> pathsOf(const std::vector<RecentDocumentItem>& items) {
  std::vector<std::string> paths;
  for (auto& item : items) paths.push_back(item.path);
  return paths;
}

// Fixture over the inherited home folder; listFile is the per-user list that the snapshot and the
// simulated opener both read and write.
class RecentDocumentsTest : public QuorvantTest {
 protected:
  std::string listFile() const { return home + "/.local/share/recently-used.xbel"; }
  // The parent folder is created first because the test home may not have it; binary plus trunc
  // writes the text exactly, with no line-ending changes and no leftover tail from a longer
  // earlier list.
  void writeList(const std::string& text) {
    fs::create_directories(home + "/.local/share");
    std::ofstream(listFile(), std::ios::binary | std::ios::trunc) << text;
  }
  // Makes a one-byte file under home, creating any missing folders, and returns the absolute path
  // so it can be passed to the opener and compared with snapshot paths.
  std::string file(const std::string& name) {
    const std::string path = home + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
};

// Entries are written out of order and the middle one has fractional seconds, so sorting must
// compare full timestamps: expected order is new, mid, old. The untitled entry is named from its
// percent-decoded file name, and a title full of % sequences is shown as written.
TEST_F(RecentDocumentsTest, NewestVisitFirstNamedByTitleElseFileName) {
  auto items = platform::recentDocumentsFromData(
      xbel(bookmark("file:///tmp/old.txt", "2026-01-02T00:00:00Z", "Old Report") +
           bookmark("file:///tmp/new%20one.txt", "2026-03-01T00:00:00Z") +
           bookmark("file:///tmp/mid.txt", "2026-02-01T00:00:00.500000Z", "50% done %@ %s")));
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, (std::vector<RecentDocumentItem>{{"new one.txt", "/tmp/new one.txt"},
                                                     {"50% done %@ %s", "/tmp/mid.txt"},
                                                     {"Old Report", "/tmp/old.txt"}}));
}

// The 70 KiB path has the newest visit yet must still be dropped, as must the other scheme, the
// remote host and the web URL; only the empty-host and localhost file URLs remain, ordered by
// visit.
TEST_F(RecentDocumentsTest, EntriesThatAreNotLocalFilesAreLeftOut) {
  const std::string longPath = "file:///tmp/" + std::string(70 * 1024, 'a');
  auto items = platform::recentDocumentsFromData(
      xbel(bookmark("sftp://server/home/x.txt", "2026-01-05T00:00:00Z") +
           bookmark("file://otherhost/tmp/remote.txt", "2026-01-04T00:00:00Z") +
           bookmark("file://localhost/tmp/local.txt", "2026-01-03T00:00:00Z") +
           bookmark("https://example.com/", "2026-01-02T00:00:00Z") +
           bookmark(longPath, "2026-01-06T00:00:00Z") +
           bookmark("file:///tmp/kept.txt", "2026-01-01T00:00:00Z")));
  ASSERT_TRUE(items);
  EXPECT_EQ(pathsOf(*items), (std::vector<std::string>{"/tmp/local.txt", "/tmp/kept.txt"}));
}

TEST_F(RecentDocumentsTest, BadTextIsReplacedOrRefusedNeverTrusted) {
  // Invalid UTF-8 in a title is replaced, so the rest of the list survives.
  auto replaced = platform::recentDocumentsFromData(
      xbel(bookmark("file:///tmp/a.txt", "2026-01-01T00:00:00Z", "Bad \xff\xfe name")));
  ASSERT_TRUE(replaced);
  ASSERT_EQ(replaced->size(), 1u);
  // Only validity and the intact prefix are checked here; the exact replacement form is covered by
  // the writer tests.
  EXPECT_TRUE(platform::isValidUTF8(replaced->front().displayName));
  EXPECT_NE(replaced->front().displayName.find("Bad "), std::string::npos);
  // A title past 64 KiB is not used: the file's name stands in.
  auto longTitle = platform::recentDocumentsFromData(
      xbel(bookmark("file:///tmp/b.txt", "2026-01-01T00:00:00Z", std::string(65 * 1024, 't'))));
  ASSERT_TRUE(longTitle);
  // A 65 KiB title is over the limit, so the last path component is used instead.
  EXPECT_EQ(longTitle->front().displayName, "b.txt");
  // Not a bookmark file at all.
  EXPECT_FALSE(platform::recentDocumentsFromData("<html><body>no</body></html>"));
  // Built from a length so all three bytes, including the leading NUL, reach the parser; a
  // C-string constructor would stop at the NUL and pass an empty string.
  EXPECT_FALSE(platform::recentDocumentsFromData(std::string("\0\x01\x02", 3)));
}

TEST_F(RecentDocumentsTest, TheFileIsReadOnlyWhenSmallEnough) {
  // With no list file yet, the snapshot is an empty list rather than a failure, so a missing list
  // is kept apart from an unreadable one.
  EXPECT_EQ(platform::recentDocumentsSnapshot(), std::vector<RecentDocumentItem>{});
  writeList(xbel(bookmark("file:///tmp/a.txt", "2026-01-01T00:00:00Z")));
  ASSERT_TRUE(platform::recentDocumentsSnapshot());
  EXPECT_EQ(platform::recentDocumentsSnapshot()->size(), 1u);
  // Past 8 MiB: skipped as a whole.
  std::string padding(platform::kRecentDocumentsFileLimit, ' ');
  writeList(xbel(bookmark("file:///tmp/a.txt", "2026-01-01T00:00:00Z") + padding));
  EXPECT_FALSE(platform::recentDocumentsSnapshot());
}

// Each open is one simulated second after the last, giving distinct visit times, so the expected
// order is the exact reverse of opening and all twelve remain.
TEST_F(RecentDocumentsTest, AnOpenedFileGoesFirstAndNoneIsDropped) {
  std::vector<std::string> opened;
  for (int i = 0; i < 12; ++i) {
    opened.push_back(file("Documents/file " + std::to_string(i) + ".txt"));
    ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(opened.back(), "TextEdit").ok());
    advance(1);
  }
  auto items = platform::recentDocumentsSnapshot();
  ASSERT_TRUE(items);
  EXPECT_EQ(pathsOf(*items), std::vector<std::string>(opened.rbegin(), opened.rend()));
  EXPECT_EQ(items->front().displayName, "file 11.txt");
  // Opened again, an older one comes back to the front without a second entry.
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(opened[5], "TextEdit").ok());
  items = platform::recentDocumentsSnapshot();
  ASSERT_TRUE(items);
  // Still twelve: reopening updates the existing entry instead of adding a duplicate.
  EXPECT_EQ(items->size(), 12u);
  EXPECT_EQ(items->front().path, opened[5]);
}

TEST_F(RecentDocumentsTest, AnotherProgramsEntriesStayByteForByte) {
  // Fifty entries another program wrote, one of them for a file opened
  // later, with a title and that program's own record.
  std::vector<std::string> foreign;
  // The leading XML comment is checked after the second open to show that rewriting keeps text
  // outside the entries.
  std::string entries = "<!-- written by another program -->\n";
  for (int i = 0; i < 50; ++i) {
    const std::string href = "file://" + home + "/Other/doc%20" + std::to_string(i) + ".txt";
    // Seconds are zero-padded so entry i gets a well-formed time i seconds in, making every visit
    // distinct.
    std::string element = bookmark(href, "2026-01-01T00:00:" + std::string(i < 10 ? "0" : "") +
                                             std::to_string(i) + "Z");
    // Entry 7 becomes a multi-line element with an escaped title and another program's application
    // record, so moving it later can be checked for keeping both.
    if (i == 7)
      element = "<bookmark href=\"" + href +
                "\" added=\"2026-01-01T00:00:00Z\" modified=\"2026-01-01T00:00:07Z\" "
                "visited=\"2026-01-01T00:00:07Z\">\n    <title>Kept &amp; Titled</title>\n"
                "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                "        <mime:mime-type type=\"text/plain\"/>\n"
                "        <bookmark:applications>\n"
                "          <bookmark:application name=\"Writer\" exec=\"writer %u\" "
                "modified=\"2026-01-01T00:00:07Z\" count=\"3\"/>\n"
                "        </bookmark:applications>\n      </metadata>\n    </info>\n"
                "  </bookmark>\n";
    foreign.push_back(element);
    entries += "  " + element;
  }
  const std::string original = xbel(entries);
  writeList(original);

  const std::string added = file("new.txt");
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(added, "TextEdit").ok());
  auto text = platform::readFileContents(listFile());
  ASSERT_TRUE(text);
  const std::string end = "</xbel>\n";
  ASSERT_EQ(text->substr(text->size() - end.size()), end);
  // Everything before the original closing tag must match byte for byte, so the new entry can only
  // have been inserted just before that tag.
  EXPECT_EQ(text->substr(0, original.size() - end.size()), original.substr(0, original.size() - end.size()))
      << "the new entry is added before the end; every earlier byte stays";
  auto items = platform::recentDocumentsSnapshot();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 51u);
  EXPECT_EQ(items->front().path, added);

  // An entry opened again moves, keeping its title and the other program's record.
  advance(1);
  // Percent-decoded, this is the same path as entry 7's href, so this open moves that entry rather
  // than adding one.
  const std::string again = file("Other/doc 7.txt");
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(again, "TextEdit").ok());
  text = platform::readFileContents(listFile());
  ASSERT_TRUE(text);
  // Only entry 7's original text disappears, because moving it rewrites its element; the other 49
  // stay verbatim.
  for (std::size_t i = 0; i < foreign.size(); ++i)
    EXPECT_EQ(text->find(foreign[i]) != std::string::npos, i != 7) << i;
  EXPECT_NE(text->find("<!-- written by another program -->"), std::string::npos);
  EXPECT_NE(text->find("name=\"Writer\""), std::string::npos);
  items = platform::recentDocumentsSnapshot();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 51u);
  EXPECT_EQ(items->front().path, again);
  // The title comes back with its entity decoded, showing the moved entry kept its title element.
  EXPECT_EQ(items->front().displayName, "Kept & Titled");
  // The entry added earlier is now second, behind the reopened one.
  EXPECT_EQ((*items)[1].path, added);
}

TEST_F(RecentDocumentsTest, AListThatCannotBeReadIsNotReplaced) {
  // Cut off inside a tag, so the list cannot be parsed.
  const std::string junk = "<xbel><bookmark href=\"file:///tmp/x\"";
  writeList(junk);
  EXPECT_FALSE(platform::sim::noteRecentDocumentOpened(file("a.txt"), "TextEdit").ok());
  std::ifstream in(listFile(), std::ios::binary);
  // The failed open must leave the file byte-identical rather than replace it with a fresh list.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

TEST_F(RecentDocumentsTest, ObserversHearOfChangesToTheListOnly) {
  int calls = 0;
  long token = platform::addRecentDocumentsObserver([&] { ++calls; });
  ASSERT_TRUE(fs::is_directory(home + "/.local/share"));
  // Another file in the same folder is no change of the list.
  file(".local/share/other.txt");
  fs::create_directories(home + "/.local/share/sub");
  // A file with the list's name in a subfolder must not count either, so only the exact list path
  // triggers the observer.
  file(".local/share/sub/recently-used.xbel");
  // Pending folder events are delivered and a little simulated time passes so any delayed callback
  // would already have run before counting.
  platform::FolderMonitor::drainAll();
  advance(0.1);
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(file("a.txt"), "TextEdit").ok());
  platform::FolderMonitor::drainAll();
  advance(0.1);
  EXPECT_EQ(calls, 1);
  // Once the token is removed, later writes must not reach the closure, which captures calls by
  // reference.
  platform::removeRecentDocumentsObserver(token);
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(file("b.txt"), "TextEdit").ok());
  platform::FolderMonitor::drainAll();
  advance(0.1);
  EXPECT_EQ(calls, 1);
}

TEST_F(RecentDocumentsTest, ADesktopSeedsTheListOnlyWhenThereIsNone) {
  const std::string a = file("a.txt"), b = file("b.txt");
  // Seeding an absent list keeps the given order, a before b.
  ASSERT_TRUE(platform::sim::seedRecentDocuments({a, b}).ok());
  auto items = platform::recentDocumentsSnapshot();
  ASSERT_TRUE(items);
  EXPECT_EQ(pathsOf(*items), (std::vector<std::string>{a, b}));
  // A second seed while a list exists changes nothing, as the unchanged a, b order shows.
  ASSERT_TRUE(platform::sim::seedRecentDocuments({b}).ok());
  EXPECT_EQ(pathsOf(*platform::recentDocumentsSnapshot()), (std::vector<std::string>{a, b}));
  // A later open is newer than every seeded entry.
  ASSERT_TRUE(platform::sim::noteRecentDocumentOpened(b, "TextEdit").ok());
  // Reopening b moves it ahead of a.
  EXPECT_EQ(pathsOf(*platform::recentDocumentsSnapshot()), (std::vector<std::string>{b, a}));
}

}  // namespace

}  // namespace recent_documents_tests
