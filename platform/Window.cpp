#include "platform/Window.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Screen.h"
#include "platform/sim/SimWindowServer.h"

namespace platform {

namespace {
sim::SimWindowServer& server() {
  return sim::SimWindowServer::shared();
}
}  // namespace

Window::Window(Rect contentRect, unsigned styleMask)
    : windowNumber_(server().allocateWindowNumber()),
      ownerPid_(static_cast<int>(getpid())),
      frame_(contentRect),
      styleMask_(styleMask),
      hasShadow_(styleMask != kBorderlessWindowMask) {
  publish();
}

Window::~Window() {
  server().forgetOwnWindow(windowNumber_);
}

void Window::publish() const {
  server().publishOwnWindow(*this);
}

void Window::setFrame(Rect frame, bool) {
  frame_ = frame;
  if (contentView_) contentView_->setFrame(Rect(Point{}, frame.size));
  publish();
}

void Window::setFrameOrigin(Point origin) {
  setFrame(Rect(origin, frame_.size), false);
}

void Window::center() {
  // The screen holding most of the window, else the main screen.
  std::shared_ptr<Screen> best;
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
  if (!best) return;
  const Rect visible = best->visibleFrame();
  const double x = visible.minX() + std::floor((visible.width() - frame_.width()) / 2);
  const double y = visible.minY() + std::floor((visible.height() - frame_.height()) * 2 / 3);
  setFrameOrigin({x, y});
}

Point Window::convertPointFromScreen(Point p) const {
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
  backgroundBlurRadius_ = std::max(0.0, radius);
}

void Window::setContentView(const std::shared_ptr<View>& view) {
  if (contentView_ == view) return;
  if (contentView_) contentView_->setHostWindow({});
  contentView_ = view;
  if (!view) return;
  view->removeFromSuperview();
  view->setFrame(Rect(Point{}, frame_.size));
  view->setHostWindow(weak_from_this());
}

bool Window::isVisible() const {
  return server().isOnScreen(windowNumber_);
}

bool Window::isKeyWindow() const {
  return server().keyWindowNumber() == windowNumber_;
}

void Window::orderFront() {
  server().orderOwnWindowFront(shared_from_this());
}

void Window::orderFrontRegardless() {
  orderFront();
}

void Window::orderOut() {
  server().orderOwnWindowOut(windowNumber_);
  if (isKeyWindow()) server().setKeyWindowNumber(0);
}

void Window::makeKeyWindow() {
  if (canBecomeKeyWindow()) server().setKeyWindowNumber(windowNumber_);
}

void Window::makeKeyAndOrderFront() {
  orderFront();
  makeKeyWindow();
}

void Window::close() {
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
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_SOURCE);
  context.setColor(backgroundColor_);
  context.fillRect(local);
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_OVER);
  if (contentView_) contentView_->renderTree(context);
  context.restore();
}

std::shared_ptr<Image> Window::renderImage() const {
  auto image = Image::make(frame_.size);
  auto content = Image::make(frame_.size);
  content->draw([&](GraphicsContext& context) { renderContent(context); }, false);
  image->draw([&](GraphicsContext& context) {
    context.drawImage(*content, Rect(Point{}, frame_.size), alphaValue_);
  });
  return image;
}

std::shared_ptr<Window> Window::keyWindow() {
  return server().ownWindow(server().keyWindowNumber());
}

std::vector<std::shared_ptr<Window>> Window::orderedWindows() {
  return server().ownWindowsFrontToBack();
}

std::shared_ptr<Window> Window::windowWithNumber(long windowNumber) {
  return server().ownWindow(windowNumber);
}

std::vector<WindowInfo> onScreenWindowList() {
  return server().windowList();
}

std::shared_ptr<Image> windowImageOfWindow(long windowNumber) {
  return server().renderWindow(windowNumber);
}

long windowNumberAtPoint(Point p, long belowWindowNumber) {
  return server().windowNumberAtPoint(p, belowWindowNumber);
}

}  // namespace platform
