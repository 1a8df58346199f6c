// A store's writer takes the limit its reader is given: what the reader
// would refuse is never written, the file at the path stays as it was (a
// damaged one is not even kept aside), the log says so and the handler is
// told once until the store is written again.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/StoredFile.h"
#include "support/TestEnvironment.h"

namespace stored_file_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

class StoredFileTest : public QuorvantTest {
 protected:
  void SetUp() override {
    QuorvantTest::SetUp();
    setStoredFileTooLargeHandler([this](const std::string& what) { told.push_back(what); });
  }
  void TearDown() override {
    setStoredFileTooLargeHandler(nullptr);
    QuorvantTest::TearDown();
  }
  static std::string bytesAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> told;
};

TEST_F(StoredFileTest, AWriteItsReaderWouldRefuseLeavesTheFileAsItWas) {
  constexpr std::size_t kLimit = 100;
  const std::string path = home + "/store/file";
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    fs::remove_all(home + "/store");
    told.clear();
    ASSERT_TRUE(writeStoredFile(path, "test store", "old", 3, false, kLimit));
    if (damaged) markStoredFileDamaged(path, "test store", "for the test");

    // At the limit: written, and read back with the same limit.
    const std::string atLimit(kLimit, 'a');
    if (!damaged) {
      ASSERT_TRUE(writeStoredFile(path, "test store", atLimit.data(), atLimit.size(), false, kLimit));
      auto read = readStoredFile(path, "test store", kLimit);
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, atLimit);
    }
    const std::string before = bytesAt(path);

    // One byte past: refused; logged and told once while it stays so.
    std::vector<std::string> lines;
    const int token = addLogObserver(
        [&](LogLevel, const std::string& line) { lines.push_back(line); });
    const std::string past(kLimit + 1, 'b');
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto written = writeStoredFile(path, "test store", past.data(), past.size(), false, kLimit);
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().code, EFBIG);
    }
    removeLogObserver(token);
    EXPECT_EQ(bytesAt(path), before);
    EXPECT_FALSE(fs::exists(path + ".damaged")) << "nothing moved for a write that did not happen";
    EXPECT_EQ(told, std::vector<std::string>{"test store"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Not saving the test store file " + path + ": 101 bytes"),
              std::string::npos)
        << lines[0];
    // (A read would clear the damaged mark.)
    if (!damaged) EXPECT_TRUE(readStoredFile(path, "test store", kLimit));

    // Saved again, the store is told again the next time it grows too large.
    ASSERT_TRUE(writeStoredFile(path, "test store", "new", 3, false, kLimit));
    EXPECT_EQ(fs::exists(path + ".damaged"), damaged) << "a damaged file goes aside when written";
    EXPECT_FALSE(writeStoredFile(path, "test store", past.data(), past.size(), false, kLimit));
    EXPECT_EQ(told, (std::vector<std::string>{"test store", "test store"}));

    // A caller that reports its own failures is not spoken for.
    EXPECT_FALSE(writeStoredFile(home + "/store/other", "other", past.data(), past.size(), false,
                                 kLimit, TooLargeReport::Caller));
    EXPECT_EQ(told.size(), 2u);
  }
}

TEST_F(StoredFileTest, PropertyListWritersKeepToTheirReadersLimit) {
  const std::string path = home + "/list.plist";
  // The XML around a string: its length decides the size.
  auto sized = [](std::size_t total) {
    auto empty = plistToXML(PlistValue(std::string()));
    return PlistValue(std::string(total - empty->size(), 'x'));
  };
  ASSERT_TRUE(writePlistFile(path, sized(kMaximumSettingsFileSize)));
  EXPECT_EQ(fs::file_size(path), kMaximumSettingsFileSize);
  EXPECT_TRUE(readPlistFile(path));
  auto refused = writePlistFile(path, sized(kMaximumSettingsFileSize + 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EFBIG);
  EXPECT_EQ(fs::file_size(path), kMaximumSettingsFileSize);

  const std::string stored = home + "/stored.plist";
  ASSERT_TRUE(writeStoredPlist(stored, "listed", sized(kMaximumSettingsFileSize)));
  EXPECT_TRUE(readStoredPlist(stored, "listed"));
  EXPECT_FALSE(writeStoredPlist(stored, "listed", sized(kMaximumSettingsFileSize + 1)));
  EXPECT_EQ(fs::file_size(stored), kMaximumSettingsFileSize);
  EXPECT_EQ(told, std::vector<std::string>{"listed"});
}

}  // namespace

}  // namespace stored_file_tests
