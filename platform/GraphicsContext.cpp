#include "platform/FontDrawing.h"
#include "platform/GraphicsContext.h"

#include <algorithm>
#include <numbers>

#include "platform/Image.h"

namespace platform {

GraphicsContext::GraphicsContext(cairo_t* cr, bool flipped)
    : cr_(cairo_reference(cr)), flipped_(flipped) {}

GraphicsContext::~GraphicsContext() {
  cairo_destroy(cr_);
}

void GraphicsContext::save() {
  cairo_save(cr_);
  savedFlipped_.push_back(flipped_);
}

void GraphicsContext::restore() {
  if (savedFlipped_.empty()) return;  // unbalanced: Cairo would go into an error state
  cairo_restore(cr_);
  flipped_ = savedFlipped_.back();
  savedFlipped_.pop_back();
}

void GraphicsContext::translate(double dx, double dy) {
  cairo_translate(cr_, dx, dy);
}

void GraphicsContext::scale(double sx, double sy) {
  cairo_scale(cr_, sx, sy);
  if (sy < 0) flipped_ = !flipped_;
}

void GraphicsContext::flipVertically(double height) {
  cairo_translate(cr_, 0, height);
  cairo_scale(cr_, 1, -1);
  flipped_ = !flipped_;
}

void GraphicsContext::clipToRect(Rect rect) {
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
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_fill(cr_);
}

void GraphicsContext::strokeRect(Rect rect) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_stroke(cr_);
}

void GraphicsContext::clearRect(Rect rect) {
  cairo_save(cr_);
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
  cairo_fill(cr_);
}

void GraphicsContext::strokePath() {
  cairo_stroke(cr_);
}

void GraphicsContext::beginTransparencyLayer() {
  save();
  cairo_push_group(cr_);
}

void GraphicsContext::endTransparencyLayer(double alpha) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha);
  restore();
}

void GraphicsContext::enterUprightBox(Rect rect) {
  if (flipped_) {
    cairo_translate(cr_, rect.minX(), rect.minY());
  } else {
    cairo_translate(cr_, rect.minX(), rect.maxY());
    cairo_scale(cr_, 1, -1);
    flipped_ = true;
  }
}

void GraphicsContext::drawImage(const Image& image, Rect rect, double opacity) {
  if (rect.isEmpty() || image.pixelsWide() == 0 || image.pixelsHigh() == 0) return;
  save();
  enterUprightBox(rect);
  cairo_rectangle(cr_, 0, 0, rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_scale(cr_, rect.width() / image.size().width, rect.height() / image.size().height);
  cairo_set_source_surface(cr_, image.surface(), 0, 0);
  // Padding keeps scaled edges from fading into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr_, opacity);
  restore();
}

void GraphicsContext::drawText(const std::string& text, Rect rect, const Font& font, Color color,
                               int alignment) {
  if (text.empty()) return;
  const Size size = measureText(text, font);
  double factor = 0;
  if (alignment == kTextAlignmentRight) factor = 1;
  if (alignment == kTextAlignmentCenter) factor = 0.5;
  save();
  enterUprightBox(rect);
  setColor(color);
  cairo_new_path(cr_);
  cairo_move_to(cr_, (rect.width() - size.width) * factor, 0);
  detail::showText(cr_, text, font, alignment);
  restore();
}

}  // namespace platform

namespace platform {

void GraphicsContext::addRoundedRect(Rect r, double radius) {
  const double pi = std::numbers::pi;
  radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
  beginPath();
  moveTo({r.minX() + radius, r.minY()});
  arc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0);
  arc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2);
  arc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi);
  arc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2);
  closePath();
}

}  // namespace platform
