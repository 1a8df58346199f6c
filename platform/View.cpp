/*
 * Implements the view tree. Each view owns its subviews through shared pointers and holds its
 * superview, and a root its window, only weakly, so a tree lives as long as its root is held.
 * Adding a view first takes it from its old superview; every structural change ends with
 * notifyMovedToWindow, which walks the moved subtree and renews tracking areas. Coordinate
 * conversions chain per-level steps that apply the bounds origin and flip y where a view's
 * flippedness differs from its parent's. renderTree draws recursively with the same transforms,
 * and unhandled events climb the superview chain.
 */
#include "platform/View.h"

#include <algorithm>
#include <unordered_set>

#include "platform/ThreadCheck.h"
#include "platform/Window.h"

namespace platform {

TrackingArea::TrackingArea(Rect rect, unsigned options, const std::shared_ptr<View>& owner,
                           std::any userInfo)
    : rect_(rect),
      options_(options),
      owner_(owner),
      userInfo_(std::move(userInfo)),
      inside_((options & kTrackingAssumeInside) != 0) {}

View::View(Rect frame) : frame_(frame) {}

View::~View() = default;

void View::setFrame(Rect frame) {
  assertMainThread("View::setFrame");
  // Tracking areas are renewed only on a real change, but the presentation override is still
  // cleared and a redraw requested when the frame is equal.
  const bool changed = !(frame_ == frame);
  frame_ = frame;
  presentationFrame_.reset();
  setNeedsDisplay();
  if (changed) updateTrackingAreas();
}

void View::setFrameOrigin(Point origin) {
  setFrame(Rect(origin, frame_.size));
}

void View::setFrameSize(Size size) {
  setFrame(Rect(frame_.origin, size));
}

void View::setBoundsOrigin(Point origin) {
  // Unlike setFrame, this neither renews tracking areas nor clears the presentation frame.
  boundsOrigin_ = origin;
  setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view) {
  assertMainThread("View::addSubview");
  // Refused when view is this or one of its ancestors, which would make a cycle; isDescendantOf
  // walks upward from this.
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  auto keep = view;  // removeFromSuperview may drop the last other reference
  // A view that is already a subview is removed first, so it ends up in front with a single entry.
  keep->removeFromSuperview();
  subviews_.push_back(keep);
  // superview_ is set before notifyMovedToWindow so that window() finds the new root.
  keep->superview_ = weak_from_this();
  keep->notifyMovedToWindow();
  setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view, Ordering positioned,
                      const std::shared_ptr<View>& relativeTo) {
  assertMainThread("View::addSubview");
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  auto keep = view;
  keep->removeFromSuperview();
  auto at = std::find(subviews_.begin(), subviews_.end(), relativeTo);
  // Example: with [A,B,C], Below B inserts before B giving [A,X,B,C], and Above B steps past it
  // giving [A,B,X,C]; an absent relativeTo puts X at the end (Above) or the start (Below).
  if (!relativeTo || at == subviews_.end())
    at = positioned == Ordering::Above ? subviews_.end() : subviews_.begin();
  else if (positioned == Ordering::Above)
    ++at;
  subviews_.insert(at, keep);
  keep->superview_ = weak_from_this();
  keep->notifyMovedToWindow();
  setNeedsDisplay();
}

void View::removeFromSuperview() {
  assertMainThread("View::removeFromSuperview");
  auto parent = superview_.lock();
  if (!parent) return;
  // Keeps this alive while the parent's vector drops its reference, which may be the last one.
  auto keep = shared_from_this();
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  superview_.reset();
  parent->setNeedsDisplay();
  notifyMovedToWindow();
}

void View::removeSubviews(const std::vector<std::shared_ptr<View>>& views) {
  assertMainThread("View::removeSubviews");
  std::unordered_set<const View*> leaving;
  for (const auto& view : views)
    if (view && view->superview_.lock().get() == this) leaving.insert(view.get());
  if (leaving.empty()) return;
  std::vector<std::shared_ptr<View>> removed;
  removed.reserve(leaving.size());
  // One pass that keeps the order of the remaining views; removed holds the leaving views alive
  // until they are notified.
  std::erase_if(subviews_, [&](const std::shared_ptr<View>& view) {
    if (!leaving.contains(view.get())) return false;
    removed.push_back(view);
    return true;
  });
  setNeedsDisplay();
  // Notifications come after the whole erase, so a handler already sees subviews_ without any of
  // the leaving views.
  for (const auto& view : removed) {
    view->superview_.reset();
    view->notifyMovedToWindow();
  }
}

bool View::isDescendantOf(const View& view) const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v == &view) return true;
  }
  return false;
}

std::shared_ptr<Window> View::window() const {
  const View* root = this;
  std::shared_ptr<View> parent;
  while ((parent = root->superview_.lock())) root = parent.get();
  return root->hostWindow_.lock();
}

void View::setHostWindow(const std::weak_ptr<Window>& window) {
  hostWindow_ = window;
  notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
  viewDidMoveToWindow();
  updateTrackingAreas();
  // Iterates a copy because a handler may add or remove subviews during the walk.
  for (auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->notifyMovedToWindow();
}

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // The parent is marked because a hidden view's renderTree draws nothing for it or its subtree.
  if (auto parent = superview()) parent->setNeedsDisplay();
}

bool View::isHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->hidden_) return true;
  }
  return false;
}

void View::setAlphaValue(double alpha) {
  // Clamped, e.g. 1.5 becomes 1 and -0.2 becomes 0.
  alphaValue_ = std::clamp(alpha, 0.0, 1.0);
  presentationAlpha_.reset();
  setNeedsDisplay();
}

void View::setNeedsDisplay(bool flag) {
  // Sets only this view's flag, without touching ancestors; renderTree clears it after drawing.
  needsDisplay_ = flag;
}

void View::drawRect(GraphicsContext&, Rect) {}

bool View::parentSpaceIsFlipped() const {
  auto parent = superview_.lock();
  return parent ? parent->isFlipped() : false;
}

Point View::toSuperview(Point p) const {
  Point q{p.x - boundsOrigin_.x, p.y - boundsOrigin_.y};
  // Example: a view 100 high, unflipped, in a flipped parent with frame origin (10,20): local
  // (5,30) gives q = (5,70) and then (15,90).
  if (isFlipped() != parentSpaceIsFlipped()) q.y = frame_.height() - q.y;
  return {frame_.minX() + q.x, frame_.minY() + q.y};
}

Point View::fromSuperview(Point p) const {
  Point q{p.x - frame_.minX(), p.y - frame_.minY()};
  // Inverse of toSuperview; the same flip within the frame height undoes itself.
  if (isFlipped() != parentSpaceIsFlipped()) q.y = frame_.height() - q.y;
  return {q.x + boundsOrigin_.x, q.y + boundsOrigin_.y};
}

Point View::convertPointToWindow(Point p) const {
  // Each level maps a point into its parent's bounds, and the root's step ends in its superview
  // space, which is the window for a content view.
  for (const View* v = this; v; v = v->superview_.lock().get()) p = v->toSuperview(p);
  return p;
}

Point View::convertPointFromWindow(Point p) const {
  std::vector<const View*> chain;
  // Collected from this upward, then applied root first, since fromSuperview needs a point already
  // in the parent's bounds.
  for (const View* v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

Rect View::convertRectToWindow(Rect r) const {
  Point a = convertPointToWindow(r.origin);
  Point b = convertPointToWindow({r.maxX(), r.maxY()});
  // Both corners are converted and then normalised, because a flip makes the converted origin the
  // top corner.
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Rect View::convertRectFromWindow(Rect r) const {
  Point a = convertPointFromWindow(r.origin);
  Point b = convertPointFromWindow({r.maxX(), r.maxY()});
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Point View::convertPoint(Point p, const View* fromView) const {
  // Both conversions pass through window coordinates; a null fromView means p is already in them.
  if (fromView) p = fromView->convertPointToWindow(p);
  return convertPointFromWindow(p);
}

Point View::convertPointToView(Point p, const View* toView) const {
  p = convertPointToWindow(p);
  return toView ? toView->convertPointFromWindow(p) : p;
}

std::shared_ptr<View> View::hitTest(Point p) {
  // p is in the superview's coordinates, hence the test against the frame. Subviews are tried in
  // reverse so that the frontmost wins, and a view with alpha 0 can still be hit. A point outside
  // a parent's frame never reaches its subviews.
  if (hidden_ || !frame_.contains(p)) return nullptr;
  const Point local = fromSuperview(p);
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (auto hit = (*it)->hitTest(local)) return hit;
  }
  return shared_from_this();
}

void View::setPresentationFrame(std::optional<Rect> frame) {
  presentationFrame_ = frame;
  setNeedsDisplay();
}

void View::setPresentationAlphaValue(std::optional<double> alpha) {
  presentationAlpha_ = alpha;
  setNeedsDisplay();
}

void View::renderTree(GraphicsContext& context) {
  assertMainThread("View::renderTree");
  const Rect frame = presentationFrame();
  const double alpha = presentationAlphaValue();
  // A hidden or fully transparent view skips its whole subtree and leaves needsDisplay_ set.
  if (hidden_ || alpha <= 0 || frame.isEmpty()) return;
  context.save();
  context.translate(frame.minX(), frame.minY());
  context.clipToRect(Rect(0, 0, frame.width(), frame.height()));
  // Flips only when this view's orientation differs from the context's current one, so nested
  // views of the same kind are not flipped twice.
  if (isFlipped() != context.isFlipped()) context.flipVertically(frame.height());
  context.translate(-boundsOrigin_.x, -boundsOrigin_.y);
  const bool layered = alpha < 1;
  // With alpha below 1 the subtree is drawn into one layer and composited once, so overlapping
  // subviews do not show through each other.
  if (layered) context.beginTransparencyLayer();
  drawRect(context, Rect(boundsOrigin_, frame.size));
  // A copy, so drawing may change the subview list.
  for (auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->renderTree(context);
  if (layered) context.endTransparencyLayer(alpha);
  context.restore();
  needsDisplay_ = false;
}

// ---------------------------------------------------------------- events

// The responder chain: what a view does not take goes to its superview.
void View::mouseDown(const Event& e) {
  // Each default handler forwards the event to the superview; a root drops it.
  if (auto parent = superview()) parent->mouseDown(e);
}
void View::mouseDragged(const Event& e) {
  if (auto parent = superview()) parent->mouseDragged(e);
}
void View::mouseUp(const Event& e) {
  if (auto parent = superview()) parent->mouseUp(e);
}
void View::rightMouseDown(const Event& e) {
  if (auto parent = superview()) parent->rightMouseDown(e);
}
void View::rightMouseDragged(const Event& e) {
  if (auto parent = superview()) parent->rightMouseDragged(e);
}
void View::rightMouseUp(const Event& e) {
  if (auto parent = superview()) parent->rightMouseUp(e);
}
void View::mouseMoved(const Event& e) {
  if (auto parent = superview()) parent->mouseMoved(e);
}
void View::scrollWheel(const Event& e) {
  if (auto parent = superview()) parent->scrollWheel(e);
}
long View::addToolTipRect(Rect rect, const std::weak_ptr<ToolTipOwner>& owner,
                          std::intptr_t userData) {
  // Tags come from one counter shared by all views, so a tag from another view matches nothing
  // here.
  static long nextTag = 1;  // main thread only
  const long tag = nextTag++;
  toolTips_.push_back(ToolTip{tag, rect, owner, userData});
  return tag;
}

void View::removeToolTip(long tag) {
  // An unknown tag removes nothing.
  std::erase_if(toolTips_, [&](const ToolTip& tip) { return tip.tag == tag; });
}

void View::removeAllToolTips() {
  toolTips_.clear();
}

std::optional<std::string> View::toolTipAtPoint(Point p) {
  // The last added rectangle is searched first and shadows earlier overlapping ones. A gone owner
  // ends the search rather than falling back to an earlier rectangle.
  for (auto it = toolTips_.rbegin(); it != toolTips_.rend(); ++it) {
    if (!it->rect.contains(p)) continue;
    auto owner = it->owner.lock();
    if (!owner) return std::nullopt;
    // The owner may change the view's tips while it answers.
    const ToolTip tip = *it;
    std::string text = owner->viewStringForToolTip(*this, tip.tag, p, tip.userData);
    // An empty answer means no tip at all.
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

void View::keyDown(const Event& e) {
  if (auto parent = superview()) parent->keyDown(e);
}
void View::keyUp(const Event& e) {
  if (auto parent = superview()) parent->keyUp(e);
}
void View::flagsChanged(const Event& e) {
  if (auto parent = superview()) parent->flagsChanged(e);
}

bool View::validateProposedFirstResponder(const std::shared_ptr<View>& responder,
                                          const Event& event) {
  auto parent = superview();
  // The root, which has no superview, accepts.
  return parent ? parent->validateProposedFirstResponder(responder, event) : true;
}

void View::addTrackingArea(const std::shared_ptr<TrackingArea>& area) {
  if (!area) return;
  // An area belongs to one view at a time. Moving it removes it from the old view, which also
  // resets its inside state, and adding it to the same view again does nothing.
  if (auto old = area->view_.lock(); old && old.get() != this) old->removeTrackingArea(area);
  if (std::find(trackingAreas_.begin(), trackingAreas_.end(), area) != trackingAreas_.end()) return;
  area->view_ = weak_from_this();
  trackingAreas_.push_back(area);
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea>& area) {
  auto it = std::find(trackingAreas_.begin(), trackingAreas_.end(), area);
  if (it == trackingAreas_.end()) return;
  trackingAreas_.erase(it);
  area->view_.reset();
  // Reset so that a later add starts outside.
  area->inside_ = false;
}

// ---------------------------------------------------------------- dragging

void View::registerForDraggedTypes(const std::vector<std::string>& types) {
  // Appends only new types, keeping registration order without duplicates.
  for (auto& type : types)
    if (std::find(draggedTypes_.begin(), draggedTypes_.end(), type) == draggedTypes_.end())
      draggedTypes_.push_back(type);
}

void View::unregisterDraggedTypes() {
  draggedTypes_.clear();
}

DragOperation View::draggingUpdated(DraggingInfo&) {
  // Returns the stored operation, which is kDragOperationNone until something assigns it.
  return lastEnteredOperation_;
}

}  // namespace platform
