/*
 * Builds one table of the desktop script's commands and `expect` forms, and provides lookups,
 * `--help` text and shared word checks over it. shared() fills the table once, on first use, by
 * calling each module's add function in turn. Entries keep the order they were added, so a lookup
 * returns the first entry of a name and `--help` lists entries in that order. The usage helpers
 * look the line's verb, or its `expect` form, up in that same shared table.
 */
#include "driver/CommandTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "driver/TellCommands.h"
#include "platform/sim/SimEvents.h"

namespace driver {

const CommandTable& CommandTable::shared() {
  // A function-local static runs this lambda only once, with thread-safe initialization, and the
  // table is read-only after that.
  static const CommandTable table = [] {
    CommandTable t;
    addInputCommands(t);
    addDragCommands(t);
    addDesktopCommands(t);
    addExpectations(t);
    addWindowCommands(t);
    addMenuExpectations(t);
    addRecorderExpectations(t);
    addMediaExpectations(t);
    addFileCommands(t);
    addTagCommands(t);
    addClipboardCommands(t);
    addDialogCommands(t);
    addNamedClipboardExpectations(t);
    addTellCommands(t);
    addVoiceCommands(t);
    addCalendarCommands(t);
    addDockCommands(t);
    addDisplayCommands(t);
    addScreenShotExpectations(t);
    addPreferencesCommands(t);
    return t;
  }();
  return table;
}

void CommandTable::add(CommandEntry entry) {
  commands_.push_back(std::move(entry));
}
void CommandTable::add(ExpectEntry entry) {
  expectations_.push_back(std::move(entry));
}

// This is a linear search that returns the first match, so a later entry with the same name is
// never reached.
const CommandEntry* CommandTable::command(const std::string& name) const {
  for (const auto& e : commands_)
    if (e.name == name) return &e;
  return nullptr;
}

const ExpectEntry* CommandTable::expectation(const std::string& name) const {
  for (const auto& e : expectations_)
    if (e.name == name) return &e;
  return nullptr;
}

std::string CommandTable::helpText() const {
  // The form is padded to 40 columns so the help texts line up. For example, "  wait SECONDS" has
  // 14 characters and gets 26 spaces, while a form of 40 or more characters gets just two spaces
  // before its help.
  auto line = [](const std::string& form, const std::string& help) {
    std::string s = "  " + form;
    if (s.size() < 40)
      s.resize(40, ' ');
    else
      s += "  ";
    return s + help + "\n";
  };
  std::string text = "Script commands (docs/script.md):\n";
  text +=
      "  A point X Y may also be `row N title|gear|delete|add|handle|item M`: the middle of that\n"
      "  part of row N (from 1 at the top) of the shown panel, as laid out now.\n";
  for (const auto& e : commands_) {
    // Any entry named "expect" is skipped here because the expectations are listed under their own
    // heading below, each with the "expect " prefix.
    if (e.name == "expect") continue;
    text += line(e.name + (e.arguments.empty() ? "" : " " + e.arguments), e.help);
  }
  text += "Expectations:\n";
  for (const auto& e : expectations_)
    text += line("expect " + e.name + (e.arguments.empty() ? "" : " " + e.arguments), e.help);
  return text;
}

std::optional<double> parseScriptNumber(const std::string& text) {
  // Digits, an optional fraction and exponent: strtod alone would take
  // "inf", "nan" and "0x1p3".
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // This refuses text with no digit in the mantissa, such as "", "-", "." or "e5". Text like "5."
  // and ".5" is accepted.
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t exponent = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
    // An "e" with no digits after it, as in "1e" or "1e+", is refused. "1e3" passes with one
    // exponent digit.
    if (exponent == 0) return std::nullopt;
  }
  // Any trailing text, such as "12px" or "0x1p3" (which stops after "0"), is refused.
  if (i != n) return std::nullopt;
  double value = std::strtod(text.c_str(), nullptr);
  // "1e999" has the right shape but overflows to infinity in strtod, so it is refused here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string usageOf(const ScriptCommand& c) {
  const auto& table = CommandTable::shared();
  // This reads words[0] unchecked, so the line must hold at least one word. Only an `expect` line
  // that names a form looks up the expectations.
  if (c.words[0] == "expect" && c.words.size() > 1)
    if (const auto* e = table.expectation(c.words[1]))
      return "usage: expect " + e->name + (e->arguments.empty() ? "" : " " + e->arguments);
  if (const auto* e = table.command(c.words[0]))
    return "usage: " + e->name + (e->arguments.empty() ? "" : " " + e->arguments);
  // A verb the table lacks gets a usage line that is just the verb.
  return "usage: " + c.words[0];
}

std::string unknownWordUsage(const ScriptCommand& c, std::size_t index) {
  // An index past the last word gives the plain usage, without the "unknown word" prefix.
  if (index >= c.words.size()) return usageOf(c);
  return "unknown word '" + c.words[index] + "'; " + usageOf(c);
}

std::string checkWordCount(const ScriptCommand& c, std::size_t min, std::size_t max) {
  // For example, `expect volume 3` skips 2 and counts 1, while a bare `expect` has fewer words
  // than skip and counts 0, which avoids unsigned wrap.
  std::size_t skip = c.words[0] == "expect" ? 2 : 1;
  std::size_t n = c.words.size() < skip ? 0 : c.words.size() - skip;
  if (n < min || n > max) return usageOf(c);
  return {};
}

// This always returns true. The run is ended by the recorded `error` event, not by this return
// value.
bool recordErrorEvent(const std::string& text) {
  platform::sim::SimEvents::shared().record("error", text);
  return true;
}

}  // namespace driver
