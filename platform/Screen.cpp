#include "platform/Screen.h"

#include "platform/sim/SimScreens.h"

namespace platform {

std::vector<std::shared_ptr<Screen>> Screen::screens() {
  return sim::SimScreens::shared().screens();
}

std::shared_ptr<Screen> Screen::mainScreen() {
  return sim::SimScreens::shared().mainScreen();
}

long addDisplayReconfigurationCallback(DisplayReconfigurationCallback callback) {
  return sim::SimScreens::shared().addCallback(std::move(callback));
}

void removeDisplayReconfigurationCallback(long token) {
  sim::SimScreens::shared().removeCallback(token);
}

}  // namespace platform
