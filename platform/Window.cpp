/*
 * Each window takes a number from the window server when built and hands its state to the server
 * again after most property changes. Ordering, visibility and key status live in the server and
 * are asked for by that number. Drawing goes through renderContent into a kept backing store, with
 * a second store only when the window's alpha is below 1. sendEvent routes pointer and key events
 * to views, remembering the pressed view in mouseDownView_. Tracking-area crossings are worked out
 * across all of this process's windows against one process-wide record of the areas the pointer is
 * inside.
 */
#include "platform/Window.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Dragging.h"
#include "platform/NeverDestroyed.h"
#include "platform/Screen.h"
#include "platform/ThreadCheck.h"
#include "platform/backend/Backend.h"

namespace platform {

namespace {
WindowServerBackend& server() {
  return backend::windowServer();
}
}  // namespace

// The number is allocated before anything else and publish comes last, so the server sees the full
// initial state. That state has no content view yet, because create adds it afterwards. hasShadow_
// is true for every style mask except the borderless value 0.
Window::Window(Rect contentRect, unsigned styleMask)
    : windowNumber_(server().allocateWindowNumber()),
      ownerPid_(static_cast<int>(getpid())),
      frame_(contentRect),
      styleMask_(styleMask),
      hasShadow_(styleMask != kBorderlessWindowMask) {
  publish();
}

Window::~Window() {
  // Only drops the number from the server's list of this process's windows. The window is not
  // ordered out here.
  server().forgetOwnWindow(windowNumber_);
}

void Window::publish() const {
  server().publishOwnWindow(*this);
}

// Example: content (10, 20, 300, 200) with the titled bit gives (10, 20, 300, 222). With y up the
// origin stays put and the extra 22 points sit on top. Any mask without that bit returns the
// rectangle unchanged.
Rect Window::frameRectForContentRect(Rect contentRect, unsigned styleMask) {
  if (!(styleMask & kTitledWindowMask)) return contentRect;
  return Rect(contentRect.minX(), contentRect.minY(), contentRect.width(),
              contentRect.height() + kTitleBarHeight);
}

void Window::setFrame(Rect frame, bool) {
  assertMainThread("Window::setFrame");
  frame_ = frame;
  // The content view gets a zero origin and the window's size, because its frame is in window base
  // coordinates.
  if (contentView_) contentView_->setFrame(Rect(Point{}, frame.size));
  publish();
}

void Window::setFrameOrigin(Point origin) {
  // Keeps the current size and routes through setFrame, so the content view is resized and the
  // window republished.
  setFrame(Rect(origin, frame_.size), false);
}

void Window::center() {
  // The screen holding most of the window, else the main screen.
  std::shared_ptr<Screen> best;
  // Starting at 0 means a screen that does not overlap at all is never picked. On a tie the
  // earlier screen in the list wins.
  double bestArea = 0;
  for (auto& screen : Screen::screens()) {
    Rect overlap = screen->frame().intersection(frame_);
    double area = overlap.width() * overlap.height();
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  if (!best) best = Screen::mainScreen();
  // No screens at all: the window stays where it is.
  if (!best) return;
  const Rect visible = best->visibleFrame();
  const double x = visible.minX() + std::floor((visible.width() - frame_.width()) / 2);
  // Example: visible frame (0, 0, 1440, 900) and a 400x300 window give x = 520 and y = floor(600 *
  // 2 / 3) = 400. With y up, two thirds of the free height lie below the window. A window larger
  // than the visible frame gets negative offsets.
  const double y = visible.minY() + std::floor((visible.height() - frame_.height()) * 2 / 3);
  setFrameOrigin({x, y});
}

Point Window::convertPointFromScreen(Point p) const {
  // A pure translation: both spaces have y up and the same scale.
  return {p.x - frame_.minX(), p.y - frame_.minY()};
}

Point Window::convertPointToScreen(Point p) const {
  return {p.x + frame_.minX(), p.y + frame_.minY()};
}

Rect Window::convertRectToScreen(Rect r) const {
  return r.offsetBy(frame_.minX(), frame_.minY());
}

void Window::setLevel(WindowLevel level) {
  level_ = level;
  publish();
}

void Window::setAlphaValue(double alpha) {
  // Out-of-range values are clamped, not rejected: 1.5 becomes 1 and -0.2 becomes 0.
  alphaValue_ = std::clamp(alpha, 0.0, 1.0);
  publish();
}

void Window::setIgnoresMouseEvents(bool ignores) {
  ignoresMouseEvents_ = ignores;
  publish();
}

void Window::setTitle(const std::string& title) {
  title_ = title;
  publish();
}

void Window::setBackgroundBlurRadius(double radius) {
  // Negative radii become 0, meaning no blur.
  backgroundBlurRadius_ = std::max(0.0, radius);
}

void Window::setContentView(const std::shared_ptr<View>& view) {
  // Setting the same view again returns early, so it is neither detached nor resized.
  if (contentView_ == view) return;
  // The old view's host is cleared with an empty weak pointer.
  if (contentView_) contentView_->setHostWindow({});
  contentView_ = view;
  if (!view) return;
  view->removeFromSuperview();
  view->setFrame(Rect(Point{}, frame_.size));
  // weak_from_this is empty until a shared_ptr owns the window, so this must run after
  // construction, as create does.
  view->setHostWindow(weak_from_this());
}

bool Window::isVisible() const {
  // Visibility is not stored in the window. The server decides it by number.
  return server().isOnScreen(windowNumber_);
}

bool Window::isKeyWindow() const {
  return server().keyWindowNumber() == windowNumber_;
}

void Window::orderFront() {
  assertMainThread("Window::orderFront");
  // shared_from_this needs the window to be owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  server().orderOwnWindowFront(shared_from_this());
}

void Window::orderFrontRegardless() {
  assertMainThread("Window::orderFrontRegardless");
  orderFront();
}

void Window::orderOut() {
  assertMainThread("Window::orderOut");
  server().orderOwnWindowOut(windowNumber_);
  // The key check runs after ordering out. A key window then leaves the server's key number at 0.
  if (isKeyWindow()) server().setKeyWindowNumber(0);
}

void Window::makeKeyWindow() {
  // A window that cannot become key leaves the current key window as it is.
  if (canBecomeKeyWindow()) server().setKeyWindowNumber(windowNumber_);
}

void Window::makeKeyAndOrderFront() {
  assertMainThread("Window::makeKeyAndOrderFront");
  // Ordered front first, so the window is on screen by the time it is made key.
  orderFront();
  makeKeyWindow();
}

void Window::close() {
  assertMainThread("Window::close");
  orderOut();
}

bool Window::canBecomeKeyWindow() const {
  return (styleMask_ & kTitledWindowMask) != 0;
}

bool Window::canBecomeMainWindow() const {
  return (styleMask_ & kTitledWindowMask) != 0;
}

void Window::renderContent(GraphicsContext& context) const {
  const Rect local(0, 0, frame_.width(), frame_.height());
  context.save();
  context.clipToRect(local);
  // The source operator makes the background replace earlier pixels outright, alpha included, even
  // for a translucent background colour. Content views then draw with the usual over operator.
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_SOURCE);
  context.setColor(backgroundColor_);
  context.fillRect(local);
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_OVER);
  if (contentView_) contentView_->renderTree(context);
  // save and restore keep the clip and operator changes from outliving this call.
  context.restore();
}

namespace {

// The store itself while only its owner holds it and its size still fits;
// otherwise a new one, so an image handed out earlier never changes. The
// second answer tells whether the store is new (and so already clear).
std::pair<std::shared_ptr<Image>, bool> reusableStore(std::shared_ptr<Image>& store, Size size) {
  // A use count of 1 means only the window holds the store. If a caller still holds an image
  // returned earlier, or the size differs at all, a new image replaces the member.
  if (store && store.use_count() == 1 && store->size() == size) return {store, false};
  store = Image::make(size);
  return {store, true};
}

bool isWholePixels(Size size) {
  // Example: 300x200 is whole; 300x200.5 is not.
  return std::floor(size.width) == size.width && std::floor(size.height) == size.height;
}

void clearImage(Image& image) {
  image.draw([](GraphicsContext& context) {
    // Clear paints every pixel fully transparent, wiping whatever a reused store held.
    cairo_set_operator(context.cairo(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(context.cairo());
  });
}

}  // namespace

std::shared_ptr<Image> Window::displayContent() const {
  // fresh is true for a newly made image, which needs no clearing.
  auto [content, fresh] = reusableStore(backingStore_, frame_.size);
  // The background is laid down with the copy operator over every whole
  // pixel; only a part pixel at a fractional edge would keep old colour.
  if (!fresh && !isWholePixels(frame_.size)) clearImage(*content);
  content->draw([&](GraphicsContext& context) { renderContent(context); }, false);
  return content;
}

std::shared_ptr<Image> Window::renderImage() const {
  auto content = displayContent();
  // At full alpha the backing store itself is returned. While the caller holds it, the next
  // displayContent has to allocate a new store.
  if (alphaValue_ >= 1) return content;
  auto [image, fresh] = reusableStore(composedStore_, frame_.size);
  // A reused composed store is cleared so pixels from the previous draw do not remain under the
  // translucent content.
  if (!fresh) clearImage(*image);
  image->draw([&](GraphicsContext& context) {
    context.drawImage(*content, Rect(Point{}, frame_.size), alphaValue_);
  });
  return image;
}

std::shared_ptr<Window> Window::keyWindow() {
  // The server's key number is looked up among this process's windows only.
  return server().ownWindow(server().keyWindowNumber());
}

namespace {
// Main thread only, like the windows themselves.
struct ResignKeyObservers {
  // Tokens start at 1 and only grow, so a removed token is never handed out again.
  long nextToken = 1;
  std::vector<std::pair<long, Window::ResignKeyObserver>> list;
};
ResignKeyObservers& resignKeyObservers() {
  static NeverDestroyed<ResignKeyObservers> observers;
  return observers.get();
}
}  // namespace

long Window::addDidResignKeyObserver(ResignKeyObserver observer) {
  auto& observers = resignKeyObservers();
  const long token = observers.nextToken++;
  // Observers are told in the order they were added.
  observers.list.emplace_back(token, std::move(observer));
  return token;
}

void Window::removeDidResignKeyObserver(long token) {
  // An unknown token removes nothing.
  std::erase_if(resignKeyObservers().list, [&](const auto& entry) { return entry.first == token; });
}

void Window::windowDidResignKey(long windowNumber) {
  // An observer may remove itself or others while it is told.
  const auto list = resignKeyObservers().list;
  for (const auto& told : list) {
    const auto& current = resignKeyObservers().list;
    const bool stillThere = std::any_of(current.begin(), current.end(), [&](const auto& entry) {
      return entry.first == told.first;
    });
    if (stillThere && told.second) told.second(windowNumber);
  }
}

std::vector<std::shared_ptr<Window>> Window::orderedWindows() {
  return server().ownWindowsFrontToBack();
}

std::shared_ptr<Window> Window::windowWithNumber(long windowNumber) {
  return server().ownWindow(windowNumber);
}

// ---------------------------------------------------------------- events

std::shared_ptr<View> Window::firstResponder() const {
  // An expired weak pointer gives null. A view now in another window also gives null, though
  // firstResponder_ still refers to it.
  auto view = firstResponder_.lock();
  // A responder that left the window no longer takes its keys.
  if (view && view->window().get() != this) return nullptr;
  return view;
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& responder) {
  // A view from another window is refused before the current responder is disturbed.
  if (responder && responder->window().get() != this) return false;
  auto current = firstResponder();
  // Asking again for the current responder succeeds without a resign.
  if (current == responder) return true;
  if (current && !current->resignFirstResponder()) return false;
  // Cleared before the new view is asked, so a refusal leaves the window itself taking keys.
  firstResponder_.reset();
  if (!responder) return true;
  if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) return false;
  firstResponder_ = responder;
  return true;
}

void Window::sendEvent(const Event& event) {
  // The strong reference keeps the window alive while view handlers run, even if one of them
  // closes it.
  auto self = shared_from_this();  // a view may close the window
  auto viewUnderPointer = [&]() -> std::shared_ptr<View> {
    return contentView_ ? contentView_->hitTest(event.locationInWindow()) : nullptr;
  };
  auto pressedView = [&]() -> std::shared_ptr<View> {
    auto view = mouseDownView_.lock();
    // A pressed view that has since moved to another window no longer receives drags or the
    // release.
    return view && view->window() == self ? view : nullptr;
  };
  // A drag started from one of our views takes the pointer until release.
  auto ownDrag = []() -> std::shared_ptr<DraggingSession> {
    auto session = DraggingSession::current();
    return session && session->isRunning() && session->draggingSource() ? session : nullptr;
  };
  switch (event.type) {
    case kEventLeftMouseDown:
    case kEventRightMouseDown: {
      updateTrackingAreasForEvent(event);
      // A press while a drag still runs: its release was lost.
      if (auto session = DraggingSession::current()) session->cancel();
      auto hit = viewUnderPointer();
      // Stored even when null, so a press on empty space forgets the view of an earlier press.
      mouseDownView_ = hit;
      if (!hit) return;
      const bool left = event.type == kEventLeftMouseDown;
      // Only a left press moves the first responder, and only if the view accepts it and
      // validateProposedFirstResponder agrees.
      if (left && hit->acceptsFirstResponder() && hit != firstResponder() &&
          hit->validateProposedFirstResponder(hit, event))
        makeFirstResponder(hit);
      left ? hit->mouseDown(event) : hit->rightMouseDown(event);
      return;
    }
    case kEventLeftMouseDragged:
    case kEventRightMouseDragged: {
      updateTrackingAreasForEvent(event);
      // Only a running session with a dragging source takes over the drag; otherwise the pressed
      // view gets it.
      if (auto session = ownDrag()) {
        session->moveTo(event.globalLocation());
        return;
      }
      if (auto view = pressedView())
        event.type == kEventLeftMouseDragged ? view->mouseDragged(event)
                                             : view->rightMouseDragged(event);
      return;
    }
    case kEventLeftMouseUp:
    case kEventRightMouseUp: {
      auto view = pressedView();
      // Cleared before dispatch, so the press ends even when a drag session takes the release.
      mouseDownView_.reset();
      if (auto session = ownDrag()) {
        session->releaseAt(event.globalLocation());
        return;
      }
      if (view) event.type == kEventLeftMouseUp ? view->mouseUp(event) : view->rightMouseUp(event);
      return;
    }
    case kEventMouseMoved:
      updateTrackingAreasForEvent(event);
      // Moves go to the first responder wherever the pointer is, but only when the window both
      // accepts moves and is key. Otherwise they go to the view under the pointer.
      if (acceptsMouseMovedEvents_ && isKeyWindow()) {
        if (auto responder = firstResponder()) {
          responder->mouseMoved(event);
          return;
        }
      }
      if (auto hit = viewUnderPointer()) hit->mouseMoved(event);
      return;
    case kEventScrollWheel:
      // Scroll events do not update tracking areas.
      if (auto hit = viewUnderPointer()) hit->scrollWheel(event);
      return;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventFlagsChanged: {
      auto responder = firstResponder();
      // Without a first responder the key event is dropped.
      if (!responder) return;
      if (event.type == kEventKeyDown)
        responder->keyDown(event);
      else if (event.type == kEventKeyUp)
        responder->keyUp(event);
      else
        responder->flagsChanged(event);
      return;
    }
    default:
      return;
  }
}

namespace {

// One tracking area as found in this pass: the window it belongs to and whether the pointer is
// inside it now.
struct AreaPlace {
  std::shared_ptr<TrackingArea> area;
  long windowNumber = 0;
  bool inside = false;
};

void collectAreas(const std::shared_ptr<View>& view, const Window& window, Point pointInWindow,
                  bool pointerOverWindow, std::vector<AreaPlace>& out) {
  // A hidden view's own areas are skipped, and so is its whole subtree.
  if (view->isHidden()) return;
  for (auto& area : view->trackingAreas()) {
    const Rect rect = (area->options() & kTrackingInVisibleRect) ? view->bounds() : area->rect();
    const bool inside =
        pointerOverWindow && view->convertRectToWindow(rect).contains(pointInWindow);
    out.push_back({area, window.windowNumber(), inside});
  }
  // Depth-first: a parent's areas come before its children's.
  for (auto& child : view->subviews())
    collectAreas(child, window, pointInWindow, pointerOverWindow, out);
}

// Areas the pointer was inside after the last update.
std::vector<std::pair<std::weak_ptr<TrackingArea>, long>>& areasInside() {
  // Weak pointers, so areas destroyed since the last update simply fail to lock.
  static NeverDestroyed<std::vector<std::pair<std::weak_ptr<TrackingArea>, long>>> inside;
  return inside.get();
}

}  // namespace

void Window::updateTrackingAreasForEvent(const Event& event) {
  const Point global = event.globalLocation();
  // The frontmost window at the pointer, used to decide which window's areas can contain it.
  const long front = windowNumberAtPoint(global);
  std::vector<AreaPlace> places;
  for (auto& window : orderedWindows()) {
    if (!window->contentView()) continue;
    collectAreas(window->contentView(), *window, window->convertPointFromScreen(global),
                 window->windowNumber() == front, places);
  }
  // An area absent from this pass, for example one whose window went off screen, counts as
  // outside.
  auto isInsideNow = [&](const TrackingArea* area) {
    for (auto& place : places)
      if (place.area.get() == area) return place.inside;
    return false;
  };
  auto notice = [&](EventType type, const std::shared_ptr<TrackingArea>& area, long number) {
    Event crossing;
    crossing.type = type;
    crossing.location = event.location;
    crossing.flags = event.flags;
    crossing.timestamp = event.timestamp;
    crossing.windowNumber = number;
    crossing.trackingArea = area;
    return crossing;
  };
  // Those that were inside: the recorded ones, and any assumed inside.
  std::vector<std::pair<std::shared_ptr<TrackingArea>, long>> wereInside;
  for (auto& [weak, number] : areasInside())
    if (auto area = weak.lock(); area && area->inside_) wereInside.emplace_back(area, number);
  for (auto& place : places) {
    if (!place.area->inside_) continue;
    bool known = false;
    // Compared by pointer, so an area both recorded and flagged is listed once.
    for (auto& [area, number] : wereInside) known = known || area == place.area;
    if (!known) wereInside.emplace_back(place.area, place.windowNumber);
  }
  std::vector<Event> crossings;
  std::vector<std::shared_ptr<View>> owners;
  std::vector<std::pair<std::weak_ptr<TrackingArea>, long>> nowInside;
  for (auto& [area, number] : wereInside) {
    if (isInsideNow(area.get())) continue;
    // The flag is cleared even when the owner is gone; only a live owner gets the exit event.
    area->inside_ = false;
    if (auto owner = area->owner()) {
      crossings.push_back(notice(kEventMouseExited, area, number));
      owners.push_back(owner);
    }
  }
  for (auto& place : places) {
    if (!place.inside) continue;
    nowInside.emplace_back(place.area, place.windowNumber);
    // Still inside since the last update: kept in the record, but no new entry event.
    if (place.area->inside_) continue;
    place.area->inside_ = true;
    if (auto owner = place.area->owner()) {
      crossings.push_back(notice(kEventMouseEntered, place.area, place.windowNumber));
      owners.push_back(owner);
    }
  }
  // The record is replaced before any handler runs, so a nested update started from a handler sees
  // the new state.
  areasInside() = std::move(nowInside);
  // Exits before entries, so an owner moving between its areas sees them in order.
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (crossings[i].type == kEventMouseExited)
      owners[i]->mouseExited(crossings[i]);
    else
      owners[i]->mouseEntered(crossings[i]);
  }
}

std::vector<WindowInfo> onScreenWindowList() {
  return server().windowList();
}

std::shared_ptr<Image> windowImageOfWindow(long windowNumber) {
  return server().renderWindow(windowNumber);
}

std::shared_ptr<Image> windowImageOfWindow(long windowNumber, Size maximumSize, Size& windowSize) {
  // windowSize is passed on as a pointer for the server to fill.
  return server().renderWindow(windowNumber, maximumSize, &windowSize);
}

long windowNumberAtPoint(Point p, long belowWindowNumber) {
  return server().windowNumberAtPoint(p, belowWindowNumber);
}

}  // namespace platform
