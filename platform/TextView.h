#pragma once
// A view that shows an attributed text wrapped at its width. Made editable,
// it is a multi-line input: it takes the keyboard, typed text goes to the
// end, Return starts a new line and Delete removes the last character; every
// other key goes on to the superview, so keypad Enter and Escape reach the
// dialog that holds it.
#include <string>

#include "platform/AttributedString.h"
#include "platform/Event.h"
#include "platform/Font.h"
#include "platform/View.h"

namespace platform {

class TextView : public View {
 public:
  explicit TextView(Rect frame) : View(frame), typingFont_(Font::systemFontOfSize(13)) {}
  bool isFlipped() const override { return true; }

  const AttributedString& textStorage() const { return text_; }
  void setTextStorage(AttributedString text) {
    text_ = std::move(text);
    setNeedsDisplay();
  }
  const std::string& string() const { return text_.string(); }
  // Replaces the text by plain text in the typing font.
  void setString(const std::string& text);

  // The height the laid-out text needs at the view's width.
  double layoutHeight() const { return text_.sizeForWidth(frame().width()).height; }
  // The width of the text laid out without wrapping (up to `maxWidth`).
  double layoutWidth(double maxWidth) const { return text_.sizeForWidth(maxWidth).width; }

  bool isEditable() const { return editable_; }
  void setEditable(bool flag) { editable_ = flag; }
  const Font& typingFont() const { return typingFont_; }
  void setTypingFont(const Font& font) { typingFont_ = font; }
  bool acceptsFirstResponder() const override { return editable_; }
  // What scripts and assistive tools call the field.
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }

  // Editing as a user at the keyboard does it; nothing when not editable.
  // Inserted text takes the attributes of the text's last character, or the
  // typing font in an empty view.
  void insertText(const std::string& text);
  void insertNewline() { insertText("\n"); }
  void deleteBackward();
  void keyDown(const Event& event) override;

  void drawRect(GraphicsContext& context, Rect) override { text_.drawInRect(context, bounds()); }

 private:
  AttributedString text_;
  Font typingFont_;
  bool editable_ = false;
  std::string label_;
};

}  // namespace platform
