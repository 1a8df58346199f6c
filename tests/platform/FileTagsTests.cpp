/*
 * Checks the platform file-tag functions against a real file's extended attributes. Tag names are
 * kept as a comma list under user.xdg.tags, and a label number and a custom icon name each have
 * their own user attribute. Each test reads values back through the functions, and through raw and
 * setRaw it also sees or writes the exact bytes other programs use, so both the stored format and
 * the tolerant parsing are fixed. SetUp makes a one-byte file in home and skips the test when that
 * file system refuses user attributes.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileTags.h"
#include "support/TestEnvironment.h"

namespace file_tags_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class FileTagsTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    file = home + "/file.txt";
    std::ofstream(file) << "x";
    // Only ENOTSUP skips the test; any other failure lets it run, so a real fault shows up as
    // failed expectations. The probe is then removed so the file starts with no attributes of its
    // own.
    if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    removexattr(file.c_str(), "user.probe");
  }
  // The attribute as other programs see it; none when absent.
  std::optional<std::string> raw(const std::string& name) {
    // The buffer is larger than the 64 KiB Linux limit on one attribute value, so any stored value
    // fits. An absent attribute gives a negative count and reads as nullopt.
    char buffer[70000];
    ssize_t n = getxattr(file.c_str(), name.c_str(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  void setRaw(const std::string& name, const std::string& value) {
    ASSERT_EQ(setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0), 0);
  }
  std::string file;
};

TEST_F(FileTagsTest, ValuesRoundTripInTheFormOtherProgramsRead) {
  EXPECT_EQ(fileTagNames(file), Names{});
  EXPECT_EQ(fileLabelNumber(file), 0);
  EXPECT_EQ(fileCustomIconName(file), std::nullopt);

  // The repeated Keep and the non-ASCII name with a space must come back unchanged and in order,
  // so the list is neither deduplicated nor sorted.
  const Names names{"Work", "Keep", "Größe Sachen", "Keep"};
  ASSERT_TRUE(setFileTagNames(file, names));
  EXPECT_EQ(raw("user.xdg.tags"), "Work,Keep,Größe Sachen,Keep");
  EXPECT_EQ(fileTagNames(file), names);
  // An empty list removes the attribute instead of storing an empty value.
  ASSERT_TRUE(setFileTagNames(file, {}));
  EXPECT_EQ(raw("user.xdg.tags"), std::nullopt);
  EXPECT_TRUE(setFileTagNames(file, {}));  // nothing to take off is no failure

  for (int label = 1; label <= 7; ++label) {
    ASSERT_TRUE(setFileLabelNumber(file, label));
    EXPECT_EQ(raw("user.quorvant.label"), std::to_string(label));
    EXPECT_EQ(fileLabelNumber(file), label);
  }
  // Only 0 to 7 are accepted. A refused number leaves the stored 7 in place, and 0 removes the
  // attribute.
  for (int refused : {8, -1, 100}) EXPECT_FALSE(setFileLabelNumber(file, refused)) << refused;
  EXPECT_EQ(fileLabelNumber(file), 7);
  ASSERT_TRUE(setFileLabelNumber(file, 0));
  EXPECT_EQ(raw("user.quorvant.label"), std::nullopt);

  ASSERT_TRUE(setFileCustomIconName(file, "SavedItemsFolderIcon"));
  EXPECT_EQ(raw("user.quorvant.icon"), "SavedItemsFolderIcon");
  EXPECT_EQ(fileCustomIconName(file), "SavedItemsFolderIcon");
  ASSERT_TRUE(setFileCustomIconName(file, ""));
  EXPECT_EQ(fileCustomIconName(file), std::nullopt);

  // Through a link, the file's own values.
  fs::create_symlink(file, home + "/link");
  // The write follows the symlink, so the tags land on file itself.
  ASSERT_TRUE(setFileTagNames(home + "/link", {"Red"}));
  EXPECT_EQ(fileTagNames(file), Names{"Red"});
}

TEST_F(FileTagsTest, GarbageReadsAsNoneOrTheUsablePart) {
  struct Case {
    std::string stored;
    Names tags;
  };
  // Empty fields are dropped. A field holding a NUL byte is dropped alone while its neighbours
  // stay; the explicit length 13 keeps that NUL inside the string.
  for (const Case& c : std::vector<Case>{{",,Red,,Blue,", {"Red", "Blue"}},
                                         {"", {}},
                                         {",", {}},
                                         {std::string("Bad\0Name,Good", 13), {"Good"}}}) {
    setRaw("user.xdg.tags", c.stored);
    EXPECT_EQ(fileTagNames(file), c.tags) << c.stored;
  }
  // Longer than a first read takes.
  Names many;
  std::string joined;
  // The joined value is 1989 bytes long: 10 four-character names, 90 five-character names and 200
  // six-character names, plus 299 commas.
  for (int i = 0; i < 300; ++i) {
    many.push_back("tag" + std::to_string(i));
    joined += (i ? "," : "") + many.back();
  }
  setRaw("user.xdg.tags", joined);
  EXPECT_EQ(fileTagNames(file), many);

  struct LabelCase {
    std::string stored;
    int label;
  };
  // A label reads back only when the whole value, apart from surrounding whitespace, is a decimal
  // from 0 to 7. Anything else, such as 8, -1 or 3x, reads as 0 rather than nullopt.
  for (const LabelCase& c : std::vector<LabelCase>{{"3", 3},
                                                   {" 5\n", 5},
                                                   {"0", 0},
                                                   {"8", 0},
                                                   {"-1", 0},
                                                   {"12", 0},
                                                   {"abc", 0},
                                                   {"", 0},
                                                   {"3x", 0}}) {
    setRaw("user.quorvant.label", c.stored);
    EXPECT_EQ(fileLabelNumber(file), c.label) << c.stored;
  }

  // An empty name, a name with a slash, a name of 256 bytes or a name with a NUL all read as no
  // icon. 255 bytes is the longest name accepted.
  for (std::string stored : {std::string(), std::string("../../etc/passwd"), std::string(256, 'a'),
                             std::string("Icon\0Name", 9)}) {
    setRaw("user.quorvant.icon", stored);
    EXPECT_EQ(fileCustomIconName(file), std::nullopt) << stored;
  }
  setRaw("user.quorvant.icon", std::string(255, 'a'));
  EXPECT_EQ(fileCustomIconName(file), std::string(255, 'a'));
}

TEST_F(FileTagsTest, ValuesTheStoredFormCannotKeepAreRefusedWhole) {
  ASSERT_TRUE(setFileTagNames(file, {"Kept"}));
  // An empty name or a NUL inside a name fails the whole write, and the earlier list stays.
  for (const Names& names : std::vector<Names>{{"A", ""}, {std::string("A\0B", 3)}})
    EXPECT_FALSE(setFileTagNames(file, names));
  EXPECT_EQ(fileTagNames(file), Names{"Kept"});

  ASSERT_TRUE(setFileCustomIconName(file, "Kept"));
  for (std::string name : {std::string("a/b"), std::string(256, 'a'), std::string("a\0b", 3)})
    EXPECT_FALSE(setFileCustomIconName(file, name));
  EXPECT_EQ(fileCustomIconName(file), "Kept");
}

TEST_F(FileTagsTest, CommasAndBackslashesInsideNamesRoundTripEscaped) {
  const Names names{"a,b", "back\\slash", "\\,", "plain", "end\\"};
  ASSERT_TRUE(setFileTagNames(file, names));
  // Inside a name, a comma is written as a backslash and a comma, and a backslash is written as
  // two backslashes. So the two-character name of a backslash and a comma is stored as three
  // backslashes and a comma.
  EXPECT_EQ(raw("user.xdg.tags"), "a\\,b,back\\\\slash,\\\\\\,,plain,end\\\\");
  EXPECT_EQ(fileTagNames(file), names);

  // What other programs wrote reads as before; a lone backslash stays.
  struct Case {
    std::string stored;
    Names names;
  };
  // On reading, a backslash acts as an escape only before a comma or another backslash, so C:\dir
  // keeps its backslash. Each invalid UTF-8 byte becomes U+FFFD.
  for (const Case& c : std::vector<Case>{{"C:\\dir,x", {"C:\\dir", "x"}},
                                         {"trailing\\", {"trailing\\"}},
                                         {"a\\,,b", {"a,", "b"}},
                                         {"\\\\", {"\\"}},
                                         {std::string("bad\xff\xfename"), {"bad\uFFFD\uFFFDname"}},
                                         {std::string(70000, 'x'), {}}}) {
    // Some file systems keep no value that long: nothing to read back then.
    if (setxattr(file.c_str(), "user.xdg.tags", c.stored.data(), c.stored.size(), 0) != 0) continue;
    EXPECT_EQ(fileTagNames(file), c.names) << c.stored.substr(0, 40);
  }
  // A list too long to store is refused, the file left as it was.
  setRaw("user.xdg.tags", "Kept");
  // 70000 bytes is above the 64 KiB Linux value limit.
  EXPECT_FALSE(setFileTagNames(file, {std::string(70000, 'y')}));
  EXPECT_EQ(fileTagNames(file), Names{"Kept"});
}

TEST_F(FileTagsTest, TheEightLabelsInNumberOrder) {
  const Names expected{"None", "Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"};
  // Entry i must carry number i, so the table can be indexed by label number, and every color is
  // fully opaque.
  ASSERT_EQ(fileLabels().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fileLabels()[i].number, static_cast<int>(i));
    EXPECT_EQ(fileLabels()[i].name, expected[i]);
    EXPECT_EQ(fileLabels()[i].color.alpha, 1);
  }
  EXPECT_EQ(fileLabels()[6].color.red > fileLabels()[6].color.blue, true);  // Red is red
  EXPECT_EQ(fileLabels()[4].color.blue > fileLabels()[4].color.red, true);  // Blue is blue
}

TEST_F(FileTagsTest, WithoutExtendedAttributesReadsAnswerNoneAndWritesFail) {
  // The proc file exists but takes no user attributes, and the other path does not exist. Even
  // clearing the tags fails here, unlike on an ordinary file.
  for (std::string path : {std::string("/proc/self/status"), home + "/missing"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fileTagNames(path), Names{});
    EXPECT_EQ(fileLabelNumber(path), std::nullopt);
    EXPECT_EQ(fileCustomIconName(path), std::nullopt);
    EXPECT_FALSE(setFileTagNames(path, {"Red"}));
    EXPECT_FALSE(setFileTagNames(path, {}));
    EXPECT_FALSE(setFileLabelNumber(path, 2));
    EXPECT_FALSE(setFileCustomIconName(path, "Icon"));
  }
}

}  // namespace

}  // namespace file_tags_tests
