#pragma once
// Event monitors of the application. A global monitor sees copies of the
// events meant for other applications (it cannot change them); a local
// monitor sees the events reaching this application before they are
// dispatched and may change or swallow them. A monitor works until it is
// removed or the last reference to its token goes away.
#include <functional>
#include <memory>
#include <optional>

#include "platform/Event.h"

namespace platform {

class InputBackend;

class EventMonitor {
 public:
  using GlobalHandler = std::function<void(const Event& event)>;
  // Answers the event to dispatch (possibly changed), or nullopt to swallow it.
  using LocalHandler = std::function<std::optional<Event>(const Event& event)>;

  EventMask eventMask() const { return mask_; }
  bool isGlobal() const { return static_cast<bool>(global_); }

  struct Private;
  explicit EventMonitor(const Private& values);

 private:
  friend class InputBackend;
  EventMask mask_;
  GlobalHandler global_;
  LocalHandler local_;
  bool removed_ = false;
};
using EventMonitorToken = std::shared_ptr<EventMonitor>;

EventMonitorToken addGlobalMonitorForEventsMatchingMask(EventMask mask,
                                                        EventMonitor::GlobalHandler handler);
EventMonitorToken addLocalMonitorForEventsMatchingMask(EventMask mask,
                                                       EventMonitor::LocalHandler handler);
void removeMonitor(const EventMonitorToken& monitor);

}  // namespace platform
