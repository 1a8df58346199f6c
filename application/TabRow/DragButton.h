#pragma once
// The button of a row's move handle: it reports the press and the release to
// its target instead of sending an action, and watches the mouse buttons so
// that a release it never receives still ends the press.
#include <memory>
#include <optional>

#include "platform/Button.h"
#include "platform/Event.h"

class Timer;

class DragButtonTarget {
 public:
  virtual ~DragButtonTarget() = default;
  virtual void mouseDownInButton(const platform::Event& event) = 0;
  virtual void mouseUpForButton(const platform::Event& event) = 0;
};

class DragButton : public platform::Button {
 public:
  static constexpr double kWatchInterval = 0.1;

  explicit DragButton(platform::Rect frame = {}) : Button(frame) {}
  ~DragButton() override;

  std::shared_ptr<DragButtonTarget> dragTarget() const { return dragTarget_.lock(); }
  void setDragTarget(const std::shared_ptr<DragButtonTarget>& target) { dragTarget_ = target; }

  void mouseDown(const platform::Event& event) override;
  // A release without a press (the system's own after the watch ended the
  // press, or a stray one) is ignored.
  void mouseUp(const platform::Event& event) override;

  std::shared_ptr<Timer> timer() const { return timer_; }
  void setTimer(const std::shared_ptr<Timer>& timer) { timer_ = timer; }
  bool isHighlighted() const { return highlighted_; }

 private:
  std::weak_ptr<DragButtonTarget> dragTarget_;
  std::shared_ptr<Timer> timer_;
  std::optional<platform::Event> mouseDownEvent_;
  bool highlighted_ = false;
};
