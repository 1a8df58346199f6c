/*
 * Creates event monitors holding a mask and a single handler, registers them with the input
 * backend, and unregisters them on request.
 */
#include "platform/EventMonitor.h"

#include "platform/backend/Backend.h"

namespace platform {

struct EventMonitor::Private {
  EventMask mask;
  GlobalHandler global;
  LocalHandler local;
};

EventMonitor::EventMonitor(const Private& values)
    : mask_(values.mask), global_(values.global), local_(values.local) {}

EventMonitorToken addGlobalMonitorForEventsMatchingMask(EventMask mask,
                                                        EventMonitor::GlobalHandler handler) {
  // A missing handler registers nothing and answers a null token.
  if (!handler) return nullptr;
  // The local handler is left empty, which is what makes isGlobal() true; the local form below
  // leaves the global one empty instead.
  auto monitor =
      std::make_shared<EventMonitor>(EventMonitor::Private{mask, std::move(handler), {}});
  backend::input().addMonitor(monitor);
  return monitor;
}

EventMonitorToken addLocalMonitorForEventsMatchingMask(EventMask mask,
                                                       EventMonitor::LocalHandler handler) {
  if (!handler) return nullptr;
  auto monitor =
      std::make_shared<EventMonitor>(EventMonitor::Private{mask, {}, std::move(handler)});
  backend::input().addMonitor(monitor);
  return monitor;
}

void removeMonitor(const EventMonitorToken& monitor) {
  backend::input().removeMonitor(monitor);
}

}  // namespace platform
