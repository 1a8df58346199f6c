#pragma once
// System-wide hot keys: a key code with a set of modifiers, registered with an
// identifier. Pressing the combination anywhere in the session hands a
// hot-key event to the application's hot-key handlers instead of the front
// application. A combination can be held by one registration only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform {

class InputBackend;

using OSStatus = std::int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;
// Errors of hot-key calls carry the status as their code.
inline const std::string kOSStatusErrorDomain = "OSStatus";

// Modifier bits of hot keys (not the event flag bits).
inline constexpr std::uint32_t cmdKey = 256;
inline constexpr std::uint32_t shiftKey = 512;
inline constexpr std::uint32_t optionKey = 2048;
inline constexpr std::uint32_t controlKey = 4096;
inline constexpr std::uint32_t kHotKeyModifierMask = cmdKey | shiftKey | optionKey | controlKey;
// The hot-key modifiers held in a set of event flags.
std::uint32_t hotKeyModifiersFromEventFlags(std::uint64_t flags);

// A four-character code: the first character in the most significant byte.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) |
         (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

struct EventHotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
  bool operator==(const EventHotKeyID&) const = default;
};

// One registration. It lasts until it is unregistered or the last reference
// to it goes away.
class EventHotKey {
 public:
  std::uint32_t keyCode() const { return keyCode_; }
  std::uint32_t modifiers() const { return modifiers_; }
  EventHotKeyID hotKeyID() const { return hotKeyID_; }
  bool isRegistered() const { return registered_; }

  struct Private {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    EventHotKeyID hotKeyID;
  };
  explicit EventHotKey(const Private& values);

 private:
  friend class InputBackend;
  std::uint32_t keyCode_;
  std::uint32_t modifiers_;
  EventHotKeyID hotKeyID_;
  bool registered_ = true;
};
using EventHotKeyRef = std::shared_ptr<EventHotKey>;

// Fails with eventHotKeyExistsErr when the combination is registered already
// (by this application, another one or the system's own shortcuts), with
// eventHotKeyInvalidErr for a key code above 127 or modifiers outside the four.
Result<EventHotKeyRef> registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                           EventHotKeyID hotKeyID);
OSStatus unregisterEventHotKey(const EventHotKeyRef& hotKey);

// One of the system's own keyboard shortcuts (the symbolic hot keys), in
// the system's order; a switched-off one is listed all the same.
struct SymbolicHotKey {
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;  // hot-key modifier bits
  bool enabled = true;
  bool operator==(const SymbolicHotKey&) const = default;
};
Result<std::vector<SymbolicHotKey>> copySymbolicHotKeys();

// Hot-key events of the application event target.
inline constexpr std::uint32_t kEventClassKeyboard = fourCharCode("keyb");
inline constexpr std::uint32_t kEventHotKeyPressed = 5;
inline constexpr std::uint32_t kEventHotKeyReleased = 6;

struct EventTypeSpec {
  std::uint32_t eventClass = 0;
  std::uint32_t eventKind = 0;
  bool operator==(const EventTypeSpec&) const = default;
};

struct HotKeyEvent {
  std::uint32_t eventClass = kEventClassKeyboard;
  std::uint32_t eventKind = kEventHotKeyPressed;
  EventHotKeyID hotKeyID;
};

// Answers noErr when it handled the event; eventNotHandledErr passes the
// event on to the handler installed before it.
using HotKeyEventHandler = std::function<OSStatus(const HotKeyEvent& event)>;

class EventHandler {
 public:
  struct Private;
  explicit EventHandler(const Private& values);

 private:
  friend class InputBackend;
  std::vector<EventTypeSpec> types_;
  HotKeyEventHandler handler_;
};
using EventHandlerRef = std::shared_ptr<EventHandler>;

// Installs a handler on the application event target for the given kinds of
// hot-key events. The most recently installed handler is asked first. The
// handler stays installed until removed or the last reference goes away.
EventHandlerRef installApplicationEventHandler(const std::vector<EventTypeSpec>& types,
                                               HotKeyEventHandler handler);
void removeEventHandler(const EventHandlerRef& handler);

}  // namespace platform
