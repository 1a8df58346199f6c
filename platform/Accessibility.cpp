#include "platform/Accessibility.h"

#include "platform/backend/Backend.h"

namespace platform {

bool isProcessTrusted() {
  return backend::accessibility().isAccessibilityTrusted();
}

}  // namespace platform
