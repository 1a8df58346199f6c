/*
 * Checks that accessibilityAccessFromInformationData gives an answer only for a keyed archive
 * whose root is a dictionary holding a number under the access key and whose size is within
 * kQuorvantInformationMaximumSize. Inputs are built by archiving PlistValue roots into byte
 * strings. Each one is run as a named case of a table.
 */
#include <gtest/gtest.h>

#include "common/QuorvantInformation.h"
#include "platform/KeyedArchive.h"

namespace quorvant_information_tests {

using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// Archives root with the platform keyed archiver and returns its bytes as a string, the form the
// parser takes, so cases differ only in content.
std::string archived(const PlistValue& root) {
  auto data = *platform::archivedDataWithRootObject(root);
  return std::string(data.begin(), data.end());
}

TEST(QuorvantInformationTest, OnlyAPlainDictionaryWithANumberEntryStatesAccess) {
  const std::string key = QuorvantInformationHasAccessibilityAccessKey;
  struct Case {
    const char* what;
    std::string data;
    std::optional<bool> access;
  };
  // A string value counts as no answer even if it reads YES, while an integer 1 counts as true.
  // The padding string of kQuorvantInformationMaximumSize characters pushes the archive past the
  // limit, so its valid true entry is ignored.
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"garbage", "bplist00 but not really", std::nullopt},
      {"not a dictionary", archived(PlistValue(std::string("yes"))), std::nullopt},
      {"no entry", archived(PlistValue(PlistDictionary{{"Other", PlistValue(true)}})),
       std::nullopt},
      {"string entry", archived(PlistValue(PlistDictionary{{key, PlistValue(std::string("YES"))}})),
       std::nullopt},
      {"NO", archived(PlistValue(PlistDictionary{{key, PlistValue(false)}})), false},
      {"YES", archived(PlistValue(PlistDictionary{{key, PlistValue(true)}})), true},
      {"integer", archived(PlistValue(PlistDictionary{{key, PlistValue(std::int64_t{1})}})), true},
      {"too large",
       archived(PlistValue(PlistDictionary{
           {key, PlistValue(true)},
           {"Padding", PlistValue(std::string(kQuorvantInformationMaximumSize, 'x'))}})),
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message from the check below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(accessibilityAccessFromInformationData(c.data), c.access);
  }
}

}  // namespace

}  // namespace quorvant_information_tests
