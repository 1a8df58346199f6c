/*
 * Forwards the pointer's location and pressed buttons to the backend's screens service.
 */
#include "platform/Mouse.h"

#include "platform/backend/Backend.h"

namespace platform {

Point mouseLocation() {
  return backend::screens().mouseLocation();
}

unsigned pressedMouseButtons() {
  return backend::screens().pressedMouseButtons();
}

}  // namespace platform
