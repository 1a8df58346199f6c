#include "platform/Accessibility.h"

#include "platform/sim/SimWorkspace.h"

namespace platform {

bool isProcessTrusted() {
  return sim::workspace().isAccessibilityTrusted();
}

}  // namespace platform
