/*
 * Keeps a text and caret per application name in documents_, guarded by mutex_, and edits them as
 * a plain text editor would. Script keystrokes and key codes reach only a front application other
 * than this process. pressKey turns a key code into one character, using control codes 8 and 28 to
 * 31 for Delete and the arrows. typeCharacters splits text into UTF-8 characters and hands each to
 * typeCharacter. Typing, pressing or pasting makes an empty document on first use; text and caret
 * never create one.
 */
#include "platform/sim/SimAppTexts.h"

#include <cctype>
#include <optional>

#include "platform/KeyCodes.h"
#include "platform/Workspace.h"

namespace platform::sim {

namespace {

bool isContinuation(char c) {
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of the character starting at `at` (a stray byte is one).
std::size_t characterLength(const std::string& text, std::size_t at) {
  // A lead byte followed by two continuation bytes gives 3.
  std::size_t end = at + 1;
  while (end < text.size() && isContinuation(text[end])) ++end;
  return end - at;
}

std::size_t previousBoundary(const std::string& text, std::size_t at) {
  // Steps back over continuation bytes to the start of the character before `at`; at 0 it stays 0.
  if (at == 0) return 0;
  --at;
  while (at > 0 && isContinuation(text[at])) --at;
  return at;
}

std::size_t lineStart(const std::string& text, std::size_t at) {
  // Searching from at - 1 keeps a newline at `at` itself in the current line.
  const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  return newline == std::string::npos ? 0 : newline + 1;
}

std::size_t lineEnd(const std::string& text, std::size_t at) {
  const std::size_t newline = text.find('\n', at);
  return newline == std::string::npos ? text.size() : newline;
}

std::size_t columnOf(const std::string& text, std::size_t at) {
  std::size_t column = 0;
  // Counts characters, not bytes, from the line start to `at`.
  for (std::size_t i = lineStart(text, at); i < at; i += characterLength(text, i)) ++column;
  return column;
}

// The offset `column` characters into the line starting at `start`, or its end.
std::size_t offsetInLine(const std::string& text, std::size_t start, std::size_t column) {
  const std::size_t end = lineEnd(text, start);
  std::size_t at = start;
  while (column-- > 0 && at < end) at += characterLength(text, at);
  return at;
}

std::uint64_t flagsOfScriptModifiers(const std::vector<std::string>& modifiers) {
  std::uint64_t flags = 0;
  // Unknown words are ignored.
  for (const auto& word : modifiers) {
    if (word == "shift down") flags |= kModifierShift;
    if (word == "control down") flags |= kModifierControl;
    if (word == "option down") flags |= kModifierOption;
    if (word == "command down") flags |= kModifierCommand;
  }
  return flags;
}

// The front application when it is another one than this program.
std::optional<std::string> frontOtherApplication() {
  auto front = Workspace::shared().frontmostApplication();
  auto own = RunningApplication::currentApplication();
  // When this program's own application is unknown, any front application counts as another.
  if (!front || (own && front->processIdentifier() == own->processIdentifier()))
    return std::nullopt;
  return front->bundleIdentifier();
}

}  // namespace

SimAppTexts& SimAppTexts::shared() {
  static NeverDestroyed<SimAppTexts> instance;
  return instance.get();
}

void SimAppTexts::reset() {
  std::lock_guard lock(mutex_);
  documents_.clear();
}

void SimAppTexts::typeCharacter(Document& d, const std::string& character) {
  // Callers pass exactly one character, never empty; a multibyte character or printable byte is
  // inserted as is.
  const auto code = static_cast<unsigned char>(character.front());
  if (character.size() > 1 || (code >= 0x20 && code != 0x7F)) {
    d.text.insert(d.caret, character);
    d.caret += character.size();
    return;
  }
  switch (code) {
    // Only 13 breaks the line; a byte 10 falls to default and types nothing.
    case 13:
      d.text.insert(d.caret, "\n");
      ++d.caret;
      break;
    case 8: {
      // At offset 0 the range is empty and nothing is erased.
      const std::size_t from = previousBoundary(d.text, d.caret);
      d.text.erase(from, d.caret - from);
      d.caret = from;
      break;
    }
    case 28:
      d.caret = previousBoundary(d.text, d.caret);
      break;
    case 29:
      if (d.caret < d.text.size()) d.caret += characterLength(d.text, d.caret);
      break;
    // The first line goes to offset 0; otherwise the column is kept on the line above.
    case 30: {
      const std::size_t start = lineStart(d.text, d.caret);
      d.caret = start == 0 ? 0
                           : offsetInLine(d.text, lineStart(d.text, start - 1),
                                          columnOf(d.text, d.caret));
      break;
    }
    // Text "ab\ncdefg" with caret 1 (column 1): end is 2, so the caret goes to offsetInLine(3, 1)
    // = 4; on the last line it goes to the text end.
    case 31: {
      const std::size_t end = lineEnd(d.text, d.caret);
      d.caret = end == d.text.size() ? end : offsetInLine(d.text, end + 1, columnOf(d.text, d.caret));
      break;
    }
    default:
      break;  // other control characters type nothing
  }
}

void SimAppTexts::typeCharacters(const std::string& application, const std::string& text) {
  std::lock_guard lock(mutex_);
  Document& d = documents_[application];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = characterLength(text, i);
    typeCharacter(d, text.substr(i, length));
    i += length;
  }
}

void SimAppTexts::pressKey(const std::string& application, std::uint16_t keyCode,
                           std::uint64_t flags) {
  // Command or Control makes a shortcut, which types nothing.
  if (flags & (kModifierCommand | kModifierControl)) return;
  char c = 0;
  switch (keyCode) {
    case kVK_Delete:
      c = 8;
      break;
    case kVK_LeftArrow:
      c = 28;
      break;
    case kVK_RightArrow:
      c = 29;
      break;
    case kVK_UpArrow:
      c = 30;
      break;
    case kVK_DownArrow:
      c = 31;
      break;
    default: {
      const char plain = characterForKeyCode(keyCode, false);
      const bool letter = std::isalpha(static_cast<unsigned char>(plain)) != 0;
      // Caps Lock shifts letters only; Shift shifts every key.
      const bool shifted =
          (flags & kModifierShift) != 0 || (letter && (flags & kModifierCapsLock) != 0);
      c = characterForKeyCode(keyCode, shifted);
    }
  }
  // Keys with no character type nothing.
  if (c == 0) return;
  std::lock_guard lock(mutex_);
  typeCharacter(documents_[application], std::string(1, c));
}

void SimAppTexts::scriptKeystroke(const std::string& text,
                                  const std::vector<std::string>& modifiers) {
  const std::uint64_t flags = flagsOfScriptModifiers(modifiers);
  auto front = frontOtherApplication();
  // A keystroke with Command or Control types nothing.
  if (!front || (flags & (kModifierCommand | kModifierControl))) return;
  if (!(flags & kModifierShift)) return typeCharacters(*front, text);
  std::string shifted = text;
  // With Shift, each byte that has a key code becomes that key's shifted character when that is
  // printable; other bytes stay.
  for (char& c : shifted)
    if (auto key = keyCodeForCharacter(c))
      if (char upper = characterForKeyCode(key->first, true); upper >= 0x20) c = upper;
  typeCharacters(*front, shifted);
}

void SimAppTexts::scriptKeyCode(std::uint16_t keyCode, const std::vector<std::string>& modifiers) {
  if (auto front = frontOtherApplication())
    pressKey(*front, keyCode, flagsOfScriptModifiers(modifiers));
}

// Unlike typeCharacters, control characters are inserted as they are.
void SimAppTexts::paste(const std::string& application, const std::string& text) {
  std::lock_guard lock(mutex_);
  Document& d = documents_[application];
  d.text.insert(d.caret, text);
  d.caret += text.size();
}

std::string SimAppTexts::text(const std::string& application) const {
  std::lock_guard lock(mutex_);
  auto it = documents_.find(application);
  // An application never typed into reads as empty text with caret 0.
  return it == documents_.end() ? std::string() : it->second.text;
}

std::size_t SimAppTexts::caret(const std::string& application) const {
  std::lock_guard lock(mutex_);
  auto it = documents_.find(application);
  return it == documents_.end() ? 0 : it->second.caret;
}

}  // namespace platform::sim
