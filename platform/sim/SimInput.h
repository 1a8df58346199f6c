#pragma once
// The user's hands on the simulated desktop: keys, pointer, clicks, scrolls,
// typed text and answers to alerts. Each act updates the desktop's state and
// is handed to the installed event sink (the event tap's stand-in).
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/Geometry.h"

namespace platform::sim {

struct InputEvent {
  enum class Type { KeyDown, KeyUp, FlagsChanged, MouseDown, MouseUp, MouseMoved, ScrollWheel };
  Type type = Type::KeyDown;
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
  Point location;  // global, origin at the bottom left of the primary screen
  bool rightButton = false;
  double deltaX = 0;
  double deltaY = 0;
};

class SimInput {
 public:
  static SimInput& shared();
  void reset();

  void postKey(std::uint16_t keyCode, bool down);
  void postMouseMove(Point global);
  void postClick(Point global, bool rightButton);
  void postScroll(double dx, double dy);
  // Types into the front application (recorded as a "type" event).
  void typeText(const std::string& text);

  // Answers for alerts and dialogs, taken in order.
  void queueAnswer(const std::string& button);
  std::optional<std::string> takeAnswer();

  bool isKeyDown(std::uint16_t keyCode) const;
  std::uint64_t modifierFlags() const;

  using Sink = std::function<void(const InputEvent&)>;
  void setSink(Sink sink);

 private:
  void deliver(const InputEvent& event);
  mutable std::mutex mutex_;
  std::set<std::uint16_t> down_;
  std::uint64_t flags_ = 0;
  std::deque<std::string> answers_;
  Sink sink_;
};

}  // namespace platform::sim
