// Drags: the user's press, drag and release, and drops from other programs.
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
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

}  // namespace

void addDragCommands(CommandTable& table) {
  table.add(CommandEntry{
      "drag", "X1 Y1 X2 Y2 [with MODIFIER...]",
      "the left button goes down at (X1, Y1), moves to (X2, Y2) held, and goes up there",
      [](const ScriptCommand& c) {
        const auto& w = c.words;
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
      [](Driver&, const ScriptCommand& c) {
        const auto& w = c.words;
        std::vector<std::uint16_t> keys;
        for (std::size_t i = 6; i < w.size(); ++i)
          if (auto code = platform::keyCodeForName(w[i])) keys.push_back(*code);
        platform::sim::drag(globalPoint(w[1], w[2]), globalPoint(w[3], w[4]), keys);
        return true;
      }});
  table.add(
      CommandEntry{"drop", "files \"PATH\"...|text \"TEXT\"|url \"URL\" at X Y",
                   "another program drags files, text or a web address in and lets go at (X, Y)",
                   [](const ScriptCommand& c) {
                     const auto& w = c.words;
                     // drop KIND VALUE... at X Y
                     if (w.size() < 6 || !dropKind(w[1]) || w[w.size() - 3] != "at")
                       return usageOf(c);
                     if (!parseScriptNumber(w[w.size() - 2]) || !parseScriptNumber(w.back()))
                       return usageOf(c) + " (numbers)";
                     if (w[1] != "files" && w.size() != 6)
                       return usageOf(c) + " (one text or address)";
                     return std::string();
                   },
                   [](Driver&, const ScriptCommand& c) {
                     const auto& w = c.words;
                     std::vector<std::string> values(w.begin() + 2, w.end() - 3);
                     auto outcome = platform::sim::dropFromOutside(
                         *dropKind(w[1]), values, globalPoint(w[w.size() - 2], w.back()));
                     // What the other program could not offer is the user's to know, not an error.
                     for (const auto& skipped : outcome.skipped)
                       platform::systemLog(platform::LogLevel::Notice, "drop: left out " + skipped);
                     return true;
                   }});
}

}  // namespace driver
