#pragma once
// The preferences host's script language, shared by the host and the run
// command (which checks `pane` lines before its run starts), and the lines
// of `--serve`: the run command writes one host line at a time; the host
// answers with what its desktop saw ("KIND TEXT" lines) and ends the answer
// with kServeOk or kServeFailed followed by the message.
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace prefhost {

// The host's answers end on a line beginning with a record separator, which
// no event line holds (their control characters are escaped).
inline const std::string kServeReady = "\036ready";
inline const std::string kServeOk = "\036ok";
inline const std::string kServeFailed = "\036failed ";

struct HostLine {
  int line = 0;
  std::string text;
  std::vector<std::string> words;
};

bool isPlainFileName(const std::string& name);
// A finite decimal number, as the script writes it.
std::optional<double> hostNumber(const std::string& word);
// "%g".
std::string formatHostNumber(double value);

// Words separated by blanks, "double quoted" words with \" and \\ escapes.
platform::Result<std::vector<std::string>> splitLine(const std::string& line);
platform::Result<std::vector<HostLine>> parseHostScript(const std::string& text,
                                                        const std::string& name);
// Empty when the line is well formed, else the message.
std::string validateHostLine(const HostLine& line);
// The words as one line that splitLine gives back: every word quoted.
std::string joinHostWords(const std::vector<std::string>& words);

// What the settings file holds under KEY now, as `expect setting` shows it:
// yes/no, an integer, a text, or a real (given back as `expected` when both
// are the same 32-bit real); none when the file or the key is missing.
std::optional<std::string> settingText(const std::string& key, const std::string& expected);

}  // namespace prefhost
