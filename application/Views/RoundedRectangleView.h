#pragma once
// A filled and optionally stroked rounded rectangle: tab rows, the selection
// halo, hilite boxes, notices and pop-ups are drawn with it.
#include <optional>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"
#include "platform/View.h"

class RoundedRectangleView : public platform::View {
 public:
  explicit RoundedRectangleView(platform::Rect frame);

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  platform::Size inset() const { return inset_; }
  void setInset(platform::Size inset) { inset_ = inset; }
  bool renderBackground() const { return renderBackground_; }
  void setRenderBackground(bool flag);
  bool renderBorder() const { return renderBorder_; }
  void setRenderBorder(bool flag);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  // Without a colour the fill or stroke is not drawn.
  std::optional<platform::Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<platform::Color> color) { backgroundColor_ = color; }
  std::optional<platform::Color> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<platform::Color> color) { borderColor_ = color; }

  bool isFlipped() const override { return true; }
  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;

  // Builds the rounded path of `withFrame` in the context (arcs in increasing
  // angle, starting at the top edge).
  void generatePathInContext(platform::GraphicsContext& context, platform::Rect withFrame,
                             double cornerRadius);

 private:
  double cornerRadius_ = 10;
  platform::Size inset_{0, 0};
  bool renderBackground_ = true;
  bool renderBorder_ = false;
  double borderWidth_ = 0;
  std::optional<platform::Color> backgroundColor_ = platform::Color::black();
  std::optional<platform::Color> borderColor_;
};
