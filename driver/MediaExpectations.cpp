// The `expect` forms about what plays and what the pasteboard holds:
//   expect video playing|muted|stopped   a video plays with its sound, plays
//                                        without it, or none plays
//   expect pasteboard type "TYPE"        the general pasteboard holds TYPE
//   expect pasteboard items ...          its items (ClipboardCommands.cpp)
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/Pasteboard.h"
#include "platform/sim/SimMedia.h"

namespace driver {

namespace {

std::string videoStateName(platform::sim::SimVideo::State state) {
  switch (state) {
    case platform::sim::SimVideo::State::Playing:
      return "playing";
    case platform::sim::SimVideo::State::Muted:
      return "muted";
    case platform::sim::SimVideo::State::Stopped:
      break;
  }
  return "stopped";
}

// The pasteboard forms, one branch per word after `pasteboard`.
std::string checkPasteboard(const ScriptCommand& c) {
  if (isPasteboardItemsForm(c)) return checkPasteboardItems(c);
  const auto& w = c.words;
  if (w.size() == 4 && w[2] == "type" && lastScriptWordIsQuoted(c.text) && !w[3].empty())
    return std::string();
  return usageOf(c);
}

ExpectOutcome runPasteboard(Driver& driver, const ScriptCommand& c) {
  if (isPasteboardItemsForm(c)) return expectPasteboardItems(driver, c);
  const std::string& type = c.words[3];
  const std::string expected = "pasteboard type \"" + type + "\"";
  const auto types = platform::Pasteboard::general()->types();
  std::string found;
  for (const auto& held : types) {
    if (held == type) return ExpectOutcome{true, expected, expected};
    found += (found.empty() ? "" : ", ") + ("\"" + held + "\"");
  }
  return ExpectOutcome{false, expected,
                       found.empty() ? "an empty pasteboard" : "pasteboard types " + found};
}

}  // namespace

void addMediaExpectations(CommandTable& table) {
  table.add(ExpectEntry{
      "video", "playing|muted|stopped",
      "a video plays with its sound, plays only muted, or no video plays",
      [](const ScriptCommand& c) {
        if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
        const std::string& w = c.words[2];
        return w == "playing" || w == "muted" || w == "stopped" ? std::string()
                                                                : unknownWordUsage(c, 2);
      },
      [](Driver&, const ScriptCommand& c) {
        const std::string found =
            "video " + videoStateName(platform::sim::SimVideo::shared().state());
        return ExpectOutcome{found == "video " + c.words[2], "video " + c.words[2], found};
      }});
  table.add(ExpectEntry{"pasteboard", "type \"TYPE\"|items \"TEXT\"|image W H ...|items none",
                        "the general pasteboard holds data of that type (such as public.png) "
                        "in its first item, or those items in order",
                        checkPasteboard, runPasteboard});
}

}  // namespace driver
