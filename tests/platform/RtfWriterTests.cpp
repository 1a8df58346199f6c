// The RTF writer against the reader: what is written reads back the same.
#include <gtest/gtest.h>

#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

namespace rtf_writer_tests {

using platform::AttributedString;
using platform::Color;
using platform::Font;

namespace {

// Each text goes through writeRTF and back through readRTF and must return identical: RTF special
// characters, newlines as paragraphs, non-ASCII text, a digit right after an escaped character,
// and the empty string.
TEST(RtfWriterTest, TextsReadBackUnchanged) {
  const std::string texts[] = {
      "plain",
      " leading and trailing blanks ",
      "braces {} and \\backslashes\\",
      "two\nparagraphs\n",
      "a\ttab",
      "accents: é ü ñ, CJK: 中文, emoji: 😀",
      "a digit after a character: é1",
      "",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    AttributedString source;
    source.appendPlain(text);
    auto read = platform::readRTF(platform::writeRTF(source));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), text);
  }
}

TEST(RtfWriterTest, ControlCharactersAreNoTextSoWhatIsReadWritesBackTheSame) {
  const char raw[] =
      "{\\rtf1\\ansi a\0b\x01"
      "c\td\x1f\\u8 ?e\\'00f\\'0dg\\par h}";
  // sizeof raw - 1 drops only the terminating NUL, and building from a length keeps the embedded
  // one.
  const std::string document(raw, sizeof raw - 1);
  auto read = platform::readRTF(document);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->string(), "abc\tdefg\nh");
  auto again = platform::readRTF(platform::writeRTF(*read));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->string(), read->string());
}

// Runs differ in weight, slant, size and colour, and every character is compared so a style that
// shifts by one position still fails.
TEST(RtfWriterTest, StylesReadBack) {
  AttributedString source;
  source.append("bold ", Font("Helvetica-Bold", 12));
  source.append("italic ", Font("Helvetica-Oblique", 18));
  source.append("both", Font("Helvetica-BoldOblique", 12), Color{1, 0, 0, 1});
  source.append(" blue", Font("Helvetica", 12), Color{0, 0, 1, 1});
  source.append(" red again", Font("Helvetica", 9), Color{1, 0, 0, 1});
  auto read = platform::readRTF(platform::writeRTF(source));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->string(), source.string());
  for (std::size_t i = 0; i < source.length(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read->fontAt(i)->isBold(), source.fontAt(i)->isBold());
    EXPECT_EQ(read->fontAt(i)->isItalic(), source.fontAt(i)->isItalic());
    EXPECT_EQ(read->fontAt(i)->pointSize(), source.fontAt(i)->pointSize());
    EXPECT_EQ(read->foregroundColorAt(i), source.foregroundColorAt(i));
  }
}

TEST(RtfWriterTest, BadBytesAreWrittenAsReplacementCharacters) {
  AttributedString source;
  source.appendPlain("ok\xff!");
  auto read = platform::readRTF(platform::writeRTF(source));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->string(), "ok\xEF\xBF\xBD!");
}

// Each bad byte of a cut, overlong or surrogate sequence becomes its own replacement character:
// two for the cut sequence, three for the surrogate.
TEST(RtfWriterTest, ReplacingInvalidUTF8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"valid é 😀", "valid é 😀"},
      {"\xff", "\xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::replacingInvalidUTF8(c.in), c.out);
    EXPECT_TRUE(platform::isValidUTF8(platform::replacingInvalidUTF8(c.in)));
  }
}

}  // namespace

}  // namespace rtf_writer_tests
