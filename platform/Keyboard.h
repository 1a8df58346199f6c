#pragma once
// The keyboard as the desktop reports it now: which keys are held and the
// modifier flags.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

bool isKeyDown(std::uint16_t keyCode);
std::uint64_t currentModifierFlags();

// What a key shows in the current keyboard layout (UTF-8): no modifiers
// held, dead keys switched off; empty for a key that types nothing. None
// without a layout.
std::optional<std::string> keyDisplayText(std::uint16_t keyCode);

// The key map: 128 bits; key code k is down when bit (k mod 8) of byte
// (k div 8) is set. Key codes above 127 do not appear in it.
using KeyMap = std::array<std::uint8_t, 16>;
void getKeys(KeyMap& keys);
inline bool keyMapHasKeyDown(const KeyMap& keys, std::uint16_t keyCode) {
  return keyCode < 128 && (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

}  // namespace platform
