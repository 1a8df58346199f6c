#pragma once
// A one-or-more-line text view: the label form of a text field (no bezel,
// no background, not editable), sized to its text by sizeToFit; or, left
// editable, an input field that the user types into.
#include <string>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/View.h"

namespace platform {

class TextField : public View {
 public:
  explicit TextField(Rect frame);

  const std::string& stringValue() const { return text_; }
  void setStringValue(const std::string& text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  void setBezeled(bool flag) { bezeled_ = flag; }
  void setDrawsBackground(bool flag) { drawsBackground_ = flag; }
  void setBackgroundColor(Color color) { backgroundColor_ = color; }
  void setEditable(bool flag) { editable_ = flag; }
  void setSelectable(bool flag) { selectable_ = flag; }
  bool isEditable() const { return editable_; }
  bool isSelectable() const { return selectable_; }
  void setAlignment(int alignment);
  // What scripts and assistive tools call the field.
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }
  // An editable field takes the keyboard when its window makes it first
  // responder.
  bool acceptsFirstResponder() const override { return editable_; }

  // Keeps the origin and takes the size the text needs (with the cell's
  // two-point margin left and right).
  void sizeToFit();

  // Editing as a user at the keyboard does it. A field that takes the
  // keyboard selects all its text; typed text replaces the selection or is
  // added at the end; Delete removes the selection or the last character.
  // Each does nothing when the field is not editable.
  void selectText();
  bool hasSelection() const { return selected_; }
  void insertText(const std::string& text);
  void deleteBackward();

  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::string text_;
  Font font_;
  Color textColor_ = Color::black();
  Color backgroundColor_ = Color::white();
  bool bezeled_ = true;
  bool drawsBackground_ = true;
  bool editable_ = true;
  bool selectable_ = true;
  bool selected_ = false;
  int alignment_ = 0;
  std::string label_;
};

}  // namespace platform
