// Pasteboards of several items: each write of objects adds items after those
// already there, only clearing counts as a change, the single-type calls act
// on the first item, and a file from before items reads as one.
#include <fstream>

#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

namespace pasteboard_items_tests {

using namespace platform;

namespace {

class Writer : public PasteboardWriting {
 public:
  explicit Writer(std::vector<std::pair<std::string, PlistValue>> values)
      : values_(std::move(values)) {}
  std::vector<std::string> writableTypesForPasteboard() const override {
    std::vector<std::string> types;
    for (const auto& value : values_) types.push_back(value.first);
    return types;
  }
  std::optional<PlistValue> pasteboardPropertyListForType(const std::string& type) const override {
    for (const auto& value : values_)
      if (value.first == type) return value.second;
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, PlistValue>> values_;
};

std::shared_ptr<PasteboardWriting> writer(std::vector<std::pair<std::string, PlistValue>> values) {
  return std::make_shared<Writer>(std::move(values));
}

std::vector<std::vector<std::string>> typesOfItems(Pasteboard& board) {
  std::vector<std::vector<std::string>> types;
  for (const auto& item : board.pasteboardItems()) types.push_back(item->types());
  return types;
}

using PasteboardItemsTest = QuorvantTest;

TEST_F(PasteboardItemsTest, WritingObjectsAddsOneItemEachAndOnlyClearingCounts) {
  auto board = *Pasteboard::withName("Items");
  const long start = board->clearContents();
  ASSERT_TRUE(board->writeObjects({writer({{kPasteboardTypeString, PlistValue("first")}}),
                                   writer({{kPasteboardTypeRTF, PlistValue("{\\rtf1 x}")},
                                           {kPasteboardTypeString, PlistValue("second")}})}));
  ASSERT_TRUE(board->writeObjects(
      {writer({{kPasteboardTypePNG, PlistValue(PlistData{1, 2})},
               {kPasteboardTypeConcealed, PlistValue(PlistData{})}})}));
  EXPECT_EQ(board->changeCount(), start);
  EXPECT_EQ(typesOfItems(*board),
            (std::vector<std::vector<std::string>>{
                {kPasteboardTypeString},
                {kPasteboardTypeRTF, kPasteboardTypeString},
                {kPasteboardTypePNG, kPasteboardTypeConcealed}}));
  auto items = board->pasteboardItems();
  EXPECT_EQ(items[1]->stringForType(kPasteboardTypeString), "second");
  EXPECT_EQ(items[2]->dataForType(kPasteboardTypeConcealed), PlistData{});

  // The single-type calls see and change the first item only.
  EXPECT_EQ(board->types(), std::vector<std::string>{kPasteboardTypeString});
  EXPECT_EQ(board->stringForType(kPasteboardTypeString), "first");
  EXPECT_FALSE(board->dataForType(kPasteboardTypePNG));
  ASSERT_TRUE(board->setString("changed", kPasteboardTypeString));
  EXPECT_EQ(board->pasteboardItems()[0]->stringForType(kPasteboardTypeString), "changed");
  EXPECT_EQ(board->pasteboardItems()[1]->stringForType(kPasteboardTypeString), "second");

  // A writer with nothing to write adds no item and reports it.
  EXPECT_FALSE(board->writeObjects({writer({})}));
  EXPECT_EQ(board->pasteboardItems().size(), 3u);

  EXPECT_EQ(board->clearContents(), start + 1);
  EXPECT_TRUE(board->pasteboardItems().empty());
  // On an empty pasteboard a single-type write makes the first item.
  ASSERT_TRUE(board->setString("alone", kPasteboardTypeString));
  EXPECT_EQ(typesOfItems(*board), (std::vector<std::vector<std::string>>{{kPasteboardTypeString}}));
}

TEST_F(PasteboardItemsTest, AFileFromBeforeItemsIsOneItem) {
  // Its folder made by a first use; the file is then written behind the
  // pasteboards' back, so read by a board that has not read it before.
  (void)(*Pasteboard::withName("Old"))->changeCount();
  PlistDictionary data{{kPasteboardTypeString, PlistValue(PlistData{'h', 'i'})},
                       {kPasteboardTypePNG, PlistValue(PlistData{9})}};
  PlistDictionary root{
      {"changeCount", PlistValue(7)},
      {"types", PlistValue(PlistArray{PlistValue(kPasteboardTypeString),
                                      PlistValue(kPasteboardTypePNG), PlistValue("no data")})},
      {"data", PlistValue(std::move(data))}};
  auto bytes = plistToBinary(PlistValue(std::move(root)));
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(writeFileAtomically(runtimeDirectory() + "/pasteboards/Old", bytes->data(),
                                  bytes->size()));
  auto board = *Pasteboard::withName("Old");
  EXPECT_EQ(board->changeCount(), 7);
  EXPECT_EQ(typesOfItems(*board), (std::vector<std::vector<std::string>>{
                                      {kPasteboardTypeString, kPasteboardTypePNG}}));
  EXPECT_EQ(board->stringForType(kPasteboardTypeString), "hi");
}

TEST_F(PasteboardItemsTest, DamagedItemRecordsAreSkippedAndTheRestKept) {
  // Its folder made by a first use; the file is then written behind the
  // pasteboards' back, so read by a board that has not read it before.
  (void)(*Pasteboard::withName("Mixed"))->changeCount();
  PlistArray items{
      PlistValue("not a record"),
      PlistValue(PlistDictionary{{"types", PlistValue(PlistArray{PlistValue("a")})},
                                 {"data", PlistValue(PlistDictionary{{"a", PlistValue(3)}})}}),
      PlistValue(PlistDictionary{
          {"types", PlistValue(PlistArray{PlistValue("b"), PlistValue("b")})},
          {"data", PlistValue(PlistDictionary{{"b", PlistValue(PlistData{4})}})}})};
  auto bytes = plistToBinary(PlistValue(PlistDictionary{{"changeCount", PlistValue(2)},
                                                        {"items", PlistValue(std::move(items))}}));
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(writeFileAtomically(runtimeDirectory() + "/pasteboards/Mixed", bytes->data(),
                                  bytes->size()));
  auto board = *Pasteboard::withName("Mixed");
  EXPECT_EQ(typesOfItems(*board), (std::vector<std::vector<std::string>>{{"b"}}));
  EXPECT_EQ(board->changeCount(), 2);
}

}  // namespace

}  // namespace pasteboard_items_tests
