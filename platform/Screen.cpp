#include "platform/Screen.h"

#include "platform/backend/Backend.h"

namespace platform {

std::vector<std::shared_ptr<Screen>> Screen::screens() {
  return backend::screens().screens();
}

std::shared_ptr<Screen> Screen::mainScreen() {
  return backend::screens().mainScreen();
}

long addDisplayReconfigurationCallback(DisplayReconfigurationCallback callback) {
  return backend::screens().addCallback(std::move(callback));
}

void removeDisplayReconfigurationCallback(long token) {
  backend::screens().removeCallback(token);
}

}  // namespace platform
