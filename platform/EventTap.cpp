/*
 * Creates event taps, registers them with the input backend, and keeps their enabled and valid
 * state, waking the backend whenever that state changes so waiting events are served again.
 */
#include "platform/EventTap.h"

#include "platform/Accessibility.h"
#include "platform/RunLoop.h"
#include "platform/backend/Backend.h"

namespace platform {

struct EventTap::Private {
  EventTapLocation location;
  EventMask mask;
  bool listenOnly;
  Callback callback;
};

EventTap::EventTap(Private values)
    : location_(values.location),
      mask_(values.mask),
      listenOnly_(values.listenOnly),
      callback_(std::move(values.callback)) {}

EventTap::~EventTap() {
  if (source_) source_->invalidate();
  // Events that waited for this tap go on without it.
  backend::input().wake();
}

std::shared_ptr<EventTap> EventTap::create(EventTapLocation location, EventTapPlacement placement,
                                           EventTapOptions options, EventMask mask,
                                           Callback callback) {
  // A missing trust or a missing callback answers null before anything is registered.
  if (!isProcessTrusted() || !callback) return nullptr;
  auto tap = std::make_shared<EventTap>(
      Private{location, mask, options == EventTapOptions::ListenOnly, std::move(callback)});
  // The source's work is the backend's serve(), so events move only when the run loop fires it.
  tap->source_ = std::make_shared<RunLoopSource>([] { backend::input().serve(); });
  backend::input().addTap(tap, placement);
  return tap;
}

void EventTap::setEnabled(bool enabled) {
  if (!valid_) return;
  // The system keeps a tap of an untrusted process off.
  enabled_ = enabled && isProcessTrusted();
  backend::input().wake();
}

bool EventTap::isEnabled() const {
  // A loss of trust since the last check is noticed here: the tap turns itself off and the backend
  // delivers the disabled notice once, since enabled_ is false afterwards.
  if (valid_ && enabled_ && !isProcessTrusted()) {
    enabled_ = false;
    backend::input().tapDisabledBySystem(const_cast<EventTap&>(*this),
                                         kEventTapDisabledByUserInput);
  }
  return valid_ && enabled_;
}

std::shared_ptr<RunLoopSource> EventTap::runLoopSource() const {
  return source_;
}

void EventTap::invalidate() {
  // A second call does nothing, and setEnabled cannot turn an invalidated tap back on.
  if (!valid_) return;
  valid_ = false;
  enabled_ = false;
  if (source_) source_->invalidate();
  backend::input().wake();
}

}  // namespace platform
