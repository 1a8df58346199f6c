#pragma once
// A transparent view laid over another view that takes the mouse, scroll and
// key events falling on it and hands the kinds its flags choose to its
// delegate; the rest are swallowed. For half a second after one of the
// application's pop-up menus closes, every event capture view ignores
// mouse-ups, so the release of the click that closed a menu does not also
// act on the item under it.
#include <cstdint>
#include <memory>

#include "platform/View.h"

class EventCaptureView;

// Every operation is optional: the default drops the event.
class EventCaptureViewDelegate {
 public:
  virtual ~EventCaptureViewDelegate() = default;
  virtual void scrollWheel(const platform::Event&, EventCaptureView&) {}
  virtual void mouseDown(const platform::Event&, EventCaptureView&) {}
  virtual void mouseUp(const platform::Event&, EventCaptureView&) {}
  virtual void rightMouseDown(const platform::Event&, EventCaptureView&) {}
  virtual void rightMouseUp(const platform::Event&, EventCaptureView&) {}
  virtual void keyDown(const platform::Event&, EventCaptureView&) {}
};

inline constexpr std::uint32_t kEventCaptureScrollWheel = 1;
inline constexpr std::uint32_t kEventCaptureMouseDown = 2;
inline constexpr std::uint32_t kEventCaptureMouseUp = 4;
inline constexpr std::uint32_t kEventCaptureRightMouseDown = 8;
inline constexpr std::uint32_t kEventCaptureRightMouseUp = 16;
inline constexpr std::uint32_t kEventCaptureKeyDown = 32;

class EventCaptureView : public platform::View {
 public:
  explicit EventCaptureView(platform::Rect frame);

  std::shared_ptr<EventCaptureViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<EventCaptureViewDelegate>& delegate) {
    delegate_ = delegate;
  }
  std::uint32_t eventFlags() const { return eventFlags_; }
  void setEventFlags(std::uint32_t flags) { eventFlags_ = flags; }

  void scrollWheel(const platform::Event& event) override;
  void mouseDown(const platform::Event& event) override;
  void mouseUp(const platform::Event& event) override;
  void rightMouseDown(const platform::Event& event) override;
  void rightMouseUp(const platform::Event& event) override;
  void keyDown(const platform::Event& event) override;

  // Starts the half second of ignored mouse-ups. A second call within it
  // does not extend it: the flag clears 0.5 s after the earlier call.
  static void notePopUpMenuDidClose();
  // Whether mouse-ups are ignored now (shared by all event capture views).
  static bool ignoresMouseUps();

 private:
  std::weak_ptr<EventCaptureViewDelegate> delegate_;
  std::uint32_t eventFlags_ = 31;
};
