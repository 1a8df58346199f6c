#pragma once
// A slider with a lower and an upper value, shown as two half-knobs with a
// coloured bar between them. Both values keep 5 units from the ends:
// min + 5 <= lower <= upper <= max - 5.
#include <cstdint>
#include <memory>

#include "platform/Image.h"
#include "platform/Slider.h"

class RangeSlider;

// Every operation is optional.
class RangeSliderDelegate {
 public:
  virtual ~RangeSliderDelegate() = default;
  virtual void trackingDidBeginInRangeSlider(RangeSlider&) {}
  virtual void trackingDidEndInRangeSlider(RangeSlider&) {}
  virtual void rangeSliderLowerValueDidChange(RangeSlider&, double) {}
  virtual void rangeSliderUpperValueDidChange(RangeSlider&, double) {}
};

class RangeSliderCell : public platform::SliderCell {
 public:
  RangeSlider* slider() const { return slider_; }
  void setSlider(RangeSlider* slider) { slider_ = slider; }
  bool trackingLowerRange() const { return trackingLowerRange_; }
  void setTrackingLowerRange(bool flag) { trackingLowerRange_ = flag; }
  bool trackingUpperRange() const { return trackingUpperRange_; }
  void setTrackingUpperRange(bool flag) { trackingUpperRange_ = flag; }

  // In the control's coordinates.
  platform::Rect lowerKnobDrawRect() const;
  platform::Rect upperKnobDrawRect() const;
  platform::Rect lowerKnobGrabRect() const;
  platform::Rect upperKnobGrabRect() const;

  void captureKnobImagesWithSize(platform::Size size);

  bool startTrackingAt(platform::Point point, platform::View& controlView) override;
  bool continueTracking(platform::Point lastPoint, platform::Point currentPoint,
                        platform::View& controlView) override;
  void stopTracking(platform::Point lastPoint, platform::Point stopPoint,
                    platform::View& controlView, bool mouseIsUp) override;
  void drawKnob(platform::GraphicsContext& context, platform::Rect knobRect) override;
  void drawBarInside(platform::GraphicsContext& context, platform::Rect barRect,
                     bool flipped) override;

  static bool isMountainLionOrEarlier();
  static bool isMavericksOrLater() { return !isMountainLionOrEarlier(); }
  static bool isYosemiteOrLater();
  static void logRect(platform::Rect rect);

  // The half-knobs, knob size and version flags are made at the first knob
  // drawing of the process. Inspection and reset for tests.
  static platform::Size knobSize();
  static int knobCaptureCount();
  static void resetSharedStateForTesting();

 private:
  platform::Rect knobDrawRectForValue(double value) const;

  bool trackingLowerRange_ = false;
  bool trackingUpperRange_ = false;
  RangeSlider* slider_ = nullptr;
};

class RangeSlider : public platform::Slider {
 public:
  explicit RangeSlider(platform::Rect frame = {});

  double lowerValue() const { return lowerValue_; }
  double upperValue() const { return upperValue_; }
  void setLowerValue(double value);
  void setUpperValue(double value);
  bool tracking() const { return tracking_; }
  void setTracking(bool tracking);
  std::shared_ptr<RangeSliderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<RangeSliderDelegate>& delegate) { delegate_ = delegate; }

  // 0: the lower value was set; 1: the upper one.
  void synchronizeWithMasterValue(int master);

  RangeSliderCell& rangeCell() const { return *cell_; }

  int numberOfKnobs() const override { return 2; }
  double valueOfKnob(int knob) const override { return knob == 0 ? lowerValue_ : upperValue_; }
  // The middle of the visible half-knob.
  platform::Point grabPointOfKnob(int knob) override;
  double pointsPerUnit() const override;

 private:
  void setup();

  bool tracking_ = false;
  double lowerValue_ = 0;
  double upperValue_ = 0;
  std::weak_ptr<RangeSliderDelegate> delegate_;
  std::shared_ptr<RangeSliderCell> cell_;
};
