/*
 * Tests LoginItemsList, which keeps the session's login items in a plist file at
 * LoginItemsList::path(). Entries are appended in order and re-read by fresh sessionLoginItems
 * calls. Each one is removed by the item object insertion returned, not by its path. The second
 * test writes that file directly to check that entries the list cannot resolve, stray values and
 * other top-level keys all survive an insertion. It also checks that a file that no longer parses
 * makes both reading and inserting fail.
 */
#include <fstream>

#include "platform/LoginItems.h"
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

namespace login_items_tests {

using namespace platform;

namespace {

class LoginItemsTest : public QuorvantTest {};

std::vector<std::string> paths(const LoginItemsList& list) {
  std::vector<std::string> out;
  // Entries whose location cannot be resolved show as "(unresolved)", so they still hold their
  // place in the compared order.
  for (const auto& item : list.snapshot()) out.push_back(item.path().value_or("(unresolved)"));
  return out;
}

TEST_F(LoginItemsTest, InsertedItemsAreKeptInOrderAndRemovedByIdentity) {
  auto list = LoginItemsList::sessionLoginItems();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->snapshot().empty());
  // The first and third calls use the same path and still make two separate entries. The file
  // URL's percent escape is decoded into a plain path.
  auto first = list->insertItemAtEnd("/Applications/Quorvant.app");
  auto second = list->insertItemAtEnd("file:///Applications/Mail%20Helper.app");
  auto third = list->insertItemAtEnd("/Applications/Quorvant.app");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(second->path(), "/Applications/Mail Helper.app");

  auto reread = LoginItemsList::sessionLoginItems();
  ASSERT_TRUE(reread);
  EXPECT_EQ(paths(*reread),
            (std::vector<std::string>{"/Applications/Quorvant.app", "/Applications/Mail Helper.app",
                                      "/Applications/Quorvant.app"}));
  // Only the third entry goes, even though the first has the same path. A second removal of the
  // same item finds nothing and fails.
  ASSERT_TRUE(reread->removeItem(*third));
  EXPECT_FALSE(reread->removeItem(*third));
  EXPECT_EQ(
      paths(*LoginItemsList::sessionLoginItems()),
      (std::vector<std::string>{"/Applications/Quorvant.app", "/Applications/Mail Helper.app"}));
  // Only absolute paths and file URLs are accepted, so a relative path and a web URL both fail.
  EXPECT_FALSE(list->insertItemAtEnd("relative/path.app"));
  EXPECT_FALSE(list->insertItemAtEnd("https://example.com/"));
}

TEST_F(LoginItemsTest, EntriesOfOthersAreKeptAndADamagedListIsLeftAlone) {
  ASSERT_TRUE(ensureDirectory(preferencesDirectory()));
  // SessionItems holds one entry with only Alias data and a Name, plus a bare string. Neither the
  // entry nor the string can be resolved to a path.
  PlistDictionary root{
      {"SessionItems",
       PlistValue(PlistArray{PlistValue(PlistDictionary{{"Alias", PlistValue(PlistData{1, 2})},
                                                        {"Name", PlistValue("Old Helper")}}),
                             PlistValue("not an entry at all")})},
      {"Other", PlistValue("kept")}};
  ASSERT_TRUE(writePlistFile(LoginItemsList::path(), PlistValue(root)));
  auto list = LoginItemsList::sessionLoginItems();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->snapshot().size(), 1u);
  EXPECT_EQ(list->snapshot()[0].displayName, "Old Helper");
  EXPECT_FALSE(list->snapshot()[0].url) << "an alias this list cannot resolve";
  ASSERT_TRUE(list->insertItemAtEnd("/Applications/Quorvant.app"));
  auto file = readPlistDictionaryFile(LoginItemsList::path());
  ASSERT_TRUE(file);
  EXPECT_EQ(find(*file, "Other")->string() ? *find(*file, "Other")->string() : "", "kept");
  EXPECT_EQ(find(*file, "SessionItems")->array()->size(), 3u);

  // Truncates the file to plist text that breaks off mid-dictionary.
  std::ofstream(LoginItemsList::path(), std::ios::trunc) << "<plist><dict><key>broken";
  EXPECT_FALSE(LoginItemsList::sessionLoginItems());
  EXPECT_FALSE(list->insertItemAtEnd("/Applications/Other.app"))
      << "a damaged list is not overwritten";
}

}  // namespace

}  // namespace login_items_tests
