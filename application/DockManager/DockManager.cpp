#include "DockManager/DockManager.h"

#include "platform/Screen.h"

std::shared_ptr<DockManager> DockManager::dockManager() {
  return std::make_shared<DockManager>();
}

platform::Rect DockManager::dockFrameAndOrientation(std::int32_t* orientation) const {
  auto screen = platform::Screen::mainScreen();
  if (!screen) {
    if (orientation) *orientation = 0;
    return {};
  }
  return dockFrameAndOrientation(screen->frame(), screen->visibleFrame(), orientation);
}

platform::Rect DockManager::dockFrameAndOrientation(platform::Rect f, platform::Rect v,
                                                    std::int32_t* orientation) {
  if (orientation) *orientation = 0;
  if (f.width() == v.width()) {
    if (orientation) *orientation = 3;
    return {0, v.height(), f.width(), f.height() - v.height()};
  }
  // Measured from the screen's own left edge, so a main screen that is not
  // the primary one (x > 0) is not mistaken for one with a left Dock.
  if (v.minX() > f.minX()) {
    if (orientation) *orientation = 1;
    return {0, 0, v.minX() - f.minX(), f.height()};
  }
  if (f.width() > v.width()) {
    if (orientation) *orientation = 2;
    return {v.width(), 0, f.width() - v.width(), f.height()};
  }
  return {};
}
