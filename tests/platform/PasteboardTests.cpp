/*
 * Tests pasteboards stored as files in the runtime directory's pasteboards folder. Only clearing
 * raises the change count, types keep the order they were first set in, and each write is logged
 * as a "pasteboard" event without its contents. A board sees writes made by another process or by
 * another board object. Concurrent writers through separate objects lose no clear or set and leave
 * no temporary files. Names cannot point outside the folder, and a damaged file reads as empty.
 * The roles registered here run in a child process through runInOtherProcess.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/sim/SimEvents.h"
#include "support/OtherProcess.h"
#include "support/TestEnvironment.h"

namespace pasteboard_tests {

using namespace platform;

namespace {

// This role runs in the other process: it clears the named board, writes one data type, and exits
// with 0 on success.
const testing_support::OtherProcessRoleRegistration kWriter("write QuorvantInformation", [] {
  auto other = Pasteboard::withName("QuorvantInformation");
  bool ok = other && (*other)->clearContents() > 0 &&
            (*other)->setData(PlistData{1, 2, 3}, "QuorvantInformationType");
  return ok ? 0 : 1;
});
// This role writes a string to the general board from the other process.
const testing_support::OtherProcessRoleRegistration kGeneralWriter("write general", [] {
  auto other = Pasteboard::general();
  return other->clearContents() > 0 && other->setString("there", kPasteboardTypeString) ? 0 : 1;
});

class PasteboardTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    // Clearing the events makes the counts below start with this test.
    sim::SimEvents::shared().clear();
  }
};

TEST_F(PasteboardTest, ClearingCountsChangesAndTypesKeepTheirOrder) {
  auto board = Pasteboard::general();
  long start = board->changeCount();
  // A clear returns the new count, one above the old one.
  EXPECT_EQ(board->clearContents(), start + 1);
  EXPECT_TRUE(board->setString("hello", kPasteboardTypeString));
  EXPECT_TRUE(board->setData(PlistData{0x89, 'P', 'N', 'G'}, kPasteboardTypePNG));
  EXPECT_TRUE(board->setPropertyList(PlistValue(PlistArray{PlistValue("/a"), PlistValue(2)}),
                                     "NSFilenamesPboardType"));
  EXPECT_TRUE(board->setString("hello again", kPasteboardTypeString));  // replaces, keeps its place
  // Four sets leave the count where the clear put it.
  EXPECT_EQ(board->changeCount(), start + 1);
  EXPECT_EQ(board->types(), (std::vector<std::string>{kPasteboardTypeString, kPasteboardTypePNG,
                                                      "NSFilenamesPboardType"}));
  EXPECT_EQ(board->stringForType(kPasteboardTypeString), "hello again");
  EXPECT_EQ(board->dataForType(kPasteboardTypePNG), (PlistData{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(board->propertyListForType("NSFilenamesPboardType"),
            PlistValue(PlistArray{PlistValue("/a"), PlistValue(2)}));
  // A type that was never set reads as empty.
  EXPECT_FALSE(board->stringForType(kPasteboardTypeRTF));
  // A set with an empty type name is refused.
  EXPECT_FALSE(board->setString("x", ""));

  EXPECT_EQ(board->clearContents(), start + 2);
  EXPECT_TRUE(board->types().empty());
  EXPECT_FALSE(board->stringForType(kPasteboardTypeString));

  // Every write is on the record, without its contents.
  auto writes = sim::SimEvents::shared().textsOfKind("pasteboard");
  // The six writes are two clears and four sets; the refused set with an empty type is not logged.
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[0], "general clear");
  // A record gives the board, the action, the type and the size; "hello" is 5 bytes.
  EXPECT_EQ(writes[1], "general set public.utf8-plain-text (5 bytes)");
}

TEST_F(PasteboardTest, ANamedPasteboardWrittenByAnotherProcessIsRead) {
  auto named = Pasteboard::withName("QuorvantInformation");
  ASSERT_TRUE(named);
  auto board = *named;
  EXPECT_TRUE(board->types().empty());  // read (and cached) before the other process writes
  long before = board->changeCount();

  ASSERT_EQ(testing_support::runInOtherProcess("write QuorvantInformation"), 0);

  // The same object sees the other process's clear and data without being made again.
  EXPECT_EQ(board->changeCount(), before + 1);
  EXPECT_EQ(board->types(), std::vector<std::string>{"QuorvantInformationType"});
  EXPECT_EQ(board->dataForType("QuorvantInformationType"), (PlistData{1, 2, 3}));
  // Named pasteboards are separate from the general one.
  EXPECT_FALSE(Pasteboard::general()->dataForType("QuorvantInformationType"));
  // The board's file is named after the board.
  EXPECT_TRUE(std::filesystem::exists(runtimeDirectory() + "/pasteboards/QuorvantInformation"));
}

// Each writer has its own object, as separate processes would.
TEST_F(PasteboardTest, ConcurrentClearsEachCountOnce) {
  // Two threads each clear a new board 30 times.
  constexpr int kClears = 30;
  auto clear = [](std::vector<long>* counts) {
    auto board = *Pasteboard::withName("Shared");
    for (int i = 0; i < kClears; ++i) counts->push_back(board->clearContents());
  };
  std::vector<long> countsA, countsB;
  std::thread a(clear, &countsA), b(clear, &countsB);
  a.join();
  b.join();
  std::set<long> counts(countsA.begin(), countsA.end());
  counts.insert(countsB.begin(), countsB.end());
  // There are 60 distinct counts, so no two clears got the same number, and the final count is 60.
  EXPECT_EQ(counts.size(), 2u * kClears);
  EXPECT_EQ(Pasteboard::withName("Shared").value()->changeCount(), 2 * kClears);
  // No file with ".tmp-" in its name is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(runtimeDirectory() + "/pasteboards"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

TEST_F(PasteboardTest, ConcurrentSetsAllLand) {
  constexpr int kWrites = 40;
  auto write = [](char writer) {
    auto board = *Pasteboard::withName("Sets");
    for (int i = 0; i < kWrites; ++i) {
      // Each type and its string match, "a0" to "a39" and "b0" to "b39": 80 types in all.
      std::string type = std::string(1, writer) + std::to_string(i);
      EXPECT_TRUE(board->setString(type, type));
    }
  };
  std::thread a(write, 'a'), b(write, 'b');
  a.join();
  b.join();
  auto types = Pasteboard::withName("Sets").value()->types();
  // All 80 types are present, so neither thread's write replaced the other's.
  EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), 2u * kWrites);
}

// Each board keeps what it read until any process writes a pasteboard:
// the general one written by another process, or any one by another board.
TEST_F(PasteboardTest, ABoardThatReadBeforeSeesEveryLaterWrite) {
  auto board = Pasteboard::general();
  ASSERT_TRUE(board->setString("here", kPasteboardTypeString));
  const long before = board->changeCount();
  ASSERT_EQ(board->stringForType(kPasteboardTypeString), "here");
  ASSERT_EQ(testing_support::runInOtherProcess("write general"), 0);
  EXPECT_EQ(board->changeCount(), before + 1);
  EXPECT_EQ(board->stringForType(kPasteboardTypeString), "there");

  // A fresh object for the general board reads the current count.
  auto again = std::make_shared<Pasteboard>(kGeneralPasteboardName);
  EXPECT_EQ(again->changeCount(), before + 1);
  // A clear through one object is seen at once by the other.
  EXPECT_EQ(board->clearContents(), before + 2);
  EXPECT_EQ(again->changeCount(), before + 2);
  EXPECT_TRUE(again->types().empty());
}

TEST_F(PasteboardTest, NamesCannotLeaveThePasteboardFolder) {
  // Empty names, dot names, and names with a slash are all refused.
  for (const char* name : {"", ".", "..", "../general", "a/b", "/tmp/x"})
    EXPECT_FALSE(Pasteboard::withName(name)) << name;
  // A leading dot is allowed, since the name has no slash and is neither "." nor "..".
  EXPECT_TRUE(Pasteboard::withName(".hidden-but-plain"));
}

TEST_F(PasteboardTest, ADamagedFileReadsAsEmptyAndCanBeWrittenAgain) {
  auto board = *Pasteboard::withName("Damaged");
  ASSERT_GT(board->clearContents(), 0);
  std::string path = runtimeDirectory() + "/pasteboards/Damaged";
  // The file is overwritten with bytes that begin like a binary property list but are not one.
  std::ofstream(path, std::ios::trunc) << "bplist00 this is not a property list";
  EXPECT_TRUE(board->types().empty());
  // The damaged file reads as count 0 with no types.
  EXPECT_EQ(board->changeCount(), 0);
  EXPECT_FALSE(board->dataForType("anything"));
  // The next clear counts from 0 to 1 and writes the file anew.
  EXPECT_EQ(board->clearContents(), 1);
  EXPECT_TRUE(board->setString("fine", kPasteboardTypeString));
  EXPECT_EQ(board->stringForType(kPasteboardTypeString), "fine");
}

}  // namespace

}  // namespace pasteboard_tests
