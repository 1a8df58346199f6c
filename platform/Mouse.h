#pragma once
// The pointer, as the desktop reports it.
#include "platform/Geometry.h"

namespace platform {

// In global coordinates: origin at the bottom left of the primary screen, y up.
Point mouseLocation();

// Bit 0 the left button, bit 1 the right, bit 2 and up the others.
inline constexpr unsigned kLeftMouseButtonMask = 1u << 0;
inline constexpr unsigned kRightMouseButtonMask = 1u << 1;
unsigned pressedMouseButtons();

}  // namespace platform
