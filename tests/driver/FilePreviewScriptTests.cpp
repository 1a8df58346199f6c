// The run command's forms about previews, videos and the pasteboard: how
// they read and what they report when they do not hold.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DriverTestSupport.h"
#include "support/TestEnvironment.h"

namespace file_preview_script_tests {

namespace {

// Every run of this fixture shares one run home under the test's home and the rows example
// desktop. No returning home is seeded before it.
class FilePreviewScriptTest : public QuorvantTest {
 protected:
  // Each call overwrites files.script with the new script. Standard error is joined to the output,
  // so the "found:" lines of a failed expectation can be searched for.
  RunOutcome play(const std::string& script) {
    const std::string scriptPath = home + "/files.script";
    std::ofstream(scriptPath) << script;
    return runCommandLine(std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                          "/run-home --out " + home + "/out --script " + scriptPath +
                          " --desktop " + QUORVANT_SOURCE_DIR + "/examples/rows.json 2>&1");
  }
};

// The opening 2.5-second wait comes before any key. Command-Tab then shows a panel with nothing
// selected, so no popup is found, and Escape dismisses it while the video stays stopped
// throughout.
TEST_F(FilePreviewScriptTest, WhatHoldsOnAQuietDesktop) {
  auto outcome = play(
      "wait 2.5\n"
      "expect video stopped\n"
      "key down command\n"
      "tap tab\n"
      "wait 1\n"
      "expect popup none\n"
      "expect video stopped\n"
      "tap escape\n"
      "key up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST_F(FilePreviewScriptTest, FailuresSayWhatWasFound) {
  struct Case {
    const char* line;
    const char* found;
  } cases[] = {
      {"expect video playing", "found:    video stopped"},
      {"expect video muted", "found:    video stopped"},
      {"expect pasteboard type \"public.png\"", "found:    an empty pasteboard"},
      {"expect popup size 768 512", "found:    selected none"},
  };
  // Each case is a run of its own. So one failing expectation gives status 1, and the message
  // reports what the quiet desktop held instead: a stopped video, an empty pasteboard, or no
  // selection.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto outcome = play(std::string("wait 2.5\n") + c.line + "\n");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.found), std::string::npos) << outcome.output;
  }
}

// Parse only: each line must be refused before anything runs, with the usage text of its own form.
// A pasteboard type must be quoted, a video state must be given, and a popup size needs two
// numbers.
TEST_F(FilePreviewScriptTest, MalformedFormsAreRefused) {
  expectRefused({
      {"expect popup size 768", "usage: expect popup"},
      {"expect popup size wide 512", "usage: expect popup"},
      {"expect video loud", "usage: expect video"},
      {"expect video", "usage: expect video"},
      {"expect pasteboard type public.png", "usage: expect pasteboard"},
      {"expect pasteboard public.png", "usage: expect pasteboard"},
  });
}

}  // namespace

}  // namespace file_preview_script_tests
