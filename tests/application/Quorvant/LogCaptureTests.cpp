/*
 * Tests capturing the app's log into a desktop text file. beginCapturingLogging starts a new file
 * named after the current simulated time. Each call of the block from log() formats a line,
 * reports it to log observers and appends it to the file ending in a carriage return.
 * endCapturingLogging stops the writing. When the file is gone, the failed write schedules the end
 * on the main thread; a later capture must survive an end meant for an earlier one. The fixture
 * collects observed lines under a mutex because the block may run on any thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "application/AppFixture.h"
#include "maker-common/FileLogger.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace log_capture_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

class LogCaptureTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The observer may run on whichever thread logs, so appends take the mutex that loggedLines
    // also takes.
    token = addLogObserver([this](LogLevel, const std::string& line) {
      std::lock_guard lock(mutex);
      logged.push_back(line);
    });
  }
  void TearDown() override {
    removeLogObserver(token);
    AppTest::TearDown();
  }
  std::vector<std::string> loggedLines() {
    std::lock_guard lock(mutex);
    return logged;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> captureFiles() {
    std::vector<std::string> names;
    // With an error code, a missing desktop folder gives an empty list instead of throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(desktopDirectory(), ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int token = 0;
  std::mutex mutex;
  std::vector<std::string> logged;
};

TEST_F(LogCaptureTest, WhileOffTheBlockDoesNothingAtAll) {
  launch();
  EXPECT_FALSE(quorvant->isCapturingLogging());
  auto before = loggedLines().size();
  // Neither observers nor any file see a line while capture is off.
  quorvant->log()("nobody hears %@", "this");
  EXPECT_EQ(loggedLines().size(), before);
  EXPECT_TRUE(captureFiles().empty());
}

TEST_F(LogCaptureTest, LinesGoToTheDesktopFileWithCarriageReturns) {
  launch();
  quorvant->beginCapturingLogging();
  ASSERT_TRUE(quorvant->isCapturingLogging());
  const std::string name = "Quorvant Log - 2026-01-05 09:00:00 +0000.txt";
  EXPECT_EQ(captureFiles(), std::vector<std::string>{name});
  EXPECT_EQ(quorvant->fileLogger()->path(), homeDirectory() + "/Desktop/" + name);

  // The % inside "granted 100%" is argument text, not a directive, and must appear unchanged.
  quorvant->log()("Calendar access: %@ (%ld)", "granted 100%", 3L);
  quorvant->log()("second line\nwith a break");
  EXPECT_EQ(contents(quorvant->fileLogger()->path()),
            "Calendar access: granted 100% (3)\rsecond line\nwith a break\r");
  auto lines = loggedLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Calendar access: granted 100% (3)"),
            lines.end());

  // A second capture a second later starts a new file; the first stays as it was.
  advance(1);
  quorvant->beginCapturingLogging();
  quorvant->log()("in the new file");
  EXPECT_EQ(captureFiles(),
            (std::vector<std::string>{name, "Quorvant Log - 2026-01-05 09:00:01 +0000.txt"}));
  EXPECT_EQ(contents(quorvant->fileLogger()->path()), "in the new file\r");

  quorvant->endCapturingLogging();
  EXPECT_FALSE(quorvant->isCapturingLogging());
  quorvant->log()("after the end");
  EXPECT_EQ(contents(desktopDirectory() + "/Quorvant Log - 2026-01-05 09:00:01 +0000.txt"),
            "in the new file\r");
}

TEST_F(LogCaptureTest, DeletingTheFileEndsTheCaptureAtTheNextLine) {
  launch();
  quorvant->beginCapturingLogging();
  fs::remove(quorvant->fileLogger()->path());
  auto block = quorvant->log();
  block("lost");
  // The failure is only noticed here; the end is posted and has not run yet.
  EXPECT_TRUE(quorvant->isCapturingLogging()) << "the end comes a moment later, on the main thread";
  advance(0.001);
  EXPECT_FALSE(quorvant->isCapturingLogging());
  EXPECT_TRUE(captureFiles().empty());
}

TEST_F(LogCaptureTest, AFailureOfAnOldCaptureDoesNotEndANewOne) {
  launch();
  quorvant->beginCapturingLogging();
  std::string first = quorvant->fileLogger()->path();
  auto block = quorvant->log();
  fs::remove(first);
  block("lost");
  advance(1);
  ASSERT_FALSE(quorvant->isCapturingLogging());
  quorvant->beginCapturingLogging();
  // The second capture fails the same way, but a third begins before its end is delivered.
  fs::remove(quorvant->fileLogger()->path());
  quorvant->log()("lost too");
  quorvant->beginCapturingLogging();  // the user begins again before the end arrives
  advance(0.01);
  // The pending end belongs to the failed capture and must leave the newest one running.
  EXPECT_TRUE(quorvant->isCapturingLogging());
}

TEST_F(LogCaptureTest, TheBlockMayBeCalledFromAnyThread) {
  launch();
  quorvant->beginCapturingLogging();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) quorvant->log()("thread %ld line %ld", long(t), long(i));
    });
  for (auto& thread : threads) thread.join();
  std::string text = contents(quorvant->fileLogger()->path());
  // Four threads of 25 lines give 100 carriage returns; each thread's last line must appear whole.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 100);
  for (int t = 0; t < 4; ++t)
    EXPECT_NE(text.find(format("thread %ld line 24\r", long(t))), std::string::npos);
}

}  // namespace

}  // namespace log_capture_tests
