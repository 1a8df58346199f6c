#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/TestEnvironment.h"

namespace {

class SwitcherScriptTest : public QuorvantTest {};

// Command-Tab end to end: the running applications row, Tab, release, a quit
// while shown, and other applications' windows.
TEST_F(SwitcherScriptTest, CommandTabAndTheWindowsPlayThrough) {
  const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                              "/run-home --out " + home + "/out --desktop " + QUORVANT_SOURCE_DIR +
                              "/examples/returning.json --script " + QUORVANT_SOURCE_DIR +
                              "/examples/switcher.script 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("activate com.apple.finder"), std::string::npos) << output;
}

}  // namespace
