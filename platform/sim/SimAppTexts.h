#pragma once
// The text other applications on the simulated desktop keep: what reaches
// one of them as keys, typed characters or pastes goes into its text at a
// caret, as a text editor in front would take it. Return (or character 13)
// breaks the line, Delete (8) removes the character before the caret, Left
// and Right (28, 29) move one character, Up and Down (30, 31) one line;
// other control characters do nothing. Nothing here is recorded among the
// desktop's events.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NeverDestroyed.h"

namespace platform::sim {

class SimAppTexts {
 public:
  static SimAppTexts& shared();
  void reset();

  // Characters that reach the application as typed ones.
  void typeCharacters(const std::string& application, const std::string& text);
  // A key pressed in the application with these modifier flags: Command or
  // Control makes it a shortcut that types nothing; Shift and Caps Lock
  // shift letters, Shift the other characters.
  void pressKey(const std::string& application, std::uint16_t keyCode, std::uint64_t flags);
  // What a script's `keystroke TEXT` and `key code N` (with their "shift
  // down", "command down"... words) do in the front application, when that
  // is another application than this one.
  void scriptKeystroke(const std::string& text, const std::vector<std::string>& modifiers);
  void scriptKeyCode(std::uint16_t keyCode, const std::vector<std::string>& modifiers);
  // Text pasted into the application, inserted as it is.
  void paste(const std::string& application, const std::string& text);

  std::string text(const std::string& application) const;
  // The caret's byte offset in the text.
  std::size_t caret(const std::string& application) const;

 private:
  friend class NeverDestroyed<SimAppTexts>;
  struct Document {
    std::string text;
    std::size_t caret = 0;  // byte offset, on a character boundary
  };
  static void typeCharacter(Document& document, const std::string& character);

  mutable std::mutex mutex_;
  std::map<std::string, Document> documents_;
};

}  // namespace platform::sim
