#pragma once
// A rounded rectangle that also draws one line of text, optionally over a
// black copy of it offset by one point right and down.
#include <string>

#include "Views/RoundedRectangleView.h"
#include "platform/Font.h"

// The attributes the text is drawn with.
struct TextAttributes {
  int alignment = platform::kTextAlignmentNatural;  // of the paragraph style
  platform::Font font = platform::Font::systemFontOfSize(14);
  platform::Color foregroundColor = platform::Color::black();
};

class LabelView : public RoundedRectangleView {
 public:
  explicit LabelView(platform::Rect frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const platform::Font& font() const { return font_; }
  void setFont(const platform::Font& font);
  platform::Color textColor() const { return textColor_; }
  void setTextColor(platform::Color color);
  platform::Color shadowColor() const { return shadowColor_; }
  void setShadowColor(platform::Color color);
  bool shadowed() const { return shadowed_; }
  void setShadowed(bool shadowed) { shadowed_ = shadowed; }
  // Takes effect when the attributes are next rebuilt (font or colour change).
  unsigned long horizontalAlignment() const { return horizontalAlignment_; }
  void setHorizontalAlignment(unsigned long alignment) { horizontalAlignment_ = alignment; }

  void updateTextAttributes();
  void determineTextSize();
  double textWidth() const { return textSize_.width; }
  double textHeight() const { return textSize_.height; }

  const TextAttributes& textAttributes() const { return textAttributes_; }
  const TextAttributes& shadowAttributes() const { return shadowAttributes_; }

  bool isFlipped() const override { return true; }
  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;

 private:
  platform::Size textSize_{0, 0};
  TextAttributes textAttributes_;
  TextAttributes shadowAttributes_;
  std::string text_;
  platform::Font font_ = platform::Font::systemFontOfSize(14);
  platform::Color textColor_ = platform::Color::white();
  platform::Color shadowColor_ = platform::Color::black();
  bool shadowed_ = false;
  unsigned long horizontalAlignment_ = platform::kTextAlignmentCenter;
};
