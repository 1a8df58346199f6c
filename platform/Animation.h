#pragma once
// Implicit animation of view frames and alpha values. Through an animator the
// model value (frame(), alphaValue()) changes at once; what is drawn
// (presentationFrame(), presentationAlphaValue()) follows on the run loop's
// clock over the current group's duration. Main thread only.
#include <functional>
#include <memory>

#include "platform/Geometry.h"

namespace platform {

class View;

// The current animation group. Groups nest; changes made through an
// animator take the innermost group's duration.
class AnimationContext {
 public:
  static constexpr double kDefaultDuration = 0.25;

  static void beginGrouping();
  // The completion runs on the main queue once every animation started in
  // the group has finished (at once, later, when none was started).
  static void endGrouping();
  static AnimationContext& currentContext();

  // beginGrouping, changes, endGrouping in one call.
  static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                std::function<void()> completion = {});

  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  void setCompletionHandler(std::function<void()> completion) {
    completion_ = std::move(completion);
  }

  struct Group;

 private:
  friend class Animator;
  double duration_ = kDefaultDuration;
  std::function<void()> completion_;
  std::shared_ptr<Group> group_;
};

// The animator proxy of one view.
class Animator {
 public:
  explicit Animator(std::shared_ptr<View> view) : view_(std::move(view)) {}
  void setFrame(Rect frame);
  void setFrameOrigin(Point origin);
  void setAlphaValue(double alpha);

  // Animations still running (tests and benchmarks).
  static int runningAnimationCount();

 private:
  std::shared_ptr<View> view_;
};

inline Animator animator(std::shared_ptr<View> view) {
  return Animator(std::move(view));
}

}  // namespace platform
