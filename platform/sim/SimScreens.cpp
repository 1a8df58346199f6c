#include "platform/sim/SimScreens.h"

#include "platform/Window.h"
#include "platform/sim/SimWindowServer.h"

namespace platform::sim {

SimScreens& SimScreens::shared() {
  static NeverDestroyed<SimScreens> instance;
  return instance.get();
}

SimScreens::SimScreens() {
  resetLocked();
}

void SimScreens::reset() {
  std::lock_guard lock(mutex_);
  resetLocked();
}

void SimScreens::resetLocked() {
  frames_ = {Rect(0, 0, 1440, 900)};
  dockSide_ = DockSide::Bottom;
  dockThickness_ = 70;
  dockScreenIndex_ = 0;
  mainScreenIndex_.reset();
  mouse_ = {720, 450};
  buttons_ = 0;
  callbacks_.clear();
}

int SimScreens::primaryIndexLocked() const {
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].origin == Point{0, 0}) return static_cast<int>(i);
  }
  return frames_.empty() ? -1 : 0;
}

int SimScreens::primaryScreenIndex() const {
  std::lock_guard lock(mutex_);
  return primaryIndexLocked();
}

double SimScreens::primaryHeightLocked() const {
  const int primary = primaryIndexLocked();
  return primary < 0 ? 0 : frames_[primary].height();
}

void SimScreens::setScreens(const std::vector<Rect>& frames) {
  uint32_t flags = 0;
  {
    std::lock_guard lock(mutex_);
    if (frames == frames_) return;
    if (frames.size() > frames_.size()) flags |= kDisplayAddFlag;
    if (frames.size() < frames_.size()) flags |= kDisplayRemoveFlag;
    for (size_t i = 0; i < std::min(frames.size(), frames_.size()); ++i) {
      if (frames[i].origin != frames_[i].origin) flags |= kDisplayMovedFlag;
      if (frames[i].size != frames_[i].size) flags |= kDisplaySetModeFlag;
    }
  }
  fire(kDisplayBeginConfigurationFlag);
  {
    std::lock_guard lock(mutex_);
    const int oldPrimary = primaryIndexLocked();
    frames_ = frames;
    if (primaryIndexLocked() != oldPrimary) flags |= kDisplaySetMainFlag;
  }
  fire(flags | kDisplayDesktopShapeChangedFlag);
}

std::vector<Rect> SimScreens::screenFrames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void SimScreens::setDock(DockSide side, double thickness, int screenIndex) {
  std::lock_guard lock(mutex_);
  dockSide_ = side;
  dockThickness_ = std::max(0.0, thickness);
  dockScreenIndex_ = screenIndex;
}

DockSide SimScreens::dockSide() const {
  std::lock_guard lock(mutex_);
  return dockSide_;
}

double SimScreens::dockThickness() const {
  std::lock_guard lock(mutex_);
  return dockThickness_;
}

int SimScreens::dockScreenIndex() const {
  std::lock_guard lock(mutex_);
  return dockScreenIndex_;
}

Rect SimScreens::dockFrame() const {
  std::lock_guard lock(mutex_);
  if (dockSide_ == DockSide::None || dockThickness_ <= 0 || dockScreenIndex_ < 0 ||
      dockScreenIndex_ >= static_cast<int>(frames_.size())) {
    return {};
  }
  const Rect s = frames_[dockScreenIndex_];
  const double t = std::min(dockThickness_, dockSide_ == DockSide::Bottom ? s.height() : s.width());
  switch (dockSide_) {
    case DockSide::Left:
      return Rect(s.minX(), s.minY(), t, s.height());
    case DockSide::Right:
      return Rect(s.maxX() - t, s.minY(), t, s.height());
    case DockSide::Bottom:
      return Rect(s.minX(), s.minY(), s.width(), t);
    case DockSide::None:
      break;
  }
  return {};
}

void SimScreens::setMainScreenIndex(std::optional<int> index) {
  std::lock_guard lock(mutex_);
  mainScreenIndex_ = index;
}

void SimScreens::setMouseLocation(Point global) {
  std::lock_guard lock(mutex_);
  mouse_ = global;
}

void SimScreens::setPressedMouseButtons(unsigned mask) {
  std::lock_guard lock(mutex_);
  buttons_ = mask;
}

Point SimScreens::mouseLocation() const {
  std::lock_guard lock(mutex_);
  return mouse_;
}

unsigned SimScreens::pressedMouseButtons() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

Point SimScreens::globalPointFromTopLeft(Point p) const {
  std::lock_guard lock(mutex_);
  return {p.x, primaryHeightLocked() - p.y};
}

Point SimScreens::topLeftPointFromGlobal(Point p) const {
  return globalPointFromTopLeft(p);
}

Rect SimScreens::globalRectFromTopLeft(Rect r) const {
  std::lock_guard lock(mutex_);
  return Rect(r.minX(), primaryHeightLocked() - r.maxY(), r.width(), r.height());
}

Rect SimScreens::topLeftRectFromGlobal(Rect r) const {
  return globalRectFromTopLeft(r);
}

std::vector<std::shared_ptr<Screen>> SimScreens::screensLocked() const {
  std::vector<std::shared_ptr<Screen>> out;
  const int primary = primaryIndexLocked();
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Rect frame = frames_[i];
    Rect visible = frame;
    if (static_cast<int>(i) == primary) {
      visible.size.height = std::max(0.0, visible.height() - kMenuBarHeight);
    }
    if (static_cast<int>(i) == dockScreenIndex_ && dockThickness_ > 0) {
      switch (dockSide_) {
        case DockSide::Left:
          visible.origin.x += dockThickness_;
          visible.size.width -= dockThickness_;
          break;
        case DockSide::Right:
          visible.size.width -= dockThickness_;
          break;
        case DockSide::Bottom:
          visible.origin.y += dockThickness_;
          visible.size.height -= dockThickness_;
          break;
        case DockSide::None:
          break;
      }
      visible.size.width = std::max(0.0, visible.width());
      visible.size.height = std::max(0.0, visible.height());
    }
    out.push_back(std::make_shared<Screen>(static_cast<uint32_t>(i + 1), frame, visible));
  }
  return out;
}

std::vector<std::shared_ptr<Screen>> SimScreens::screens() const {
  std::lock_guard lock(mutex_);
  return screensLocked();
}

std::shared_ptr<Screen> SimScreens::mainScreen() const {
  // The key window's screen first; asked before taking our lock.
  std::optional<Rect> keyFrame;
  auto& server = SimWindowServer::shared();
  if (auto key = server.ownWindow(server.keyWindowNumber()); key && key->isVisible()) {
    keyFrame = key->frame();
  }
  std::lock_guard lock(mutex_);
  auto all = screensLocked();
  if (all.empty()) return nullptr;
  if (keyFrame) {
    std::shared_ptr<Screen> best;
    double bestArea = 0;
    for (auto& screen : all) {
      const Rect overlap = screen->frame().intersection(*keyFrame);
      if (overlap.width() * overlap.height() > bestArea) {
        bestArea = overlap.width() * overlap.height();
        best = screen;
      }
    }
    if (best) return best;
  }
  if (mainScreenIndex_ && *mainScreenIndex_ >= 0 &&
      *mainScreenIndex_ < static_cast<int>(all.size())) {
    return all[*mainScreenIndex_];
  }
  return all[primaryIndexLocked()];
}

long SimScreens::addCallback(DisplayReconfigurationCallback callback) {
  std::lock_guard lock(mutex_);
  const long token = nextToken_++;
  callbacks_[token] = std::move(callback);
  return token;
}

void SimScreens::removeCallback(long token) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(token);
}

void SimScreens::fire(uint32_t flags) {
  std::vector<DisplayReconfigurationCallback> copies;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, callback] : callbacks_) copies.push_back(callback);
  }
  for (auto& callback : copies) {
    if (callback) callback(flags);
  }
}

}  // namespace platform::sim
