// `expect search "NAME"`: a saved search of that name ran since the last
// such expectation.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "DriverTestSupport.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SavedSearch.h"
#include "support/SimDesktopTest.h"

namespace search_script_tests {

namespace {

class SearchScriptTest : public SimDesktopTest {
 protected:
  driver::ExpectOutcome expect(const std::string& text) {
    auto c = scriptLine(text);
    return driver::CommandTable::shared().expectation("search")->run(player, c);
  }
  std::ostringstream out, err;
  driver::Driver player{nullptr, {}, out, err};
};

TEST_F(SearchScriptTest, HoldsOnceForEachSearchOfThatNameSinceTheLastOne) {
  std::filesystem::create_directories(platform::savedSearchesDirectory());
  ASSERT_TRUE(platform::writePlistFile(
      platform::savedSearchesDirectory() + "/My \"PDFs\".savedSearch",
      platform::PlistValue(platform::PlistDictionary{{"RawQuery", "kMDItemFSName == \"*.pdf\""}})));
  EXPECT_FALSE(expect("expect search \"My \\\"PDFs\\\"\"").held);
  (void)platform::runSavedSearch("Other");
  (void)platform::runSavedSearch("My \"PDFs\"");
  // The whole name, not a part of it.
  EXPECT_FALSE(expect("expect search \"My\"").held);
  (void)platform::runSavedSearch("Other");
  (void)platform::runSavedSearch("My \"PDFs\"");
  auto seen = expect("expect search \"My \\\"PDFs\\\"\"");
  EXPECT_TRUE(seen.held) << seen.found;
  EXPECT_EQ(seen.found, "\"Other\", \"My \\\"PDFs\\\"\"");
  // Seen once: the next expectation looks only at later searches.
  EXPECT_FALSE(expect("expect search \"My \\\"PDFs\\\"\"").held);
  expectRefused({{"expect search", "usage: expect search"},
                 {"expect search \"A\" \"B\"", "usage: expect search"}});
}

}  // namespace

}  // namespace search_script_tests
