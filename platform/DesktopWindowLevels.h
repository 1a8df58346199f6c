#pragma once
// Window levels between the desktop and ordinary windows.
#include "platform/Window.h"

namespace platform {

// Above the desktop picture and its icons, below every ordinary window.
inline constexpr WindowLevel kBackstopMenuWindowLevel = -20;

}  // namespace platform
