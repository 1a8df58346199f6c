/*
 * Tests the flat RTFD writer and reader, using archives built by hand: the magic rtfd, a four-byte
 * entry count, every entry name with its length, then every entry's data with its length. The
 * writer gives one TXT.rtf entry, and the reader finds that entry among others.
 */
#include <cstdint>

#include "platform/FlatRtfd.h"
#include "platform/Font.h"
#include "support/TestEnvironment.h"

namespace flat_rtfd_tests {

using namespace platform;

namespace {

std::string length(std::uint32_t value) {
  std::string out;
  // Writes four bytes, least significant first, so 0x0102 gives 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A flat RTFD of the given entries, built by hand.
std::string flat(const std::vector<std::pair<std::string, std::string>>& entries) {
  // All names come before all data. For example, the single entry TXT.rtf holding {\rtf1 ok} gives
  // rtfd, count 1, length 7, TXT.rtf, length 10, then the text.
  std::string out = "rtfd" + length(static_cast<std::uint32_t>(entries.size()));
  for (const auto& entry : entries) out += length(entry.first.size()) + entry.first;
  for (const auto& entry : entries) out += length(entry.second.size()) + entry.second;
  return out;
}

TEST(FlatRtfdTest, TheWriterGivesOneTextEntryTheReaderReadsBack) {
  AttributedString text;
  text.append("Bold line\n", Font::boldSystemFontOfSize(14));
  text.appendPlain("plain \xC3\xA9t\xC3\xA9");
  const std::string bytes = writeFlatRTFD(text);
  auto entries = flatRTFDEntries(bytes);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].first, "TXT.rtf");
  // The text entry must start with the RTF header.
  EXPECT_EQ((*entries)[0].second.rfind("{\\rtf1", 0), 0u);
  auto read = readFlatRTFD(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->string(), "Bold line\nplain \xC3\xA9t\xC3\xA9");
  // The bold font of the first run must survive the round trip.
  EXPECT_TRUE(read->fontAt(0) && read->fontAt(0)->isBold());
}

TEST(FlatRtfdTest, AttachmentsAreSkippedWhereverTheTextIs) {
  const std::string bytes =
      flat({{"picture.png", std::string("\x89PNG junk", 9)}, {"TXT.rtf", "{\\rtf1 Hello}"}});
  auto read = readFlatRTFD(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->string(), "Hello");
}

TEST(FlatRtfdTest, DamagedDataReadsAsNothing) {
  const std::string good = flat({{"TXT.rtf", "{\\rtf1 ok}"}});
  // Each case breaks one rule of the layout, and each must make the read fail. The rules covered
  // are the magic, the counts, lengths running past the end, leftover bytes, a missing TXT.rtf and
  // non-RTF text.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "RTFD" + good.substr(4)},
      {"count only", "rtfd"},
      {"more entries than the data holds", "rtfd" + length(1000) + length(0)},
      {"more entries than allowed", "rtfd" + length(kMaxFlatRTFDEntries + 1)},
      {"a length past the end", "rtfd" + length(1) + length(0xFFFFFFF0) + "TXT.rtf"},
      {"cut short", good.substr(0, good.size() - 2)},
      {"bytes left over", good + "x"},
      {"no text entry", flat({{"picture.png", "x"}})},
      {"text that is not RTF", flat({{"TXT.rtf", "plain"}})},
  };
  for (const auto& c : cases) EXPECT_FALSE(readFlatRTFD(c.bytes)) << c.what;
  EXPECT_TRUE(readFlatRTFD(good));
}

}  // namespace

}  // namespace flat_rtfd_tests
