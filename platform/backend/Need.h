#pragma once
// A desktop service asked for before a backend was installed ends the program
// with the reason: nothing could work without it.
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

template <typename T>
T& need(T* service, const char* name) {
  if (!service) {
    std::fprintf(stderr,
                 "quorvant: no desktop backend installed (asked for the %s); "
                 "call platform::sim::install() first\n",
                 name);
    std::abort();
  }
  return *service;
}

}  // namespace platform::backend
