#include "platform/Sound.h"

#include "platform/backend/Backend.h"

namespace platform {

void beep() {
  backend::recorder().record("beep", "");
}

}  // namespace platform
