#pragma once
// The desktop's video players and sharing services, installed beside the
// other services (before the first API call that needs them).
#include "platform/backend/SharingBackend.h"
#include "platform/backend/VideoBackend.h"

namespace platform::backend {

void installMedia(VideoBackend* video, SharingBackend* sharing);

// Each aborts with a message naming the service when none is installed.
VideoBackend& video();
SharingBackend& sharing();

}  // namespace platform::backend
