#include "platform/Mouse.h"

#include "platform/sim/SimScreens.h"

namespace platform {

Point mouseLocation() {
  return sim::SimScreens::shared().mouseLocation();
}

unsigned pressedMouseButtons() {
  return sim::SimScreens::shared().pressedMouseButtons();
}

}  // namespace platform
