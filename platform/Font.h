#pragma once
// Fonts by name and point size. Every name resolves to a family of the
// Liberation package (Liberation Sans carries Helvetica's metrics), so text
// measures the same on every machine.
#include <string>

#include "platform/Geometry.h"

namespace platform {

class Font {
 public:
  // The font named `name` (a PostScript or family name such as
  // "HelveticaNeue-Light", "Helvetica", "Lucida Grande") at `pointSize`.
  Font(std::string name, double pointSize);

  static Font fontWithName(const std::string& name, double pointSize);
  static Font systemFontOfSize(double pointSize);
  static Font boldSystemFontOfSize(double pointSize);

  const std::string& fontName() const { return name_; }
  double pointSize() const { return pointSize_; }
  // What the name resolved to.
  const std::string& familyName() const { return family_; }
  bool isBold() const { return bold_; }
  bool isItalic() const { return italic_; }

  // The size of `text` laid out on one line per paragraph ("\n" or "\r"
  // start a new line): the widest line's advance and the lines' total height.
  Size sizeOfString(const std::string& text) const;

  bool operator==(const Font& other) const {
    return name_ == other.name_ && pointSize_ == other.pointSize_;
  }

 private:
  std::string name_;
  double pointSize_;
  std::string family_;
  bool bold_ = false;
  bool italic_ = false;
};

Size measureText(const std::string& text, const Font& font);


}  // namespace platform
