/*
 * Implements the slider's geometry, pointer tracking and drawing. Slider forwards value setters
 * and mouse events to its SliderCell. The cell maps between x positions and values over a track as
 * wide as the frame less one knob, and it sends the action back through control_. Slider keeps
 * tracking_ and lastPoint_ so the cell sees each drag step relative to the previous one. The raw
 * back pointer control_ is set by the constructor and setCell, and cleared on destruction or
 * replacement.
 */
#include "platform/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/Event.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {
constexpr double kBarHeight = 4;
}  // namespace

void SliderCell::setDoubleValue(double value) {
  if (!std::isfinite(value)) return;
  // The value is clamped to the ordered pair of bounds, so inverted bounds still form a range:
  // with min 5 and max 1, 7 becomes 5 and 0 becomes 1.
  value_ = std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

Rect SliderCell::barRect(Rect frame) const {
  return Rect(frame.minX() + kKnobSize / 2, frame.midY() - kBarHeight / 2,
              std::max(0.0, frame.size.width - kKnobSize), kBarHeight);
}

Rect SliderCell::knobRect(Rect frame) const {
  const double span = maxValue_ - minValue_;
  // An empty or inverted range puts the knob at the left end. Example: min 0, max 10, value 2.5,
  // width 120 gives track 100, fraction 0.25 and knob x = minX + 25.
  const double fraction = span > 0 ? (value_ - minValue_) / span : 0;
  const double track = std::max(0.0, frame.size.width - kKnobSize);
  return Rect(frame.minX() + fraction * track, frame.midY() - kKnobSize / 2, kKnobSize, kKnobSize);
}

double SliderCell::valueAtX(double x, Rect frame) const {
  const double track = frame.size.width - kKnobSize;
  if (!(track > 0)) return minValue_;
  // At the minimum the knob's centre is at minX + kKnobSize/2, so that offset is removed first,
  // and points past either end clamp. Example: width 120 at minX 0 and x 60 give (60 - 10) / 100 =
  // 0.5, the middle value.
  const double fraction = std::clamp((x - frame.minX() - kKnobSize / 2) / track, 0.0, 1.0);
  return minValue_ + fraction * (maxValue_ - minValue_);
}

bool SliderCell::startTrackingAt(Point point, View& view) {
  // A press on the knob changes nothing, so the drag then moves it by relative distance. A press
  // elsewhere jumps the value there and sends the action at once.
  if (!knobRect(view.bounds()).contains(point)) {
    setDoubleValue(valueAtX(point.x, view.bounds()));
    if (control_) control_->sendAction();
  }
  return true;
}

bool SliderCell::continueTracking(Point lastPoint, Point currentPoint, View& view) {
  // The knob follows the pointer by its movement, so grabbing it off centre
  // does not make it jump.
  const double track = view.bounds().size.width - kKnobSize;
  if (track > 0) {
    // Example: track 100, range 0 to 10, a 5-point move right adds 0.5; clamping holds the value
    // at an end when the drag goes past it.
    setDoubleValue(value_ + (currentPoint.x - lastPoint.x) / track * (maxValue_ - minValue_));
    if (control_) control_->sendAction();
  }
  return true;
}

void SliderCell::stopTracking(Point, Point, View&, bool) {}

void SliderCell::drawWithFrame(GraphicsContext& context, Rect frame) {
  drawBarInside(context, barRect(frame), true);
  drawKnob(context, knobRect(frame));
}

void SliderCell::drawBarInside(GraphicsContext& context, Rect bar, bool) {
  context.save();
  context.addRoundedRect(bar, bar.size.height / 2);
  context.setColor({0, 0, 0, 0.15});
  context.fillPath();
  const double span = maxValue_ - minValue_;
  const double fraction = span > 0 ? (value_ - minValue_) / span : 0;
  if (fraction > 0) {
    context.addRoundedRect(Rect(bar.minX(), bar.minY(), bar.size.width * fraction, bar.size.height),
                           bar.size.height / 2);
    context.setColor(filledBarColor());
    context.fillPath();
  }
  context.restore();
}

void SliderCell::drawKnob(GraphicsContext& context, Rect knob) {
  drawStandardKnob(context, knob);
}

void SliderCell::drawStandardKnob(GraphicsContext& context, Rect knob) const {
  // The body is inset 1.5 on each side so the 1-point stroke, centred on the path, stays inside
  // the knob rectangle.
  const Rect body(knob.minX() + 1.5, knob.minY() + 1.5, knob.size.width - 3, knob.size.height - 3);
  context.save();
  context.addRoundedRect(body, body.size.width / 2);
  context.setColor(Color::white());
  context.fillPath();
  context.addRoundedRect(body, body.size.width / 2);
  context.setColor({0, 0, 0, 0.3});
  context.setLineWidth(1);
  context.strokePath();
  context.restore();
}

Slider::Slider(Rect frame) : View(frame), cell_(std::make_shared<SliderCell>()) {
  cell_->control_ = this;
}

Slider::~Slider() {
  if (cell_) cell_->control_ = nullptr;
}

void Slider::setCell(std::shared_ptr<SliderCell> cell) {
  if (!cell) return;
  // The old cell's back pointer is cleared so that cell can no longer send this control's action
  // if something else still holds it.
  cell_->control_ = nullptr;
  cell_ = std::move(cell);
  cell_->control_ = this;
  setNeedsDisplay();
}

void Slider::setMinValue(double value) {
  cell_->setMinValue(value);
  // Re-applying the current value clamps it into the changed range: raising the minimum to 3 moves
  // a value of 1 up to 3.
  cell_->setDoubleValue(cell_->doubleValue());
  setNeedsDisplay();
}

void Slider::setMaxValue(double value) {
  cell_->setMaxValue(value);
  cell_->setDoubleValue(cell_->doubleValue());
  setNeedsDisplay();
}

void Slider::setDoubleValue(double value) {
  cell_->setDoubleValue(value);
  setNeedsDisplay();
}

void Slider::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

bool Slider::sendAction() {
  if (!action_) return false;
  // A target was set and has since been destroyed, so the action is skipped; with no target ever
  // set, the action always runs.
  if (hasTarget_ && target_.expired()) return false;
  auto self = std::static_pointer_cast<Slider>(shared_from_this());
  action_(self);
  return true;
}

void Slider::trackMouseDown(Point point) {
  if (!enabled_ || tracking_) return;
  tracking_ = true;
  lastPoint_ = point;
  // This keeps the slider alive while the cell may run the action, which could drop every other
  // reference to it.
  auto keep = shared_from_this();
  cell_->startTrackingAt(point, *this);
  setNeedsDisplay();
}

void Slider::trackMouseDragged(Point point) {
  if (!tracking_) return;
  auto keep = shared_from_this();
  cell_->continueTracking(lastPoint_, point, *this);
  lastPoint_ = point;
  setNeedsDisplay();
}

void Slider::trackMouseUp(Point point) {
  if (!tracking_) return;
  auto keep = shared_from_this();
  tracking_ = false;
  cell_->stopTracking(lastPoint_, point, *this, true);
  setNeedsDisplay();
}

Point Slider::grabPointOfKnob(int) {
  const Rect knob = cell_->knobRect(bounds());
  return {knob.midX(), knob.midY()};
}

double Slider::pointsPerUnit() const {
  const double span = maxValue() - minValue();
  // Example: width 120 and range 0 to 10 give (120 - 20) / 10 = 10 points per unit.
  return span > 0 ? (bounds().size.width - SliderCell::kKnobSize) / span : 0;
}

void Slider::mouseDown(const Event& event) {
  trackMouseDown(convertPointFromWindow(event.locationInWindow()));
}

void Slider::mouseDragged(const Event& event) {
  trackMouseDragged(convertPointFromWindow(event.locationInWindow()));
}

void Slider::mouseUp(const Event& event) {
  trackMouseUp(convertPointFromWindow(event.locationInWindow()));
}

void Slider::drawRect(GraphicsContext& context, Rect) {
  // When disabled, the cell draws into a transparency layer ended with 0.5, so the bar and the
  // knob are dimmed together.
  if (!enabled_) context.beginTransparencyLayer();
  cell_->drawWithFrame(context, bounds());
  if (!enabled_) context.endTransparencyLayer(0.5);
}

}  // namespace platform
