/*
 * Tests the property-list reader and writers: plistFromBytes reads XML or binary bytes, plistToXML
 * and plistToBinary write values, and writePlistFile and readPlistFile go through files.
 * Hand-built binary data from binaryArrays and BinaryPlistBuilder supplies cycles, bad references,
 * deep chains and shared objects that expand, none of which a normal writer makes. Every refused
 * read is expected to carry kPlatformErrorDomain and kPlistReadCorruptError. Nesting is held to
 * kPlistMaxDepth both when reading and when writing.
 */
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/BinaryPlistBuilder.h"
#include "support/PlistPrinting.h"
#include "support/TestEnvironment.h"

namespace property_list_tests {


using namespace platform;

namespace {

class PropertyListTest : public QuorvantTest {};

// Both overloads pass a pointer and a length, the form most tests use. The moving string overload
// is exercised separately.
Result<PlistValue> parse(const std::string& text) {
  return plistFromBytes(text.data(), text.size());
}
Result<PlistValue> parse(const PlistData& bytes) {
  return plistFromBytes(bytes.data(), bytes.size());
}

// Wraps a body in the standard XML header, DOCTYPE and plist element, so tests only write the
// value.
std::string xmlDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

// Gives `depth` nested arrays; depth 2 yields "<array><array></array></array>".
std::string nestedArraysXML(int depth) {
  std::string body;
  for (int i = 0; i < depth; ++i) body += "<array>";
  for (int i = 0; i < depth; ++i) body += "</array>";
  return xmlDocument(body);
}

// A binary property list of arrays (object i holds references `refs[i]`)
// plus one trailing leaf (an integer, or text of `leafText` bytes), written by hand so the reader
// is tested against bytes libplist's writer would never produce.
PlistData binaryArrays(const std::vector<std::vector<std::uint32_t>>& refs, std::uint64_t top = 0,
                       std::size_t leafText = 0) {
  // Layout: magic, the arrays in order, one leaf, a table of 4-byte offsets, then the trailer.
  // References are object indexes, so the leaf is index refs.size().
  PlistData out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint32_t> offsets;
  // Appends v big-endian in `size` bytes; be(0x0102, 2) pushes 0x01, 0x02.
  auto be = [&](std::uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const auto& list : refs) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    // Arrays of up to 14 entries keep their count in the marker's low nibble. Longer ones use the
    // 0xAF marker followed by a 4-byte integer count.
    if (list.size() < 15) {
      out.push_back(static_cast<std::uint8_t>(0xA0 | list.size()));
    } else {
      out.push_back(0xAF);
      out.push_back(0x12);
      be(list.size(), 4);
    }
    for (std::uint32_t r : list) be(r, 4);
  }
  offsets.push_back(static_cast<std::uint32_t>(out.size()));
  // The leaf is a small integer by default, or an ASCII string of leafText 'x' bytes with a 4-byte
  // length.
  if (leafText == 0) {
    out.push_back(0x10);
    out.push_back(0x07);
  } else {
    out.push_back(0x5F);
    out.push_back(0x12);
    be(leafText, 4);
    out.insert(out.end(), leafText, 'x');
  }
  // The table's offset is taken before the table is written, because the trailer points to where
  // it starts.
  std::uint64_t table = out.size();
  for (std::uint32_t o : offsets) be(o, 4);
  // The trailer is 32 bytes: 6 unused, offset size, reference size, then 8-byte object count, top
  // index and table offset.
  for (int i = 0; i < 6; ++i) out.push_back(0);
  out.push_back(4);  // offset size
  out.push_back(4);  // reference size
  be(offsets.size(), 8);
  be(top, 8);
  be(table, 8);
  return out;
}

// One value of each kind, including integer extremes, XML-special and non-ASCII text, and empty
// containers, so both writers and the reader see every case.
PlistValue everyKind() {
  PlistDictionary inner{
      {"flag", false}, {"empty array", PlistArray{}}, {"empty dict", PlistDictionary{}}};
  return PlistDictionary{
      {"string", "Grüße & <tags> \"quoted\""},
      {"empty string", ""},
      {"int", 42},
      {"negative", -7},
      {"int64 max", PlistValue(std::numeric_limits<long long>::max())},
      {"int64 min", PlistValue(std::numeric_limits<long long>::min())},
      {"real", 0.1},
      {"negative real", -2.5e-300},
      {"true", true},
      {"data", PlistData{0, 1, 2, 0xff}},
      {"empty data", PlistData{}},
      {"date", Date{1767603600.0}},
      {"uid", PlistUID{17}},
      {"array", PlistArray{1, "two", 3.0, PlistArray{PlistArray{"deep"}}}},
      {"inner", inner},
  };
}

// Checks entity and character references, skipped comments, base64 data and an empty dict.
// 2001-01-02 is 978,307,200 + 86,400 seconds after 1970.
TEST_F(PropertyListTest, ReadsHandWrittenXML) {
  auto value = parse(xmlDocument(R"(<dict>
    <key>Name</key><string>Fish &amp; Chips &#x263A;</string>
    <key>Count</key><integer>-12</integer>
    <key>Ratio</key><real>0.25</real>
    <key>On</key><true/>
    <key>Off</key><false/>
    <key>When</key><date>2001-01-02T00:00:00Z</date>
    <key>Bytes</key><data>AAEC/w==</data>
    <!-- a comment -->
    <key>List</key><array><string>a</string><integer>1</integer></array>
    <key>Empty</key><dict/>
  </dict>)"));
  ASSERT_TRUE(value) << value.error().description;
  const PlistDictionary& d = *value->dictionary();
  EXPECT_EQ(*find(d, "Name"), PlistValue("Fish & Chips \u263A"));
  EXPECT_EQ(*find(d, "Count"), PlistValue(-12));
  EXPECT_EQ(*find(d, "Ratio"), PlistValue(0.25));
  EXPECT_EQ(*find(d, "On"), PlistValue(true));
  EXPECT_EQ(*find(d, "Off"), PlistValue(false));
  EXPECT_EQ(*find(d, "When"), PlistValue(Date{978307200.0 + 86400}));
  EXPECT_EQ(*find(d, "Bytes"), PlistValue(PlistData{0, 1, 2, 0xff}));
  EXPECT_EQ(*find(d, "List"), PlistValue(PlistArray{"a", 1}));
  EXPECT_EQ(*find(d, "Empty"), PlistValue(PlistDictionary{}));
}

TEST_F(PropertyListTest, ReadsHandWrittenBinary) {
  // {"a": 1, "b": [true, "xy"]}
  PlistData bytes = {'b',  'p',  'l', 'i', 's', 't', '0',
                     '0',  0xD2, 1,   2,   3,   4,  // 8: dict, keys 1 2, values 3 4
                     0x51, 'a',                     // 13
                     0x51, 'b',                     // 15
                     0x10, 0x01,                    // 17: 1
                     0xA2, 5,    6,                 // 19: array of 5 6
                     0x09,                          // 22: true
                     0x52, 'x',  'y'};              // 23
  // The table starts right after the objects: 8 magic bytes + 5 + 2 + 2 + 2 + 3 + 1 + 3 = 26.
  std::uint8_t table = static_cast<std::uint8_t>(bytes.size());
  for (std::uint8_t o : {8, 13, 15, 17, 19, 22, 23}) bytes.push_back(o);
  // Trailer bytes 6 and 7 set 1-byte offsets and references, byte 15 is the low byte of the object
  // count 7, and byte 31 is the low byte of the table offset.
  PlistData trailer(32, 0);
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 7;
  trailer[31] = table;
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  auto value = parse(bytes);
  ASSERT_TRUE(value) << value.error().description;
  EXPECT_EQ(*value, PlistValue(PlistDictionary{{"a", 1}, {"b", PlistArray{true, "xy"}}}));
}

TEST_F(PropertyListTest, EveryKindRoundTripsThroughXMLAndBinary) {
  PlistValue original = everyKind();
  auto xml = plistToXML(original);
  ASSERT_TRUE(xml) << xml.error().description;
  auto fromXML = parse(*xml);
  ASSERT_TRUE(fromXML) << fromXML.error().description;
  EXPECT_EQ(*fromXML, original);

  auto binary = plistToBinary(original);
  ASSERT_TRUE(binary) << binary.error().description;
  auto fromBinary = parse(*binary);
  ASSERT_TRUE(fromBinary) << fromBinary.error().description;
  EXPECT_EQ(*fromBinary, original);

  // Bytes handed over whole read the same.
  for (std::string given : {*xml, std::string(binary->begin(), binary->end())}) {
    auto taken = plistFromBytes(std::move(given));
    ASSERT_TRUE(taken) << taken.error().description;
    EXPECT_EQ(*taken, original);
  }
  EXPECT_FALSE(plistFromBytes(std::string("<plist><array>")));
}

// XML writes whole seconds. Binary keeps fractions to within 1e-6, also for times before 2001:
// 912,345,678.5 is below 978,307,200.
TEST_F(PropertyListTest, DatesKeepTheirEpochAndBinaryKeepsFractions) {
  // XML dates are whole seconds; binary keeps the fraction, before 2001 too.
  for (double t : {0.0, 978307200.0, 1767603600.0}) {
    auto xml = plistToXML(PlistValue(Date{t}));
    ASSERT_TRUE(xml);
    EXPECT_EQ(parse(*xml)->date()->secondsSince1970, t);
  }
  for (double t : {1767603600.25, 912345678.5}) {
    auto bin = plistToBinary(PlistValue(Date{t}));
    ASSERT_TRUE(bin);
    EXPECT_NEAR(parse(*bin)->date()->secondsSince1970, t, 1e-6);
  }
  EXPECT_NE(plistToXML(PlistValue(Date{978307200.0})).value().find("2001-01-01T00:00:00Z"),
            std::string::npos);
}

// Each value must be refused by both writers: a null value (alone or nested), a date far beyond
// range, text with NUL, invalid or surrogate-encoded UTF-8, and keys with such bytes.
TEST_F(PropertyListTest, RefusesValuesTheFormatCannotHold) {
  const PlistValue cases[] = {
      PlistValue(),
      PlistArray{1, PlistValue()},
      PlistValue(Date{1e12}),
      PlistValue(std::string("a\0b", 3)),
      PlistValue(std::string("caf\xe9")),
      PlistValue(std::string("\xed\xa0\x80")),  // a UTF-16 surrogate
      PlistDictionary{{std::string("\xff"), 1}},
      PlistDictionary{{std::string("k\0", 2), 1}},
  };
  for (const PlistValue& v : cases) {
    auto xml = plistToXML(v);
    ASSERT_FALSE(xml);
    EXPECT_EQ(xml.error().code, kPlistWriteInvalidError);
    EXPECT_FALSE(plistToBinary(v));
  }
}

// Bytes that are not valid UTF-8 are read as U+FFFD. The result is then valid text that the binary
// writer accepts.
TEST_F(PropertyListTest, DamagedTextReadsAsReplacementCharactersAndWritesAgain) {
  auto value =
      parse(xmlDocument("<dict><key>k\xff</key><string>caf\xe9 ok \xc3\xa9</string></dict>"));
  ASSERT_TRUE(value) << value.error().description;
  PlistValue expected = PlistDictionary{{"k\uFFFD", "caf\uFFFD ok \u00e9"}};
  EXPECT_EQ(*value, expected);
  auto bin = plistToBinary(*value);
  ASSERT_TRUE(bin);
  EXPECT_EQ(*parse(*bin), expected);
}

// Exactly kPlistMaxDepth levels read and one more is refused. The loop starts at 1, so `deep`
// holds kPlistMaxDepth arrays, which binary writes and reads; one more makes the XML writer fail.
TEST_F(PropertyListTest, NestingIsBoundedBothWays) {
  EXPECT_TRUE(parse(nestedArraysXML(kPlistMaxDepth)));
  EXPECT_FALSE(parse(nestedArraysXML(kPlistMaxDepth + 1)));

  PlistValue deep = PlistArray{};
  for (int i = 1; i < kPlistMaxDepth; ++i) deep = PlistArray{deep};
  auto bin = plistToBinary(deep);
  ASSERT_TRUE(bin);
  EXPECT_TRUE(parse(*bin));
  deep = PlistArray{deep};
  EXPECT_FALSE(plistToXML(deep));
}

TEST_F(PropertyListTest, MalformedInputIsAnErrorNotACrash) {
  std::string valid = *plistToXML(everyKind());
  PlistData validBinary = *plistToBinary(everyKind());

  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"garbage", "this is not a property list"},
      {"binary magic only", "bplist00"},
      {"truncated XML", valid.substr(0, valid.size() / 2)},
      {"truncated binary", std::string(validBinary.begin(), validBinary.end() - 10)},
      {"binary without trailer", std::string(validBinary.begin(), validBinary.begin() + 40)},
      {"unclosed tag", xmlDocument("<array><string>x</string>")},
      {"mismatched tags", xmlDocument("<array></dict>")},
      {"unknown tag", xmlDocument("<frob>1</frob>")},
      {"unterminated comment", xmlDocument("<array><!-- </array>")},
      {"internal DTD", "<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><plist><string>&a;</string></plist>"},
      {"XML bomb of nesting", nestedArraysXML(200000)},
      {"nesting hidden after an empty processing instruction",
       [] {
         // The nesting sits after "<?>" and is closed only by the final "?>". The reader must
         // refuse it rather than follow 400,000 levels.
         std::string text = "<?><plist>";
         for (int i = 0; i < 400000; ++i) text += "<array>";
         return text + "?>";
       }()},
      {"nesting hidden behind comments",
       [] {
         std::string body;
         // Each "</array>" is inside a comment, so 100,000 arrays stay open.
         for (int i = 0; i < 100000; ++i) body += "<array><!-- </array> -->";
         return xmlDocument(body);
       }()},
  };
  auto binaryCase = [&](const char* name, const PlistData& bytes) {
    cases.emplace_back(name, std::string(bytes.begin(), bytes.end()));
  };
  // Index 5 does not exist, because only objects 0 and 1 are written.
  binaryCase("reference out of range", binaryArrays({{5}}));
  // The top index 9 is past the two objects.
  binaryCase("top object out of range", binaryArrays({{}}, 9));
  binaryCase("array containing itself", binaryArrays({{0}}));
  binaryCase("longer cycle", binaryArrays({{1}, {2}, {0}}));
  {
    std::vector<std::vector<std::uint32_t>> chain;
    // A chain of 100,000 arrays, each holding the next, goes far past the depth limit.
    for (std::uint32_t i = 0; i < 100000; ++i) chain.push_back({i + 1});
    binaryCase("binary bomb of nesting", binaryArrays(chain));
  }
  {
    // Each level refers twice to the next: 2^40 values from 40 objects.
    std::vector<std::vector<std::uint32_t>> laughs;
    // Forty small objects would expand to 2^40 values if each reference were copied out.
    for (std::uint32_t i = 0; i < 40; ++i) laughs.push_back({i + 1, i + 1});
    binaryCase("shared containers expanding", binaryArrays(laughs));
  }
  // 10,000 references to a 65,536-byte text would expand to 655,360,000 bytes.
  binaryCase("one long text referred to 10000 times",
             binaryArrays({std::vector<std::uint32_t>(10000, 1)}, 0, 65536));
  {
    PlistData huge = binaryArrays({{1}});
    // Turns the first array's marker into the long form and inserts an 8-byte count of
    // 0x7fffffffffffffff. This also shifts every later byte away from its recorded offset.
    huge[8] = 0xAF;  // claims a count that runs past the end
    huge.insert(huge.begin() + 9, {0x13, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    binaryCase("count beyond the data", huge);
  }

  for (const auto& [name, bytes] : cases) {
    auto value = plistFromBytes(bytes.data(), bytes.size());
    ASSERT_FALSE(value) << name;
    EXPECT_EQ(value.error().domain, kPlatformErrorDomain) << name;
    EXPECT_EQ(value.error().code, kPlistReadCorruptError) << name;
  }
  // A null pointer with a non-zero length is refused.
  EXPECT_FALSE(plistFromBytes(nullptr, 10));
}

TEST_F(PropertyListTest, BinaryChainsAndSharedLeavesWithinLimitsRead) {
  std::vector<std::vector<std::uint32_t>> chain;
  // kPlistMaxDepth - 1 arrays plus the leaf make exactly kPlistMaxDepth levels, the deepest
  // allowed.
  for (std::uint32_t i = 0; i + 1 < kPlistMaxDepth; ++i) chain.push_back({i + 1});
  auto deep = parse(binaryArrays(chain));
  EXPECT_TRUE(deep) << deep.error().description;

  // One array naming the same leaf a thousand times, as uniquing writers do.
  std::vector<std::uint32_t> sameLeaf(1000, 1);
  auto shared = parse(binaryArrays({sameLeaf}));
  ASSERT_TRUE(shared) << shared.error().description;
  EXPECT_EQ(shared->array()->size(), 1000u);
  auto sharedText = parse(binaryArrays({sameLeaf}, 0, 300));
  ASSERT_TRUE(sharedText) << sharedText.error().description;
  EXPECT_EQ(sharedText->array()->back(), PlistValue(std::string(300, 'x')));
}

TEST_F(PropertyListTest, BinaryKindsOtherWritersUseRead) {
  BinaryPlistBuilder b;
  using Bytes = std::vector<std::uint8_t>;
  // "é😀" then a lone high surrogate and "x".
  const auto utf16 = b.raw({0x65, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0xD8, 0x00, 0x00, 'x'});
  // A 16-byte integer is accepted when its value fits in the low 8 bytes.
  const auto wide = b.raw({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 16 bytes:
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02});      // the low 8
  const auto single = b.raw({0x22, 0x3F, 0xC0, 0x00, 0x00});                      // 1.5f
  const auto uid = b.raw({0x81, 0x01, 0x02});
  // A date past the 32-bit range is clamped to 978,307,200 + 2,147,483,647 seconds since 1970,
  // which the XML writer can still write.
  const auto farDate = b.raw({0x33, 0x43, 0x30, 0, 0, 0, 0, 0, 0});  // 2^52 s after 2001
  // A set is read as an array, and a dictionary holding only "CF$UID" is read as a UID.
  const auto set = b.set({b.integer(1), b.integer(2)});
  const auto cfUID = b.dictionary({{b.string("CF$UID"), b.integer(5)}});
  const auto root = b.dictionary({{b.string("utf16"), utf16},
                                  {b.string("wide"), wide},
                                  {b.string("single"), single},
                                  {b.string("uid"), uid},
                                  {b.string("date"), farDate},
                                  {b.string("set"), set},
                                  {b.string("cf"), cfUID}});
  auto value = parse(b.finish(root));
  ASSERT_TRUE(value) << value.error().description;
  const PlistDictionary& d = *value->dictionary();
  EXPECT_EQ(*find(d, "utf16"), PlistValue("é😀�x"));
  EXPECT_EQ(*find(d, "wide"), PlistValue(0x102));
  EXPECT_EQ(*find(d, "single"), PlistValue(1.5));
  EXPECT_EQ(*find(d, "uid"), PlistValue(PlistUID{0x102}));
  EXPECT_EQ(*find(d, "set"), PlistValue(PlistArray{1, 2}));
  EXPECT_EQ(*find(d, "cf"), PlistValue(PlistUID{5}));
  // Kept within what can be written again: the last second 32 bits hold.
  EXPECT_EQ(find(d, "date")->date()->secondsSince1970, 978307200.0 + 2147483647.0);
  EXPECT_TRUE(plistToXML(*value));

  // Kinds no value has, keys that are not text, numbers of sizes that do not exist.
  const std::pair<const char*, Bytes> refused[] = {
      {"null", {0x00}},
      {"fill", {0x0F}},
      {"kind 7", {0x70}},
      {"2-byte real", {0x21, 0, 0}},
      {"32-byte integer", {0x15, 0}},
      {"16-byte UID", {0x8F, 0}},
  };
  // Each odd object is placed in an array so that refusing it refuses the whole file.
  for (const auto& [name, bytes] : refused) {
    BinaryPlistBuilder one;
    const auto odd = one.raw(bytes);
    EXPECT_FALSE(parse(one.finish(one.array({odd})))) << name;
  }
  BinaryPlistBuilder numberKey;
  const auto key = numberKey.integer(1);
  // A dictionary whose key is an integer is refused.
  EXPECT_FALSE(parse(numberKey.finish(numberKey.dictionary({{key, key}}))));
}

// A UTF-16 string is two bytes a unit: one whose units would run past the
// objects and their offset table into the trailer is refused, as a value
// and as a key; one that ends before the trailer is read.
TEST_F(PropertyListTest, AUTF16StringPastTheEndOfTheDataIsRefused) {
  // Laid out last, with "abcd" after its marker; `room` is what lies between
  // its marker and the trailer (its own bytes and one per offset).
  const struct {
    // Names the case in the trace.
    const char* what;
    // Maps `room` to the unit count the string claims.
    std::function<std::uint64_t(std::uint64_t room)> units;
    // Whether this case is expected to read.
    bool read;
  } cases[] = {
      {"two units of its own", [](std::uint64_t) { return 2; }, true},
      {"units up to the trailer", [](std::uint64_t room) { return room / 2; }, true},
      {"one unit into the trailer", [](std::uint64_t room) { return room / 2 + 1; }, false},
      {"as many units as bytes", [](std::uint64_t room) { return room; }, false},
  };
  // Marker 0x6F takes its count from the following 1-byte integer. The data is big-endian UTF-16,
  // so "a" is 0x00 0x61.
  auto string = [](std::uint64_t units) {
    return std::vector<std::uint8_t>{
        0x6F, 0x10, static_cast<std::uint8_t>(units), 0, 'a', 0, 'b', 0, 'c', 0, 'd'};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryPlistBuilder asValue;
    const auto list = asValue.array({1});
    // room = 8 string bytes + 2 one-byte offsets for two objects. So 5 units end just before the
    // trailer, and 6 run into it.
    ASSERT_EQ(asValue.raw(string(c.units(8 + 2))), 1u);
    auto value = parse(asValue.finish(list));

    BinaryPlistBuilder asKey;
    const auto dictionary = asKey.dictionary({{2, 1}});
    asKey.integer(7);
    // The key layout has three objects, so room is 11. 11 / 2 = 5 still fits, and 6 units do not.
    ASSERT_EQ(asKey.raw(string(c.units(8 + 3))), 2u);
    auto keyed = parse(asKey.finish(dictionary));

    if (c.read) {
      ASSERT_TRUE(value) << value.error().description;
      ASSERT_TRUE(keyed) << keyed.error().description;
      // units(0) is 2 only in the first case, the only one whose text is fully known.
      if (c.units(0) == 2) {
        EXPECT_EQ(*value, PlistValue(PlistArray{"ab"}));
        EXPECT_EQ(*keyed, PlistValue(PlistDictionary{{"ab", 7}}));
      }
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().code, kPlistReadCorruptError);
      ASSERT_FALSE(keyed);
      EXPECT_EQ(keyed.error().code, kPlistReadCorruptError);
    }
  }
}

// Shared records expand to a modest size and read. Total expansion is capped, so 1000 references
// to 1 kB read while 2000 exceed the cap.
TEST_F(PropertyListTest, SharedObjectsReadAsFarAsTheyExpandWithinACap) {
  // A uniquing writer's file: 20,000 records sharing their keys and values.
  BinaryPlistBuilder unique;
  const auto name = unique.string("name"), count = unique.string("count"),
             flag = unique.string("flag"), yes = unique.boolean(true),
             same = unique.string("the same title for all");
  std::vector<BinaryPlistBuilder::Ref> records;
  for (int i = 0; i < 20000; ++i)
    records.push_back(unique.dictionary({{name, same}, {flag, yes}, {count, unique.integer(i)}}));
  auto read = parse(unique.finish(unique.array(records)));
  ASSERT_TRUE(read) << read.error().description;
  ASSERT_EQ(read->array()->size(), 20000u);
  EXPECT_EQ(read->array()->back(),
            PlistValue(PlistDictionary{
                {"name", "the same title for all"}, {"flag", true}, {"count", 19999}}));

  // References to one 1 kB text: a thousand read; two thousand come to more
  // than the file may expand to (some 32 times its size, plus 1 MB).
  auto referencesToText = [](std::size_t count) {
    BinaryPlistBuilder b;
    const auto text = b.string(std::string(1024, 'x'));
    return b.finish(b.array(std::vector<BinaryPlistBuilder::Ref>(count, text)));
  };
  EXPECT_TRUE(parse(referencesToText(1000)));
  auto tooMany = parse(referencesToText(2000));
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().code, kPlistReadCorruptError);

  // 1 MB of references to one small dictionary.
  BinaryPlistBuilder bomb;
  const auto one = bomb.dictionary(
      {{bomb.string("ID"), bomb.integer(1)}, {bomb.string("Width"), bomb.real(1440)}});
  // 1 << 20 = 1,048,576 references to one dictionary exceed the expansion cap.
  auto refused = parse(bomb.finish(bomb.array(std::vector<BinaryPlistBuilder::Ref>(1 << 20, one))));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kPlistReadCorruptError);
}

// A wrong root type gives kPlistWrongRootError and a missing file gives ENOENT. A write refused
// for a null value leaves the earlier file unchanged.
TEST_F(PropertyListTest, FilesRoundTripAndReportWrongRootsAndMissingFiles) {
  std::string path = home + "/settings.plist";
  ASSERT_TRUE(writePlistFile(path, everyKind()));
  auto read = readPlistFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, everyKind());
  EXPECT_TRUE(readPlistDictionaryFile(path));

  ASSERT_TRUE(writePlistFile(path, PlistArray{1, 2}));
  auto notDict = readPlistDictionaryFile(path);
  ASSERT_FALSE(notDict);
  EXPECT_EQ(notDict.error().code, kPlistWrongRootError);

  auto missing = readPlistFile(home + "/missing.plist");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);

  // A failed write leaves the file as it was.
  ASSERT_FALSE(writePlistFile(path, PlistArray{PlistValue()}));
  EXPECT_EQ(*readPlistFile(path), PlistValue(PlistArray{1, 2}));
}

// Reals convert toward zero (-2.9 gives -2), saturate at the int64 limits, and NaN gives 0. Text
// and null do not convert. Equality needs the same kind as well as the same value.
TEST_F(PropertyListTest, NumbersConvertBetweenKinds) {
  EXPECT_EQ(PlistValue(true).asInteger(), 1);
  EXPECT_EQ(PlistValue(-2.9).asInteger(), -2);
  EXPECT_EQ(PlistValue(1e300).asInteger(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(PlistValue(-1e300).asInteger(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(PlistValue(std::nan("")).asInteger(), 0);
  EXPECT_EQ(PlistValue(3).asReal(), 3.0);
  EXPECT_EQ(PlistValue(false).asReal(), 0.0);
  EXPECT_EQ(PlistValue(0.5).asBool(), true);
  EXPECT_EQ(PlistValue(0).asBool(), false);
  EXPECT_FALSE(PlistValue("1").asInteger());
  EXPECT_FALSE(PlistValue().asBool());

  // Equality is by kind and value.
  EXPECT_NE(PlistValue(1), PlistValue(1.0));
  EXPECT_NE(PlistValue(1), PlistValue(true));
  EXPECT_EQ(PlistValue(PlistArray{1, "a"}), PlistValue(PlistArray{1, "a"}));
  EXPECT_NE(PlistValue(PlistUID{1}), PlistValue(1));
}

}  // namespace

}  // namespace property_list_tests
