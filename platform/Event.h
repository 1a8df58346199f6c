#pragma once
// Input events as the event tap, the event monitors and the application see
// them: mouse buttons, pointer moves, keys, modifier changes and the scroll
// wheel, numbered as the desktop's event services number them.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Geometry.h"

namespace platform {

class TrackingArea;

enum EventType : std::uint32_t {
  kEventNull = 0,
  kEventLeftMouseDown = 1,
  kEventLeftMouseUp = 2,
  kEventRightMouseDown = 3,
  kEventRightMouseUp = 4,
  kEventMouseMoved = 5,
  kEventLeftMouseDragged = 6,
  kEventRightMouseDragged = 7,
  kEventMouseEntered = 8,
  kEventMouseExited = 9,
  kEventKeyDown = 10,
  kEventKeyUp = 11,
  kEventFlagsChanged = 12,
  kEventScrollWheel = 22,
  // Notices an event tap's callback receives when the system turned the tap
  // off: its callback took too long, or the user (trust) took it away.
  kEventTapDisabledByTimeout = 0xFFFFFFFE,
  kEventTapDisabledByUserInput = 0xFFFFFFFF,
};

// A set of event types: bit n stands for type n.
using EventMask = std::uint64_t;
constexpr EventMask eventMaskBit(EventType type) {
  return type < 64 ? (EventMask{1} << type) : 0;
}
inline constexpr EventMask kEventMaskAny = ~EventMask{0};

struct Event {
  EventType type = kEventNull;
  std::uint16_t keyCode = 0;
  // Modifier flag bits as in KeyCodes.h (Shift 0x20000, Control 0x40000,
  // Option 0x80000, Command 0x100000, ...).
  std::uint64_t flags = 0;
  // Global display coordinates: origin at the top left of the main display,
  // y growing downward.
  Point location;
  double scrollDeltaX = 0;
  double scrollDeltaY = 0;
  // Clock seconds when the event happened.
  double timestamp = 0;
  // The window the event is meant for; 0 when none.
  long windowNumber = 0;
  std::string characters;
  std::string charactersIgnoringModifiers;
  bool isARepeat = false;
  // Entered and exited events: the tracking area the pointer crossed.
  std::shared_ptr<TrackingArea> trackingArea;

  bool isKeyEvent() const { return type == kEventKeyDown || type == kEventKeyUp; }
  bool isMouseDown() const { return type == kEventLeftMouseDown || type == kEventRightMouseDown; }
  bool isMouseUp() const { return type == kEventLeftMouseUp || type == kEventRightMouseUp; }
  bool isMouseDragged() const {
    return type == kEventLeftMouseDragged || type == kEventRightMouseDragged;
  }

  // The location in the application's global coordinates: origin at the
  // bottom left of the primary screen, y up.
  Point globalLocation() const;
  // The location in the base coordinates of the event's window (origin at
  // its bottom left, y up); the global location when it has no window of ours.
  Point locationInWindow() const;

  // An application key event made from its parts.
  static Event keyEvent(EventType type, Point location, std::uint64_t modifierFlags,
                        double timestamp, long windowNumber, const std::string& characters,
                        const std::string& charactersIgnoringModifiers, bool isARepeat,
                        std::uint16_t keyCode);
};

// Between the display coordinates of events (top left, y down) and the
// application's global coordinates (bottom left, y up); the main display
// is the primary screen.
Point displayPointFromGlobal(Point global);
Point globalPointFromDisplay(Point display);

}  // namespace platform
