/*
 * Keeps the one calendar backend in an atomic pointer. installCalendar stores whatever it is
 * given, null included; calendar() prints a message to stderr and aborts when none is set.
 */
#include "platform/backend/CalendarBackend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::backend {

namespace {
std::atomic<CalendarBackend*> currentCalendar{nullptr};
}  // namespace

void installCalendar(CalendarBackend* calendar) { currentCalendar = calendar; }

CalendarBackend& calendar() {
  // Loaded once, so the check and the returned reference use the same pointer.
  CalendarBackend* service = currentCalendar.load();
  if (!service) {
    std::fprintf(stderr,
                 "quorvant: no desktop backend installed (asked for the calendar access); "
                 "call platform::sim::install() first\n");
    std::abort();
  }
  return *service;
}

}  // namespace platform::backend
