// What the user does to the displays outside this program (a mode, a place,
// a cable) and `expect display`.
#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/CommandTable.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "platform/Display.h"
#include "platform/sim/SimScreens.h"

namespace driver {

namespace {

using platform::sim::SimScreens;

// Accepts only whole numbers from 1 up to the largest 32-bit unsigned value, so "0", "-3" and
// "2.5" all give nullopt, which the checkers turn into the usage message.
std::optional<std::uint32_t> parseDisplayID(const std::string& text) {
  auto number = parseScriptNumber(text);
  if (!number || *number < 1 || *number > std::numeric_limits<std::uint32_t>::max() ||
      *number != std::floor(*number))
    return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

// Whole numbers, within the display space's reach.
std::optional<double> parseCoordinate(const std::string& text) {
  auto number = parseScriptNumber(text);
  // A value passes only if it has no fraction and its size is at most 1e6: "1000000" passes, while
  // "1000001" and "0.5" fail.
  if (!number || *number != std::floor(*number) || std::fabs(*number) > 1e6) return std::nullopt;
  return *number;
}

// Checks every word from `from` to the end of the line and stops at the first bad one; an empty
// string means all passed, the success value every checker here returns. With positive set, "mode
// 1 0 768" reports "\"0\" is not a whole number above 0".
std::string checkNumbers(const ScriptCommand& c, std::size_t from, bool positive) {
  for (std::size_t i = from; i < c.words.size(); ++i) {
    auto number = parseCoordinate(c.words[i]);
    if (!number || (positive && *number <= 0))
      return "\"" + c.words[i] + "\" is not a whole number" + (positive ? " above 0" : "");
  }
  return {};
}

// Word layout is `display ID WHAT [A B]`: mode and origin need exactly five words, while connect
// and disconnect need exactly three.
std::string checkDisplay(const ScriptCommand& c) {
  if (c.words.size() < 3 || !parseDisplayID(c.words[1])) return usageOf(c);
  const std::string& what = c.words[2];
  if (what == "mode" && c.words.size() == 5) return checkNumbers(c, 3, true);
  if (what == "origin" && c.words.size() == 5) return checkNumbers(c, 3, false);
  if ((what == "disconnect" || what == "connect") && c.words.size() == 3) return {};
  return usageOf(c);
}

bool runDisplay(Driver& driver, const ScriptCommand& c) {
  // These dereferences hold only for a line that checkDisplay accepted, because they skip the
  // optional checks.
  const std::uint32_t id = *parseDisplayID(c.words[1]);
  const std::string& what = c.words[2];
  auto& screens = SimScreens::shared();
  std::optional<std::string> failure;
  // Any word other than mode or origin that got through the check is connect or disconnect, and
  // comparing it with "connect" picks the new cable state.
  if (what == "mode")
    failure = screens.userSetDisplayMode(
        id, platform::Size{*parseCoordinate(c.words[3]), *parseCoordinate(c.words[4])});
  else if (what == "origin")
    failure = screens.userSetDisplayOrigin(
        id, platform::Point{*parseCoordinate(c.words[3]), *parseCoordinate(c.words[4])});
  else
    failure = screens.userSetDisplayConnected(id, what == "connect");
  // A message from the simulated screens goes to driver.fail, which prints it with the script line
  // and returns false.
  return failure ? driver.fail(c, *failure) : true;
}

std::string checkExpectDisplay(const ScriptCommand& c) {
  // The ID is the third word because the line begins `expect display`: "expect display 2 frame 0 0
  // 1440 900" has eight words.
  if (c.words.size() < 4 || !parseDisplayID(c.words[2])) return usageOf(c);
  if (c.words[3] == "absent" && c.words.size() == 4) return {};
  if (c.words[3] != "frame" || c.words.size() != 8) return usageOf(c);
  // X and Y may be zero or negative, but W and H at words 6 and 7 must be above 0, so the second
  // pass rechecks only those two.
  std::string numbers = checkNumbers(c, 4, false);
  if (!numbers.empty()) return numbers;
  return checkNumbers(c, 6, true);
}

std::string frameText(const platform::Rect& r) {
  // Both the found and the expected rectangles pass through the same rounding and are compared as
  // text, so a bound of 1439.6 reads as 1440.
  auto whole = [](double v) { return std::to_string(std::llround(v)); };
  return "frame " + whole(r.minX()) + " " + whole(r.minY()) + " " + whole(r.width()) + " " +
         whole(r.height());
}

ExpectOutcome expectDisplay(Driver&, const ScriptCommand& c) {
  const std::uint32_t id = *parseDisplayID(c.words[2]);
  const platform::Rect bounds = platform::displayBounds(id);
  // A display with empty bounds is reported as absent, which matches the `absent` form.
  const std::string found = bounds.isEmpty() ? "absent" : frameText(bounds);
  std::string expected = "absent";
  if (c.words[3] == "frame")
    expected = frameText(platform::Rect(*parseCoordinate(c.words[4]), *parseCoordinate(c.words[5]),
                                        *parseCoordinate(c.words[6]), *parseCoordinate(c.words[7])));
  const std::string prefix = "display " + c.words[2] + " ";
  // The outcome holds whether the two texts match, then the expected text and the found text, both
  // with the same "display ID " prefix.
  return ExpectOutcome{found == expected, prefix + expected, prefix + found};
}

}  // namespace

void addDisplayCommands(CommandTable& table) {
  table.add(CommandEntry{
      "display", "ID mode W H|origin X Y|disconnect|connect",
      "the user changes a display: its mode (one it has), its place (top left, script "
      "coordinates), or its cable; the change applies only when no displays overlap and one "
      "stays at 0 0",
      checkDisplay, runDisplay});
  table.add(ExpectEntry{"display", "ID frame X Y W H|absent",
                        "a display's place and size in script coordinates, or that it is not "
                        "connected",
                        checkExpectDisplay, expectDisplay});
}

}  // namespace driver
