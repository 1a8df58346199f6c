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
#include <vector>

#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"

namespace platform::sim {

struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    FlagsChanged,
    MouseDown,
    MouseUp,
    MouseMoved,
    ScrollWheel,
    MouseDragged
  };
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
  // The parts of a press, drag and release: the button goes down, the
  // pointer moves with it held, the button goes up. Between a mouse down
  // and its mouse up the button stays held: pointer moves are drags.
  void postMouseDown(Point global, bool rightButton);
  void postMouseDragged(Point global, bool rightButton);
  void postMouseUp(Point global, bool rightButton);
  // Types into whatever has the keyboard: an open alert or dialog that
  // takes text gets it whole; otherwise it is recorded as a "type" event for
  // the front application and typed key by key (US layout, Shift held for
  // shifted characters), so that taps and monitors see the keys; characters
  // without a key go to the text sink in their turn.
  void typeText(const std::string& text);

  // Answers for alerts and dialogs, taken in order.
  void queueAnswer(const std::string& button);
  std::optional<std::string> takeAnswer();

  bool isKeyDown(std::uint16_t keyCode) const;
  std::uint64_t modifierFlags() const;
  // The button held since a mouse down (true: the right one); none when
  // no button is held.
  std::optional<bool> heldButton() const;

  using Sink = std::function<void(const InputEvent&)>;
  void setSink(Sink sink);
  using TextSink = std::function<void(const std::string&)>;
  void setTextSink(TextSink sink);

  // An open menu or a running alert: the window that holds the user's
  // attention. It is asked about each event before the sink: what it takes
  // (true) goes no further, the rest goes on to the sink (the event tap and
  // the application). It also gets typed text before the front application
  // does and hears of every queued answer. Only the innermost (last added)
  // handler is asked.
  struct ModalInputHandler {
    std::function<bool(const InputEvent&)> event;  // true: the event was taken
    std::function<bool(const std::string&)> text;  // true: the text went there
    std::function<void()> answerQueued;
  };
  long addModalInputHandler(ModalInputHandler handler);
  void removeModalInputHandler(long token);
  // How many acts the user has made so far (events, typed text, answers);
  // a nested run on the manual clock uses it to tell a waiting dialog from
  // an abandoned one.
  std::uint64_t actCount() const;

  // Called by the sink while it handles an event that was swallowed. A
  // modal handler has had its look before the sink, so nothing more follows
  // from it at present; it is kept for sinks that mark what they took.
  void swallowCurrentEvent();

 private:
  friend class NeverDestroyed<SimInput>;
  void deliver(const InputEvent& event);
  void postPointer(InputEvent::Type type, Point global, bool rightButton,
                   std::optional<unsigned> pressedButtons);
  std::optional<ModalInputHandler> innermostHandler() const;
  mutable std::mutex mutex_;
  std::set<std::uint16_t> down_;
  std::uint64_t flags_ = 0;
  std::optional<bool> heldButton_;
  std::deque<std::string> answers_;
  Sink sink_;
  TextSink textSink_;
  std::vector<std::pair<long, ModalInputHandler>> handlers_;
  long nextHandlerToken_ = 1;
  std::uint64_t acts_ = 0;
};

}  // namespace platform::sim
