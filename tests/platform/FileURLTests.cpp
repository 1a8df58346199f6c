/*
 * Checks that fileURLWithPath percent-escapes spaces, percent signs, hash, question mark and
 * non-ASCII bytes in uppercase hex, and that pathOfFileURL turns each URL back into the path.
 */
#include <gtest/gtest.h>

#include "platform/FileURL.h"

namespace file_u_r_l_tests {

using platform::fileURLWithPath;
using platform::pathOfFileURL;

TEST(FileURL, EscapesWhatIsNotPlainAndComesBackAsThePath) {
  struct Case {
    const char* path;
    const char* url;
  } cases[] = {
      {"/Applications", "file:///Applications"},
      {"/a b/100%.txt", "file:///a%20b/100%25.txt"},
      {"/x#y?z", "file:///x%23y%3Fz"},
      {"/caf\xc3\xa9", "file:///caf%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileURLWithPath(c.path), c.url);
    EXPECT_EQ(pathOfFileURL(c.url), c.path);
  }
  // A true second argument adds a trailing slash.
  EXPECT_EQ(fileURLWithPath("/Users/me/Music", true), "file:///Users/me/Music/");
  // The host localhost counts as local; any other host is rejected.
  EXPECT_EQ(pathOfFileURL("file://localhost/tmp/a%20b"), "/tmp/a b");
  // Not a local file URL, a broken escape, an escaped NUL.
  for (const char* bad : {"http://example.com/a", "file://host/a", "file:relative", "/plain/path",
                          "file:///tmp/a%2", "file:///tmp/a%zz", "file:///tmp/a%00b"})
    EXPECT_EQ(pathOfFileURL(bad), std::nullopt) << bad;
}

}  // namespace file_u_r_l_tests
