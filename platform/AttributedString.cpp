/*
 * Implements AttributedString's editing and its Pango-based measuring and drawing. Text and
 * attribute runs are held as byte ranges. makeLayout turns them into a PangoLayout with a 12-point
 * system base font, word-or-character wrapping when a width is given, and font and colour
 * attributes clipped to the valid UTF-8 prefix. sizeForWidth lays the text out on the measuring
 * context. drawInRect lays it out on the target's cairo context, once for an optional shadow and
 * then for the text itself.
 */
#include "platform/FontDrawing.h"
#include "platform/AttributedString.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// Lets unique_ptr release a layout with g_object_unref, dropping the reference that
// pango_cairo_create_layout returned.
struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Clamps a 0–1 component and rounds it into Pango's 16-bit range: 0.5 gives 32768, and 1.0 gives
// 65535.
guint16 channel(double v) { return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

// Positions of the text's valid UTF-8 prefix: Pango refuses the rest.
std::size_t validLength(const std::string& s) {
  const char* end = nullptr;
  if (g_utf8_validate(s.c_str(), static_cast<gssize>(s.size()), &end)) return s.size();
  // On failure, g_utf8_validate points end at the first bad byte, so "ab" followed by an invalid
  // byte gives 2.
  return static_cast<std::size_t>(end - s.c_str());
}

LayoutPtr makeLayout(cairo_t* cr, const AttributedString& text, double width,
                     std::optional<Color> overrideColor) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  detail::configureContext(pango_layout_get_context(layout));
  // The context is configured before any text is set, and context_changed makes the layout drop
  // anything it derived from the old context settings.
  pango_layout_context_changed(layout);

  std::size_t valid = validLength(text.string());
  // Only the valid prefix is handed over, so text after an invalid byte is neither measured nor
  // drawn.
  pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(valid));
  PangoFontDescription* base = detail::fontDescription(Font::systemFontOfSize(12));
  pango_layout_set_font_description(layout, base);
  pango_font_description_free(base);
  if (width > 0) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  PangoAttrList* list = pango_attr_list_new();
  for (const auto& run : text.runs()) {
    // Run bounds are clamped to the valid prefix, so no attribute reaches past the text Pango
    // holds; a run lying wholly beyond it becomes empty.
    auto start = static_cast<guint>(std::min(run.start, valid));
    auto end = static_cast<guint>(std::min(run.start + run.length, valid));
    if (run.font) {
      PangoFontDescription* d = detail::fontDescription(*run.font);
      PangoAttribute* a = pango_attr_font_desc_new(d);
      pango_font_description_free(d);
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(list, a);
    }
    // The override colour, used for the shadow pass, replaces every run's own colour. A run with
    // neither colour keeps cairo's source colour.
    std::optional<Color> color = overrideColor ? overrideColor : run.foregroundColor;
    if (color) {
      PangoAttribute* a = pango_attr_foreground_new(channel(color->red), channel(color->green),
                                                    channel(color->blue));
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(list, a);
    }
  }
  pango_layout_set_attributes(layout, list);
  // The layout keeps its own reference to the list, so this one is released.
  pango_attr_list_unref(list);
  detail::breakWithoutHyphens(layout);
  return LayoutPtr(layout);
}

}  // namespace

void AttributedString::append(const std::string& text, const Font& font,
                              std::optional<Color> foregroundColor) {
  if (text.empty()) return;
  // Runs are recorded in bytes at the current end: appending "ab" to a 3-byte string gives start 3
  // and length 2. Empty text adds no run.
  runs_.push_back({string_.size(), text.size(), font, foregroundColor});
  string_ += text;
}

void AttributedString::setForegroundColor(Color color, std::size_t start, std::size_t length) {
  // A start at or past the end is ignored, and the length is cut to what remains. For example,
  // start 4 and length 10 on a 6-byte string gives length 2.
  if (start >= string_.size()) return;
  length = std::min(length, string_.size() - start);
  // The colour is added as a new run rather than merged, so it overrides earlier runs in
  // foregroundColorAt and in layout.
  runs_.push_back({start, length, std::nullopt, color});
}

std::optional<Font> AttributedString::fontAt(std::size_t index) const {
  std::optional<Font> found;
  // Every run is scanned without stopping, so the last run that covers the index and has a font
  // wins.
  for (const auto& run : runs_)
    if (run.font && index >= run.start && index < run.start + run.length) found = run.font;
  return found;
}

std::optional<Color> AttributedString::foregroundColorAt(std::size_t index) const {
  std::optional<Color> found;
  for (const auto& run : runs_)
    if (run.foregroundColor && index >= run.start && index < run.start + run.length)
      found = run.foregroundColor;
  return found;
}

void AttributedString::truncate(std::size_t bytes) {
  // A length at or past the current size changes nothing.
  if (bytes >= string_.size()) return;
  string_.resize(bytes);
  std::vector<AttributeRun> kept;
  for (auto run : runs_) {
    if (run.start >= bytes) continue;
    // Runs starting at or after the cut are dropped, and crossing runs are shortened: start 3,
    // length 5, cut at 6 becomes length 3.
    run.length = std::min(run.length, bytes - run.start);
    kept.push_back(run);
  }
  runs_ = std::move(kept);
}

Size AttributedString::sizeForWidth(double width) const {
  // Empty text measures as a zero size without building a layout.
  if (string_.empty()) return {};
  LayoutPtr layout = makeLayout(detail::measuringContext(), *this, width, std::nullopt);
  detail::loadFontsFirst(layout.get());
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  // Pango extents are in Pango units, so they are divided by PANGO_SCALE to get points.
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

void AttributedString::drawInRect(GraphicsContext& context, Rect rect,
                                  std::optional<Color> plainColor) const {
  if (string_.empty()) return;
  cairo_t* cr = context.cairo();
  auto show = [&](double dx, double dy, std::optional<Color> color) {
    LayoutPtr layout = makeLayout(cr, *this, rect.width(), color);
    cairo_save(cr);
    // Unflipped contexts have y growing upward, so the origin goes at maxY and the y axis is
    // mirrored so that Pango draws downward. The shadow's downward dy is therefore subtracted.
    double top = context.isFlipped() ? rect.minY() : rect.maxY();
    cairo_translate(cr, rect.minX() + dx, top + (context.isFlipped() ? dy : -dy));
    if (!context.isFlipped()) cairo_scale(cr, 1, -1);
    // Pango uses the cairo source colour for any text whose runs set no foreground attribute.
    const Color plain = plainColor.value_or(Color{0, 0, 0, 1});
    cairo_set_source_rgba(cr, plain.red, plain.green, plain.blue, plain.alpha);
    detail::loadFontsFirst(layout.get(), cr);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
  };
  // The shadow is a copy under the text, moved by its offset (y up is negative down).
  if (shadow_) show(shadow_->offset.width, -shadow_->offset.height, shadow_->color);
  // The text is drawn after the shadow, with no override, so it lies on top in its own colours.
  show(0, 0, std::nullopt);
}

}  // namespace platform
