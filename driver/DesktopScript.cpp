#include "driver/DesktopScript.h"

#include <cstdlib>
#include <sstream>

#include "platform/KeyCodes.h"

namespace driver {

platform::Result<std::vector<std::string>> splitScriptLine(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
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
      if (!closed) return platform::makeError("Script", 1, "unterminated quoted text");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

bool isNumber(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

std::string expectCount(const ScriptCommand& c, std::size_t min, std::size_t max,
                        const std::string& usage) {
  std::size_t n = c.words.size() - 1;
  if (n < min || n > max) return "usage: " + usage;
  return {};
}

}  // namespace

std::string validateScriptCommand(const ScriptCommand& c) {
  if (c.words.empty()) return "empty command";
  const std::string& verb = c.words[0];
  auto arg = [&](std::size_t i) -> const std::string& { return c.words[i]; };
  if (verb == "key") {
    if (auto e = expectCount(c, 2, 2, "key down|up NAME"); !e.empty()) return e;
    if (arg(1) != "down" && arg(1) != "up") return "usage: key down|up NAME";
    if (!platform::keyCodeForName(arg(2))) return "unknown key '" + arg(2) + "'";
    return {};
  }
  if (verb == "tap") {
    if (auto e = expectCount(c, 1, 1, "tap NAME"); !e.empty()) return e;
    if (!platform::keyCodeForName(arg(1))) return "unknown key '" + arg(1) + "'";
    return {};
  }
  if (verb == "type") return expectCount(c, 1, 1, "type \"TEXT\"");
  if (verb == "move" || verb == "scroll") {
    std::string usage = verb + (verb == "move" ? " X Y" : " DX DY");
    if (auto e = expectCount(c, 2, 2, usage); !e.empty()) return e;
    if (!isNumber(arg(1)) || !isNumber(arg(2))) return "usage: " + usage + " (numbers)";
    return {};
  }
  if (verb == "click") {
    if (auto e = expectCount(c, 2, 3, "click X Y [right]"); !e.empty()) return e;
    if (!isNumber(arg(1)) || !isNumber(arg(2))) return "usage: click X Y [right] (numbers)";
    if (c.words.size() == 4 && arg(3) != "right") return "usage: click X Y [right]";
    return {};
  }
  if (verb == "wait") {
    if (auto e = expectCount(c, 1, 1, "wait SECONDS"); !e.empty()) return e;
    if (!isNumber(arg(1)) || std::strtod(arg(1).c_str(), nullptr) < 0)
      return "usage: wait SECONDS (a number, not negative)";
    return {};
  }
  if (verb == "launch" || verb == "quit" || verb == "activate" || verb == "hide")
    return expectCount(c, 1, 1, verb + " ID");
  if (verb == "grant" || verb == "revoke") {
    if (c.words.size() != 2 || arg(1) != "accessibility") return "usage: " + verb + " accessibility";
    return {};
  }
  if (verb == "answer") return expectCount(c, 1, 1, "answer \"BUTTON\"");
  if (verb == "post") return expectCount(c, 1, 2, "post NAME [OBJECT]");
  if (verb == "snapshot") {
    if (auto e = expectCount(c, 1, 1, "snapshot FILE.png"); !e.empty()) return e;
    const std::string& f = arg(1);
    if (f.size() < 5 || f.substr(f.size() - 4) != ".png") return "usage: snapshot FILE.png";
    if (f.find('/') != std::string::npos || f.find("..") != std::string::npos)
      return "snapshot names a file inside the output folder, without folders";
    return {};
  }
  if (verb == "expect") {
    if (c.words.size() < 2) return "usage: expect WHAT ...";
    const std::string& what = arg(1);
    if (what == "panel") {
      if (c.words.size() != 3 || (arg(2) != "visible" && arg(2) != "hidden"))
        return "usage: expect panel visible|hidden";
      return {};
    }
    if (what == "front" || what == "running" || what == "hidden" || what == "notice" ||
        what == "alert" || what == "notification")
      return expectCount(c, 2, 2, "expect " + what + " VALUE");
    return "unknown expectation '" + what + "'";
  }
  return "unknown command '" + verb + "'";
}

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
      return platform::makeError("Script", number, fileName + ":" + std::to_string(number) + ": " + message);
    };
    if (!words) return fail(words.error().description);
    if (words->empty()) continue;
    ScriptCommand command{number, line, std::move(*words)};
    if (auto message = validateScriptCommand(command); !message.empty()) return fail(message);
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace driver
