#pragma once
// The keyboard as the desktop reports it now: which keys are held and the
// modifier flags.
#include <cstdint>

namespace platform {

bool isKeyDown(std::uint16_t keyCode);
std::uint64_t currentModifierFlags();

}  // namespace platform
