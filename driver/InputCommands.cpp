// What the user does: keys, typing, the pointer and answers to alerts.
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/ScriptPoints.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimDragging.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"

namespace driver {

namespace {

using platform::sim::SimInput;

// An empty result from keyCodeForName means the name is unknown. An empty string here means the
// key is accepted.
std::string checkKey(const std::string& name) {
  return platform::keyCodeForName(name) ? std::string() : "unknown key '" + name + "'";
}

// Unknown names post nothing; the checker has already refused them before any run.
void postKey(const std::string& name, bool down) {
  if (auto code = platform::keyCodeForName(name)) SimInput::shared().postKey(*code, down);
}

// Words first through first+count-1 must each parse as a script number. The caller checks the word
// count first, so those indices exist.
std::string checkNumbers(const ScriptCommand& c, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i)
    if (!parseScriptNumber(c.words[i])) return usageOf(c) + " (numbers)";
  return {};
}

// The fallback to 0 only covers text the checker already refused.
double number(const std::string& text) {
  return parseScriptNumber(text).value_or(0);
}

// `VERB POINT [right]`: the point and, when `right` may follow, whether it does.
std::string checkPointCommand(const ScriptCommand& c, bool mayBeRight) {
  // scriptPointLength returns how many words the point takes, starting at word 1, or 0 when no
  // point can be read there. A hint is added only when at least two words follow the verb.
  const std::size_t length = scriptPointLength(c.words, 1);
  if (length == 0) return usageOf(c) + (c.words.size() > 2 ? scriptPointHint(c.words, 1) : "");
  // rest counts the words after the point. For `click 10 20 right` with a two-word point, rest is
  // 4 - 1 - 2 = 1 and the last word is "right", so the command is accepted.
  const std::size_t rest = c.words.size() - 1 - length;
  if (rest == 0 || (mayBeRight && rest == 1 && c.words.back() == "right")) return {};
  // With one stray word where `right` could stand, the message names that word; any other leftover
  // gets the plain usage.
  return mayBeRight && rest == 1 ? unknownWordUsage(c, c.words.size() - 1) : usageOf(c);
}

}  // namespace

std::string heldButtonDescription() {
  // heldButton holds true for the right button. A button held by `press` is reported before a drag
  // from another program.
  if (auto held = SimInput::shared().heldButton())
    return *held ? "the right button is held (press): release it first"
                 : "the left button is held (press): release it first";
  if (platform::sim::outsideDrag())
    return "the left button holds a drag from another program: drag release or drag cancel first";
  // Empty when nothing is held; callers test for an empty result.
  return {};
}

void addInputCommands(CommandTable& table) {
  table.add(CommandEntry{"key", "down|up NAME", "a key goes down or up",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                           if (c.words[1] != "down" && c.words[1] != "up")
                             return unknownWordUsage(c, 1);
                           return checkKey(c.words[2]);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           // Any second word other than "down" means up, which the checker has
                           // limited to "up".
                           postKey(c.words[2], c.words[1] == "down");
                           return true;
                         }});
  table.add(CommandEntry{"tap", "NAME", "a key goes down and up at the same moment",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                           return checkKey(c.words[1]);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           // Down and up are posted back to back with nothing run between them.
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
                         "the pointer moves to (X, Y), origin top left of the primary screen; "
                         "with a button held (press) it drags",
                         [](const ScriptCommand& c) { return checkPointCommand(c, false); },
                         [](Driver& driver, const ScriptCommand& c) {
                           std::string missing;
                           // When the point cannot be resolved, missing gets the reason and the
                           // command records it as an error event.
                           auto point = resolveScriptPoint(driver, c.words, 1, &missing);
                           if (!point) return recordErrorEvent(missing);
                           SimInput::shared().postMouseMove(*point);
                           return true;
                         }});
  table.add(CommandEntry{
      "click", "X Y [right] | recorder [clear] | element N [add|delete]",
      "the left (or right) button is pressed and released at (X, Y); `click recorder` clicks the "
      "field (or the clear strip) of the hot key recorder in this program's front dialog; `click "
      "element N` clicks row N of the front dialog's element list (or its add or delete button)",
      [](const ScriptCommand& c) {
        // The recorder and element forms are split off before point parsing, because their words
        // are not points.
        if (c.words.size() >= 2 && c.words[1] == "recorder") return checkClickRecorder(c);
        if (c.words.size() >= 2 && c.words[1] == "element") return checkClickElement(c);
        return checkPointCommand(c, true);
      },
      [](Driver& driver, const ScriptCommand& c) {
        if (c.words[1] == "recorder") return clickRecorder(driver, c);
        if (c.words[1] == "element") return clickElement(driver, c);
        // Only a button held by `press` blocks a click; a drag from another program alone does
        // not, though `press` refuses both.
        if (SimInput::shared().heldButton())
          return recordErrorEvent("click: " + heldButtonDescription());
        std::string missing;
        auto point = resolveScriptPoint(driver, c.words, 1, &missing);
        if (!point) return recordErrorEvent(missing);
        // The right button is used only when the last word is "right".
        SimInput::shared().postClick(*point, c.words.back() == "right");
        return true;
      }});
  table.add(CommandEntry{
      "press", "X Y [right] | \"BUTTON\"",
      "the left (or right) button goes down at (X, Y) and stays down: `move` drags, `wait` "
      "keeps it held, `release` lets it go; `press \"BUTTON\"` clicks the push button of that "
      "title in this program's front dialog",
      [](const ScriptCommand& c) {
        if (isPressButtonForm(c)) return checkPressButton(c);
        return checkPointCommand(c, true);
      },
      [](Driver& driver, const ScriptCommand& c) {
        if (isPressButtonForm(c)) return pressButton(driver, c);
        if (auto held = heldButtonDescription(); !held.empty())
          return recordErrorEvent("press: " + held);
        std::string missing;
        auto point = resolveScriptPoint(driver, c.words, 1, &missing);
        if (!point) return recordErrorEvent(missing);
        // The held button stays down until `release`, which reads it back through heldButton.
        SimInput::shared().postMouseDown(*point, c.words.back() == "right");
        return true;
      }});
  table.add(CommandEntry{"release", "", "the button held by `press` goes up where the pointer is",
                         [](const ScriptCommand& c) { return checkWordCount(c, 0, 0); },
                         [](Driver&, const ScriptCommand&) {
                           auto& input = SimInput::shared();
                           auto held = input.heldButton();
                           if (!held) return recordErrorEvent("release: no button is held");
                           // The button goes up at the pointer's current spot with the same button
                           // that went down, so a `move` in between makes this the end of a drag.
                           input.postMouseUp(platform::sim::SimScreens::shared().mouseLocation(),
                                             *held);
                           return true;
                         }});
  table.add(CommandEntry{"scroll", "DX DY", "the scroll wheel turns where the pointer is",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                           return checkNumbers(c, 1, 2);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           // The two numbers go to postScroll unchanged; the checker has already
                           // made sure both parse.
                           SimInput::shared().postScroll(number(c.words[1]), number(c.words[2]));
                           return true;
                         }});
  table.add(CommandEntry{"answer", "\"BUTTON\"",
                         "the next alert or dialog (or the one open now) is answered with that "
                         "button (a dialog of this program: the push button of that title); the "
                         "open panel takes only \"Cancel\"",
                         [](const ScriptCommand& c) { return checkWordCount(c, 1, 1); },
                         [](Driver&, const ScriptCommand& c) {
                           // The answer is queued rather than given now, so it can be set before
                           // the alert or dialog it answers appears.
                           SimInput::shared().queueAnswer(c.words[1]);
                           return true;
                         }});
}

}  // namespace driver
