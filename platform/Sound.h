#pragma once
// The system alert sound.
namespace platform {

void beep();

}  // namespace platform
