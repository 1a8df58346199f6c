// The drag and drop lines of the desktop script.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "driver/DesktopScript.h"

namespace {

TEST(DragScript, FormsParseAndBadOnesNameTheProblem) {
  auto parsed = driver::parseDesktopScript(
      "drag 1 2 3 4\ndrag 1 2 3 4 with option shift\n"
      "drop files \"/a b\" \"/c\" at 10 20\ndrop text \"hi there\" at 0 0\n"
      "drop url \"https://example.com/\" at 5 5\n",
      "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error().description;
  EXPECT_EQ(parsed->size(), 5u);
  expectRefused({
      {"drag 1 2 3", "usage: drag X1 Y1 X2 Y2"},
      {"drag 1 2 3 x", "(numbers)"},
      {"drag 1 2 3 4 with", "usage: drag"},
      {"drag 1 2 3 4 using option", "usage: drag"},
      {"drag 1 2 3 4 with hyper", "unknown modifier 'hyper'"},
      {"drag 1 2 3 nan", "(numbers)"},
      {"drop files \"/a\" 10 20", "usage: drop"},
      {"drop folders \"/a\" at 10 20", "usage: drop"},
      {"drop files at 10 20", "usage: drop"},
      {"drop files \"/a\" at 10 inf", "(numbers)"},
      {"drop text \"a\" \"b\" at 1 2", "one text or address"},
  });
}

}  // namespace
