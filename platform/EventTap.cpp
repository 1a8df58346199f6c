#include "platform/EventTap.h"

#include "platform/Accessibility.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimEventPipeline.h"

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
  sim::SimEventPipeline::shared().wake();
}

std::shared_ptr<EventTap> EventTap::create(EventTapLocation location, EventTapPlacement placement,
                                           EventTapOptions options, EventMask mask,
                                           Callback callback) {
  if (!isProcessTrusted() || !callback) return nullptr;
  auto tap = std::make_shared<EventTap>(
      Private{location, mask, options == EventTapOptions::ListenOnly, std::move(callback)});
  tap->source_ = std::make_shared<RunLoopSource>([] { sim::SimEventPipeline::shared().serve(); });
  sim::SimEventPipeline::shared().addTap(tap, placement);
  return tap;
}

void EventTap::setEnabled(bool enabled) {
  if (!valid_) return;
  // The system keeps a tap of an untrusted process off.
  enabled_ = enabled && isProcessTrusted();
  sim::SimEventPipeline::shared().wake();
}

bool EventTap::isEnabled() const {
  if (valid_ && enabled_ && !isProcessTrusted()) {
    enabled_ = false;
    sim::SimEventPipeline::shared().tapDisabledBySystem(const_cast<EventTap&>(*this),
                                                        kEventTapDisabledByUserInput);
  }
  return valid_ && enabled_;
}

std::shared_ptr<RunLoopSource> EventTap::runLoopSource() const {
  return source_;
}

void EventTap::invalidate() {
  if (!valid_) return;
  valid_ = false;
  enabled_ = false;
  if (source_) source_->invalidate();
  sim::SimEventPipeline::shared().wake();
}

}  // namespace platform
