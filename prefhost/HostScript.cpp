/*
 * Turns the text of a preferences-host script into numbered lines of words and checks each line
 * against the commands the host accepts. parseHostScript cuts the text at newlines and hands each
 * line to splitLine to get its words. It then calls validateHostLine, which returns "" or a usage
 * message, and the first failure stops the parse with "name:line: ". joinHostWords quotes words so
 * that splitLine reads them back unchanged. settingText reads the program's settings file so a
 * script can compare a stored value with the text it expects.
 */
#include "prefhost/HostScript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace prefhost {

namespace {

// The tilde is expanded only when settingText reads the file, so the path follows the current
// HOME.
const std::string kSettingsFile = "~/Library/Preferences/com.velmora.quorvant.settings";

// Every script error shares this domain and code; only the text tells them apart.
platform::Error scriptFailure(const std::string& text) {
  return platform::Error{"prefhost", 1, text};
}

}  // namespace

// Refuses "", ".", ".." and any slash, so the name can never reach a parent folder or a subfolder.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::optional<double> hostNumber(const std::string& word) {
  char* end = nullptr;
  double value = std::strtod(word.c_str(), &end);
  // Empty words must be refused explicitly because strtod reads "" as 0 with nothing left over.
  // The whole word must parse, so "2s" is refused, and "inf" or "nan" fail the finite check.
  if (word.empty() || *end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatHostNumber(double value) {
  char buffer[64];
  // %g keeps six significant digits: 0.25 gives "0.25" and 1234567 gives "1.23457e+06".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

platform::Result<std::vector<std::string>> splitLine(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    // A quoted word may hold blanks, and a backslash takes the next character literally. Unquoted
    // words have no escapes, so a quote inside one stays in it. After a closing quote a new word
    // starts at once, so "a"b gives the two words a and b.
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return scriptFailure("unterminated quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string validateHostLine(const HostLine& line) {
  const auto& w = line.words;
  // Checks that the line begins with the given words. n still counts every word, so `set checkbox
  // "Show" on` has n == 4.
  auto is = [&](std::initializer_list<const char*> prefix) {
    std::size_t i = 0;
    for (const char* word : prefix) {
      if (i >= w.size() || w[i] != word) return false;
      ++i;
    }
    return true;
  };
  const std::size_t n = w.size();
  if (is({"wait"}))
    return n == 2 && hostNumber(w[1]) && *hostNumber(w[1]) >= 0 ? "" : "wait needs SECONDS";
  if (is({"grant", "accessibility"}) || is({"revoke", "accessibility"}))
    return n == 2 ? "" : "too many words";
  if (is({"answer"})) return n == 2 ? "" : "answer needs \"BUTTON\"";
  if (is({"set", "checkbox"}))
    return n == 4 && (w[3] == "on" || w[3] == "off") ? "" : "set checkbox \"LABEL\" on|off";
  if (is({"press"})) return n == 2 ? "" : "press \"TITLE\"";
  if (is({"choose", "popup", "button"}))
    return n == 5 ? "" : "choose popup button \"LABEL\" \"TITLE\"";
  if (is({"choose", "option"})) return n == 3 ? "" : "choose option \"TITLE\"";
  if (is({"drag", "slider"})) {
    // One value moves a single thumb; "lower" or "upper" picks one thumb of a range slider.
    if (n == 5 && w[3] == "to" && hostNumber(w[4])) return "";
    if (n == 6 && (w[3] == "lower" || w[3] == "upper") && w[4] == "to" && hostNumber(w[5]))
      return "";
    return "drag slider \"LABEL\" [lower|upper] to VALUE";
  }
  if (is({"expect", "checkbox"})) {
    if (n == 4 && (w[3] == "on" || w[3] == "off" || w[3] == "enabled" || w[3] == "disabled"))
      return "";
    if (n == 5 && w[3] == "title") return "";
    return "expect checkbox \"LABEL\" on|off|enabled|disabled|title \"TEXT\"";
  }
  if (is({"expect", "slider"})) {
    if ((n == 4 && hostNumber(w[3])) || (n == 5 && hostNumber(w[3]) && hostNumber(w[4]))) return "";
    return "expect slider \"LABEL\" VALUE|LOWER UPPER";
  }
  if (is({"expect", "option"}))
    return n == 4 && (w[3] == "on" || w[3] == "off") ? "" : "expect option \"TITLE\" on|off";
  if (is({"expect", "field"})) return n == 4 ? "" : "expect field \"LABEL\" \"TEXT\"";
  if (is({"expect", "popup", "button"}))
    return n == 5 ? "" : "expect popup button \"LABEL\" \"TITLE\"";
  if (is({"expect", "sheet"}))
    return n == 3 && (w[2] == "shown" || w[2] == "none") ? "" : "expect sheet shown|none";
  if (is({"expect", "alert"})) return n == 3 ? "" : "expect alert \"TITLE\"";
  // COUNT only has to be a finite number; it is not checked to be a whole number.
  if (is({"expect", "posted"}))
    return n == 4 && hostNumber(w[3]) ? "" : "expect posted \"NAME\" COUNT";
  if (is({"expect", "setting"})) return n == 4 ? "" : "expect setting KEY VALUE";
  if (is({"show", "all"}) || is({"show", "pane"})) return n == 2 ? "" : "too many words";
  if (is({"publish", "accessibility"}))
    return n == 3 && (w[2] == "granted" || w[2] == "denied" || w[2] == "nothing")
               ? ""
               : "publish accessibility granted|denied|nothing";
  if (is({"snapshot"}))
    return n == 2 && isPlainFileName(w[1]) ? "" : "snapshot FILE.png (a plain file name)";
  // The first words match no command the host knows.
  return "unknown command";
}

platform::Result<std::vector<HostLine>> parseHostScript(const std::string& text,
                                                        const std::string& name) {
  std::vector<HostLine> lines;
  std::size_t start = 0;
  int lineNumber = 0;
  // The test is <= so that text after the last newline is still read. A final "\n" only adds an
  // empty piece, which is skipped. Blank lines and comments still count, so a line's number is its
  // number in the file.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    std::string raw =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++lineNumber;
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    // A carriage return is dropped so that files with CRLF line endings parse the same as files
    // with LF endings.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    auto first = raw.find_first_not_of(" \t");
    // Only a '#' as the first non-blank character marks a comment; a '#' later in a line belongs
    // to its words.
    if (first == std::string::npos || raw[first] == '#') continue;
    auto words = splitLine(raw);
    if (!words)
      return scriptFailure(name + ":" + std::to_string(lineNumber) + ": " + words.error().description);
    HostLine line{lineNumber, raw, *words};
    if (auto message = validateHostLine(line); !message.empty())
      return scriptFailure(name + ":" + std::to_string(lineNumber) + ": " + message + ": " + raw);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string joinHostWords(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : word) {
      if (c == '"' || c == '\\') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

// Returns the stored value as text to compare with `expected`, or none when the file cannot be
// read or the key is missing. Booleans become yes or no, and integers become decimal text.
std::optional<std::string> settingText(const std::string& key, const std::string& expected) {
  auto read = platform::readPlistDictionaryFile(platform::expandTilde(kSettingsFile));
  if (!read.ok()) return std::nullopt;
  const platform::PlistValue* value = platform::find(read.value(), key);
  if (!value) return std::nullopt;
  if (value->boolean()) return std::string(*value->boolean() ? "yes" : "no");
  if (value->integer()) return std::to_string(*value->integer());
  if (value->real()) {
    // Reals are stored as 32-bit reals: compare at that precision.
    if (auto wanted = hostNumber(expected);
        wanted && static_cast<float>(*wanted) == static_cast<float>(*value->real()))
      return expected;
    return formatHostNumber(*value->real());
  }
  if (value->string()) return *value->string();
  // Any other kind of stored value gives this fixed text.
  return std::string("(other)");
}

}  // namespace prefhost
