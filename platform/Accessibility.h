#pragma once
// Accessibility trust: whether the user lets this program watch and drive
// other applications (event taps, window lists, raising windows).

namespace platform {

bool isProcessTrusted();

}  // namespace platform
