// What the user does: keys, typing, the pointer and answers to alerts.
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"

namespace driver {

namespace {

using platform::sim::SimInput;

std::string checkKey(const std::string& name) {
  return platform::keyCodeForName(name) ? std::string() : "unknown key '" + name + "'";
}

void postKey(const std::string& name, bool down) {
  if (auto code = platform::keyCodeForName(name)) SimInput::shared().postKey(*code, down);
}

std::string checkNumbers(const ScriptCommand& c, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i)
    if (!parseScriptNumber(c.words[i])) return usageOf(c) + " (numbers)";
  return {};
}

double number(const std::string& text) {
  return parseScriptNumber(text).value_or(0);
}

// A script point names a whole point of the screen, and the pointer sits in
// its middle: so (0, 0) is in the top-left corner and (width - 1, height - 1)
// in the bottom-right one, each within one point of the screen's edges.
platform::Point scriptPoint(const ScriptCommand& c) {
  return platform::sim::SimScreens::shared().globalPointFromTopLeft(
      {number(c.words[1]) + 0.5, number(c.words[2]) + 0.5});
}

}  // namespace

void addInputCommands(CommandTable& table) {
  table.add(CommandEntry{"key", "down|up NAME", "a key goes down or up",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                           if (c.words[1] != "down" && c.words[1] != "up") return usageOf(c);
                           return checkKey(c.words[2]);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           postKey(c.words[2], c.words[1] == "down");
                           return true;
                         }});
  table.add(CommandEntry{"tap", "NAME", "a key goes down and up at the same moment",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                           return checkKey(c.words[1]);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           postKey(c.words[1], true);
                           postKey(c.words[1], false);
                           return true;
                         }});
  table.add(CommandEntry{"type", "\"TEXT\"", "the text is typed into whatever has the keyboard",
                         [](const ScriptCommand& c) { return checkWordCount(c, 1, 1); },
                         [](Driver&, const ScriptCommand& c) {
                           SimInput::shared().typeText(c.words[1]);
                           return true;
                         }});
  table.add(CommandEntry{"move", "X Y",
                         "the pointer moves to (X, Y), origin top left of the primary screen",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                           return checkNumbers(c, 1, 2);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           SimInput::shared().postMouseMove(scriptPoint(c));
                           return true;
                         }});
  table.add(CommandEntry{
      "click", "X Y [right] | recorder [clear]",
      "the left (or right) button is pressed and released at (X, Y); `click recorder` clicks the "
      "field (or the clear strip) of the hot key recorder in this program's front dialog",
      [](const ScriptCommand& c) {
        if (c.words.size() >= 2 && c.words[1] == "recorder") return checkClickRecorder(c);
        if (auto e = checkWordCount(c, 2, 3); !e.empty()) return e;
        if (c.words.size() == 4 && c.words[3] != "right") return usageOf(c);
        return checkNumbers(c, 1, 2);
      },
      [](Driver& driver, const ScriptCommand& c) {
        if (c.words[1] == "recorder") return clickRecorder(driver, c);
        SimInput::shared().postClick(scriptPoint(c), c.words.size() == 4);
        return true;
      }});
  table.add(CommandEntry{"scroll", "DX DY", "the scroll wheel turns where the pointer is",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                           return checkNumbers(c, 1, 2);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           SimInput::shared().postScroll(number(c.words[1]), number(c.words[2]));
                           return true;
                         }});
  table.add(CommandEntry{"answer", "\"BUTTON\"",
                         "the next alert or dialog (or the one open now) is answered with that "
                         "button (a dialog of this program: the push button of that title); the "
                         "open panel takes only \"Cancel\"",
                         [](const ScriptCommand& c) { return checkWordCount(c, 1, 1); },
                         [](Driver&, const ScriptCommand& c) {
                           SimInput::shared().queueAnswer(c.words[1]);
                           return true;
                         }});
}

}  // namespace driver
