#pragma once
// A one-or-more-line text view: the label form of a text field (no bezel,
// no background, not editable), sized to its text by sizeToFit.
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

  // Keeps the origin and takes the size the text needs (with the cell's
  // two-point margin left and right).
  void sizeToFit();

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
  int alignment_ = 0;
};

}  // namespace platform
