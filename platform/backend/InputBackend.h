#pragma once
// The desktop's input road: event taps, hot keys, hot-key handlers and event
// monitors, and the user's acts that reach this process.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Event.h"
#include "platform/EventMonitor.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"

namespace platform {

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // The application object changed: its input goes to the new one.
  virtual void connect() = 0;
  // How many acts the user has made so far; a nested run tells a waiting
  // dialog from an abandoned one by it.
  virtual std::uint64_t actCount() const = 0;

  virtual void addTap(const std::shared_ptr<EventTap>& tap, EventTapPlacement placement) = 0;
  virtual void tapDisabledBySystem(EventTap& tap, EventType notice) = 0;
  virtual Result<EventHotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                EventHotKeyID hotKeyID) = 0;
  virtual OSStatus unregisterHotKey(const EventHotKeyRef& hotKey) = 0;
  // The system's own shortcuts, switched off ones included.
  virtual Result<std::vector<SymbolicHotKey>> symbolicHotKeys() const = 0;
  // A key's text in the current keyboard layout; none without a layout.
  virtual std::optional<std::string> keyDisplayText(std::uint16_t keyCode) const = 0;
  virtual void addHandler(const EventHandlerRef& handler) = 0;
  virtual void removeHandler(const EventHandlerRef& handler) = 0;
  virtual void addMonitor(const EventMonitorToken& monitor) = 0;
  virtual void removeMonitor(const EventMonitorToken& monitor) = 0;
  // Handles the first waiting event; runs from the taps' sources.
  virtual void serve() = 0;
  // Has the waiting events looked at again (a tap went away or changed).
  virtual void wake() = 0;
  // The keyboard as the user holds it now.
  virtual bool isKeyDown(std::uint16_t keyCode) const = 0;
  virtual std::uint64_t currentModifierFlags() const = 0;

 protected:
  // The parts of taps, hot keys, handlers and monitors the road works with.
  static EventMask maskOf(const EventTap& tap) { return tap.mask_; }
  static bool listensOnly(const EventTap& tap) { return tap.listenOnly_; }
  static const EventTap::Callback& callbackOf(const EventTap& tap) { return tap.callback_; }
  static bool& enabledFlagOf(EventTap& tap) { return tap.enabled_; }
  static bool isValid(const EventTap& tap) { return tap.valid_; }
  static const std::shared_ptr<RunLoopSource>& sourceOf(const EventTap& tap) { return tap.source_; }
  static void setRegistered(EventHotKey& hotKey, bool registered) {
    hotKey.registered_ = registered;
  }
  static const std::vector<EventTypeSpec>& typesOf(const EventHandler& handler) {
    return handler.types_;
  }
  static const HotKeyEventHandler& handlerOf(const EventHandler& handler) {
    return handler.handler_;
  }
  static bool isRemoved(const EventMonitor& monitor) { return monitor.removed_; }
  static void setRemoved(EventMonitor& monitor) { monitor.removed_ = true; }
  static EventMask maskOf(const EventMonitor& monitor) { return monitor.mask_; }
  static const EventMonitor::GlobalHandler& globalHandlerOf(const EventMonitor& monitor) {
    return monitor.global_;
  }
  static const EventMonitor::LocalHandler& localHandlerOf(const EventMonitor& monitor) {
    return monitor.local_;
  }
};

}  // namespace platform
