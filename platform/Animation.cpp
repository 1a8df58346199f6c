/*
 * Process-wide state holds a stack of open animation contexts, one context for changes made
 * outside any group, the list of running animations and one repeating timer. An animator setter
 * changes the model value at once; when the innermost context has a positive duration and the
 * drawn value differs, it pins the presentation at the drawn value and records a Running entry. A
 * timer on the main loop in the common modes calls tick about 60 times a second, which
 * interpolates linearly and drops finished or superseded entries. Each dropped entry counts down
 * its group, whose completion is dispatched once the group is closed and has no pending
 * animations.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NeverDestroyed.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

namespace platform {

// pending counts started, unfinished animations; closed is set by endGrouping; the completion is
// dispatched only when both allow it.
struct AnimationContext::Group {
  int pending = 0;
  bool closed = false;
  std::function<void()> completion;
};

namespace {

constexpr double kFrameInterval = 1.0 / 60;

enum class Property { Frame, Alpha };

struct Running {
  std::weak_ptr<View> view;
  Property property;
  Rect fromFrame, toFrame;
  double fromAlpha = 0, toAlpha = 0;
  double start = 0, duration = 0;
  std::shared_ptr<AnimationContext::Group> group;
};

struct State {
  std::vector<AnimationContext> stack;
  AnimationContext outside;  // changes made outside any group
  std::vector<Running> running;
  std::shared_ptr<RunLoopTimer> timer;
};

State& state() {
  static NeverDestroyed<State> s;
  return s.get();
}

// Entries started outside any group carry a null group. The closed test keeps an open group's
// completion from firing when its first animation ends before endGrouping.
void finishGroupMember(const std::shared_ptr<AnimationContext::Group>& group) {
  if (!group) return;
  if (--group->pending == 0 && group->closed && group->completion)
    dispatchMainAsync(std::move(group->completion));
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// Whether the view's model value is still what the animation moves to; a
// direct change supersedes the animation.
bool stillCurrent(const Running& r, const View& view) {
  if (r.property == Property::Frame) return view.frame() == r.toFrame;
  return view.alphaValue() == r.toAlpha;
}

void tick() {
  auto& s = state();
  const double now = clock().now();
  std::vector<Running> done;
  auto it = s.running.begin();
  while (it != s.running.end()) {
    auto view = it->view.lock();
    // A zero duration gives t = 1, so the entry ends on the first tick. Example: start 10.0,
    // duration 0.25, now 10.1 gives t = 0.4, and an x moving from 0 to 100 is drawn at 40.
    const double t = it->duration > 0 ? (now - it->start) / it->duration : 1;
    if (!view || !stillCurrent(*it, *view) || t >= 1) {
      // Only an entry that still owns the model value clears the presentation override, so drawing
      // falls back to the model value; a superseded entry leaves the presentation alone.
      if (view && stillCurrent(*it, *view)) {
        if (it->property == Property::Frame)
          view->setPresentationFrame(std::nullopt);
        else
          view->setPresentationAlphaValue(std::nullopt);
      }
      done.push_back(std::move(*it));
      it = s.running.erase(it);
      continue;
    }
    if (it->property == Property::Frame) {
      const Rect& a = it->fromFrame;
      const Rect& b = it->toFrame;
      view->setPresentationFrame(Rect(lerp(a.minX(), b.minX(), t), lerp(a.minY(), b.minY(), t),
                                      lerp(a.width(), b.width(), t),
                                      lerp(a.height(), b.height(), t)));
    } else {
      view->setPresentationAlphaValue(lerp(it->fromAlpha, it->toAlpha, t));
    }
    ++it;
  }
  for (auto& r : done) finishGroupMember(r.group);
  // The timer stops once nothing runs; start makes a new one for the next animation.
  if (s.running.empty() && s.timer) {
    s.timer->invalidate();
    s.timer.reset();
  }
}

void start(Running r) {
  auto& s = state();
  auto view = r.view.lock();
  // A new animation of the same property replaces the running one.
  for (auto it = s.running.begin(); it != s.running.end();) {
    if (it->property == r.property && it->view.lock() == view) {
      auto group = it->group;
      it = s.running.erase(it);
      // The replaced entry counts as finished, so its group's completion is not held back by it.
      finishGroupMember(group);
    } else {
      ++it;
    }
  }
  // The new entry is counted only after replacements, so replacing an entry of the same open group
  // leaves pending unchanged.
  if (r.group) ++r.group->pending;
  s.running.push_back(std::move(r));
  // A test may have discarded the loop's timers.
  if (!s.timer || !s.timer->isValid()) {
    s.timer = RunLoopTimer::make(kFrameInterval, true, [](RunLoopTimer&) { tick(); });
    RunLoop::main().addTimer(s.timer, kRunLoopCommonModes);
  }
}

// The outside context keeps the default duration and has no group, so changes outside any group
// still animate, with no completion.
AnimationContext& innermost() {
  auto& s = state();
  return s.stack.empty() ? s.outside : s.stack.back();
}

}  // namespace

void AnimationContext::beginGrouping() {
  AnimationContext context;
  context.group_ = std::make_shared<Group>();
  state().stack.push_back(std::move(context));
}

void AnimationContext::endGrouping() {
  auto& s = state();
  // An endGrouping without a matching beginGrouping does nothing.
  if (s.stack.empty()) return;
  AnimationContext context = std::move(s.stack.back());
  s.stack.pop_back();
  auto group = context.group_;
  group->closed = true;
  group->completion = std::move(context.completion_);
  // A group that started no animation dispatches its completion here, still asynchronously.
  if (group->pending == 0 && group->completion) dispatchMainAsync(std::move(group->completion));
}

AnimationContext& AnimationContext::currentContext() {
  return innermost();
}

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completion) {
  beginGrouping();
  // currentContext is now the context just pushed by beginGrouping.
  currentContext().setCompletionHandler(std::move(completion));
  if (changes) changes(currentContext());
  endGrouping();
}

void Animator::setFrame(Rect frame) {
  if (!view_) return;
  // Starting from the drawn value makes a retarget smooth: a view drawn at x 40 on its way to 100
  // and moved to 0 animates from 40 to 0.
  const Rect from = view_->presentationFrame();
  auto& context = innermost();
  view_->setFrame(frame);
  // With no duration or no visible change only the model value changes and no entry is made.
  if (context.duration_ <= 0 || from == frame) return;
  view_->setPresentationFrame(from);
  Running r{view_,         Property::Frame,   from,          frame, 0, 0,
            clock().now(), context.duration_, context.group_};
  start(std::move(r));
}

void Animator::setFrameOrigin(Point origin) {
  if (view_) setFrame(Rect(origin, view_->frame().size));
}

void Animator::setAlphaValue(double alpha) {
  if (!view_) return;
  const double from = view_->presentationAlphaValue();
  auto& context = innermost();
  view_->setAlphaValue(alpha);
  // The target is read back from the view, not taken from the argument, so stillCurrent compares
  // against the value the view actually stores.
  const double to = view_->alphaValue();
  if (context.duration_ <= 0 || from == to) return;
  view_->setPresentationAlphaValue(from);
  Running r{view_,         Property::Alpha, {}, {}, from, to, clock().now(), context.duration_,
            context.group_};
  start(std::move(r));
}

int Animator::runningAnimationCount() {
  return static_cast<int>(state().running.size());
}

}  // namespace platform
