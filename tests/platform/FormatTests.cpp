/*
 * Checks formatString and format, which render printf-style directives and %@ against a list of
 * FormatArg values, plus the log observer hooks. Two tables pair a format and its arguments with
 * the exact text expected: the first shows each directive rendered normally, the second shows
 * mismatched, missing or malformed input giving text instead of failing. The log test raises the
 * stderr level to Error while it runs, then adds and removes observers from one thread, from four
 * threads at once, and from inside an observer itself.
 */
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/Format.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

namespace format_tests {

using namespace platform;

namespace {

class FormatTest : public QuorvantTest {};

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  std::string expected;
};

// %lu of -1 shows the 64-bit wraparound, %.2@ counts characters rather than bytes, so two accented
// letters survive whole, and %c turns a code point into UTF-8.
TEST_F(FormatTest, DirectivesRenderTheirArguments) {
  const Case cases[] = {
      {"%@ has %li items", {"Folder", 3L}, "Folder has 3 items"},
      {"%@", {42}, "42"},
      {"%@", {1.5}, "1.5"},
      {"%@", {0.1}, "0.1"},
      {"%s and %@", {"a", std::string("b")}, "a and b"},
      {"%d|%i|%ld|%lld", {1, -2, 3L, -4LL}, "1|-2|3|-4"},
      {"[%5d][%-5d][%05d][%+d][% d]", {42, 42, 42, 7, 7}, "[   42][42   ][00042][+7][ 7]"},
      {"%lu %u", {-1LL, 5u}, "18446744073709551615 5"},
      {"%x %X %#x %08lx", {255, 255, 255, 0xbeefL}, "ff FF 0xff 0000beef"},
      {"%f|%.2f|%8.3f|%-8.1f|", {1.5, 3.14159, 2.0, 2.25}, "1.500000|3.14|   2.000|2.2     |"},
      {"%g %e %.0e", {0.0001, 12345.678, 5.0}, "0.0001 1.234568e+04 5e+00"},
      {"%c%c%c", {72, 105, 0x263A}, "Hi\u263A"},
      {"100%% sure", {}, "100% sure"},
      // "%%" between conversions takes no argument from the list.
      {"%d%% of %@", {40, "disk"}, "40% of disk"},
      {"%@%%%d", {"a", 7}, "a%7"},
      {"%.3@|%6@|%-6@|", {"abcdef", "ab", "ab"}, "abc|    ab|ab    |"},
      {"%.2@", {"\u00e9\u00e8\u00ea"}, "\u00e9\u00e8"},
      {"%p", {static_cast<const void*>(nullptr)}, "0x0"},
      {"%p", {reinterpret_cast<const void*>(std::uintptr_t{0x1234})}, "0x1234"},
      {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatString(c.format, c.args), c.expected) << c.format;
  EXPECT_EQ(format("%@ of %d", "one", 2), "one of 2");
}

// The argument's own type wins when it does not fit the directive: text under %d prints as text,
// 2.9 truncates to 2, 1e300 clamps to the largest signed 64-bit value. Unsupported or unbounded
// directives such as %n, %* and huge widths are copied as written, and %c of 0 or beyond the
// Unicode range prints nothing.
TEST_F(FormatTest, MismatchesAndMissingArgumentsAreSafe) {
  const Case cases[] = {
      {"%d", {"text"}, "text"},
      {"%f", {2}, "2.000000"},
      {"%d", {2.9}, "2"},
      {"%d", {1e300}, "9223372036854775807"},
      {"%x", {-1.0}, "ffffffffffffffff"},
      {"%@ and %@", {"one"}, "one and "},
      {"%d%d%d", {}, ""},
      {"%c", {"word"}, "word"},
      {"%c", {0}, ""},
      {"%c", {0x110000}, ""},
      {"%p", {"str"}, "str"},
      {"%n%n", {1, 2}, "%n%n"},
      {"%k and %", {1}, "%k and %"},
      {"%5", {1}, "%5"},
      {"%*d", {3, 4}, "%*d"},
      {"%99999999999d", {1}, "%99999999999d"},
      {"%.99999d", {1}, "%.99999d"},
      {"%#d %#u", {5, 5}, "5 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatString(c.format, c.args), c.expected) << c.format;
  // Extra arguments are ignored; a long width is honoured up to its cap.
  EXPECT_EQ(formatString("plain", {1, 2, 3}), "plain");
  // A width of 4000 is still honoured in full, unlike the huge widths above, which are left as
  // text.
  EXPECT_EQ(formatString("%4000d", {1}).size(), 4000u);
}

TEST_F(FormatTest, LogObserversSeeEveryLevelAndCanBeRemovedFromAnyThread) {
  std::vector<std::pair<LogLevel, std::string>> seen;
  int token = addLogObserver(
      [&](LogLevel level, const std::string& text) { seen.emplace_back(level, text); });
  setStderrLogLevel(LogLevel::Error);  // keep the test output quiet
  // A Debug line still reaches observers even though stderr only shows Error, so observers are not
  // filtered by the stderr level.
  systemLog(LogLevel::Debug, "debug line");
  logFormat("%@ moved %d files", "Kestrune", 3);
  removeLogObserver(token);
  systemLog(LogLevel::Notice, "after removal");
  // The stderr level goes back to Notice once the quiet stretch ends.
  setStderrLogLevel(LogLevel::Notice);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(LogLevel::Debug, std::string("debug line")));
  EXPECT_EQ(seen[1], std::make_pair(LogLevel::Notice, std::string("Kestrune moved 3 files")));

  // Loggers on several threads while observers come and go; an observer
  // may remove itself while it runs.
  setStderrLogLevel(LogLevel::Error);
  std::atomic<int> calls{0};
  std::atomic<int> selfToken{0};
  // The observer removes itself the first time it runs, reading its own token from an atomic
  // because that token is only known once addLogObserver returns.
  selfToken = addLogObserver([&](LogLevel, const std::string&) {
    ++calls;
    removeLogObserver(selfToken.load());
  });
  std::vector<std::thread> threads;
  // Four threads each run 200 rounds of add, log, remove; every log reaches at least its own
  // thread's observer, so calls ends at 800 or more.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        int tk = addLogObserver([&](LogLevel, const std::string&) { ++calls; });
        systemLog(LogLevel::Info, "busy");
        removeLogObserver(tk);
      }
    });
  }
  for (auto& t : threads) t.join();
  setStderrLogLevel(LogLevel::Notice);
  EXPECT_GE(calls.load(), 800);
}

}  // namespace

}  // namespace format_tests
