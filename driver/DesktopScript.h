#pragma once
// The desktop script of the run command: one command a line, '#' comments,
// words separated by blanks, "double quoted" words with \" and \\ escapes.
// Parsing checks every line before anything runs.
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace driver {

struct ScriptCommand {
  int line = 0;
  std::string text;                // the line as written, for messages
  std::vector<std::string> words;  // words[0] is the verb
};

// Splits one line into words; an unterminated quote is an error.
platform::Result<std::vector<std::string>> splitScriptLine(const std::string& line);
// Whether the last word of the line was written in quotes, so a quoted
// "none" can be told from the keyword none.
bool lastScriptWordIsQuoted(const std::string& line);
// Which words of the line were written in quotes, in order.
std::vector<bool> quotedScriptWords(const std::string& line);
// An unquoted word "#N" (N digits) after the first word names the N-th entry
// of a menu; any other "#" outside quotes starts a comment.
bool isEntryNumberAt(const std::string& line, std::size_t i);

// Parses a whole script. Errors name the file and line: "FILE:LINE: message".
platform::Result<std::vector<ScriptCommand>> parseDesktopScript(const std::string& text,
                                                                const std::string& fileName);

// Checks the shape of one command (verb known, right number and kind of words).
// Returns an empty string when it is well formed, else the message.
std::string validateScriptCommand(const ScriptCommand& command);

// The activation method a script names ("commandtab" or "1"), if any.
std::optional<int> activationMethodForName(const std::string& name);
// The hot-key modifier bit of a modifier name ("option": 2048), if any.
std::optional<int> hotKeyModifierForName(const std::string& name);

}  // namespace driver
