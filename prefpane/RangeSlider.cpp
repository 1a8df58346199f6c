/*
 * Implements a slider with two values. RangeSlider stores a lower and an upper value, clamps them
 * in synchronizeWithMasterValue, and tells a weakly held delegate when they change.
 * RangeSliderCell draws each value as one half of a captured standard knob, fills the bar between
 * the two knobs, and turns mouse drags into value steps. The knob images, the knob size and the
 * version flags are process-wide statics filled at the first drawKnob call, so any geometry that
 * reads the knob size is zero-width until a drawing has happened. A drag runs startTrackingAt,
 * continueTracking and stopTracking, which wrap the delegate's begin and end calls.
 */
#include "prefpane/RangeSlider.h"

#include <cairo.h>

#include <cmath>

#include "platform/GraphicsContext.h"
#include "platform/Log.h"
#include "prefpane/SystemVersion.h"

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Gap, in value units, that each value keeps from min and max. continueTracking also uses it, in
// points, to clamp drag positions.
constexpr double kMargin = 5;

// Shared by every cell of the process, made at the first knob drawing.
std::shared_ptr<platform::Image> s_lowerKnob;
std::shared_ptr<platform::Image> s_upperKnob;
Size s_knobSize{0, 0};
// The version flags hold -1 until set, and 1 or 0 after. Readers compare with 0 or 1, so while a
// flag is still -1 it falls into whichever branch that test leaves it.
int s_isMavericksOrLater = -1;
int s_isYosemiteOrLater = -1;
int s_isMountainLionOrEarlier = -1;
// Counts captureKnobImagesWithSize calls, so tests can see that capturing happened only once.
int s_knobCaptures = 0;

bool isFiniteValue(double value) {
  return std::isfinite(value);
}

}  // namespace

// ------------------------------------------------------------- RangeSlider

RangeSlider::RangeSlider(Rect frame) : Slider(frame) {
  setup();
}

void RangeSlider::setup() {
  // cell_ keeps the cell alive as long as the slider. The cell points back through a raw pointer
  // that nothing clears.
  cell_ = std::make_shared<RangeSliderCell>();
  cell_->setSlider(this);
  setCell(cell_);
}

// Stores the value first and then clamps it, which may call this setter again with the clamped
// value. For example, with range 0..100 and lower 10, setting 2 makes the inner call store 5 and
// report 5. The outer call then sees 5 != 10 and reports 5 again.
void RangeSlider::setLowerValue(double value) {
  // A non-finite value, or a control without a usable range, changes nothing.
  if (!isFiniteValue(value) || !isFiniteValue(minValue()) || !isFiniteValue(maxValue())) return;
  // Taken before clamping, so a value clamped back to what it was counts as no change in this
  // call.
  const double old = lowerValue_;
  lowerValue_ = value;
  synchronizeWithMasterValue(0);
  if (lowerValue_ != old)
    if (auto listener = delegate()) listener->rangeSliderLowerValueDidChange(*this, lowerValue_);
  // A redraw is asked for even when the value did not change.
  setNeedsDisplay();
}

void RangeSlider::setUpperValue(double value) {
  if (!isFiniteValue(value) || !isFiniteValue(minValue()) || !isFiniteValue(maxValue())) return;
  const double old = upperValue_;
  upperValue_ = value;
  synchronizeWithMasterValue(1);
  if (upperValue_ != old)
    if (auto listener = delegate()) listener->rangeSliderUpperValueDidChange(*this, upperValue_);
  setNeedsDisplay();
}

// Sends begin or end on every call, without comparing to the previous flag.
void RangeSlider::setTracking(bool tracking) {
  tracking_ = tracking;
  auto listener = delegate();
  if (!listener) return;
  if (tracking)
    listener->trackingDidBeginInRangeSlider(*this);
  else
    listener->trackingDidEndInRangeSlider(*this);
}

platform::Point RangeSlider::grabPointOfKnob(int knob) {
  // A zero knob width means no drawing has happened yet. The cell is drawn once offscreen at the
  // frame's size so that drawKnob fills the knob statics before the grab rects are read.
  if (RangeSliderCell::knobSize().width == 0) {
    // The knobs get their size at the first drawing, as the window would do it.
    auto image = platform::Image::make(frame().size);
    image->draw(
        [&](platform::GraphicsContext& context) { cell_->drawWithFrame(context, bounds()); });
  }
  const Rect grab = knob == 0 ? cell_->lowerKnobGrabRect() : cell_->upperKnobGrabRect();
  // For example, with knob width 20: a lower knob drawn at x 40 has grab rect 40..50, so its point
  // is x 45. An upper knob drawn at x 60 has grab rect starting at 70, so its point is 70 + 5 =
  // 75. Each is the middle of the visible half.
  const double quarter = RangeSliderCell::knobSize().width / 4;
  return {knob == 0 ? grab.midX() : grab.minX() + quarter, grab.midY()};
}

double RangeSlider::pointsPerUnit() const {
  const double span = maxValue() - minValue();
  // With width 200 and range 0..100 this gives 2. A zero, negative or NaN span gives 0.
  return span > 0 ? frame().size.width / span : 0;
}

void RangeSlider::synchronizeWithMasterValue(int master) {
  const double min = minValue();
  const double max = maxValue();
  // Written as a negated >= so that a NaN span also takes this branch. For example, min 0 and max
  // 8 gives 8 < 10, so both values become 4.
  if (!(max - min >= 2 * kMargin)) {
    // No room for both margins: the clamps would undo each other for ever.
    // Both values meet in the middle; the setter being run reports its own
    // value, the other one is reported by its setter.
    const double middle = (min + max) / 2;
    // The other setter runs this method again with its own master. That call sets its field to the
    // middle directly and finds the first value already there, so the recursion stops after one
    // level.
    if (master == 0) {
      lowerValue_ = middle;
      if (upperValue_ != middle) setUpperValue(middle);
    } else {
      upperValue_ = middle;
      if (lowerValue_ != middle) setLowerValue(middle);
    }
    return;
  }
  // Ordering against the master comes before the margin clamps. Each fix goes through a setter,
  // which recurses and may notify. For example, with lower 40, setting upper to 30 moves lower to
  // 30.
  if (master == 1 && lowerValue_ > upperValue_) setLowerValue(upperValue_);
  if (master == 0 && upperValue_ < lowerValue_) setUpperValue(lowerValue_);
  // These read the fields after any change above, and each clamp can trigger further clamps in the
  // setter it calls.
  if (lowerValue_ < min + kMargin) setLowerValue(min + kMargin);
  if (upperValue_ < min + kMargin) setUpperValue(min + kMargin);
  if (lowerValue_ > max - kMargin) setLowerValue(max - kMargin);
  if (upperValue_ > max - kMargin) setUpperValue(max - kMargin);
}

// --------------------------------------------------------- RangeSliderCell

Rect RangeSliderCell::knobDrawRectForValue(double value) const {
  // Without a slider there is no frame or range, so the rect is empty.
  if (!slider_) return Rect();
  const double width = slider_->frame().size.width;
  const double min = slider_->minValue();
  const double max = slider_->maxValue();
  // Maps the value linearly onto the width and centres the knob on it. For example, width 200,
  // range 0..100, value 25 and knob width 20 give 200*25/100 - 10 = 40. When max equals min the
  // division gives a non-finite x, which the drawing methods test for.
  const double x = width * (value - min) / (max - min) - s_knobSize.width / 2;
  // Only a flag of 0 lowers the knob by one point. -1 and 1 both give 0.
  const double y = s_isMavericksOrLater == 0 ? -1 : 0;
  return Rect(x, y, s_knobSize.width, s_knobSize.height);
}

Rect RangeSliderCell::lowerKnobDrawRect() const {
  return knobDrawRectForValue(slider_ ? slider_->lowerValue() : 0);
}

Rect RangeSliderCell::upperKnobDrawRect() const {
  return knobDrawRectForValue(slider_ ? slider_->upperValue() : 0);
}

Rect RangeSliderCell::lowerKnobGrabRect() const {
  Rect rect = lowerKnobDrawRect();
  // The lower grab area is the left half of the knob, which is the half its image keeps.
  rect.size.width /= 2;
  return rect;
}

Rect RangeSliderCell::upperKnobGrabRect() const {
  Rect rect = upperKnobDrawRect();
  // Shifted by half a knob but full width kept, so the upper grab area starts at the knob's centre
  // and reaches half a knob past its drawn right edge.
  rect.origin.x += s_knobSize.width / 2;
  return rect;
}

// Size is truncated to whole points. The standard knob is drawn twice: the lower image clears its
// right half and the upper image clears its left half, so each image shows the opposite half.
void RangeSliderCell::captureKnobImagesWithSize(Size size) {
  const double w = std::trunc(size.width);
  const double h = std::trunc(size.height);
  auto capture = [&](Rect cleared) {
    auto image = platform::Image::make(Size{w, h});
    image->draw(
        [&](platform::GraphicsContext& context) {
          context.save();
          drawStandardKnob(context, Rect(0, 0, w, h));
          context.clearRect(cleared);
          context.restore();
        },
        false);
    return image;
  };
  s_lowerKnob = capture(Rect(w / 2, 0, w / 2, h));
  s_upperKnob = capture(Rect(0, 0, w / 2, h));
  ++s_knobCaptures;
}

void RangeSliderCell::drawKnob(platform::GraphicsContext& context, Rect knobRect) {
  // Only the first call while no images exist uses knobRect. It fixes the shared size and version
  // flags for every cell until resetSharedStateForTesting.
  if (!s_lowerKnob) {
    s_knobSize = knobRect.size;
    s_isMavericksOrLater = isMavericksOrLater() ? 1 : 0;
    s_isYosemiteOrLater = isYosemiteOrLater() ? 1 : 0;
    captureKnobImagesWithSize(s_knobSize);
  }
  const Rect lower = lowerKnobDrawRect();
  const Rect upper = upperKnobDrawRect();
  // A control without a usable range has no place for its knobs.
  if (!isFiniteValue(lower.minX()) || !isFiniteValue(upper.minX())) return;
  // Both half-images are drawn at full knob size. The transparent halves let the two halves face
  // each other around the range.
  context.drawImage(*s_lowerKnob, lower, 1.0);
  context.drawImage(*s_upperKnob, upper, 1.0);
}

void RangeSliderCell::drawBarInside(platform::GraphicsContext& context, Rect barRect,
                                    bool flipped) {
  // With the flag set to 1, the cell's own single value is zeroed before the base bar is drawn.
  if (s_isYosemiteOrLater == 1) setDoubleValue(0);
  SliderCell::drawBarInside(context, barRect, flipped);
  if (!slider_) return;
  const Rect lower = lowerKnobDrawRect();
  const Rect upper = upperKnobDrawRect();
  // Starts at the lower knob's centre and is as wide as the distance between the knob origins, so
  // it ends at the upper knob's centre. For example, knobs at x 40 and 100 with width 20 give x 50
  // and width 60. Height is 4 only when the flag is 0.
  Rect range(lower.minX() + s_knobSize.width / 2, slider_->frame().size.height / 2 - 2,
             upper.minX() - lower.minX(), s_isMavericksOrLater != 0 ? barRect.size.height : 4);
  if (s_isYosemiteOrLater == 1) {
    // Shrinking by 2 and moving down by 1 keeps the bar on the same middle line.
    range.size.height -= 2;
    range.origin.y += 1;
  }
  if (!isFiniteValue(range.minX()) || !isFiniteValue(range.size.width)) return;
  // Opaque colour when the flag is 1, translucent otherwise.
  context.setColor(s_isYosemiteOrLater == 1 ? platform::Color{0.23, 0.6, 0.99, 1.0}
                                            : platform::Color{0, 0.5, 1.0, 0.3});
  context.fillRect(range);
}

bool RangeSliderCell::startTrackingAt(Point point, platform::View& controlView) {
  logRect(controlView.frame());
  // A press outside both grab areas sets neither flag, so drags move nothing, yet tracking still
  // begins.
  trackingLowerRange_ = lowerKnobGrabRect().contains(point);
  trackingUpperRange_ = upperKnobGrabRect().contains(point);
  if (slider_) slider_->setTracking(true);
  return true;
}

bool RangeSliderCell::continueTracking(Point lastPoint, Point currentPoint,
                                       platform::View& controlView) {
  // When the flag is 0, a last point at the origin is treated as having no previous point, which
  // makes the step 0.
  if (s_isMavericksOrLater == 0 && lastPoint.x == 0 && lastPoint.y == 0) lastPoint = currentPoint;
  const double high = controlView.bounds().size.width - kMargin;
  // Both points are kept kMargin points inside the bounds, so dragging past an edge adds no
  // further movement.
  currentPoint.x = std::min(std::max(currentPoint.x, kMargin), high);
  lastPoint.x = std::min(std::max(lastPoint.x, kMargin), high);
  if (!slider_) return true;
  // Converts points to value units. For example, a width of 200, a range of 0..100 and a 10-point
  // move give a step of 5. When both flags are set, both values move.
  const double step = (currentPoint.x - lastPoint.x) / slider_->frame().size.width *
                      (slider_->maxValue() - slider_->minValue());
  if (trackingLowerRange_) slider_->setLowerValue(slider_->lowerValue() + step);
  if (trackingUpperRange_) slider_->setUpperValue(slider_->upperValue() + step);
  return true;
}

void RangeSliderCell::stopTracking(Point lastPoint, Point stopPoint, platform::View& controlView,
                                   bool mouseIsUp) {
  // Flags are cleared before the base class and the delegate run, so neither sees a knob still
  // being tracked.
  trackingLowerRange_ = false;
  trackingUpperRange_ = false;
  SliderCell::stopTracking(lastPoint, stopPoint, controlView, mouseIsUp);
  if (slider_) slider_->setTracking(false);
}

bool RangeSliderCell::isMountainLionOrEarlier() {
  // The version is read only on the first call and then cached.
  if (s_isMountainLionOrEarlier < 0) {
    std::uint16_t major = 0, minor = 0;
    systemVersion(&major, &minor, nullptr);
    s_isMountainLionOrEarlier = isMountainLionOrEarlierVersion(major, minor) ? 1 : 0;
  }
  return s_isMountainLionOrEarlier == 1;
}

bool RangeSliderCell::isYosemiteOrLater() {
  // Not cached: the system version is read on every call. drawKnob keeps its own copy of the
  // result.
  std::uint16_t major = 0, minor = 0;
  systemVersion(&major, &minor, nullptr);
  return isYosemiteOrLaterVersion(major, minor);
}

void RangeSliderCell::logRect(Rect rect) {
  platform::logFormat("rect.origin.x: %f", rect.origin.x);
  platform::logFormat("rect.origin.y: %f", rect.origin.y);
  platform::logFormat("rect.size.width: %f", rect.size.width);
  platform::logFormat("rect.size.height: %f", rect.size.height);
}

Size RangeSliderCell::knobSize() {
  return s_knobSize;
}
int RangeSliderCell::knobCaptureCount() {
  return s_knobCaptures;
}

void RangeSliderCell::resetSharedStateForTesting() {
  // Sets every shared value back to unset, so the next drawKnob captures the images and reads the
  // versions again.
  s_lowerKnob.reset();
  s_upperKnob.reset();
  s_knobSize = Size{0, 0};
  s_isMavericksOrLater = -1;
  s_isYosemiteOrLater = -1;
  s_isMountainLionOrEarlier = -1;
  s_knobCaptures = 0;
}
