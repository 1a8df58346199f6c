// Drags: the user's press, drag and release, and drops from other programs.
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/ScriptPoints.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimInput.h"

namespace driver {

namespace {

using platform::sim::OutsideDropKind;

// Where the point of `VERB KIND VALUE... KEYWORD POINT` starts: the point
// ends the line and follows the keyword, after at least one value; 0 when
// the line does not end so.
std::size_t tailPoint(const std::vector<std::string>& w, const std::string& keyword) {
  // Tries point lengths 2, 3 and 4 from the end, so the shortest point wins. The `length + 4`
  // bound keeps room for verb, kind, one value and keyword. For "drop text hi at 10 20" (six
  // words), length 2 gives at = 4, w[3] is "at", and the result is 4.
  for (std::size_t length = 2; length <= 4 && length + 4 <= w.size(); ++length) {
    const std::size_t at = w.size() - length;
    if (w[at - 1] == keyword && scriptPointLength(w, at) == length) return at;
  }
  return 0;
}

// What to add to a usage message when tailPoint found no point: why the
// words after the last keyword are none.
std::string tailPointHint(const std::vector<std::string>& w, const std::string& keyword) {
  // Scans backward and stops at index 3, so only the last keyword after the first value is used.
  // No hint is given when that keyword ends the line.
  for (std::size_t i = w.size(); i-- > 3;)
    if (w[i] == keyword) return i + 1 < w.size() ? scriptPointHint(w, i + 1) : std::string();
  return {};
}

// The line's point at `first`, or the error event naming what is missing.
std::optional<platform::Point> pointAt(Driver& driver, const ScriptCommand& c, std::size_t first) {
  std::string missing;
  // On failure the point is nullopt and the error event is recorded. Callers then return true, and
  // execute ends the run when it finds the new error event.
  auto point = resolveScriptPoint(driver, c.words, first, &missing);
  if (!point) recordErrorEvent(missing);
  return point;
}

// The only names allowed after `with`; keyCodeForName turns them into key codes when the drag
// runs.
const char* const kModifierNames[] = {"command", "option", "shift", "control"};

bool isModifierName(const std::string& name) {
  for (const char* m : kModifierNames)
    if (name == m) return true;
  return false;
}

// Any word that is not one of these three kinds means the line is not a drop of that kind.
std::optional<OutsideDropKind> dropKind(const std::string& word) {
  if (word == "files") return OutsideDropKind::Files;
  if (word == "text") return OutsideDropKind::Text;
  if (word == "url") return OutsideDropKind::URL;
  return std::nullopt;
}

// "~/..." names a file in the run's home.
std::string inHome(const std::string& path) {
  // `rfind(..., 0) == 0` tests for a prefix, and substr(1) keeps the slash: "~/a.txt" becomes the
  // home directory plus "/a.txt". Other paths are left as written.
  return path.rfind("~/", 0) == 0 ? platform::homeDirectory() + path.substr(1) : path;
}

std::vector<std::string> values(const std::vector<std::string>& words, std::size_t first,
                                std::size_t end, bool files) {
  // Takes the words in the range [first, end). For "drop files a b at 5 5", at is 5 and end is 4,
  // so the values are a and b.
  std::vector<std::string> list(words.begin() + first, words.begin() + end);
  if (files)
    for (auto& path : list) path = inHome(path);
  return list;
}

void logSkipped(const platform::sim::OutsideDrop& outcome, const char* verb) {
  // What the other program could not offer is the user's to know, not an error.
  for (const auto& skipped : outcome.skipped)
    platform::systemLog(platform::LogLevel::Notice, std::string(verb) + ": left out " + skipped);
}

// drag KIND VALUE... to X Y | drag move X Y | drag release | drag cancel
std::string checkOutsideDrag(const ScriptCommand& c) {
  const auto& w = c.words;
  const std::string usage =
      "usage: drag files \"PATH\"...|text \"TEXT\"|url \"URL\" to X Y, drag move X Y, drag "
      "release or drag cancel";
  // release and cancel take no further words.
  if (w[1] == "release" || w[1] == "cancel") return w.size() == 2 ? std::string() : usage;
  if (w[1] == "move") {
    const std::size_t length = scriptPointLength(w, 2);
    // Fewer than two words after `move` cannot hold a point, so no hint is added.
    if (w.size() < 4) return usage;
    if (length == 0) return usage + scriptPointHint(w, 2);
    // The point must end the line exactly.
    return 2 + length == w.size() ? std::string() : usage;
  }
  const std::size_t at = tailPoint(w, "to");
  if (at == 0) return usage + tailPointHint(w, "to");
  // For text and url, a point at index 4 means one value at index 2 with the keyword at index 3.
  if (w[1] != "files" && at != 4) return usage + " (one text or address)";
  return std::string();
}

bool runOutsideDrag(Driver& driver, const ScriptCommand& c) {
  const auto& w = c.words;
  if (w[1] == "move") {
    // move only works on a drag that an earlier KIND line started.
    if (!platform::sim::outsideDrag())
      return driver.fail(c, "no drag from another program is held over the screen");
    auto point = pointAt(driver, c, 2);
    if (point) platform::sim::moveOutsideDrag(*point);
    return true;
  }
  if (w[1] == "release") {
    return platform::sim::releaseOutsideDrag()
               ? true
               : driver.fail(c, "no drag from another program is held over the screen");
  }
  if (w[1] == "cancel") {
    return platform::sim::cancelOutsideDrag()
               ? true
               : driver.fail(c, "no drag from another program is held over the screen");
  }
  // Only one drag from another program can be held at a time.
  if (platform::sim::outsideDrag())
    return driver.fail(c, "a drag from another program is held already: release or cancel it");
  // A button left down by an earlier press blocks a new drag, and the line records an error event
  // instead.
  if (platform::sim::SimInput::shared().heldButton())
    return recordErrorEvent("drag: " + heldButtonDescription());
  const std::size_t at = tailPoint(w, "to");
  auto point = pointAt(driver, c, at);
  if (!point) return true;
  // The kind dereference holds because this branch is reached only with a drop kind as the second
  // word.
  auto outcome = platform::sim::beginOutsideDrag(*dropKind(w[1]),
                                                 values(w, 2, at - 1, w[1] == "files"), *point);
  logSkipped(outcome, "drag");
  return true;
}

// The checker and the runner both use this test, so they agree on which form a line takes.
bool isOutsideDragForm(const std::vector<std::string>& w) {
  return w.size() >= 2 &&
         (dropKind(w[1]) || w[1] == "move" || w[1] == "release" || w[1] == "cancel");
}

// `drop files "PATH"... at X Y copy`: a file manager that offers only copying.
bool isCopyOnlyDrop(const ScriptCommand& c) {
  // Seven words is the shortest form: drop files PATH at X Y copy. A quoted last word is a value,
  // so only a bare copy counts as the flag.
  return c.words.size() >= 7 && c.words[1] == "files" && c.words.back() == "copy" &&
         !lastScriptWordIsQuoted(c.text);
}

ScriptCommand withoutCopyWord(const ScriptCommand& c) {
  // Only the word list loses its last word; text still holds the copy word.
  ScriptCommand plain = c;
  plain.words.pop_back();
  return plain;
}

std::string checkDrop(const ScriptCommand& c) {
  // Only the copy form reaches this check, and its kind is always files.
  const std::size_t at = tailPoint(c.words, "at");
  return at == 0 ? usageOf(c) + tailPointHint(c.words, "at") : std::string();
}

bool dropForCopying(Driver& driver, const ScriptCommand& c) {
  const std::size_t at = tailPoint(c.words, "at");
  auto point = pointAt(driver, c, at);
  if (!point) return true;
  auto outcome =
      platform::sim::dropFromOutside(OutsideDropKind::Files, values(c.words, 2, at - 1, true),
                                     *point, platform::kDragOperationCopy);
  logSkipped(outcome, "drop");
  return true;
}

}  // namespace

void addDragCommands(CommandTable& table) {
  table.add(CommandEntry{
      "drag",
      "X1 Y1 X2 Y2 [with MODIFIER...] | files \"PATH\"...|text \"TEXT\"|url \"URL\" to X Y | "
      "move X Y | release | cancel",
      "the left button goes down at (X1, Y1), moves to (X2, Y2) held, and goes up there; or "
      "another program's drag comes in and rests at (X, Y), moves, drops or is cancelled",
      [](const ScriptCommand& c) {
        const auto& w = c.words;
        if (isOutsideDragForm(w)) return checkOutsideDrag(c);
        // A button drag needs two points of at least two words each after the verb.
        if (w.size() < 5) return usageOf(c);
        const std::size_t from = scriptPointLength(w, 1);
        if (from == 0) return usageOf(c) + scriptPointHint(w, 1);
        // The second point starts right after the first, so its index depends on the first point's
        // length.
        const std::size_t to = scriptPointLength(w, 1 + from);
        // A hint is added only when words remain after the first point.
        if (to == 0) return usageOf(c) + (1 + from < w.size() ? scriptPointHint(w, 1 + from) : "");
        const std::size_t with = 1 + from + to;
        if (with == w.size()) return std::string();
        // `with` must be followed by at least one modifier name.
        if (w[with] != "with" || with + 1 == w.size()) return usageOf(c);
        for (std::size_t i = with + 1; i < w.size(); ++i)
          if (!isModifierName(w[i]))
            return "unknown modifier '" + w[i] + "' (command, option, shift or control)";
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        const auto& w = c.words;
        if (isOutsideDragForm(w)) return runOutsideDrag(driver, c);
        if (platform::sim::SimInput::shared().heldButton())
          return recordErrorEvent("drag: " + heldButtonDescription());
        // Repeats the checker's index arithmetic, so it trusts that the line passed that check.
        const std::size_t to = 1 + scriptPointLength(w, 1);
        const std::size_t with = to + scriptPointLength(w, to);
        // Both ends are looked up before the button goes down.
        auto from = pointAt(driver, c, 1);
        if (!from) return true;
        auto end = pointAt(driver, c, to);
        if (!end) return true;
        std::vector<std::uint16_t> keys;
        for (std::size_t i = with + 1; i < w.size(); ++i)
          if (auto code = platform::keyCodeForName(w[i])) keys.push_back(*code);
        platform::sim::drag(*from, *end, keys);
        return true;
      }});
  table.add(
      CommandEntry{"drop", "files \"PATH\"... at X Y [copy]|text \"TEXT\"|url \"URL\" at X Y",
                   "another program drags files, text or a web address in and lets go at (X, Y); "
                   "with copy the files are offered for copying only",
                   [](const ScriptCommand& c) {
                     // The copy form is checked as the same line with its last word removed.
                     if (isCopyOnlyDrop(c)) return checkDrop(withoutCopyWord(c));
                     const auto& w = c.words;
                     // drop KIND VALUE... at POINT
                     if (w.size() < 6 || !dropKind(w[1])) return usageOf(c);
                     const std::size_t at = tailPoint(w, "at");
                     if (at == 0) return usageOf(c) + tailPointHint(w, "at");
                     // Text and url take exactly one value, so the point must start at index 4.
                     if (w[1] != "files" && at != 4) return usageOf(c) + " (one text or address)";
                     return std::string();
                   },
                   [](Driver& driver, const ScriptCommand& c) {
                     if (isCopyOnlyDrop(c)) return dropForCopying(driver, withoutCopyWord(c));
                     const auto& w = c.words;
                     const std::size_t at = tailPoint(w, "at");
                     auto point = pointAt(driver, c, at);
                     if (!point) return true;
                     // The values run from index 2 up to just before the `at` keyword; only files
                     // get the "~/" expansion.
                     auto outcome = platform::sim::dropFromOutside(
                         *dropKind(w[1]), values(w, 2, at - 1, w[1] == "files"), *point);
                     logSkipped(outcome, "drop");
                     return true;
                   }});
}

}  // namespace driver
