#pragma once
// The desktop's screen capture and process table, installed beside the other
// services (before the first API call that needs them).
#include <vector>

#include "platform/Error.h"
#include "platform/ScreenCapture.h"

namespace platform::backend {

class ScreenCaptureBackend {
 public:
  virtual ~ScreenCaptureBackend() = default;
  virtual Result<void> capture(const CaptureRequest& request) = 0;
  virtual std::vector<ProcessRecord> processTable() const = 0;
};

void installScreenCapture(ScreenCaptureBackend* backend);
// Aborts with a message when none is installed.
ScreenCaptureBackend& screenCapture();

}  // namespace platform::backend
