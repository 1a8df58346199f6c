#pragma once
// An object that wants to see the session's key presses or clicks before
// anything else acts on them (an auto-type item waiting for its
// abbreviation, a web page item watching clicks). Monitors register with
// the application delegate, which holds them weakly; the event tap asks
// them first.
#include <cstdint>

#include "platform/Event.h"

class EventMonitorProtocol {
 public:
  virtual ~EventMonitorProtocol() = default;
  // A key down or key up; true asks that the event be swallowed.
  virtual bool monitorKeyEvent(const platform::Event& /*event*/, platform::EventType /*type*/,
                               std::uint16_t /*keyCode*/, std::uint64_t /*flags*/) {
    return false;
  }
  // A left or right mouse down; true swallows the click.
  virtual bool monitorMouseEvent(const platform::Event& /*event*/) { return false; }
};
