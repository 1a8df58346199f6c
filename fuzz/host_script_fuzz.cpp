// Lines for the preferences host come from a script file or, with --serve,
// from the run command. Any bytes must parse or give an error naming the
// file and line; a line that parses is well formed, and its words written
// back as a line (what the run command sends) split into the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "prefhost/HostScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::temporaryHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = prefhost::parseHostScript(text, "fuzz.script");
  if (!parsed) {
    fuzzing::check(parsed.error().description.rfind("fuzz.script:", 0) == 0);
  } else {
    int lastLine = 0;
    for (const auto& line : *parsed) {
      fuzzing::check(!line.words.empty());
      fuzzing::check(line.line > lastLine);
      lastLine = line.line;
      fuzzing::check(prefhost::validateHostLine(line).empty());
      auto again = prefhost::splitLine(prefhost::joinHostWords(line.words));
      fuzzing::check(again.ok() && *again == line.words);
    }
  }
  // Any words at all survive the trip through one line.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    if (c == '\x1f') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  words.push_back(word);
  auto split = prefhost::splitLine(prefhost::joinHostWords(words));
  fuzzing::check(split.ok() && *split == words);
  return 0;
}
