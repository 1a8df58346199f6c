/*
 * Holds the one volumes backend in an atomic for any thread; install stores the pointer unchecked,
 * and volumes() aborts with a message when it reads null.
 */
#include "platform/backend/VolumesBackend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

namespace {
std::atomic<VolumesBackend*> currentVolumes{nullptr};
}  // namespace

void installVolumes(VolumesBackend* volumes) {
  // Null is accepted here and later makes volumes() abort, so installing null takes the service
  // away again.
  currentVolumes = volumes;
}

VolumesBackend& volumes() {
  VolumesBackend* service = currentVolumes.load();
  if (!service) {
    std::fprintf(stderr,
                 "quorvant: no desktop backend installed (asked for the volumes); "
                 "call platform::sim::install() first\n");
    std::abort();
  }
  return *service;
}

}  // namespace platform::backend
