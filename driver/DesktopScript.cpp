// The desktop script of the run command (docs/script.md has the whole
// language). One command a line; `#` starts a comment.
//
//   key down|up NAME, tap NAME        a key from the user (NAME: command,
//                                     option, shift, control, tab, a..z, ...)
//   type "TEXT"                       typed into whatever has the keyboard
//   move X Y, click X Y [right]       the pointer, origin at the top left of
//   scroll DX DY                      the primary screen, y down
//   wait SECONDS                      time passes; everything due runs
//   launch|quit|activate|hide ID      other applications change
//   grant|revoke accessibility        the user changes our trust
//   answer "BUTTON"                   the next alert is answered so
//   post NAME [OBJECT]                a distributed notification arrives
//   snapshot FILE.png                 a picture of the whole screen
//   disable eventtap                  the system turns our event tap off
//                                     (as after a time-out)
//   hold hotkey [MODIFIER...] KEY     another application holds that hot
//                                     key (MODIFIER: command, shift,
//                                     option, control)
//   expect panel visible|hidden, expect front|running|hidden ID,
//   expect notice|alert|notification "TEXT",
//   expect activation METHOD|none     the panel is active by that method
//                                     (0-6, or commanddoubletap, commandtab,
//                                     optiontab, corner, present), or inactive
//   expect action CODE|none           the last action the panel received
//                                     (1-13), or none yet
#include "driver/DesktopScript.h"

#include <array>
#include <cstdlib>
#include <sstream>

#include "platform/KeyCodes.h"

namespace driver {

namespace {
constexpr std::array<const char*, 7> kActivationMethodNames = {
    "commanddoubletap", "commandtab", "optiontab", "corner", nullptr, nullptr, "present"};
constexpr std::array<const char*, 4> kHotKeyModifierNames = {"command", "shift", "option",
                                                             "control"};
}  // namespace

std::optional<int> activationMethodForName(const std::string& name) {
  for (std::size_t i = 0; i < kActivationMethodNames.size(); ++i)
    if (kActivationMethodNames[i] && name == kActivationMethodNames[i]) return static_cast<int>(i);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '6') return name[0] - '0';
  return std::nullopt;
}

std::optional<int> hotKeyModifierForName(const std::string& name) {
  // In the order of the hot-key modifier bits: 256, 512, 2048, 4096.
  static constexpr int kBits[] = {256, 512, 2048, 4096};
  for (std::size_t i = 0; i < kHotKeyModifierNames.size(); ++i)
    if (name == kHotKeyModifierNames[i]) return kBits[i];
  return std::nullopt;
}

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
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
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
    if (c.words.size() != 2 || arg(1) != "accessibility")
      return "usage: " + verb + " accessibility";
    return {};
  }
  if (verb == "answer") return expectCount(c, 1, 1, "answer \"BUTTON\"");
  if (verb == "disable") {
    if (c.words.size() != 2 || arg(1) != "eventtap") return "usage: disable eventtap";
    return {};
  }
  if (verb == "hold") {
    const std::string usage = "usage: hold hotkey [command|shift|option|control ...] KEY";
    if (c.words.size() < 3 || arg(1) != "hotkey") return usage;
    for (std::size_t i = 2; i + 1 < c.words.size(); ++i)
      if (!hotKeyModifierForName(arg(i))) return "unknown modifier '" + arg(i) + "'; " + usage;
    if (!platform::keyCodeForName(c.words.back())) return "unknown key '" + c.words.back() + "'";
    return {};
  }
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
    if (what == "activation") {
      if (auto e = expectCount(c, 2, 2, "expect activation METHOD|none"); !e.empty()) return e;
      if (arg(2) != "none" && !activationMethodForName(arg(2)))
        return "unknown activation method '" + arg(2) +
               "' (0-6, commanddoubletap, commandtab, optiontab, corner, present or none)";
      return {};
    }
    if (what == "action") {
      if (auto e = expectCount(c, 2, 2, "expect action CODE|none"); !e.empty()) return e;
      const std::string& code = arg(2);
      char* end = nullptr;
      long value = std::strtol(code.c_str(), &end, 10);
      if (code != "none" && (code.empty() || *end != '\0' || value < 1 || value > 13))
        return "usage: expect action CODE|none (CODE 1 to 13)";
      return {};
    }
    if (what == "front" || what == "running" || what == "hidden" || what == "notice" ||
        what == "alert" || what == "notification" || what == "script")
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
      return platform::makeError("Script", number,
                                 fileName + ":" + std::to_string(number) + ": " + message);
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
