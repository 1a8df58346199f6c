/*
 * Edits the text view's attributed storage. Insertion appends at the end and carries over the last
 * character's font and colour. Deletion trims one whole UTF-8 character. keyDown maps Return and
 * Delete to these edits and passes every other key to View.
 */
#include "platform/TextView.h"

#include "platform/KeyCodes.h"

namespace platform {

void TextView::setString(const std::string& text) {
  AttributedString plain;
  if (!text.empty()) plain.append(text, typingFont_);
  setTextStorage(std::move(plain));
}

void TextView::insertText(const std::string& text) {
  if (!editable_ || text.empty()) return;
  const std::size_t end = text_.length();
  // An empty view has no last character, so the typing font applies and no colour is passed.
  const auto font = end ? text_.fontAt(end - 1) : std::nullopt;
  text_.append(text, font.value_or(typingFont_),
               end ? text_.foregroundColorAt(end - 1) : std::nullopt);
  setNeedsDisplay();
}

void TextView::deleteBackward() {
  if (!editable_ || text_.length() == 0) return;
  // One whole UTF-8 character.
  const std::string& s = text_.string();
  std::size_t end = s.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  text_.truncate(end);
  setNeedsDisplay();
}

void TextView::keyDown(const Event& event) {
  if (editable_) {
    if (event.keyCode == kVK_Return) return insertNewline();
    if (event.keyCode == kVK_Delete) return deleteBackward();
  }
  View::keyDown(event);
}

}  // namespace platform
