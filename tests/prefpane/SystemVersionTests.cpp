/*
 * Checks how a system version string is parsed into major, minor and revision numbers, and checks
 * the two version-range predicates. The parser is expected to read the first dotted run of digits,
 * fall back to 10.8.0 when there is none, leave revision alone when that run has only two parts,
 * and write only the outputs it is given non-null pointers for.
 */
#include <gtest/gtest.h>

#include "prefpane/SystemVersion.h"

namespace system_version_tests {

namespace {

TEST(SystemVersionTest, TheFirstDottedPieceGivesTheParts) {
  struct Case {
    const char* text;
    std::uint16_t major, minor, revision;
  };
  // Numbers above 65535 saturate at the uint16_t maximum, each part is read from its leading
  // digits only ('7rc' gives 7, 'x' gives 0), and dots with no digits give zeros.
  const Case cases[] = {
      {"Version 10.12.6 (Build 16G29)", 10, 12, 6},
      {"Version 10.9 (Build 13A603)", 10, 9, 77},  // no third part: left alone
      {"Version 11.0.1 (Build 20B29)", 11, 0, 1},
      {"Version 10.8.5.2 (Build 12F45)", 10, 8, 5},
      {"Version eleven (Build 20A)", 10, 8, 0},  // no dotted piece
      {"", 10, 8, 0},
      {"Version 99999999.7rc.x (Build 1.2)", 65535, 7, 0},  // leading digits, saturated
      {"Version  .. (Build)", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Seeding each output with 77 shows which ones the parser leaves unwritten.
    std::uint16_t major = 77, minor = 77, revision = 77;
    systemVersionFromString(c.text, &major, &minor, &revision);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(revision, c.revision);
  }
}

TEST(SystemVersionTest, OnlyTheRequestedOutputsAreWritten) {
  std::uint16_t minor = 77;
  // Null outputs are skipped: only minor is written, with the fallback 8, and a call with all
  // three outputs null is expected to return normally.
  systemVersionFromString("no version here", nullptr, &minor, nullptr);
  EXPECT_EQ(minor, 8);
  systemVersionFromString("Version 10.10.1", nullptr, nullptr, nullptr);
}

TEST(SystemVersionTest, MountainLionAndYosemiteTests) {
  struct Case {
    std::uint16_t major, minor;
    bool mountainLionOrEarlier, yosemiteOrLater;
  };
  // Per these cases, 9.9 and 10.9 satisfy neither predicate, 10.7 and 10.8 count as earlier, and
  // 10.10 and every 11.x case count as later.
  for (auto c : {Case{10, 8, true, false}, Case{10, 7, true, false}, Case{9, 9, false, false},
                 Case{10, 9, false, false}, Case{10, 10, false, true}, Case{11, 0, false, true},
                 Case{11, 9, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    EXPECT_EQ(isMountainLionOrEarlierVersion(c.major, c.minor), c.mountainLionOrEarlier);
    EXPECT_EQ(isYosemiteOrLaterVersion(c.major, c.minor), c.yosemiteOrLater);
  }
}

}  // namespace

}  // namespace system_version_tests
