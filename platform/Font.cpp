#include "platform/Font.h"
#include "platform/FontDrawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <tuple>

namespace platform {

namespace {

std::string lowered(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool has(const std::string& haystack, const char* needle) {
  return haystack.find(needle) != std::string::npos;
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

void setLayoutText(PangoLayout* layout, const std::string& text) {
  // Pango rejects invalid UTF-8; show the valid part rather than nothing.
  const char* end = nullptr;
  if (g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), &end)) {
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  } else {
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(end - text.c_str()));
  }
}

LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const Font& font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  detail::configureContext(pango_layout_get_context(layout));
  pango_layout_context_changed(layout);

  PangoFontDescription* description = detail::fontDescription(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  detail::breakWithoutHyphens(layout);

  setLayoutText(layout, text);
  return LayoutPtr(layout);
}

}  // namespace

Font::Font(std::string name, double pointSize) : name_(std::move(name)), pointSize_(pointSize) {
  const std::string key = lowered(name_);
  if (has(key, "mono") || has(key, "courier") || has(key, "menlo") || has(key, "monaco")) {
    family_ = "Liberation Mono";
  } else if ((has(key, "times") || has(key, "georgia") || has(key, "serif")) && !has(key, "sans")) {
    family_ = "Liberation Serif";
  } else {
    // Helvetica, Helvetica Neue (all weights), Lucida Grande, the system font
    // and anything unknown.
    family_ = "Liberation Sans";
  }
  bold_ = has(key, "bold") || has(key, "heavy") || has(key, "black");
  italic_ = has(key, "italic") || has(key, "oblique");
}

Font Font::fontWithName(const std::string& name, double pointSize) {
  return Font(name, pointSize);
}

Font Font::systemFontOfSize(double pointSize) {
  return Font(".SystemFont", pointSize);
}

Font Font::boldSystemFontOfSize(double pointSize) {
  return Font(".SystemFont-Bold", pointSize);
}

Size Font::sizeOfString(const std::string& text) const {
  return measureText(text, *this);
}

namespace {

// Making a layout costs more than laying out a short text in it: each
// thread keeps one measuring layout per font and only changes its text.
PangoLayout* measuringLayout(const Font& font) {
  using Key = std::tuple<std::string, bool, bool, double>;
  thread_local std::map<Key, LayoutPtr> layouts;
  Key key{font.familyName(), font.isBold(), font.isItalic(), font.pointSize()};
  if (auto found = layouts.find(key); found != layouts.end()) return found->second.get();
  // Scaled text can ask for any size: the table stays small.
  if (layouts.size() >= 64) layouts.clear();
  return layouts.emplace(key, makeLayout(detail::measuringContext(), std::string(), font))
      .first->second.get();
}

}  // namespace

Size measureText(const std::string& text, const Font& font) {
  if (text.empty()) return {};
  PangoLayout* layout = measuringLayout(font);
  setLayoutText(layout, text);
  detail::loadFontsFirst(layout);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

namespace detail {

// Hinting would snap glyph advances to device pixels and make widths depend
// on the target; points at 72 dpi keep one pixel per point.
void configureContext(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 72.0);
  pango_context_set_round_glyph_positions(context, FALSE);
}

PangoFontDescription* fontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.familyName().c_str());
  pango_font_description_set_weight(description,
                                    font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description,
                                   font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description,
                                           std::max(0.0, font.pointSize()) * PANGO_SCALE);
  return description;
}

void breakWithoutHyphens(PangoLayout* layout) {
  PangoAttrList* existing = pango_layout_get_attributes(layout);
  PangoAttrList* list = existing ? pango_attr_list_copy(existing) : pango_attr_list_new();
  pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

// One scratch context per thread for measuring.
cairo_t* measuringContext() {
  struct Scratch {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~Scratch() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  thread_local Scratch scratch;
  return scratch.cr;
}


void showText(cairo_t* cr, const std::string& text, const Font& font, int alignment) {
  if (text.empty()) return;
  LayoutPtr layout = makeLayout(cr, text, font);
  pango_layout_set_alignment(layout.get(), alignment == 1   ? PANGO_ALIGN_RIGHT
                                           : alignment == 2 ? PANGO_ALIGN_CENTER
                                                            : PANGO_ALIGN_LEFT);
  loadFontsFirst(layout.get());
  // Alignment moved the lines inside the layout's own box; start the box at
  // the current point.
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  cairo_rel_move_to(cr, -static_cast<double>(logical.x) / PANGO_SCALE, 0);
  loadFontsFirst(layout.get(), cr);
  pango_cairo_show_layout(cr, layout.get());
}

namespace {
std::atomic<FontLoadScope> fontLoadScope{nullptr};
}  // namespace

void setFontLoadScope(FontLoadScope scope) {
  fontLoadScope.store(scope);
}

void loadFontsFirst(PangoLayout* layout, cairo_t* drawingOn) {
  const FontLoadScope scope = fontLoadScope.load(std::memory_order_relaxed);
  if (!scope) return;
  struct Load {
    PangoLayout* layout;
    cairo_t* cr;
  } load{layout, drawingOn};
  scope(
      [](void* data) {
        const auto& [layout, cr] = *static_cast<const Load*>(data);
        // A copy shares the layout's context (font options, resolution,
        // matrix) and makes its own lines, which the layout still has to make.
        PangoLayout* copy = pango_layout_copy(layout);
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_extents(copy, &ink, &logical);
        if (cr) {
          // Drawn where the layout will be, with the same transformation and
          // target kind (glyphs are cached per scaled font), into a group no
          // larger than its ink, which is dropped.
          cairo_path_t* path = cairo_copy_path(cr);
          double x = 0;
          double y = 0;
          if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x, &y);
          cairo_save(cr);
          cairo_new_path(cr);
          cairo_rectangle(cr, x + static_cast<double>(ink.x) / PANGO_SCALE - 1,
                          y + static_cast<double>(ink.y) / PANGO_SCALE - 1,
                          static_cast<double>(ink.width) / PANGO_SCALE + 2,
                          static_cast<double>(ink.height) / PANGO_SCALE + 2);
          cairo_clip(cr);
          cairo_push_group(cr);
          cairo_move_to(cr, x, y);
          pango_cairo_show_layout(cr, copy);
          cairo_pattern_destroy(cairo_pop_group(cr));
          cairo_restore(cr);
          cairo_new_path(cr);
          if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
          cairo_path_destroy(path);
        }
        g_object_unref(copy);
      },
      &load);
}

}  // namespace detail

}  // namespace platform
