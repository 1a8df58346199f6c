#pragma once
// The Pango and Cairo side of fonts, for the platform's own text drawing
// code; the API headers stay free of both.
#include <cairo.h>
#include <pango/pango.h>

#include <string>

#include "platform/Font.h"

namespace platform {

namespace detail {
// Shared by the text drawing code: one Pango setup for every layout.
void configureContext(PangoContext* context);
PangoFontDescription* fontDescription(const Font& font);  // caller frees
cairo_t* measuringContext();
// Draws `text` with the top left of its first line at the current point of
// `cr` (a y-down user space). Lines are aligned against the widest one:
// 0 left, 1 right, 2 centre. Measures and draws with the same layout rules
// as sizeOfString.
void showText(cairo_t* cr, const std::string& text, const Font& font, int alignment);
}  // namespace detail

}  // namespace platform
