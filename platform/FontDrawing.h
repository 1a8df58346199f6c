#pragma once
// The Pango and Cairo side of fonts, for the platform's own text drawing
// code; the API headers stay free of both.
#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <vector>

#include "platform/Font.h"

namespace platform {

namespace detail {
// Shared by the text drawing code: one Pango setup for every layout.
void configureContext(PangoContext* context);
PangoFontDescription* fontDescription(const Font& font);  // caller frees
cairo_t* measuringContext();
// A line broken inside a word shows the word's own characters: no hyphen is
// added at the break. Keeps the layout's other attributes.
void breakWithoutHyphens(PangoLayout* layout);
// The lines drawWrappedText lays `text` out in: each line's characters and
// its drawn width.
struct LaidLine {
  std::string text;
  double width = 0;
};
std::vector<LaidLine> wrappedLines(const std::string& text, const Font& font, double width);
// Draws `text` with the top left of its first line at the current point of
// `cr` (a y-down user space). Lines are aligned against the widest one:
// 0 left, 1 right, 2 centre. Measures and draws with the same layout rules
// as sizeOfString.
void showText(cairo_t* cr, const std::string& text, const Font& font, int alignment);
}  // namespace detail

}  // namespace platform
