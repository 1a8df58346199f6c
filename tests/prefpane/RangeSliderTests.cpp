/*
 * Exercises a two-valued range slider: its setters keep each value five units inside the min/max
 * range and push the other value when the two cross, reporting changes to a delegate. Mouse
 * tracking moves one knob per drag, between begin and end notifications. The slider's cell draws
 * the bar and two half-knobs. A Recorder delegate logs each notification as a short string, and
 * the fixture attaches it to each slider it builds only after setting the values, so setup changes
 * are not heard. Drawing once through the cell fixes the shared knob size and captures the
 * half-knobs, which the tracking tests and the later bar tests depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/GraphicsContext.h"
#include "platform/Image.h"
#include "prefpane/PaneFixture.h"

namespace range_slider_tests {

namespace {

// Logs delegate calls in order, with values rounded to the nearest integer by lround, so 49.5 is
// logged as "lower 50".
class Recorder : public RangeSliderDelegate {
 public:
  void trackingDidBeginInRangeSlider(RangeSlider&) override { heard.push_back("begin"); }
  void trackingDidEndInRangeSlider(RangeSlider&) override { heard.push_back("end"); }
  void rangeSliderLowerValueDidChange(RangeSlider&, double value) override {
    heard.push_back("lower " + std::to_string(static_cast<int>(std::lround(value))));
  }
  void rangeSliderUpperValueDidChange(RangeSlider&, double value) override {
    heard.push_back("upper " + std::to_string(static_cast<int>(std::lround(value))));
  }
  // Returns everything heard so far and empties the log, so each expectation sees only the calls
  // made since the previous take.
  std::vector<std::string> take() { return std::exchange(heard, {}); }
  std::vector<std::string> heard;
};

class RangeSliderTest : public PaneTest {
 protected:
  // Sets min and max before lower and upper so the values are clamped against the final range, and
  // attaches the recorder last so none of these setup clamps reach the log; the default width of
  // 340 points over 30..200 gives 2 points per unit.
  std::shared_ptr<RangeSlider> make(double min, double max, double lower, double upper,
                                    double width = 340) {
    auto slider = std::make_shared<RangeSlider>(platform::Rect(0, 0, width, 22));
    slider->setMinValue(min);
    slider->setMaxValue(max);
    slider->setLowerValue(lower);
    slider->setUpperValue(upper);
    slider->setDelegate(recorder);
    return slider;
  }
  // Draws once, as the window would: the knob size is known from then on.
  static std::shared_ptr<platform::Image> draw(RangeSlider& slider) {
    auto image = platform::Image::make(slider.frame().size);
    image->draw([&](platform::GraphicsContext& context) {
      slider.rangeCell().drawWithFrame(context, slider.bounds());
    });
    return image;
  }
  // Shared by every slider the fixture makes, so a test that builds several sliders hears all of
  // them in one log.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Lower 30 is raised to min + 5 = 35 and upper 200 is lowered to max - 5 = 195; each clamped set
// is expected to report its final value twice, and a set that crosses the other value reports the
// pushed value before the one that was set.
TEST_F(RangeSliderTest, SettersClampAndReportNestedChangesFirst) {
  auto slider = make(30, 200, 50, 85);
  slider->setLowerValue(30);
  EXPECT_EQ(slider->lowerValue(), 35);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"lower 35", "lower 35"}));
  slider->setUpperValue(200);
  EXPECT_EQ(slider->upperValue(), 195);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"upper 195", "upper 195"}));

  slider->setUpperValue(100);
  recorder->take();
  slider->setLowerValue(120);  // above the upper value: pushes it up, reported first
  EXPECT_EQ(slider->upperValue(), 120);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"upper 120", "lower 120"}));
  slider->setUpperValue(60);
  EXPECT_EQ(slider->lowerValue(), 60);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"lower 60", "upper 60"}));

  // Clearing the flag first shows that even an unchanged value marks the slider for redraw.
  slider->setNeedsDisplay(false);
  slider->setLowerValue(60);
  EXPECT_TRUE(recorder->take().empty()) << "the same value is not reported";
  EXPECT_TRUE(slider->needsDisplay()) << "but redrawn";
}

TEST_F(RangeSliderTest, NarrowRangesEndInTheMiddleAndNonFiniteValuesChangeNothing) {
  // On 0..10 the two margins meet at 5, so both values land there whatever was asked.
  auto exact = make(0, 10, 2, 8);
  EXPECT_EQ(exact->lowerValue(), 5);
  EXPECT_EQ(exact->upperValue(), 5);

  // On 0..6 the margins cross (min + 5 = 5 is above max - 5 = 1), so both values are held at the
  // middle, 3.
  auto narrow = make(0, 6, 3, 3);
  recorder->take();
  narrow->setLowerValue(1);  // would recurse without end
  EXPECT_EQ(narrow->lowerValue(), 3);
  EXPECT_EQ(narrow->upperValue(), 3);
  EXPECT_TRUE(recorder->take().empty()) << "both already sat in the middle";
  // Built without make so the delegate is attached before the first value is set; a single set of
  // 5 is expected to give exactly one report per value, both at 3.
  auto fresh = std::make_shared<RangeSlider>(platform::Rect(0, 0, 100, 22));
  fresh->setMinValue(0);
  fresh->setMaxValue(6);
  fresh->setDelegate(recorder);
  fresh->setUpperValue(5);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"lower 3", "upper 3"})) << "each once";

  auto slider = make(30, 200, 50, 85);
  recorder->take();
  // NaN and infinity are rejected outright rather than clamped, leaving 50 and 85 untouched and
  // unreported.
  slider->setLowerValue(std::numeric_limits<double>::quiet_NaN());
  slider->setUpperValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(slider->lowerValue(), 50);
  EXPECT_EQ(slider->upperValue(), 85);
  EXPECT_TRUE(recorder->take().empty());

  draw(*slider);                         // the knob size is known from here on
  // With zero width the value per point comes out not-a-number, so dragging the lower knob from x
  // = -5 to 20 keeps 50, while begin and end are still sent.
  auto thin = make(30, 200, 50, 85, 0);  // no width: every step is not a number
  recorder->take();
  thin->trackMouseDown({-5, 5});
  ASSERT_TRUE(thin->rangeCell().trackingLowerRange());
  thin->trackMouseDragged({20, 5});
  thin->trackMouseUp({20, 5});
  EXPECT_EQ(thin->lowerValue(), 50);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"begin", "end"}));
  // With min equal to max there is no span to place knobs on, so a row at y = 11 is sampled every
  // 5 points across the full 340 width and must stay mostly transparent.
  auto flat = make(40, 40, 40, 40);  // no range: no place for the knobs
  auto image = draw(*flat);
  for (double x = 0; x < 340; x += 5)
    EXPECT_LT(image->colorAt({x, 11}).alpha, 0.5) << "no knob at " << x;
}

// A 400-point drag right from the lower knob's centre, far past the end, is expected to stop the
// lower value at max - 5 = 195 and push the upper one with it, with begin and end sent once each
// around the value reports.
TEST_F(RangeSliderTest, DraggingTheLowerKnobPushesTheUpperOneAndStopsAtTheMargin) {
  auto slider = make(30, 200, 50, 85);
  draw(*slider);
  // The size is static and known only after a draw; the grab rectangles used below depend on it.
  EXPECT_EQ(RangeSliderCell::knobSize(), (platform::Size{20, 20}));
  recorder->take();
  auto grab = slider->rangeCell().lowerKnobGrabRect();
  platform::Point at{grab.midX(), 10};
  slider->trackMouseDown(at);
  for (int i = 0; i < 400; ++i) slider->trackMouseDragged({at.x + i, 10});
  slider->trackMouseUp({at.x + 400, 10});
  EXPECT_NEAR(slider->lowerValue(), 195, 1e-9);
  EXPECT_NEAR(slider->upperValue(), 195, 1e-9);
  auto heard = recorder->take();
  EXPECT_EQ(heard.front(), "begin");
  EXPECT_EQ(heard.back(), "end");
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "begin"), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "end"), 1);
}

TEST_F(RangeSliderTest, DraggingTheUpperKnobDownPastTheLowerOnePushesItToTheMargin) {
  auto slider = make(30, 200, 50, 85);  // 2 points a value on 340 points
  draw(*slider);
  recorder->take();
  auto grab = slider->rangeCell().upperKnobGrabRect();
  platform::Point at{grab.minX() + 5, 10};
  slider->trackMouseDown(at);
  // 45 below 85: past the lower knob, which goes down with it.
  for (int i = 1; i <= 90; ++i) slider->trackMouseDragged({at.x - i, 10});
  // At 2 points per unit, 90 points left is 45 units: upper goes from 85 to 40, and lower, which
  // sat at 50, is pushed along once upper passes it.
  EXPECT_NEAR(slider->upperValue(), 40, 1e-9);
  EXPECT_NEAR(slider->lowerValue(), 40, 1e-9);
  auto heard = recorder->take();
  EXPECT_EQ(heard.front(), "begin");
  EXPECT_NE(std::find(heard.begin(), heard.end(), "lower 45"), heard.end());
  // Each 1-point step is 0.5 units, so the pushed lower value takes 49.5, 49, ..., 40, which is
  // (49.5 - 40) / 0.5 + 1 = 20 reports.
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                          [](const auto& s) { return s.rfind("lower", 0) == 0; }),
            20) << "the lower value follows from 49.5 down to 40";
  // On past the left end: both stop at min + 5.
  for (int i = 91; i <= 400; ++i) slider->trackMouseDragged({at.x - i, 10});
  slider->trackMouseUp({at.x - 400, 10});
  // 35 is min + 5, the same margin the setters keep.
  EXPECT_NEAR(slider->upperValue(), 35, 1e-9);
  EXPECT_NEAR(slider->lowerValue(), 35, 1e-9);
  EXPECT_EQ(recorder->take().back(), "end");
}

// At 2 points per unit, the knobs for 50 and 85 sit near x = 40 and x = 110, so a press at 300
// grabs neither.
TEST_F(RangeSliderTest, ADragOffBothKnobsMovesNothingButStillBeginsAndEnds) {
  auto slider = make(30, 200, 50, 85);
  draw(*slider);
  recorder->take();
  slider->trackMouseDown({300, 10});
  slider->trackMouseDragged({250, 10});
  slider->trackMouseUp({250, 10});
  EXPECT_EQ(slider->lowerValue(), 50);
  EXPECT_EQ(slider->upperValue(), 85);
  EXPECT_EQ(recorder->take(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(RangeSliderTest, TheFirstBarIsDrawnBeforeAnyKnobWithoutTheNewerAdjustments) {
  auto slider = make(30, 200, 64, 149);  // value positions 68 and 238 of 340
  auto bar = [&] {
    auto image = platform::Image::make(slider->frame().size);
    image->draw([&](platform::GraphicsContext& context) {
      // Draws only the bar, into a rect 4 points high starting at y = 9, so its top and bottom
      // rows are sampled at 9.5 and 12.5 and its middle at 10.5.
      slider->rangeCell().drawBarInside(context, platform::Rect(10, 9, 320, 4), true);
    });
    return image;
  };
  auto first = bar();
  // No draw has happened yet, so the half-knobs have not been captured and the bar takes its
  // first, translucent style.
  EXPECT_EQ(RangeSliderCell::knobCaptureCount(), 0);
  // The older translucent colour over the bar's whole height, from the lower
  // value's position on.
  for (double y : {9.5, 12.5}) {
    EXPECT_GT(first->colorAt({70, y}).blue, 0.5) << y;
    EXPECT_LT(first->colorAt({70, y}).alpha, 0.6) << y;
  }
  // The fill spans the value positions 68 to 238: x = 66 and x = 239 lie outside it, and x = 237
  // lies inside.
  EXPECT_EQ(first->colorAt({66, 10.5}).blue, 0);
  EXPECT_GT(first->colorAt({237, 10.5}).blue, 0.5);
  EXPECT_EQ(first->colorAt({239, 10.5}).blue, 0);

  draw(*slider);  // from now on as on 10.10 and later: two points lower, opaque
  auto later = bar();
  // After the capture, the fill shrinks to the middle rows and becomes an opaque blue.
  EXPECT_EQ(later->colorAt({70, 9.5}).blue, 0);
  EXPECT_EQ(later->colorAt({70, 12.5}).blue, 0);
  const auto fill = later->colorAt({70, 10.5});
  EXPECT_NEAR(fill.red, 0.23, 0.01);
  EXPECT_NEAR(fill.green, 0.6, 0.01);
  EXPECT_NEAR(fill.blue, 0.99, 0.01);
  EXPECT_EQ(fill.alpha, 1);
}

TEST_F(RangeSliderTest, EachValueShowsOnlyItsHalfKnob) {
  auto slider = make(30, 200, 64, 149);  // value positions 68 and 238 of 340
  auto image = draw(*slider);
  // Samples at y = 4, above the bar, 5 points either side of each value position: only the outer
  // side of each value is covered.
  EXPECT_GT(image->colorAt({63, 4}).alpha, 0.9) << "the lower half-knob lies left of its value";
  EXPECT_LT(image->colorAt({73, 4}).alpha, 0.1);
  EXPECT_LT(image->colorAt({233, 4}).alpha, 0.1);
  EXPECT_GT(image->colorAt({243, 4}).alpha, 0.9) << "the upper half-knob lies right of its value";
  // 170 is the middle of the 340-point slider.
  EXPECT_LT(image->colorAt({170, 4}).alpha, 0.1) << "no standard knob at the slider's own value";
}

// Two sliders of different widths and a repeated draw still leave the capture count at 1 and the
// knob size unchanged.
TEST_F(RangeSliderTest, HalfKnobsAreCapturedOncePerProcess) {
  auto first = make(30, 200, 50, 85);
  draw(*first);
  auto second = make(0, 100, 20, 80, 500);
  draw(*second);
  draw(*first);
  EXPECT_EQ(RangeSliderCell::knobCaptureCount(), 1);
  EXPECT_EQ(RangeSliderCell::knobSize(), (platform::Size{20, 20}));
}

}  // namespace

}  // namespace range_slider_tests
