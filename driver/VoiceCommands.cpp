// The user speaks, and what a user hears and sees of voice control:
//   say "PHRASE"                        the user says a phrase
//   expect voice listening|idle         the speech recognizer listens or not
//   expect voice command "PHRASE" [absent]  it listens for that command (or not)
//   expect volume N                     the system output volume
#include <cmath>
#include <cstdio>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "platform/sim/SimSpeech.h"

namespace driver {

namespace {

using platform::sim::SimSpeech;

// Accepts `voice listening`, `voice idle`, `voice command "PHRASE"` with the phrase quoted, and
// that form followed by `absent`. Every other shape yields the usage line.
std::string checkVoice(const ScriptCommand& c) {
  const auto& w = c.words;
  if (w.size() == 3 && (w[2] == "listening" || w[2] == "idle")) return std::string();
  if ((w.size() == 4 || w.size() == 5) && w[2] == "command") {
    if (w.size() == 5 && w[4] != "absent") return usageOf(c);
    if (w.size() == 4 && !lastScriptWordIsQuoted(c.text)) return usageOf(c);
    return std::string();
  }
  return usageOf(c);
}

// Listening and idle compare the recognizer's state directly. For a command, an idle recognizer
// listens for nothing, so only the `absent` form can hold.
ExpectOutcome runVoice(Driver&, const ScriptCommand& c) {
  const auto& w = c.words;
  auto& speech = SimSpeech::shared();
  if (w[2] != "command") {
    const std::string found = speech.isListening() ? "voice listening" : "voice idle";
    return ExpectOutcome{found == "voice " + w[2], "voice " + w[2], found};
  }
  const bool wantAbsent = w.size() == 5;
  const std::string expected = "voice command \"" + w[3] + "\"" + (wantAbsent ? " absent" : "");
  if (!speech.isListening()) return ExpectOutcome{wantAbsent, expected, "voice idle"};
  bool present = false;
  std::size_t count = 0;
  // Counts every command while scanning, so a failed expectation can say how many were being
  // listened for.
  for (const auto& command : speech.listeningCommands()) {
    ++count;
    if (command == w[3]) present = true;
  }
  // Holds when presence is the opposite of wantAbsent: present without `absent`, or missing with
  // it.
  if (present != wantAbsent) return ExpectOutcome{true, expected, expected};
  return ExpectOutcome{false, expected,
                       present ? "voice command \"" + w[3] + "\" present"
                               : "none of the " + std::to_string(count) + " commands"};
}

// Uses three significant digits: 0.5 prints `0.5` and 0.12345 prints `0.123`. It only formats the
// found volume; the comparison uses the raw value.
std::string volumeText(double volume) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", volume);
  return buffer;
}

}  // namespace

void addVoiceCommands(CommandTable& table) {
  table.add(CommandEntry{"say", "\"PHRASE\"", "the user says a phrase to the speech recognizer",
                         [](const ScriptCommand& c) {
                           if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                           return lastScriptWordIsQuoted(c.text) ? std::string() : usageOf(c);
                         },
                         [](Driver&, const ScriptCommand& c) {
                           // words[1] is the phrase, which the check required to be quoted.
                           SimSpeech::shared().hear(c.words[1]);
                           return true;
                         }});
  table.add(ExpectEntry{"voice", "listening|idle | command \"PHRASE\" [absent]",
                        "the speech recognizer listens (or not); it listens for that command "
                        "(or not)",
                        checkVoice, runVoice});
  table.add(ExpectEntry{
      "volume", "N", "the system output volume is N (0 to 1, within 0.0005)",
      [](const ScriptCommand& c) {
        if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
        auto n = parseScriptNumber(c.words[2]);
        // The run reads the number without checking it again; this check is what guarantees one
        // from 0 to 1.
        return n && *n >= 0 && *n <= 1 ? std::string() : usageOf(c) + " (a number from 0 to 1)";
      },
      [](Driver&, const ScriptCommand& c) {
        const double wanted = *parseScriptNumber(c.words[2]);
        const double volume = SimSpeech::shared().systemOutputVolume();
        // The 0.0005 tolerance absorbs rounding: wanted 0.5 holds for a volume of 0.5004 but not
        // 0.5006.
        return ExpectOutcome{std::fabs(volume - wanted) < 0.0005, "volume " + c.words[2],
                             "volume " + volumeText(volume)};
      }});
}

}  // namespace driver
