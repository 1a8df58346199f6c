/*
 * Tests for a logger that writes each logged string to a file, followed by a carriage return,
 * under a mode given when it is made. Recreate mode drops the old contents, while append mode and
 * unknown mode numbers keep them. A missing file is created. A file deleted later, a path inside a
 * missing folder and a path that is a folder all make logString return false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "maker-common/FileLogger.h"
#include "support/TestEnvironment.h"

namespace file_logger_test {

namespace {

class FileLoggerTest : public QuorvantTest {
 protected:
  // The file lives under the test's home folder.
  std::string path() const { return home + "/Quorvant Log - test.txt"; }
  // Binary mode keeps "\n" byte for byte, so the expected contents can be compared exactly.
  void write(const std::string& text) { std::ofstream(path(), std::ios::binary) << text; }
  std::string contents() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
};

TEST_F(FileLoggerTest, ModesRecreateOrAppendAndLinesEndWithACarriageReturn) {
  struct Case {
    int mode;
    std::string expected;
  };
  // Each case starts from "old line\n". Logging "first", "second" and "" adds "first\r",
  // "second\r" and a lone "\r", so recreate gives "first\rsecond\r\r" and the others put the old
  // line in front.
  for (const Case& c : {Case{kFileLoggerModeRecreate, "first\rsecond\r\r"},
                        Case{kFileLoggerModeAppend, "old line\nfirst\rsecond\r\r"},
                        // Unknown modes append rather than write over the old lines.
                        Case{2, "old line\nfirst\rsecond\r\r"},
                        Case{-1, "old line\nfirst\rsecond\r\r"}}) {
    SCOPED_TRACE(c.mode);
    write("old line\n");
    auto logger = FileLogger::fileLoggerWithFilePath(path(), c.mode);
    EXPECT_EQ(logger->path(), path());
    // A non-negative file() shows the file was opened when the logger was made.
    EXPECT_GE(logger->file(), 0);
    EXPECT_TRUE(logger->logString("first"));
    EXPECT_TRUE(logger->logString("second"));
    EXPECT_TRUE(logger->logString(""));
    EXPECT_EQ(contents(), c.expected);
  }
}

// The text's UTF-8 bytes go to the file unchanged, with only "\r" added.
TEST_F(FileLoggerTest, CreatesAMissingFileAndWritesUtf8AsIs) {
  auto logger = FileLogger::fileLoggerWithFilePath(path(), kFileLoggerModeAppend);
  EXPECT_TRUE(std::filesystem::exists(path()));
  EXPECT_TRUE(logger->logString("Grüße – ✓"));
  EXPECT_EQ(contents(), "Grüße – ✓\r");
}

TEST_F(FileLoggerTest, AFileDeletedWhileTheLoggerLivesIsNotRecreated) {
  auto logger = FileLogger::fileLoggerWithFilePath(path(), kFileLoggerModeRecreate);
  EXPECT_TRUE(logger->logString("before"));
  std::filesystem::remove(path());
  // Once the file is gone, each later write reports failure and the path stays absent.
  EXPECT_FALSE(logger->logString("after"));
  EXPECT_FALSE(logger->logString("again"));
  EXPECT_FALSE(std::filesystem::exists(path()));
}

// The missing folder is never created, so nothing can be logged.
TEST_F(FileLoggerTest, APathInAMissingFolderNeverLogs) {
  auto logger =
      FileLogger::fileLoggerWithFilePath(home + "/no such folder/log.txt", kFileLoggerModeRecreate);
  EXPECT_FALSE(logger->logString("line"));
}

// Recreate mode neither replaces the folder nor empties it, and logging fails.
TEST_F(FileLoggerTest, RecreateLeavesAFolderAtThePathAlone) {
  std::filesystem::create_directories(path());
  std::ofstream(path() + "/keep.txt") << "keep";
  auto logger = FileLogger::fileLoggerWithFilePath(path(), kFileLoggerModeRecreate);
  EXPECT_FALSE(logger->logString("line"));
  EXPECT_TRUE(std::filesystem::exists(path() + "/keep.txt"));
}

}  // namespace

}  // namespace file_logger_test
