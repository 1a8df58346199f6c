// The desktop script of the run command (docs/script.md has the whole
// language; `quorvant --help` lists the command table). One command a line;
// `#` starts a comment.
#include "driver/DesktopScript.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "driver/CommandTable.h"
#include "platform/KeyCodes.h"

namespace driver {

namespace {
// The index of each name is the activation method it stands for, so "optiontab" is 2 and "present"
// is 6; slots 4 and 5 have no name, and those values can only be written as digits.
constexpr std::array<const char*, 7> kActivationMethodNames = {
    "commanddoubletap", "commandtab", "optiontab", "corner", nullptr, nullptr, "present"};
constexpr std::array<const char*, 4> kHotKeyModifierNames = {"command", "shift", "option",
                                                             "control"};
}  // namespace

// Names are tried before digits, so "commandtab" gives 1 and "5" gives 5, while "7", "05" or ""
// give nothing.
std::optional<int> activationMethodForName(const std::string& name) {
  for (std::size_t i = 0; i < kActivationMethodNames.size(); ++i)
    if (kActivationMethodNames[i] && name == kActivationMethodNames[i]) return static_cast<int>(i);
  // Only a single character from '0' to '6' is taken, and its value is the method itself.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '6') return name[0] - '0';
  return std::nullopt;
}

// kBits is read at the same index as the matching name, so the two arrays must stay in the same
// order; "shift" gives 512, and an unknown name gives nothing.
std::optional<int> hotKeyModifierForName(const std::string& name) {
  // In the order of the hot-key modifier bits: 256, 512, 2048, 4096.
  static constexpr int kBits[] = {256, 512, 2048, 4096};
  for (std::size_t i = 0; i < kHotKeyModifierNames.size(); ++i)
    if (name == kHotKeyModifierNames[i]) return kBits[i];
  return std::nullopt;
}

// Trace "press #2": the first non-blank is at 0, the '#' at 6 follows a blank and is followed by
// '2', so it is an entry number; in "#2 x" the '#' is the first non-blank, so the line is a
// comment.
bool isEntryNumberAt(const std::string& line, std::size_t i) {
  // Never the first word: a line that begins with "#" is a comment whatever follows.
  const std::size_t first = line.find_first_not_of(" \t\r");
  // first < i makes i at least 1, so line[i - 1] is in range; only the one character after '#' is
  // checked for a digit.
  return i + 1 < line.size() && line[i] == '#' && first < i &&
         (line[i - 1] == ' ' || line[i - 1] == '\t' || line[i - 1] == '\r') &&
         std::isdigit(static_cast<unsigned char>(line[i + 1]));
}

// Walks the line once, skipping blanks; each word is either a quoted run up to its closing quote
// or a run of non-blanks. A closing quote ends a word even with text right after it, so "a"b gives
// the two words a and b.
platform::Result<std::vector<std::string>> splitScriptLine(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // An unquoted '#' that is not an entry number ends the line, so set x # note yields two words.
    if (c == '#' && !isEntryNumberAt(line, i)) break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          word += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          word += d;
        }
      }
      // A backslash as the last character is kept as itself, and the word then has no closing
      // quote, so it ends up here too.
      if (!closed) return platform::makeError("Script", 1, "unterminated quoted text");
    } else {
      // Quotes and '#' after the first character stay inside an unquoted word, so ab"c is one
      // word.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// An empty line or a comment-only line has no words and gives false.
bool lastScriptWordIsQuoted(const std::string& line) {
  const auto quoted = quotedScriptWords(line);
  return !quoted.empty() && quoted.back();
}

// Must walk the line exactly as splitScriptLine does so that each flag lines up with the word of
// the same index; an unterminated quote is not an error here, the rest of the line just counts as
// one quoted word.
std::vector<bool> quotedScriptWords(const std::string& line) {
  std::vector<bool> words;
  bool quoted = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#' && !isEntryNumberAt(line, i)) break;
    quoted = c == '"';
    if (quoted) {
      ++i;
      while (i < line.size()) {
        const char d = line[i++];
        // The escaped character is skipped, so \" does not end the word.
        if (d == '\\' && i < line.size())
          ++i;
        else if (d == '"')
          break;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    }
    words.push_back(quoted);
  }
  return words;
}

// An empty command fails first; otherwise the verb is looked up in the shared command table and
// that entry's own check gives the message, empty when the command is well formed.
std::string validateScriptCommand(const ScriptCommand& c) {
  if (c.words.empty()) return "empty command";
  const CommandEntry* entry = CommandTable::shared().command(c.words[0]);
  if (!entry) return "unknown command '" + c.words[0] + "'";
  return entry->check(c);
}

// Lines are numbered from 1 and blank or comment-only lines still count; parsing stops at the
// first bad line, so an error means no command of the script is returned.
platform::Result<std::vector<ScriptCommand>> parseDesktopScript(const std::string& text,
                                                                const std::string& fileName) {
  std::vector<ScriptCommand> commands;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    auto words = splitScriptLine(line);
    auto fail = [&](const std::string& message) {
      return platform::makeError("Script", number,
                                 fileName + ":" + std::to_string(number) + ": " + message);
    };
    // Only the description of the split error is kept, and the file name and this line number are
    // put in front of it.
    if (!words) return fail(words.error().description);
    if (words->empty()) continue;
    // The raw line is kept so later checks can see which words were quoted.
    ScriptCommand command{number, line, std::move(*words)};
    if (auto message = validateScriptCommand(command); !message.empty()) return fail(message);
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace driver
