#pragma once
// How the desktop lays out and tracks pop-up menus.
#include <memory>

#include "platform/Geometry.h"
#include "platform/Menu.h"

namespace platform {

class MenuBackend {
 public:
  virtual ~MenuBackend() = default;
  // The size the menu takes on screen.
  virtual Size menuSize(const Menu& menu) const = 0;
  // See Menu::popUpMenuPositioningItem; `globalLocation` is where the
  // positioning entry's row (or the menu's top left) goes; `level` is the
  // window level the menu shows at (above the window it pops up from).
  virtual bool track(const std::shared_ptr<Menu>& menu,
                     const std::shared_ptr<MenuItem>& positioningItem, Point globalLocation,
                     int level) = 0;
  virtual void cancelTracking(const Menu& menu) = 0;

 protected:
  // A menu's tracking state, which only the tracker changes.
  static std::weak_ptr<MenuItem>& highlightedItemOf(Menu& menu) { return menu.highlighted_; }
  static std::function<void()>& changeObserverOf(Menu& menu) { return menu.changeObserver_; }
};

}  // namespace platform
