/*
 * Exercises the keyed archiver in both directions: plist value graphs are encoded into the
 * $archiver/$version/$objects/$top form, decoded back under a set of allowed class names, and
 * compared for equality, both directly and through XML or binary bytes. The fixture holds the
 * allowed set that most decode calls pass in, while handArchive, classDict and arrayObject build
 * archives by hand so that each case can break exactly one rule. Later tests pin the nesting limit
 * kKeyedArchiveMaxDepth, the expansion budget for shared references, and the write-side error for
 * values that cannot be archived.
 */
#include <functional>
#include <ostream>

#include "platform/KeyedArchive.h"
#include "support/PlistPrinting.h"
#include "support/TestEnvironment.h"

namespace keyed_archive_tests {


using namespace platform;

namespace {

class KeyedArchiveTest : public QuorvantTest {
 protected:
  // Custom class names a decode may accept. Tests that hold only NSArray archives pass an empty
  // set and still succeed, so collection classes need no entry here. The refusal case with
  // Kestrune left out shows that a class outside the set rejects the whole archive.
  const std::set<std::string> allowed{"Kestrune", "FolderSettings"};
};

// Covers each value kind: custom-class dictionaries marked by "$class", one carrying its own
// "$classes" list, nested containers, a null, integers, reals, dates, data and empty containers.
// "Name" appears in columns twice, in kestrune's title and under names, so the writer's string
// merging has something to merge. The settings dictionary is used both inside kestrune and
// directly in items. Each call builds a fresh value, so every comparison is against an equal but
// separate graph.
PlistValue sampleGraph() {
  PlistDictionary settings{
      {"$class", "FolderSettings"},
      {"path", "/Users/someone/Documents"},
      {"showHidden", true},
      {"sortOrder", 2},
      {"zoom", 1.25},
      {"columns", PlistArray{"Name", "Date Modified", "Name"}},
      {"lastOpened", Date{1767603600.5}},
      {"bookmark", PlistData{1, 2, 3}},
      {"parent", PlistValue()},
  };
  PlistDictionary kestrune{
      {"$class", "Kestrune"},
      {"$classes", PlistArray{"Kestrune", "KestruneBase", "NSObject"}},
      {"settings", settings},
      {"title", "Name"},
  };
  return PlistDictionary{
      {"items", PlistArray{kestrune, settings, PlistValue(), 7, 2.5, false}},
      {"names", PlistDictionary{{"a", "Name"}, {"b", PlistArray{}}, {"c", PlistDictionary{}}}},
      {"created", Date{978307200.0}},
      {"blob", PlistData{}},
      {"text", ""},
  };
}

// Dereferences without checks, so call it only once the value is known to be a dictionary holding
// an array under "$objects".
const PlistArray& objectsOf(const PlistValue& archive) {
  return *find(*archive.dictionary(), "$objects")->array();
}

TEST_F(KeyedArchiveTest, NestedObjectsRoundTripInTheStandardForm) {
  auto archive = archiveRootObject(sampleGraph());
  ASSERT_TRUE(archive) << archive.error().description;
  const PlistDictionary& a = *archive->dictionary();
  EXPECT_EQ(*find(a, "$archiver"), PlistValue("NSKeyedArchiver"));
  EXPECT_EQ(*find(a, "$version"), PlistValue(100000));
  // Index 0 of $objects holds the "$null" marker, which is what a UID 0 reference resolves to.
  EXPECT_EQ(objectsOf(*archive)[0], PlistValue("$null"));
  // The root is stored as a UID into $objects, never inline in $top.
  EXPECT_TRUE(find(*find(a, "$top")->dictionary(), "root")->isUID());

  // One class dictionary per class, and equal strings stored once.
  int arrayClasses = 0, nameStrings = 0;
  // Several arrays in the graph must share one NSArray class dictionary, and the repeated "Name"
  // text must be stored only once.
  for (const PlistValue& o : objectsOf(*archive)) {
    if (o.dictionary() && find(*o.dictionary(), "$classname") &&
        *find(*o.dictionary(), "$classname") == PlistValue("NSArray"))
      ++arrayClasses;
    if (o == PlistValue("Name")) ++nameStrings;
  }
  EXPECT_EQ(arrayClasses, 1);
  EXPECT_EQ(nameStrings, 1);

  // Kestrune and FolderSettings both occur in the graph, so decoding needs both of them in the
  // allowed set.
  auto back = unarchiveRootObject(*archive, allowed);
  ASSERT_TRUE(back) << back.error().description;
  EXPECT_EQ(*back, sampleGraph());

  // Through bytes, XML as written and binary as other programs may keep it.
  auto data = archivedDataWithRootObject(sampleGraph());
  ASSERT_TRUE(data);
  // Decodes from a raw pointer and length, which is the same path that files and other programs'
  // data take.
  auto fromXML = unarchiveObjectWithData(data->data(), data->size(), allowed);
  ASSERT_TRUE(fromXML) << fromXML.error().description;
  EXPECT_EQ(*fromXML, sampleGraph());
  // Re-encodes the same archive as a binary plist, so the reader is checked on both plist
  // encodings.
  auto binary = plistToBinary(*archive);
  ASSERT_TRUE(binary);
  auto fromBinary = unarchiveObjectWithData(binary->data(), binary->size(), allowed);
  ASSERT_TRUE(fromBinary) << fromBinary.error().description;
  EXPECT_EQ(*fromBinary, sampleGraph());
}

// Each root, including a null root and a date, goes through as the single object behind $top. No
// custom class is involved, so an empty allowed set is enough.
TEST_F(KeyedArchiveTest, ScalarAndNullRootsRoundTrip) {
  for (const PlistValue& root : {PlistValue(), PlistValue(5), PlistValue("just text"),
                                 PlistValue(true), PlistValue(Date{1e9})}) {
    auto archive = archiveRootObject(root);
    ASSERT_TRUE(archive);
    auto back = unarchiveRootObject(*archive, {});
    ASSERT_TRUE(back) << back.error().description;
    EXPECT_EQ(*back, root);
  }
}

// The archive is laid out as other writers produce it: class dictionaries placed after their
// users, mutable class names, strings and data wrapped in NS.string and NS.data, a date wrapped in
// NS.time, and a member pointing at UID 0.
TEST_F(KeyedArchiveTest, ReadsAnArchiveWrittenByAnotherProgram) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>$archiver</key>
	<string>NSKeyedArchiver</string>
	<key>$objects</key>
	<array>
		<string>$null</string>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>12</integer></dict>
			<key>NS.keys</key>
			<array>
				<dict><key>CF$UID</key><integer>2</integer></dict>
				<dict><key>CF$UID</key><integer>3</integer></dict>
				<dict><key>CF$UID</key><integer>4</integer></dict>
				<dict><key>CF$UID</key><integer>5</integer></dict>
				<dict><key>CF$UID</key><integer>6</integer></dict>
			</array>
			<key>NS.objects</key>
			<array>
				<dict><key>CF$UID</key><integer>7</integer></dict>
				<dict><key>CF$UID</key><integer>8</integer></dict>
				<dict><key>CF$UID</key><integer>9</integer></dict>
				<dict><key>CF$UID</key><integer>14</integer></dict>
				<dict><key>CF$UID</key><integer>16</integer></dict>
			</array>
		</dict>
		<string>name</string>
		<string>count</string>
		<string>tags</string>
		<string>when</string>
		<string>item</string>
		<string>Inbox</string>
		<integer>12</integer>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>13</integer></dict>
			<key>NS.objects</key>
			<array>
				<dict><key>CF$UID</key><integer>10</integer></dict>
				<dict><key>CF$UID</key><integer>11</integer></dict>
			</array>
		</dict>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>19</integer></dict>
			<key>NS.string</key>
			<string>red</string>
		</dict>
		<string>blue</string>
		<dict>
			<key>$classes</key>
			<array>
				<string>NSMutableDictionary</string>
				<string>NSDictionary</string>
				<string>NSObject</string>
			</array>
			<key>$classname</key>
			<string>NSMutableDictionary</string>
		</dict>
		<dict>
			<key>$classes</key>
			<array>
				<string>NSArray</string>
				<string>NSObject</string>
			</array>
			<key>$classname</key>
			<string>NSArray</string>
		</dict>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>15</integer></dict>
			<key>NS.time</key>
			<real>86400</real>
		</dict>
		<dict>
			<key>$classes</key>
			<array><string>NSDate</string><string>NSObject</string></array>
			<key>$classname</key>
			<string>NSDate</string>
		</dict>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>17</integer></dict>
			<key>enabled</key>
			<true/>
			<key>rank</key>
			<integer>3</integer>
			<key>label</key>
			<dict><key>CF$UID</key><integer>18</integer></dict>
			<key>bytes</key>
			<data>AQI=</data>
			<key>missing</key>
			<dict><key>CF$UID</key><integer>0</integer></dict>
		</dict>
		<dict>
			<key>$classes</key>
			<array><string>Kestrune</string><string>NSObject</string></array>
			<key>$classname</key>
			<string>Kestrune</string>
		</dict>
		<dict>
			<key>$class</key>
			<dict><key>CF$UID</key><integer>20</integer></dict>
			<key>NS.data</key>
			<data>/w==</data>
		</dict>
		<dict>
			<key>$classes</key>
			<array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array>
			<key>$classname</key>
			<string>NSMutableString</string>
		</dict>
		<dict>
			<key>$classes</key>
			<array><string>NSMutableData</string><string>NSData</string><string>NSObject</string></array>
			<key>$classname</key>
			<string>NSMutableData</string>
		</dict>
	</array>
	<key>$top</key>
	<dict>
		<key>root</key>
		<dict><key>CF$UID</key><integer>1</integer></dict>
	</dict>
	<key>$version</key>
	<integer>100000</integer>
</dict>
</plist>
)";
  auto root = unarchiveObjectWithData(xml.data(), xml.size(), allowed);
  ASSERT_TRUE(root) << root.error().description;
  // Traced through the XML: the NSMutableDictionary at index 1 pairs keys 2..6 with values 7, 8,
  // 9, 14 and 16. Index 9 is an NSArray of the NSMutableString "red" and the plain "blue". Index
  // 14 stores NS.time 86400, which is added to 978307200.0. Index 16 keeps its class name under
  // "$class", its NSMutableData label decodes to plain data, and its UID 0 member becomes null.
  PlistValue expected = PlistDictionary{
      {"name", "Inbox"},
      {"count", 12},
      {"tags", PlistArray{"red", "blue"}},
      {"when", Date{978307200.0 + 86400}},
      {"item", PlistDictionary{{"$class", "Kestrune"},
                               {"enabled", true},
                               {"rank", 3},
                               {"label", PlistData{0xff}},
                               {"bytes", PlistData{1, 2}},
                               {"missing", PlistValue()}}},
  };
  EXPECT_EQ(*root, expected);

  // The same archive with Kestrune not allowed is refused as a whole.
  auto refused = unarchiveObjectWithData(xml.data(), xml.size(), {"FolderSettings"});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().description.find("Kestrune"), std::string::npos);
}

// Builds a valid archive by hand so each case can break one thing.
PlistDictionary handArchive(PlistArray objects, PlistValue root = PlistUID{1}) {
  // The root defaults to UID 1, the first entry after "$null". Cases that need a different
  // starting object pass another UID.
  return PlistDictionary{{"$archiver", "NSKeyedArchiver"},
                         {"$version", 100000},
                         {"$objects", std::move(objects)},
                         {"$top", PlistDictionary{{"root", std::move(root)}}}};
}

// The $classes chain lists only the name itself and NSObject.
PlistDictionary classDict(const std::string& name) {
  return PlistDictionary{{"$classname", name}, {"$classes", PlistArray{name, "NSObject"}}};
}

// The refs go into NS.objects exactly as given, so callers can pass UIDs, inline values or bad
// indices. classIndex is the $objects index of the class dictionary.
PlistDictionary arrayObject(PlistArray refs, std::uint64_t classIndex) {
  return PlistDictionary{{"$class", PlistUID{classIndex}}, {"NS.objects", std::move(refs)}};
}

TEST_F(KeyedArchiveTest, MalformedArchivesAreRefused) {
  // Index 1 is an NSArray whose class dictionary sits at index 2 and whose only element is the
  // string at index 3. This baseline must decode, so each case below fails only because of its own
  // single change.
  PlistDictionary valid =
      handArchive({"$null", arrayObject({PlistUID{3}}, 2), classDict("NSArray"), "x"});
  ASSERT_TRUE(unarchiveRootObject(valid, allowed));

  // Each call edits a fresh copy of valid, so the cases never see one another's changes.
  auto with = [&](std::function<void(PlistDictionary&)> change) {
    PlistDictionary a = valid;
    change(a);
    return PlistValue(a);
  };
  // Assumes $objects is still an array, which holds for every case that calls it.
  auto objects = [](PlistDictionary& a) -> PlistArray& { return *a["$objects"].array(); };

  // Worked notes for several cases: "wrong version" stores the right digits as a string, so the
  // version must be an integer. "element out of range" points at index 4 when there are only four
  // objects (0..3). "$class to a string" points the class at "x". "array contains itself" makes
  // index 1 refer to index 1. "UID object" makes a whole $objects entry a bare UID.
  std::vector<std::pair<std::string, PlistValue>> cases = {
      {"not a dictionary", PlistArray{}},
      {"wrong archiver", with([](auto& a) { a["$archiver"] = "SomethingElse"; })},
      {"wrong version", with([](auto& a) { a["$version"] = "100000"; })},
      {"$objects not an array", with([](auto& a) { a["$objects"] = PlistDictionary{}; })},
      {"$objects empty", with([](auto& a) { a["$objects"] = PlistArray{}; })},
      {"no $null first", with([&](auto& a) { objects(a)[0] = "null"; })},
      {"$top missing", with([](auto& a) { a.erase("$top"); })},
      {"root missing", with([](auto& a) { a["$top"] = PlistDictionary{}; })},
      {"root out of range", with([](auto& a) {
         // Only five objects exist, so UID 99 has nothing to refer to.
         a["$top"] = PlistDictionary{{"root", PlistUID{99}}};
       })},
      {"root is a string", with([](auto& a) {
         a["$top"] = PlistDictionary{{"root", "x"}};
       })},
      {"element out of range",
       with([&](auto& a) { objects(a)[1] = arrayObject({PlistUID{4}}, 2); })},
      {"element inline", with([&](auto& a) { objects(a)[1] = arrayObject({"inline"}, 2); })},
      {"array contains itself",
       with([&](auto& a) { objects(a)[1] = arrayObject({PlistUID{1}}, 2); })},
      {"$class not a UID", with([&](auto& a) { (*objects(a)[1].dictionary())["$class"] = 2; })},
      {"$class to a string",
       with([&](auto& a) { (*objects(a)[1].dictionary())["$class"] = PlistUID{3}; })},
      {"$class to $null",
       with([&](auto& a) { (*objects(a)[1].dictionary())["$class"] = PlistUID{0}; })},
      {"$class missing", with([&](auto& a) { objects(a)[1].dictionary()->erase("$class"); })},
      {"no $classname", with([&](auto& a) {
         // The class dictionary keeps an empty $classes list but loses $classname.
         objects(a)[2] = PlistDictionary{{"$classes", PlistArray{}}};
       })},
      {"unknown class", with([&](auto& a) { objects(a)[2] = classDict("NSTask"); })},
      {"NS.objects missing",
       with([&](auto& a) { objects(a)[1].dictionary()->erase("NS.objects"); })},
      {"plain array object", with([&](auto& a) { objects(a)[1] = PlistArray{PlistUID{3}}; })},
      {"UID object", with([&](auto& a) { objects(a)[3] = PlistUID{1}; })},
  };

  // A cycle through a dictionary and a custom object.
  cases.emplace_back("cycle through objects",
                     handArchive({"$null",
                                  PlistDictionary{{"$class", PlistUID{2}},
                                                  {"NS.keys", PlistArray{PlistUID{3}}},
                                                  {"NS.objects", PlistArray{PlistUID{4}}}},
                                  classDict("NSDictionary"), "k",
                                  PlistDictionary{{"$class", PlistUID{5}}, {"next", PlistUID{1}}},
                                  classDict("Kestrune")}));
  // The only key resolves to the integer 5 at index 3, and dictionary keys must decode to strings.
  cases.emplace_back("dictionary key not a string",
                     handArchive({"$null",
                                  PlistDictionary{{"$class", PlistUID{2}},
                                                  {"NS.keys", PlistArray{PlistUID{3}}},
                                                  {"NS.objects", PlistArray{PlistUID{3}}}},
                                  classDict("NSDictionary"), 5}));
  // One key against zero objects: NS.keys and NS.objects have to be the same length.
  cases.emplace_back("keys and objects differ",
                     handArchive({"$null",
                                  PlistDictionary{{"$class", PlistUID{2}},
                                                  {"NS.keys", PlistArray{PlistUID{3}}},
                                                  {"NS.objects", PlistArray{}}},
                                  classDict("NSDictionary"), "k"}));
  {
    // Arrays nested one level past the limit.
    PlistArray deep{"$null", classDict("NSArray")};
    // The loop runs kKeyedArchiveMaxDepth + 2 times. Each new array goes at index deep.size() and
    // refers to the next index, and every one uses the class dictionary at 1. For example, the
    // first array lands at index 2 and refers to 3. With the root at UID 2, the chain of arrays
    // ends in "leaf", past the accepted depth.
    for (int i = 0; i <= kKeyedArchiveMaxDepth + 1; ++i) {
      std::uint64_t next = deep.size() + 1;
      deep.push_back(arrayObject({PlistUID{next}}, 1));
    }
    deep.push_back("leaf");
    cases.emplace_back("depth bomb", handArchive(deep, PlistUID{2}));
  }
  {
    // Each array names the next one twice: 2^60 elements from 60 objects.
    PlistArray laughs{"$null", classDict("NSArray")};
    // Uses the same chaining as the depth case. Shared objects are decoded into each place that
    // refers to them, so this must be stopped by the expansion budget rather than by depth, since
    // only 60 levels are involved.
    for (int i = 0; i < 60; ++i) {
      std::uint64_t next = laughs.size() + 1;
      laughs.push_back(arrayObject({PlistUID{next}, PlistUID{next}}, 1));
    }
    laughs.push_back("lol");
    cases.emplace_back("shared objects expanding", handArchive(laughs, PlistUID{2}));
  }

  {
    // All 10000 references name index 3, so one stored object is decoded 10000 times.
    PlistArray refs(10000, PlistUID{3});
    // The archive holds one 65536-character text, but decoding would produce 10000 copies, about
    // 655 million characters. The budget therefore has to count the text of each decoded copy, not
    // just the number of values.
    cases.emplace_back("one long text referred to 10000 times",
                       handArchive({"$null", arrayObject(refs, 2), classDict("NSArray"),
                                    std::string(65536, 'x')}));
    // The same expansion goes through an NSString wrapper whose class dictionary is at index 4, so
    // wrapped text counts against the budget too.
    PlistDictionary string{{"$class", PlistUID{4}}, {"NS.string", std::string(65536, 'x')}};
    cases.emplace_back("one long NSString referred to 10000 times",
                       handArchive({"$null", arrayObject(refs, 2), classDict("NSArray"), string,
                                    classDict("NSString")}));
  }

  // Every case must fail with the corrupt-archive code specifically, and the case name is printed
  // when one does not.
  for (const auto& [name, archive] : cases) {
    auto result = unarchiveRootObject(archive, allowed);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().code, kKeyedArchiveReadCorruptError) << name;
  }

  // Bytes that do not parse as a plist, and a null pointer with zero length, must both fail
  // without producing a value.
  const std::string garbage = "not an archive";
  EXPECT_FALSE(unarchiveObjectWithData(garbage.data(), garbage.size(), allowed));
  EXPECT_FALSE(unarchiveObjectWithData(nullptr, 0, allowed));
}

TEST_F(KeyedArchiveTest, NestingUpToTheLimitAndSharedObjectsDecode) {
  PlistValue deep = "leaf";
  // Wraps "leaf" in exactly kKeyedArchiveMaxDepth arrays, which is the deepest value accepted both
  // ways.
  for (int i = 0; i < kKeyedArchiveMaxDepth; ++i) deep = PlistArray{deep};
  auto archive = archiveRootObject(deep);
  ASSERT_TRUE(archive);
  auto back = unarchiveRootObject(*archive, {});
  ASSERT_TRUE(back) << back.error().description;
  EXPECT_EQ(*back, deep);
  // One more level than the limit is refused at write time, before any reading happens.
  EXPECT_FALSE(archiveRootObject(PlistArray{deep}));

  // One object referred to from several places decodes into each place.
  PlistValue shared = handArchive({"$null", arrayObject({PlistUID{3}, PlistUID{3}, PlistUID{3}}, 2),
                                   classDict("NSArray"), arrayObject({PlistUID{4}}, 2), "s"});
  auto decoded = unarchiveRootObject(shared, {});
  ASSERT_TRUE(decoded) << decoded.error().description;
  PlistValue inner = PlistArray{"s"};
  EXPECT_EQ(*decoded, PlistValue(PlistArray{inner, inner, inner}));
}

// Each value decoded counts 64 bytes besides its text against twice what the
// archive's own objects take, plus 1 MB: a list of N references to a list of
// N references to a short text expands to N * N values, about 65 N^2 bytes
// against some 256 N + 1 MB, so 120 x 120 decodes and 140 x 140 does not.
TEST_F(KeyedArchiveTest, ReferencesToSmallValuesExpandOnlyWithinTheBudget) {
  // square(n) gives a root array of n references to an array at index 3, which in turn holds n
  // references to "s". That yields n * n decoded strings. At 120 this is 14400 values, about
  // 936,000 bytes by the rule above, which is under 1 MB plus about 31,000. At 140 it is 19600
  // values, about 1,274,000 bytes, which is over 1 MB plus about 36,000.
  auto square = [](std::size_t n) {
    return handArchive({"$null", arrayObject(PlistArray(n, PlistUID{3}), 2), classDict("NSArray"),
                        arrayObject(PlistArray(n, PlistUID{4}), 2), "s"});
  };
  auto within = unarchiveRootObject(square(120), {});
  ASSERT_TRUE(within) << within.error().description;
  // Checks both the outer length and the last inner list, so the full expansion really was
  // produced.
  ASSERT_EQ(within->array()->size(), 120u);
  EXPECT_EQ(within->array()->back(), PlistValue(PlistArray(120, "s")));
  auto beyond = unarchiveRootObject(square(140), {});
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().code, kKeyedArchiveReadCorruptError);
}

TEST_F(KeyedArchiveTest, ValuesThatCannotBeArchivedAreErrors) {
  // Traced case by case: a raw UID inside an array, a non-string $class, an empty $class, a custom
  // object claiming the NSArray name that the writer uses for its own arrays, a $classes that is
  // not an array, and a custom object holding a raw UID.
  const PlistValue cases[] = {
      PlistArray{PlistUID{3}},
      PlistDictionary{{"$class", 5}},
      PlistDictionary{{"$class", ""}},
      PlistDictionary{{"$class", "NSArray"}},
      PlistDictionary{{"$class", "Kestrune"}, {"$classes", "Kestrune"}},
      PlistDictionary{{"$class", "Kestrune"}, {"ref", PlistUID{1}}},
  };
  for (const PlistValue& v : cases) {
    auto data = archivedDataWithRootObject(v);
    ASSERT_FALSE(data);
    // Write failures report kKeyedArchiveWriteInvalidError, a different code from the read-side
    // kKeyedArchiveReadCorruptError.
    EXPECT_EQ(data.error().code, kKeyedArchiveWriteInvalidError);
  }
}

}  // namespace

}  // namespace keyed_archive_tests
