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

// The first text that needs a font, a fallback list or a script's shaping
// makes the font libraries load it, once per process, at many times the cost
// of laying the same text out again. A program that counts what a piece of
// work allocates (the restore bounds fuzz target) can keep those loads apart:
// with a scope set, every layout is first laid out once more, on a copy,
// inside the scope (and drawn into a discarded group when it is about to be
// drawn), so the loads happen there and the layout itself costs what a repeat
// does. Only the font libraries run inside the scope. Off (null) by default.
using FontLoadScope = void (*)(void (*load)(void* data), void* data);
void setFontLoadScope(FontLoadScope scope);
// Called just before `layout` is first measured, or before it is drawn on
// `drawingOn` at the current point; the path is kept.
void loadFontsFirst(PangoLayout* layout, cairo_t* drawingOn = nullptr);
}  // namespace detail

}  // namespace platform
