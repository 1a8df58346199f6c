#pragma once
// A view that shows an attributed text wrapped at its width.
#include "platform/AttributedString.h"
#include "platform/View.h"

namespace platform {

class TextView : public View {
 public:
  explicit TextView(Rect frame) : View(frame) {}
  bool isFlipped() const override { return true; }

  const AttributedString& textStorage() const { return text_; }
  void setTextStorage(AttributedString text) {
    text_ = std::move(text);
    setNeedsDisplay();
  }

  // The height the laid-out text needs at the view's width.
  double layoutHeight() const { return text_.sizeForWidth(frame().width()).height; }
  // The width of the text laid out without wrapping (up to `maxWidth`).
  double layoutWidth(double maxWidth) const { return text_.sizeForWidth(maxWidth).width; }

  void drawRect(GraphicsContext& context, Rect) override { text_.drawInRect(context, bounds()); }

 private:
  AttributedString text_;
};

}  // namespace platform
