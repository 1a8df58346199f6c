/*
 * Thin wrappers over the backend's input service for key state, modifier flags and layout text;
 * getKeys polls codes 0 to 127 and packs them into the 16-byte key map.
 */
#include "platform/Keyboard.h"

#include "platform/backend/Backend.h"

namespace platform {

bool isKeyDown(std::uint16_t keyCode) { return backend::input().isKeyDown(keyCode); }
std::uint64_t currentModifierFlags() { return backend::input().currentModifierFlags(); }

void getKeys(KeyMap& keys) {
  keys.fill(0);
  for (std::uint16_t code = 0; code < 128; ++code)
    if (isKeyDown(code)) keys[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
}
std::optional<std::string> keyDisplayText(std::uint16_t keyCode) {
  return backend::input().keyDisplayText(keyCode);
}

}  // namespace platform
