#pragma once
// Text with attributes over ranges (font, foreground colour) and an optional
// shadow, laid out and drawn with Pango.
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace platform {

class GraphicsContext;

struct TextShadow {
  Color color;
  double blurRadius = 0;
  Size offset;
};

struct AttributeRun {
  std::size_t start = 0;   // byte offset into the string
  std::size_t length = 0;  // bytes
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
};

class AttributedString {
 public:
  const std::string& string() const { return string_; }
  std::size_t length() const { return string_.size(); }
  const std::vector<AttributeRun>& runs() const { return runs_; }
  const std::optional<TextShadow>& shadow() const { return shadow_; }

  // Appends text carrying the font (and colour, when given).
  void append(const std::string& text, const Font& font,
              std::optional<Color> foregroundColor = std::nullopt);
  // Appends text that carries no attributes.
  void appendPlain(const std::string& text) { string_ += text; }
  // Sets the foreground colour over a byte range (clipped to the string).
  void setForegroundColor(Color color, std::size_t start, std::size_t length);
  void setShadow(TextShadow shadow) { shadow_ = shadow; }
  // Keeps the first `bytes` bytes of the text; runs are clipped to them.
  void truncate(std::size_t bytes);

  // The attributes in effect at a byte offset (later runs win).
  std::optional<Font> fontAt(std::size_t index) const;
  std::optional<Color> foregroundColorAt(std::size_t index) const;

  // Size of the laid-out text, wrapped at `width` (0: no wrapping).
  Size sizeForWidth(double width) const;
  // Draws from the top left of `rect`, wrapping at its width; text without
  // a foreground colour of its own is drawn in `plainColor` (default black).
  void drawInRect(GraphicsContext& context, Rect rect,
                  std::optional<Color> plainColor = std::nullopt) const;

 private:
  std::string string_;
  std::vector<AttributeRun> runs_;
  std::optional<TextShadow> shadow_;
};

}  // namespace platform
