#pragma once
// The desktop's displays and pointer.
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Screen.h"

namespace platform {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual std::vector<std::shared_ptr<Screen>> screens() const = 0;
  virtual std::shared_ptr<Screen> mainScreen() const = 0;
  virtual long addCallback(DisplayReconfigurationCallback callback) = 0;
  virtual void removeCallback(long token) = 0;
  // Display coordinates put the origin at the top left of the primary screen.
  virtual Point globalPointFromTopLeft(Point p) const = 0;
  virtual Point topLeftPointFromGlobal(Point p) const = 0;
  virtual Point mouseLocation() const = 0;
  virtual unsigned pressedMouseButtons() const = 0;
};

}  // namespace platform
