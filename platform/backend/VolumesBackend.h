#pragma once
// The desktop's mounted local volumes, installed beside the other services
// (before the first API call that needs them).
#include <string>
#include <vector>

namespace platform::backend {

struct MountedVolume {
  std::string path;
  std::string name;
};

class VolumesBackend {
 public:
  virtual ~VolumesBackend() = default;
  // In the desktop's order. Any thread.
  virtual std::vector<MountedVolume> mountedLocalVolumes() const = 0;
};

void installVolumes(VolumesBackend* volumes);

// Aborts with a message naming the service when none is installed.
VolumesBackend& volumes();

}  // namespace platform::backend
