// Drags: the user's press, drag and release, and drops from other programs.
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimScreens.h"

namespace driver {

namespace {

using platform::sim::OutsideDropKind;

// The middle of the script point (x, y): see scriptPoint in InputCommands.cpp.
platform::Point globalPoint(const std::string& x, const std::string& y) {
  return platform::sim::SimScreens::shared().globalPointFromTopLeft(
      {parseScriptNumber(x).value_or(0) + 0.5, parseScriptNumber(y).value_or(0) + 0.5});
}

const char* const kModifierNames[] = {"command", "option", "shift", "control"};

bool isModifierName(const std::string& name) {
  for (const char* m : kModifierNames)
    if (name == m) return true;
  return false;
}

std::optional<OutsideDropKind> dropKind(const std::string& word) {
  if (word == "files") return OutsideDropKind::Files;
  if (word == "text") return OutsideDropKind::Text;
  if (word == "url") return OutsideDropKind::URL;
  return std::nullopt;
}

// "~/..." names a file in the run's home.
std::string inHome(const std::string& path) {
  return path.rfind("~/", 0) == 0 ? platform::homeDirectory() + path.substr(1) : path;
}

std::vector<std::string> values(const std::vector<std::string>& words, std::size_t first,
                                std::size_t end, bool files) {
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
  if (w[1] == "release" || w[1] == "cancel") return w.size() == 2 ? std::string() : usage;
  if (w[1] == "move") {
    if (w.size() != 4) return usage;
    return parseScriptNumber(w[2]) && parseScriptNumber(w[3]) ? std::string()
                                                              : usage + " (numbers)";
  }
  if (w.size() < 6 || w[w.size() - 3] != "to") return usage;
  if (!parseScriptNumber(w[w.size() - 2]) || !parseScriptNumber(w.back()))
    return usage + " (numbers)";
  if (w[1] != "files" && w.size() != 6) return usage + " (one text or address)";
  return std::string();
}

bool runOutsideDrag(Driver& driver, const ScriptCommand& c) {
  const auto& w = c.words;
  if (w[1] == "move") {
    return platform::sim::moveOutsideDrag(globalPoint(w[2], w[3]))
               ? true
               : driver.fail(c, "no drag from another program is held over the screen");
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
  if (platform::sim::outsideDrag())
    return driver.fail(c, "a drag from another program is held already: release or cancel it");
  auto outcome =
      platform::sim::beginOutsideDrag(*dropKind(w[1]), values(w, 2, w.size() - 3, w[1] == "files"),
                                      globalPoint(w[w.size() - 2], w.back()));
  logSkipped(outcome, "drag");
  return true;
}

bool isOutsideDragForm(const std::vector<std::string>& w) {
  return w.size() >= 2 &&
         (dropKind(w[1]) || w[1] == "move" || w[1] == "release" || w[1] == "cancel");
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
        if (w.size() < 5 || w.size() == 6) return usageOf(c);
        for (std::size_t i = 1; i <= 4; ++i)
          if (!parseScriptNumber(w[i])) return usageOf(c) + " (numbers)";
        if (w.size() > 5) {
          if (w[5] != "with") return usageOf(c);
          for (std::size_t i = 6; i < w.size(); ++i)
            if (!isModifierName(w[i]))
              return "unknown modifier '" + w[i] + "' (command, option, shift or control)";
        }
        return std::string();
      },
      [](Driver& driver, const ScriptCommand& c) {
        const auto& w = c.words;
        if (isOutsideDragForm(w)) return runOutsideDrag(driver, c);
        std::vector<std::uint16_t> keys;
        for (std::size_t i = 6; i < w.size(); ++i)
          if (auto code = platform::keyCodeForName(w[i])) keys.push_back(*code);
        platform::sim::drag(globalPoint(w[1], w[2]), globalPoint(w[3], w[4]), keys);
        return true;
      }});
  table.add(CommandEntry{
      "drop", "files \"PATH\"...|text \"TEXT\"|url \"URL\" at X Y",
      "another program drags files, text or a web address in and lets go at (X, Y)",
      [](const ScriptCommand& c) {
        const auto& w = c.words;
        // drop KIND VALUE... at X Y
        if (w.size() < 6 || !dropKind(w[1]) || w[w.size() - 3] != "at") return usageOf(c);
        if (!parseScriptNumber(w[w.size() - 2]) || !parseScriptNumber(w.back()))
          return usageOf(c) + " (numbers)";
        if (w[1] != "files" && w.size() != 6) return usageOf(c) + " (one text or address)";
        return std::string();
      },
      [](Driver&, const ScriptCommand& c) {
        const auto& w = c.words;
        auto outcome = platform::sim::dropFromOutside(*dropKind(w[1]),
                                                      values(w, 2, w.size() - 3, w[1] == "files"),
                                                      globalPoint(w[w.size() - 2], w.back()));
        logSkipped(outcome, "drop");
        return true;
      }});
}

}  // namespace driver
