// Running a command: arguments as given (no shell), standard input written
// while standard output is read, the output limit, the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Commands.h"

namespace commands_tests {

using platform::runCommand;

TEST(CommandsTest, InputAndOutputFlowTogetherWithoutStalling) {
  // More than a pipe holds each way: writing all input before reading any
  // output would block both sides.
  const std::string big(3 * 1024 * 1024 + 7, 'q');
  auto outcome = runCommand({"/bin/cat"}, big, 8 * 1024 * 1024);
  ASSERT_TRUE(outcome.launched);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.output.size(), big.size());
  EXPECT_FALSE(outcome.outputOverflowed);
  EXPECT_EQ(outcome.output, big);
}

TEST(CommandsTest, OutputPastTheLimitIsReadAndDropped) {
  auto outcome = runCommand({"/bin/cat"}, std::string(100000, 'x'), 1000);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.output, std::string(1000, 'x'));
  EXPECT_TRUE(outcome.outputOverflowed);
}

TEST(CommandsTest, ArgumentsAreNeverReadByAShell) {
  auto outcome = runCommand({"/bin/echo", "$HOME; `id` | \"q\""}, "", 1000);
  EXPECT_EQ(outcome.output, "$HOME; `id` | \"q\"\n");
  // A program that stops reading early: no SIGPIPE ends this process.
  outcome = runCommand({"/bin/true"}, std::string(4 * 1024 * 1024, 'z'), 10);
  EXPECT_TRUE(outcome.launched);
  EXPECT_EQ(outcome.exitStatus, 0);
}

TEST(CommandsTest, ExitStatusAndProgramsThatCannotStart) {
  EXPECT_EQ(runCommand({"/bin/false"}, "", 10).exitStatus, 1);
  EXPECT_EQ(runCommand({"/bin/sh", "-c", "exit 28"}, "", 10).exitStatus, 28);
  EXPECT_FALSE(runCommand({"/no/such/program"}, "", 10).launched);
  EXPECT_FALSE(runCommand({"cat"}, "", 10).launched);  // only absolute paths
  EXPECT_FALSE(runCommand({}, "", 10).launched);
}

}  // namespace commands_tests
