/*
 * Wraps a Cairo context so callers can draw in either a y-down or a y-up user space. Orientation
 * is tracked in flipped_, and shadow and interpolation settings in state_; save and restore push
 * and pop both alongside Cairo's own save and restore. Fills, images and text pass their Cairo
 * calls to drawWithShadow as a lambda. When a shadow is set and the target is an image surface,
 * the lambda first runs against an alpha mask, which paintShadowOf blurs and composites in the
 * shadow color, and then runs again on the real context. Images and text enter an upright box
 * first, so they are laid out top-down in either orientation.
 */
#include "platform/GraphicsContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/FontDrawing.h"
#include "platform/Image.h"

namespace platform {

// Holds its own reference to cr, which the destructor releases, so the caller may drop its
// reference while this object lives.
GraphicsContext::GraphicsContext(cairo_t* cr, bool flipped)
    : cr_(cairo_reference(cr)), flipped_(flipped) {}

GraphicsContext::~GraphicsContext() {
  cairo_destroy(cr_);
}

void GraphicsContext::save() {
  cairo_save(cr_);
  // flipped_ and state_ are pushed in step with cairo_save, so each restore brings back
  // orientation and shadow settings together with Cairo's matrix, clip, source and operator.
  savedFlipped_.push_back(flipped_);
  savedStates_.push_back(state_);
}

void GraphicsContext::restore() {
  if (savedFlipped_.empty()) return;  // unbalanced: Cairo would go into an error state
  cairo_restore(cr_);
  // Both stacks always grow and shrink together, so the emptiness check on one covers the other.
  flipped_ = savedFlipped_.back();
  savedFlipped_.pop_back();
  state_ = savedStates_.back();
  savedStates_.pop_back();
}

void GraphicsContext::translate(double dx, double dy) {
  cairo_translate(cr_, dx, dy);
}

void GraphicsContext::mirror(Size size, bool horizontally, bool vertically) {
  // Translating by the box size before the negative scale keeps the box in place: with
  // horizontally set, x maps to size.width - x. flipped_ is left alone, so enterUprightBox keeps
  // its idea of up and mirrored images stay mirrored.
  cairo_translate(cr_, horizontally ? size.width : 0, vertically ? size.height : 0);
  cairo_scale(cr_, horizontally ? -1 : 1, vertically ? -1 : 1);
}

void GraphicsContext::scale(double sx, double sy) {
  cairo_scale(cr_, sx, sy);
  // Only a negative y scale turns the orientation over; a negative x scale leaves flipped_ as it
  // is.
  if (sy < 0) flipped_ = !flipped_;
}

void GraphicsContext::flipVertically(double height) {
  cairo_translate(cr_, 0, height);
  cairo_scale(cr_, 1, -1);
  flipped_ = !flipped_;
}

void GraphicsContext::clipToRect(Rect rect) {
  // Starts a new path so a path the caller was building does not join the clip; that path is
  // discarded.
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_clip(cr_);
}

void GraphicsContext::setColor(Color color) {
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
}

void GraphicsContext::setLineWidth(double width) {
  cairo_set_line_width(cr_, width);
}

double GraphicsContext::lineWidth() const {
  return cairo_get_line_width(cr_);
}

void GraphicsContext::fillRect(Rect rect) {
  // The lambda rebuilds the rectangle on each run because drawWithShadow may run it twice and
  // cairo_fill uses up the path.
  drawWithShadow([&] {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_fill(cr_);
  });
}

void GraphicsContext::fillRectWithLinearGradient(Rect rect, Color start, Color end,
                                                 double angleDegrees) {
  const double radians = angleDegrees * std::numbers::pi / 180;
  const double dx = std::cos(radians), dy = std::sin(radians);
  // Half the rectangle's extent along the direction: the gradient starts and
  // ends where the rectangle's farthest corners project.
  const double half = (std::abs(dx) * rect.width() + std::abs(dy) * rect.height()) / 2;
  const double cx = rect.midX(), cy = rect.midY();
  // Example: a 100 by 50 rect at 0 degrees gives half = 50, running from minX to maxX through the
  // middle; at 90 degrees half = 25, from minY to maxY; at 45 degrees half is about 53, the
  // projection of a corner.
  cairo_pattern_t* gradient =
      cairo_pattern_create_linear(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half);
  cairo_pattern_add_color_stop_rgba(gradient, 0, start.red, start.green, start.blue, start.alpha);
  cairo_pattern_add_color_stop_rgba(gradient, 1, end.red, end.green, end.blue, end.alpha);
  // The gradient source is set inside save and restore so the caller's color comes back
  // afterwards; this fill does not go through drawWithShadow and casts no shadow.
  cairo_save(cr_);
  cairo_set_source(cr_, gradient);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(gradient);
}

void GraphicsContext::strokeRect(Rect rect) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_stroke(cr_);
}

void GraphicsContext::clearRect(Rect rect) {
  cairo_save(cr_);
  // The clear operator erases whatever fillRect covers; the restore brings back the caller's
  // operator.
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  fillRect(rect);
  cairo_restore(cr_);
}

void GraphicsContext::beginPath() {
  cairo_new_path(cr_);
}

void GraphicsContext::moveTo(Point p) {
  cairo_move_to(cr_, p.x, p.y);
}

void GraphicsContext::lineTo(Point p) {
  cairo_line_to(cr_, p.x, p.y);
}

void GraphicsContext::arc(Point center, double radius, double startAngle, double endAngle) {
  cairo_arc(cr_, center.x, center.y, radius, startAngle, endAngle);
}

void GraphicsContext::closePath() {
  cairo_close_path(cr_);
}

void GraphicsContext::addRect(Rect rect) {
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
}

void GraphicsContext::fillPath() {
  // With a shadow the path is copied first, because the mask pass's fill would use it up before
  // the real pass; each pass appends the copy again.
  if (!state_.hasShadow) {
    cairo_fill(cr_);
    return;
  }
  cairo_path_t* path = cairo_copy_path(cr_);
  drawWithShadow([&] {
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_fill(cr_);
  });
  // Freed only after both passes have appended it.
  cairo_path_destroy(path);
}

void GraphicsContext::strokePath() {
  cairo_stroke(cr_);
}

void GraphicsContext::beginTransparencyLayer() {
  // save comes before the group, so the restore after popping brings back the orientation, the
  // state and the source that the popped group replaced.
  save();
  cairo_push_group(cr_);
}

void GraphicsContext::endTransparencyLayer(double alpha) {
  // Must pair with beginTransparencyLayer at the same nesting, because the restore pops the entry
  // that save pushed there.
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha);
  restore();
}

void GraphicsContext::enterUprightBox(Rect rect) {
  // With y down, the box's top left is already its visual top. With y up the visual top is maxY:
  // for rect (10, 20, 30, 40) the origin moves to (10, 60) and y is turned to grow downwards,
  // after which flipped_ says y down. Callers wrap this in save and restore, which undo both.
  if (flipped_) {
    cairo_translate(cr_, rect.minX(), rect.minY());
  } else {
    cairo_translate(cr_, rect.minX(), rect.maxY());
    cairo_scale(cr_, 1, -1);
    flipped_ = true;
  }
}

void GraphicsContext::drawImage(const Image& image, Rect rect, double opacity) {
  // Drawing stops here for an empty rect or an image without pixels, which also keeps the scale
  // below from dividing by a zero size.
  if (rect.isEmpty() || image.pixelsWide() == 0 || image.pixelsHigh() == 0) return;
  save();
  enterUprightBox(rect);
  // Maps the image's size in points onto the rect: a 10 by 10 image drawn into a 20 by 40 rect
  // scales by 2 and 4.
  cairo_scale(cr_, rect.width() / image.size().width, rect.height() / image.size().height);
  drawWithShadow([&] {
    // Read here: the shadow's pass draws with its own, cheaper setting.
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    // Default keeps CAIRO_FILTER_GOOD; the mask pass sees Low, set by drawWithShadow.
    if (state_.interpolation == ImageInterpolation::None) filter = CAIRO_FILTER_NEAREST;
    if (state_.interpolation == ImageInterpolation::Low) filter = CAIRO_FILTER_FAST;
    if (state_.interpolation == ImageInterpolation::High) filter = CAIRO_FILTER_BEST;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, image.size().width, image.size().height);
    // The clip stops the padded source at the image's edges; without it the paint would smear the
    // edge pixels over the whole current clip.
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, image.surface(), 0, 0);
    // Padding keeps scaled edges from fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), filter);
    cairo_paint_with_alpha(cr_, opacity);
  });
  restore();
}

void GraphicsContext::drawText(const std::string& text, Rect rect, const Font& font, Color color,
                               int alignment) {
  if (text.empty()) return;
  // Example: rect 100 wide, text 40 wide, centered gives factor 0.5 and a pen at x = 30. Justified
  // and natural alignment, like left, give factor 0.
  const Size size = measureText(text, font);
  double factor = 0;
  if (alignment == kTextAlignmentRight) factor = 1;
  if (alignment == kTextAlignmentCenter) factor = 0.5;
  save();
  enterUprightBox(rect);
  setColor(color);
  cairo_new_path(cr_);
  drawWithShadow([&] {
    cairo_new_path(cr_);
    // The pen starts at the box's top, y = 0 after enterUprightBox, with x relative to the rect's
    // left edge.
    cairo_move_to(cr_, (rect.width() - size.width) * factor, 0);
    detail::showText(cr_, text, font, alignment);
  });
  restore();
}

namespace {

// Builds a Pango layout for cr that wraps at word or character breaks within width points,
// treating a negative width as 0. Alignments other than right and center lay out to the left. The
// caller owns the layout and releases it with g_object_unref.
PangoLayout* wrappedLayout(cairo_t* cr, const std::string& text, const Font& font, double width,
                           int alignment) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  detail::configureContext(pango_layout_get_context(layout));
  PangoFontDescription* description = detail::fontDescription(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // PANGO_SCALE turns points into Pango units.
  pango_layout_set_width(layout, static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
  pango_layout_set_alignment(layout, alignment == kTextAlignmentRight    ? PANGO_ALIGN_RIGHT
                                     : alignment == kTextAlignmentCenter ? PANGO_ALIGN_CENTER
                                                                         : PANGO_ALIGN_LEFT);
  detail::breakWithoutHyphens(layout);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

// Splits text into the lines Pango wraps it into, each with its text and logical width in points;
// empty text gives an empty list.
std::vector<detail::LaidLine> detail::wrappedLines(const std::string& text, const Font& font,
                                                   double width) {
  std::vector<LaidLine> lines;
  if (text.empty()) return lines;
  // Uses detail::measuringContext and left alignment, since only the breaks and widths are read.
  PangoLayout* layout = wrappedLayout(measuringContext(), text, font, width, 0);
  loadFontsFirst(layout);
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // start_index and length are byte offsets into the UTF-8 text given to the layout, so substr
    // cuts at the same bytes.
    lines.push_back({text.substr(static_cast<std::size_t>(line->start_index),
                                 static_cast<std::size_t>(line->length)),
                     static_cast<double>(logical.width) / PANGO_SCALE});
  }
  g_object_unref(layout);
  return lines;
}

// Rounds up so the size holds the text: logical extents of 120.3 by 14.2 points give 121 by 15.
Size GraphicsContext::sizeOfWrappedText(const std::string& text, const Font& font, double width) {
  if (text.empty()) return {};
  PangoLayout* layout = wrappedLayout(detail::measuringContext(), text, font, width, 0);
  detail::loadFontsFirst(layout);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
          std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
}

void GraphicsContext::drawWrappedText(const std::string& text, Rect rect, const Font& font,
                                      Color color, int alignment) {
  if (text.empty() || rect.isEmpty()) return;
  save();
  enterUprightBox(rect);
  setColor(color);
  // The clip to the box cuts off lines that run past the rect's height, since wrapping limits only
  // the width.
  cairo_rectangle(cr_, 0, 0, rect.width(), rect.height());
  cairo_clip(cr_);
  // Built once on the real context and shown in both the mask pass and the real pass, each time on
  // whichever context cr_ names then.
  PangoLayout* layout = wrappedLayout(cr_, text, font, rect.width(), alignment);
  drawWithShadow([&] {
    cairo_new_path(cr_);
    cairo_move_to(cr_, 0, 0);
    detail::loadFontsFirst(layout, cr_);
    pango_cairo_show_layout(cr_, layout);
  });
  g_object_unref(layout);
  restore();
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation) {
  // SourceOver and any value outside the four cases map to OVER. Cairo keeps the operator in its
  // own saved state, so save and restore cover it.
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  switch (operation) {
    case CompositingOperation::Copy:
      op = CAIRO_OPERATOR_SOURCE;
      break;
    case CompositingOperation::SourceOver:
      op = CAIRO_OPERATOR_OVER;
      break;
    case CompositingOperation::SourceAtop:
      op = CAIRO_OPERATOR_ATOP;
      break;
    case CompositingOperation::DestinationOver:
      op = CAIRO_OPERATOR_DEST_OVER;
      break;
  }
  cairo_set_operator(cr_, op);
}

void GraphicsContext::setImageInterpolation(ImageInterpolation quality) {
  // Only stored; drawImage reads it at drawing time.
  state_.interpolation = quality;
}

void GraphicsContext::setShadow(Color color, Size offset, double blurRadius) {
  state_.hasShadow = true;
  // A negative blur radius counts as 0, a hard shadow; any earlier shadow is replaced.
  state_.shadow = Shadow{color, offset, std::max(0.0, blurRadius)};
}

void GraphicsContext::clearShadow() {
  // Only the flag is cleared; the stored shadow stays until the next setShadow.
  state_.hasShadow = false;
}

namespace {

// One horizontal then one vertical running-sum pass of an alpha plane.
void boxBlur(std::vector<float>& plane, int width, int height, int radius) {
  // A radius of 0 or less leaves the plane unchanged.
  if (radius <= 0) return;
  // line buffers one row's results so the running sum keeps reading unblurred samples.
  std::vector<float> line(static_cast<size_t>(std::max(width, height)));
  // Each output is the window's sum divided by span, with samples past the edges counted as 0, so
  // edges fade. Example with radius 1 and row 0 255 0: every output is 255 / 3 = 85.
  const float span = static_cast<float>(2 * radius + 1);
  auto pass = [&](int count, int length, auto at) {
    for (int i = 0; i < count; ++i) {
      float sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        // Primes the sum with samples 0 through radius, the window of output 0.
        if (k >= 0 && k < length) sum += at(i, k);
      }
      for (int j = 0; j < length; ++j) {
        line[static_cast<size_t>(j)] = sum / span;
        // Slides the window: the sample at j - radius leaves and the one at j + radius + 1 enters.
        const int out = j - radius;
        const int in = j + radius + 1;
        if (out >= 0) sum -= at(i, out);
        if (in < length) sum += at(i, in);
      }
      for (int j = 0; j < length; ++j) at(i, j) = line[static_cast<size_t>(j)];
    }
  };
  pass(height, width, [&](int y, int x) -> float& {
    return plane[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  });
  // Columns run together, row by row, so memory is read in order; each
  // column's running sum takes the same steps as a pass down that column.
  const auto w = static_cast<size_t>(width);
  std::vector<float> sums(w, 0.0f);
  std::vector<float> out(plane.size());
  // sums starts as the window of row 0, made of rows 0 through radius, or fewer when the plane is
  // shorter.
  for (int k = 0; k <= radius && k < height; ++k) {
    const float* row = plane.data() + static_cast<size_t>(k) * w;
    for (size_t x = 0; x < w; ++x) sums[x] += row[x];
  }
  for (int y = 0; y < height; ++y) {
    float* target = out.data() + static_cast<size_t>(y) * w;
    for (size_t x = 0; x < w; ++x) target[x] = sums[x] / span;
    if (const int leaving = y - radius; leaving >= 0) {
      const float* row = plane.data() + static_cast<size_t>(leaving) * w;
      for (size_t x = 0; x < w; ++x) sums[x] -= row[x];
    }
    if (const int entering = y + radius + 1; entering < height) {
      const float* row = plane.data() + static_cast<size_t>(entering) * w;
      for (size_t x = 0; x < w; ++x) sums[x] += row[x];
    }
  }
  // Results are written to out so that entering rows are read unblurred; the swap makes them the
  // plane.
  plane.swap(out);
}

}  // namespace

// Draws once with no shadow when none is set or when the target is not an image surface whose
// pixels can be read. Otherwise an A8 mask as large as the group target gets cr_'s matrix, less
// the target's device offset, which paintShadowOf adds back when it places the mask. Opaque black
// gives full alpha wherever the drawing covers. cr_ is pointed at the mask so the lambda's Cairo
// calls land there, then pointed back before the shadow is painted and drawing runs for real.
template <class Drawing>
void GraphicsContext::drawWithShadow(const Drawing& drawing) {
  if (!state_.hasShadow) {
    drawing();
    return;
  }
  cairo_surface_t* target = cairo_get_group_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    drawing();
    return;
  }
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* maskContext = cairo_create(mask);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr_, &matrix);
  double ox = 0;
  double oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  matrix.x0 -= ox;
  matrix.y0 -= oy;
  cairo_set_matrix(maskContext, &matrix);
  cairo_set_source_rgba(maskContext, 0, 0, 0, 1);
  cairo_set_operator(maskContext, CAIRO_OPERATOR_OVER);
  // The same drawing calls, aimed at the mask.
  cairo_t* saved = cr_;
  // The whole state is saved and put back after the mask pass, so the changes below last only for
  // that pass.
  const State savedState = state_;
  state_.hasShadow = false;
  // The mask is blurred: a fast filter reads the same.
  state_.interpolation = ImageInterpolation::Low;
  cr_ = maskContext;
  drawing();
  cr_ = saved;
  state_ = savedState;
  cairo_destroy(maskContext);
  paintShadowOf(mask);
  cairo_surface_destroy(mask);
  // The real drawing runs after the shadow is painted, so it lies on top of it.
  drawing();
}

// Example: blur 10 gives box radius 5 and reach 15; blur 3 rounds 1.5 up to 2 for reach 6; blur 0
// gives 0.
int GraphicsContext::shadowReach(double blurRadius) {
  // Three box passes of half the blur radius each.
  return 3 * static_cast<int>(std::lround(blurRadius / 2));
}

void GraphicsContext::paintShadowOf(void* maskSurface) {
  auto* mask = static_cast<cairo_surface_t*>(maskSurface);
  // Flushing before reading the bytes and calling mark_dirty after writing them keeps Cairo's view
  // of the pixels in step.
  cairo_surface_flush(mask);
  const int width = cairo_image_surface_get_width(mask);
  const int height = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  if (!data || width == 0 || height == 0) return;
  // Only the part the drawing covered, grown by the blur's reach, can end up
  // shaded: blurring the whole surface would only spread zeros.
  int left = width, right = -1, top = height, bottom = -1;
  // Finds the bounding box of nonzero alpha. In a row that has any, x1 walks back from the right
  // edge and stops at the nonzero byte at or after x0. Rows are scanned in order, so bottom is
  // simply the last such row.
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    int x0 = 0;
    while (x0 < width && row[x0] == 0) ++x0;
    if (x0 == width) continue;
    int x1 = width - 1;
    while (row[x1] == 0) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return;  // nothing drawn, no shadow
  // Three box passes approach a Gaussian of about half the blur radius.
  const int radius = static_cast<int>(std::lround(state_.shadow.blurRadius / 2));
  const int reach = shadowReach(state_.shadow.blurRadius);
  left = std::max(0, left - reach);
  top = std::max(0, top - reach);
  right = std::min(width - 1, right + reach);
  bottom = std::min(height - 1, bottom + reach);
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  std::vector<float> plane(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Copies the box into floats so the three passes keep fractions between them.
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y + top) * stride + left;
    for (int x = 0; x < w; ++x) plane[static_cast<size_t>(y) * w + x] = row[x];
  }
  for (int i = 0; i < 3; ++i) boxBlur(plane, w, h, radius);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = data + static_cast<std::ptrdiff_t>(y + top) * stride + left;
    for (int x = 0; x < w; ++x) {
      row[x] = static_cast<unsigned char>(
          std::clamp(plane[static_cast<size_t>(y) * w + x] + 0.5f, 0.0f, 255.0f));
    }
  }
  cairo_surface_mark_dirty(mask);
  cairo_save(cr_);
  // The identity matrix and reset clip put the mask in the target's pixel space, so the shadow
  // ignores the current transform and clip; it composites with OVER whatever compositing operation
  // is set.
  cairo_identity_matrix(cr_);
  cairo_reset_clip(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  const Color& c = state_.shadow.color;
  cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
  double ox = 0;
  double oy = 0;
  cairo_surface_get_device_offset(cairo_get_group_target(cr_), &ox, &oy);
  // Shadow offsets are given with y up; device rows run down.
  const double dx = ox + state_.shadow.offset.width;
  // Example: offset (3, 4) places the mask 3 pixels right and 4 rows up.
  const double dy = oy - state_.shadow.offset.height;
  // The mask is clear outside the blurred part: composite just that.
  cairo_rectangle(cr_, dx + left, dy + top, w, h);
  cairo_clip(cr_);
  cairo_mask_surface(cr_, mask, dx, dy);
  cairo_restore(cr_);
}

}  // namespace platform

namespace platform {

void GraphicsContext::addRoundedRect(Rect r, double radius) {
  const double pi = std::numbers::pi;
  // Clamped to at least 0 and at most half the shorter side: a 40 by 20 rect with radius 15 uses
  // 10.
  radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
  // beginPath discards any path built before, so the rounded rectangle is the only subpath.
  beginPath();
  moveTo({r.minX() + radius, r.minY()});
  // Each arc first draws a line from the current point along an edge, then turns a quarter in
  // increasing angle through the corners: top right, bottom right, bottom left, top left in a
  // y-down space. The last arc ends at the start point.
  arc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0);
  arc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2);
  arc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi);
  arc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2);
  closePath();
}

}  // namespace platform
