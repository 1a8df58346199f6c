#pragma once
// The drawing half of a button: a bezel of one of the desktop's styles with a
// one-line title. A control that draws several parts with one cell sets the
// title, alignment and state before each part.
#include <string>

#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"

namespace platform {

enum class BezelStyle { Rounded = 1, TexturedRounded = 11, RoundRect = 12 };

inline constexpr int kCellStateOff = 0;
inline constexpr int kCellStateOn = 1;

class ButtonCell {
 public:
  ButtonCell();

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  // kTextAlignmentLeft, kTextAlignmentRight or kTextAlignmentCenter.
  int alignment() const { return alignment_; }
  void setAlignment(int alignment) { alignment_ = alignment; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  BezelStyle bezelStyle() const { return bezelStyle_; }
  void setBezelStyle(BezelStyle style) { bezelStyle_ = style; }
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }

  // Bezel and title inside `frame`; an on state shows the bezel pressed in.
  void drawWithFrame(GraphicsContext& context, Rect frame) const;

 private:
  std::string title_;
  int alignment_ = kTextAlignmentCenter;
  int state_ = kCellStateOff;
  bool enabled_ = true;
  BezelStyle bezelStyle_ = BezelStyle::Rounded;
  Font font_;
};

}  // namespace platform
