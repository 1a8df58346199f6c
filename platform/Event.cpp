/*
 * Converts event locations between display coordinates and the application's global ones through
 * the shared simulated screens, finds an event's point in its window, and builds key events from
 * their parts.
 */
#include "platform/Event.h"

#include "platform/Window.h"
#include "platform/sim/SimScreens.h"

namespace platform {

Point displayPointFromGlobal(Point global) {
  return sim::SimScreens::shared().topLeftPointFromGlobal(global);
}

Point globalPointFromDisplay(Point display) {
  return sim::SimScreens::shared().globalPointFromTopLeft(display);
}

Point Event::globalLocation() const {
  return globalPointFromDisplay(location);
}

Point Event::locationInWindow() const {
  const Point global = globalLocation();
  // Window number 0 skips the lookup, and a number that finds no window also leaves the global
  // point.
  auto window = windowNumber ? Window::windowWithNumber(windowNumber) : nullptr;
  return window ? window->convertPointFromScreen(global) : global;
}

Event Event::keyEvent(EventType type, Point location, std::uint64_t modifierFlags, double timestamp,
                      long windowNumber, const std::string& characters,
                      const std::string& charactersIgnoringModifiers, bool isARepeat,
                      std::uint16_t keyCode) {
  // The scroll deltas and the tracking area stay at their defaults.
  Event event;
  event.type = type;
  event.location = location;
  event.flags = modifierFlags;
  event.timestamp = timestamp;
  event.windowNumber = windowNumber;
  event.characters = characters;
  event.charactersIgnoringModifiers = charactersIgnoringModifiers;
  event.isARepeat = isARepeat;
  event.keyCode = keyCode;
  return event;
}

}  // namespace platform
