/*
 * Forwards hot-key registration, the listing of the system's own shortcuts, and handler
 * installation and removal to the input backend returned by backend::input(), keeping no state of
 * its own. The backend receives the same shared references the callers get. The only work done
 * here is the modifier translation and the check for an empty handler.
 */
#include "platform/HotKeys.h"

#include "platform/KeyCodes.h"
#include "platform/backend/Backend.h"

namespace platform {

EventHotKey::EventHotKey(const Private& values)
    : keyCode_(values.keyCode), modifiers_(values.modifiers), hotKeyID_(values.hotKeyID) {}

struct EventHandler::Private {
  std::vector<EventTypeSpec> types;
  HotKeyEventHandler handler;
};

EventHandler::EventHandler(const Private& values)
    : types_(values.types), handler_(values.handler) {}

// Translates only the four modifier flags and drops every other bit: Command with Shift gives
// cmdKey | shiftKey, 768.
std::uint32_t hotKeyModifiersFromEventFlags(std::uint64_t flags) {
  std::uint32_t modifiers = 0;
  if (flags & kModifierCommand) modifiers |= cmdKey;
  if (flags & kModifierShift) modifiers |= shiftKey;
  if (flags & kModifierOption) modifiers |= optionKey;
  if (flags & kModifierControl) modifiers |= controlKey;
  return modifiers;
}

Result<EventHotKeyRef> registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                           EventHotKeyID hotKeyID) {
  return backend::input().registerHotKey(keyCode, modifiers, hotKeyID);
}

OSStatus unregisterEventHotKey(const EventHotKeyRef& hotKey) {
  return backend::input().unregisterHotKey(hotKey);
}

Result<std::vector<SymbolicHotKey>> copySymbolicHotKeys() {
  return backend::input().symbolicHotKeys();
}

EventHandlerRef installApplicationEventHandler(const std::vector<EventTypeSpec>& types,
                                               HotKeyEventHandler handler) {
  // An empty handler is not installed, and a null reference comes back.
  if (!handler) return nullptr;
  auto ref = std::make_shared<EventHandler>(EventHandler::Private{types, std::move(handler)});
  backend::input().addHandler(ref);
  return ref;
}

void removeEventHandler(const EventHandlerRef& handler) {
  backend::input().removeHandler(handler);
}

}  // namespace platform
