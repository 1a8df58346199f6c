#pragma once
// The desktop script of the run command: one command a line, '#' comments,
// words separated by blanks, "double quoted" words with \" and \\ escapes.
// Parsing checks every line before anything runs.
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

// Parses a whole script. Errors name the file and line: "FILE:LINE: message".
platform::Result<std::vector<ScriptCommand>> parseDesktopScript(const std::string& text,
                                                                const std::string& fileName);

// Checks the shape of one command (verb known, right number and kind of words).
// Returns an empty string when it is well formed, else the message.
std::string validateScriptCommand(const ScriptCommand& command);

}  // namespace driver
