#pragma once
// A horizontal slider: a bar between a minimum and a maximum and a knob at
// the value. The cell does the work (tracking the pointer, drawing the bar
// and the knob), so a control with another behaviour installs a subclass of
// SliderCell. A drag sends the action once per pointer step.
#include <functional>
#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/View.h"

namespace platform {

class Slider;

class SliderCell {
 public:
  // The standard knob's size; the bar lies where the knob's centre can go.
  static constexpr double kKnobSize = 20;
  // The bar's fill up to the value.
  static Color filledBarColor() { return {0.23, 0.6, 0.99, 1}; }

  virtual ~SliderCell() = default;

  double minValue() const { return minValue_; }
  void setMinValue(double value) { minValue_ = value; }
  double maxValue() const { return maxValue_; }
  void setMaxValue(double value) { maxValue_ = value; }
  // Kept within minimum and maximum; a non-finite value is refused.
  double doubleValue() const { return value_; }
  void setDoubleValue(double value);

  // The control the cell belongs to; not owned.
  Slider* controlView() const { return control_; }

  // Tracking, in the control's coordinates. The standard cell moves the knob
  // to the pointer and has the control send its action.
  virtual bool startTrackingAt(Point point, View& controlView);
  virtual bool continueTracking(Point lastPoint, Point currentPoint, View& controlView);
  virtual void stopTracking(Point lastPoint, Point stopPoint, View& controlView, bool mouseIsUp);

  // The bar first, then the knob.
  void drawWithFrame(GraphicsContext& context, Rect frame);
  virtual void drawBarInside(GraphicsContext& context, Rect barRect, bool flipped);
  virtual void drawKnob(GraphicsContext& context, Rect knobRect);
  // The standard knob, drawable into any rectangle (an off-screen image too).
  void drawStandardKnob(GraphicsContext& context, Rect knobRect) const;

  Rect knobRect(Rect frame) const;
  Rect barRect(Rect frame) const;
  // The value a pointer at x (control coordinates) stands for.
  double valueAtX(double x, Rect frame) const;

 private:
  friend class Slider;
  Slider* control_ = nullptr;
  double minValue_ = 0;
  double maxValue_ = 1;
  double value_ = 0;
};

class Slider : public View {
 public:
  using Action = std::function<void(const std::shared_ptr<Slider>& sender)>;

  explicit Slider(Rect frame = {});
  ~Slider() override;

  const std::shared_ptr<SliderCell>& cell() const { return cell_; }
  // Replaces the cell; the new one keeps its own minimum, maximum and value.
  void setCell(std::shared_ptr<SliderCell> cell);

  double minValue() const { return cell_->minValue(); }
  void setMinValue(double value);
  double maxValue() const { return cell_->maxValue(); }
  void setMaxValue(double value);
  double doubleValue() const { return cell_->doubleValue(); }
  void setDoubleValue(double value);
  float floatValue() const { return static_cast<float>(doubleValue()); }
  void setFloatValue(float value) { setDoubleValue(value); }
  int intValue() const { return static_cast<int>(doubleValue()); }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }

  void setTarget(std::weak_ptr<void> target) {
    target_ = std::move(target);
    hasTarget_ = true;
  }
  void setAction(Action action) { action_ = std::move(action); }
  bool sendAction();

  // Pointer steps in the control's coordinates, as the user's drag makes
  // them: one start, any number of steps, one stop.
  void trackMouseDown(Point point);
  void trackMouseDragged(Point point);
  void trackMouseUp(Point point);
  bool isTracking() const { return tracking_; }

  // For scripts and assistive tools: the knobs (the only one is 0; a
  // two-valued slider has 0 lower and 1 upper), the point where each is
  // grabbed, its value, and how far the pointer moves per unit of value.
  virtual int numberOfKnobs() const { return 1; }
  virtual double valueOfKnob(int) const { return doubleValue(); }
  virtual Point grabPointOfKnob(int);
  virtual double pointsPerUnit() const;

  bool isFlipped() const override { return true; }
  void mouseDown(const Event& event) override;
  void mouseDragged(const Event& event) override;
  void mouseUp(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::shared_ptr<SliderCell> cell_;
  std::string label_;
  bool enabled_ = true;
  bool tracking_ = false;
  Point lastPoint_;
  std::weak_ptr<void> target_;
  bool hasTarget_ = false;
  Action action_;
};

}  // namespace platform
