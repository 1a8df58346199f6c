#include <gtest/gtest.h>

#include <limits>

#include "common/DictionaryAdditions.h"
#include "support/TestEnvironment.h"

namespace dictionary_additions_test {

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

class DictionaryAdditionsTest : public QuorvantTest {};

TEST_F(DictionaryAdditionsTest, ReadsNumbersOfEveryKindAndAnythingElseAsMissing) {
  PlistDictionary d = {{"yes", true},
                       {"no", false},
                       {"seven", 7},
                       {"big", (1LL << 40)},
                       {"real", 2.75},
                       {"negativeReal", -2.75},
                       {"text", "12"},
                       {"data", PlistValue(platform::PlistData{1, 2})},
                       {"list", PlistValue(platform::PlistArray{PlistValue(1)})}};
  struct Case {
    const char* key;
    bool asBool;
    std::int64_t asLong;
    double asFloat;
  };
  const Case cases[] = {
      {"yes", true, 1, 1.0},   {"no", false, 0, 0.0},
      {"seven", true, 7, 7.0}, {"big", true, 1LL << 40, static_cast<double>(1LL << 40)},
      {"real", true, 2, 2.75}, {"negativeReal", true, -2, -2.75},
      {"text", false, 0, 0.0}, {"data", false, 0, 0.0},
      {"list", false, 0, 0.0}, {"missing", false, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(boolForKey(d, c.key), c.asBool);
    EXPECT_EQ(longForKey(d, c.key), c.asLong);
    EXPECT_EQ(floatForKey(d, c.key), c.asFloat);
  }
}

TEST_F(DictionaryAdditionsTest, RealsTravelAsThirtyTwoBitValues) {
  PlistDictionary d = {{"stored", 0.7}};
  EXPECT_EQ(floatForKey(d, "stored"), static_cast<double>(0.7f));
  EXPECT_NEAR(floatForKey(d, "stored"), 0.699999988, 1e-9);

  setFloat(d, 0.7, "set");
  ASSERT_TRUE(d["set"].isReal());
  EXPECT_EQ(*d["set"].real(), static_cast<double>(0.7f));

  setFloat(d, 1e300, "huge");
  EXPECT_EQ(*d["huge"].real(), std::numeric_limits<double>::infinity());
  d["hugeStored"] = 1e300;
  EXPECT_EQ(floatForKey(d, "hugeStored"), std::numeric_limits<double>::infinity());
  d["nan"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(longForKey(d, "nan"), 0);
  d["far"] = 1e30;
  EXPECT_EQ(longForKey(d, "far"), std::numeric_limits<std::int64_t>::max());
}

TEST_F(DictionaryAdditionsTest, SettersStoreBooleansAndIntegers) {
  PlistDictionary d;
  setBool(d, true, "flag");
  setLong(d, -(1LL << 50), "count");
  ASSERT_TRUE(d["flag"].isBoolean());
  EXPECT_TRUE(*d["flag"].boolean());
  ASSERT_TRUE(d["count"].isInteger());
  EXPECT_EQ(*d["count"].integer(), -(1LL << 50));
  setBool(d, false, "flag");  // replaces
  EXPECT_FALSE(boolForKey(d, "flag"));
}

}  // namespace

}  // namespace dictionary_additions_test
