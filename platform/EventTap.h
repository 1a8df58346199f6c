#pragma once
// Event taps: a callback placed in the stream of the user's input events,
// ahead of every application. An active tap may change an event or swallow
// it; a listen-only tap only looks. Creating a tap needs the user's
// accessibility trust. The tap's callback runs from its run-loop source, so
// it runs only while the main run loop runs in a mode the source is added
// to; until then events wait for it.
#include <functional>
#include <memory>
#include <optional>

#include "platform/Event.h"

namespace platform {

class RunLoopSource;
class InputBackend;

enum class EventTapLocation { HID = 0, Session = 1, AnnotatedSession = 2 };
enum class EventTapPlacement { HeadInsert = 0, TailAppend = 1 };
enum class EventTapOptions { Default = 0, ListenOnly = 1 };

class EventTap : public std::enable_shared_from_this<EventTap> {
 public:
  // Answers the event to pass on (possibly changed), or nullopt to swallow it.
  // Also called with the disabled notices (kEventTapDisabledBy...), whose
  // answer is not used.
  using Callback = std::function<std::optional<Event>(EventType type, const Event& event)>;

  // A new enabled tap for the event types in `mask`; null when this process
  // is not trusted for accessibility. The tap lives while it is held.
  static std::shared_ptr<EventTap> create(EventTapLocation location, EventTapPlacement placement,
                                          EventTapOptions options, EventMask mask,
                                          Callback callback);
  ~EventTap();
  EventTap(const EventTap&) = delete;
  EventTap& operator=(const EventTap&) = delete;

  void setEnabled(bool enabled);
  // False after the system turned the tap off (a time-out, or the user took
  // the trust away) until it is enabled again; enabling an untrusted tap
  // leaves it off.
  bool isEnabled() const;
  // The source that runs the tap; add it to the main run loop in each mode in
  // which the tap should work. The same source on every call.
  std::shared_ptr<RunLoopSource> runLoopSource() const;
  EventMask eventMask() const { return mask_; }
  EventTapLocation location() const { return location_; }

  // Takes the tap out of the event stream for good and invalidates its source.
  void invalidate();
  bool isValid() const { return valid_; }

  struct Private;
  EventTap(Private);

 private:
  friend class InputBackend;
  EventTapLocation location_;
  EventMask mask_;
  bool listenOnly_;
  Callback callback_;
  mutable bool enabled_ = true;
  bool valid_ = true;
  std::shared_ptr<RunLoopSource> source_;
};

}  // namespace platform
